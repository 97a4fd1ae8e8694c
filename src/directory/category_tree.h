// The rubricator's tree of activity categories as plain data: built from
// table Kateg (four levels), kept whole beside the tree on show, and narrowed
// by the words the user types, with the matches marked in the node texts.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace urbis::data {
class TDM;
}

namespace urbis::directory {

// What each node knows of its category.
struct TCategoryNodeData {
    int32_t ID = 0;
    bool HasChildren = false;  // set when its first child is added
    QString Synonym;           // other words for the category, at most 250 characters
    QStringList Terms;         // readers' words for it besides (its English name, the schema's terms)
    bool HasOwnFirms = false;  // firms are linked to it itself, not only to its sub-categories
};

struct TCategoryNode {
    QString Name;  // the category's name as stored
    QString Text;  // as shown: HTML, the name escaped, a match marked
    TCategoryNodeData Data;
    std::vector<TCategoryNode> Children;
    // The upper-cased text a query is looked for in: name and synonym,
    // joined by a blank for top categories and with the synonym bracketed
    // below; then the terms, bracketed, from TermsAt on.
    QString MatchKey;
    qsizetype TermsAt = 0;
};

// One row of table Kateg.
struct TCategoryRow {
    int32_t ID = 0;
    std::optional<int32_t> Link;  // the parent; none or 0 for a top category
    QString Name;
    QString Synonym;
    QStringList Terms{};
    bool HasOwnFirms = false;
};

// Upper case one character at a time, as the code page's upper-casing does:
// the text keeps its length, so a position found in it is a position in the
// original.
QString UpperCase(QStringView text);

class TCategoryTree {
public:
    static constexpr int kLevels = 4;
    static constexpr int kSynonymLength = 250;

    enum class TFilterResult {
        Restored,  // the whole tree, collapsed
        Filtered,  // what matched, to be shown expanded
    };

    // Builds the tree and its full copy from the rows: top categories, and
    // under each the rows that link to it, four levels deep, each level
    // sorted by name.
    void BuildTree(const std::vector<TCategoryRow>& rows);
    // The same from table Kateg, with the terms where the city has them and
    // which categories have firms of their own; false (and an empty tree)
    // when it cannot be read.
    bool BuildTree(data::TDM& dm);
    void FreeTree();

    // Narrows the tree to the categories matching `text` (in the name, the
    // synonym or a term); when none holds it, to those with a word one typo
    // off each typed word, or typed on the other layout. A blank text, or
    // one that matches nothing, restores the whole tree.
    TFilterResult FilterTree(const QString& text);
    void Restore() { m_nodes = m_full; }

    const std::vector<TCategoryNode>& Nodes() const { return m_nodes; }
    const std::vector<TCategoryNode>& FullTree() const { return m_full; }
    bool Empty() const { return m_nodes.empty(); }

private:
    std::vector<TCategoryNode> m_nodes;  // as shown
    std::vector<TCategoryNode> m_full;   // the full copy
};

}  // namespace urbis::directory
