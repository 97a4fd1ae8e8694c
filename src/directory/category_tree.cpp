#include "directory/category_tree.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <unordered_set>

#include "data/category_terms.h"
#include "data/data_module.h"
#include "data/word_index.h"
#include "directory/html_text.h"

namespace urbis::directory {

namespace {

const QString kMarkOpen = QStringLiteral(R"(<B><FONT Color="#FF0000">)");
const QString kMarkClose = QStringLiteral("</FONT></B>");

// Siblings in the order the tree shows them: by name, without regard to case.
bool ShownBefore(const TCategoryNode& a, const TCategoryNode& b) {
    if (const int c = a.Name.compare(b.Name, Qt::CaseInsensitive)) return c < 0;
    if (const int c = a.Name.compare(b.Name)) return c < 0;
    return a.Data.ID < b.Data.ID;
}

// A node with everything but its children.
TCategoryNode Bare(const TCategoryNode& node) {
    TCategoryNode copy;
    copy.Name = node.Name;
    copy.Text = node.Text;
    copy.Data = node.Data;
    copy.MatchKey = node.MatchKey;
    copy.TermsAt = node.TermsAt;
    return copy;
}

// The name, or the name with its synonym when the match lies in the synonym,
// with the match in red bold. Positions are taken on the stored text and
// the pieces around the markup escaped, so a name holding "<" or "&" shows
// as typed.
QString Marked(const TCategoryNode& node, qsizetype at, qsizetype length) {
    if (node.TermsAt > 0 && at >= node.TermsAt) {
        // In a term: the name with that term, bracketed.
        qsizetype from = at - node.TermsAt;
        for (const QString& term : node.Data.Terms) {
            if (from < term.size() + 2) {
                const QString shown = node.Name + QStringLiteral(" (") + term + QLatin1Char(')');
                const qsizetype markAt = node.Name.size() + 2 + std::min(from, term.size());
                const qsizetype markLength = std::min(length, term.size() - std::min(from, term.size()));
                return HtmlEscape(shown.left(markAt)) + kMarkOpen + HtmlEscape(shown.mid(markAt, markLength)) + kMarkClose +
                       HtmlEscape(shown.mid(markAt + markLength));
            }
            from -= term.size() + 2;
        }
        return HtmlEscape(node.Name);
    }
    const QString shown = at >= node.Name.size() ? node.Name + QStringLiteral(" (") + node.Data.Synonym + QLatin1Char(')')
                                                 : node.Name;
    return HtmlEscape(shown.left(at)) + kMarkOpen + HtmlEscape(shown.mid(at, length)) + kMarkClose +
           HtmlEscape(shown.mid(at + length));
}

// Whether every typed word is one typo off a word of the category's names
// and terms, or begins one as typed on the other layout or in the other
// alphabet; words of under four letters are taken as typed.
bool CloseToEveryWord(const TCategoryNode& node, const QStringList& words) {
    QStringList own;
    for (QStringView part : QStringView(node.MatchKey).split(u' ', Qt::SkipEmptyParts)) {
        QString word;
        for (QChar c : part)
            if (c.isLetterOrNumber()) word += c;
        if (!word.isEmpty()) own << word;
    }
    for (const QString& typed : words) {
        bool close = false;
        const QStringList readings = data::WordReadings(typed);
        for (const QString& reading : readings) {
            const int limit = reading.size() >= 4 && &reading == &readings.front() ? 1 : 0;
            for (const QString& word : own)
                if (data::BeginningDistance(reading, word, limit) <= limit) {
                    close = true;
                    break;
                }
            if (close) break;
        }
        if (!close) return false;
    }
    return true;
}

// The children that stay because they are close to the typed words (and
// their ancestors), unmarked.
std::vector<TCategoryNode> PrunedClose(const std::vector<TCategoryNode>& children, const QStringList& words) {
    std::vector<TCategoryNode> kept;
    for (const TCategoryNode& child : children) {
        TCategoryNode node = Bare(child);
        node.Children = PrunedClose(child.Children, words);
        if (node.Children.empty() && !CloseToEveryWord(child, words)) continue;
        kept.push_back(std::move(node));
    }
    return kept;
}

// The children that stay for `query`, each pruned in turn: a child with
// staying descendants stays as it is; one left without children stays when
// its name or synonym holds the query, marked.
std::vector<TCategoryNode> Pruned(const std::vector<TCategoryNode>& children, const QString& query) {
    std::vector<TCategoryNode> kept;
    for (const TCategoryNode& child : children) {
        TCategoryNode node = Bare(child);
        node.Children = Pruned(child.Children, query);
        if (node.Children.empty()) {
            const qsizetype at = child.MatchKey.indexOf(query);
            if (at < 0) continue;
            node.Text = Marked(child, at, query.size());
        }
        kept.push_back(std::move(node));
    }
    return kept;
}

}  // namespace

QString UpperCase(QStringView text) {
    QString upper(text.size(), Qt::Uninitialized);
    QChar* out = upper.data();
    for (const QChar c : text) *out++ = c.toUpper();
    return upper;
}

void TCategoryTree::FreeTree() {
    m_nodes.clear();
    m_full.clear();
}

void TCategoryTree::BuildTree(const std::vector<TCategoryRow>& rows) {
    FreeTree();
    // The rows that name each category as their parent, in the order given.
    QHash<int32_t, std::vector<size_t>> children;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Link) children[*rows[i].Link].push_back(i);

    std::vector<int32_t> path;  // the categories above the node being added
    auto add = [&](auto&& self, const TCategoryRow& row, int level) -> TCategoryNode {
        TCategoryNode node;
        node.Name = row.Name;
        node.Text = HtmlEscape(row.Name);
        node.Data.ID = row.ID;
        node.Data.Synonym = row.Synonym.left(kSynonymLength);
        node.Data.Terms = row.Terms;
        node.Data.HasOwnFirms = row.HasOwnFirms;
        node.MatchKey = level == 1 ? UpperCase(node.Name) + QLatin1Char(' ') + UpperCase(node.Data.Synonym)
                                   : UpperCase(node.Name) + QStringLiteral(" (") + UpperCase(node.Data.Synonym) + QLatin1Char(')');
        if (!row.Terms.isEmpty()) {
            node.MatchKey += QStringLiteral(" [");
            node.TermsAt = node.MatchKey.size();
            node.MatchKey += UpperCase(row.Terms.join(QStringLiteral(", "))) + QLatin1Char(']');
        }
        if (level < kLevels) {
            path.push_back(row.ID);
            for (const size_t child : children.value(row.ID)) {
                // A category that names one above it as its parent would repeat that branch.
                if (std::find(path.begin(), path.end(), rows[child].ID) != path.end()) continue;
                node.Data.HasChildren = true;
                node.Children.push_back(self(self, rows[child], level + 1));
            }
            path.pop_back();
            std::stable_sort(node.Children.begin(), node.Children.end(), ShownBefore);
        }
        return node;
    };
    for (const TCategoryRow& row : rows)
        if (!row.Link || *row.Link == 0) m_nodes.push_back(add(add, row, 1));
    std::stable_sort(m_nodes.begin(), m_nodes.end(), ShownBefore);
    m_full = m_nodes;
}

bool TCategoryTree::BuildTree(data::TDM& dm) {
    std::vector<TCategoryRow> rows;
    data::TTableView* view = dm.View(QStringLiteral("KategTable"));
    const bool read = view && view->Active() &&
                      view->ForEach({QStringLiteral("ID"), QStringLiteral("Link"), QStringLiteral("NAME"), QStringLiteral("Synonym")},
                                    [&](const std::vector<QVariant>& v) {
                                        TCategoryRow row;
                                        row.ID = v[0].toInt();
                                        if (!v[1].isNull()) row.Link = v[1].toInt();
                                        row.Name = v[2].toString();
                                        row.Synonym = v[3].toString();
                                        rows.push_back(std::move(row));
                                    });
    if (!read) rows.clear();
    if (read) {
        const QSqlDatabase db = view->Database().Sql();
        auto terms = data::ReadCategoryTerms(db);
        // Categories with firms linked to them themselves (not for a sub-category's sake).
        std::unordered_set<int32_t> withFirms;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("SELECT DISTINCT \"KATEG\" FROM \"Tovar\" WHERE \"Child\" IS NULL OR \"Child\"=0")))
            while (q.next()) withFirms.insert(q.value(0).toInt());
        for (TCategoryRow& row : rows) {
            if (auto t = terms.find(row.ID); t != terms.end()) row.Terms = std::move(t->second);
            row.HasOwnFirms = withFirms.contains(row.ID);
        }
    }
    BuildTree(rows);
    return read;
}

TCategoryTree::TFilterResult TCategoryTree::FilterTree(const QString& text) {
    if (text.trimmed().isEmpty()) {
        Restore();
        return TFilterResult::Restored;
    }
    const QString query = UpperCase(text);
    std::vector<TCategoryNode> kept;
    for (const TCategoryNode& root : m_full) {
        TCategoryNode node = Bare(root);
        node.Children = Pruned(root.Children, query);
        // A top category stays for a staying descendant or for its own name
        // or synonym, and is never marked.
        if (node.Children.empty() && !root.MatchKey.contains(query)) continue;
        kept.push_back(std::move(node));
    }
    if (kept.empty()) {
        // Nothing holds the text: the categories a typo away from it.
        QStringList words;
        for (QStringView w : QStringView(query).split(u' ', Qt::SkipEmptyParts)) words << w.toString();
        for (const TCategoryNode& root : m_full) {
            TCategoryNode node = Bare(root);
            node.Children = PrunedClose(root.Children, words);
            if (node.Children.empty() && !CloseToEveryWord(root, words)) continue;
            kept.push_back(std::move(node));
        }
    }
    if (kept.empty()) {
        Restore();
        return TFilterResult::Restored;
    }
    m_nodes = std::move(kept);
    return TFilterResult::Filtered;
}

}  // namespace urbis::directory
