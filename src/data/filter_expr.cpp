/*
 * Turns a filter into an SQL condition in two passes: Tokenize cuts the text into tokens closed by
 * an End, and TranslateFilter writes each out again as SQL, with blanks between them. Names must
 * be known words or fields of the table, while texts and placeholders become "?" with their values
 * gathered in the same order. Vocabulary, brackets and the number of values are checked, but not
 * the grammar: "and and" passes here and fails only when SQLite prepares it.
 */
#include "data/filter_expr.h"

namespace urbis::data {

namespace {

enum class Tok { Name, Number, Text, Param, Op, Open, Close, End };

// Value is filled for names, numbers, texts and operators and stays empty for the other kinds. A
// text has already lost its outer quotes.
struct Token {
    Tok Kind = Tok::End;
    QString Value;
};

// Letters are those of any script, so Cyrillic field names are names as well.
bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Splits the text into tokens; false on a character the language lacks.
bool Tokenize(const QString& s, std::vector<Token>& out, QString* error) {
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        if (IsNameStart(c)) {
            int j = i;
            while (j < n && IsNamePart(s[j])) ++j;
            out.push_back({Tok::Name, s.mid(i, j - i)});
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.'))) ++j;
            if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                ++j;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) ++j;
                while (j < n && s[j].isDigit()) ++j;
            }
            bool ok = false;
            s.mid(i, j - i).toDouble(&ok);
            if (!ok) { if (error) *error = QStringLiteral("bad number"); return false; }
            out.push_back({Tok::Number, s.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('\'')) {
            QString text;
            int j = i + 1;
            for (;; ++j) {
                if (j >= n) { if (error) *error = QStringLiteral("unterminated text"); return false; }
                if (s[j] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) { text += QLatin1Char('\''); ++j; continue; }
                    break;
                }
                text += s[j];
            }
            out.push_back({Tok::Text, text});
            i = j + 1;
        } else if (c == QLatin1Char('?')) {
            out.push_back({Tok::Param, {}});
            ++i;
        } else if (c == QLatin1Char('(')) {
            out.push_back({Tok::Open, {}});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.push_back({Tok::Close, {}});
            ++i;
        } else {
            // The longer operators stand first; with "<" ahead of "<=" the latter would be cut
            // into two tokens. Near the end mid returns a shorter piece, which simply does not
            // match.
            static const char* const kOps[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "+", "-", "*", "/", ","};
            bool found = false;
            for (const char* op : kOps) {
                const QLatin1String o(op);
                if (s.mid(i, o.size()) == o) {
                    out.push_back({Tok::Op, QString(o)});
                    i += o.size();
                    found = true;
                    break;
                }
            }
            if (!found) { if (error) *error = QStringLiteral("unexpected '%1'").arg(c); return false; }
        }
    }
    // The closing End stops the loop in TranslateFilter and makes its look at the next token valid
    // even after the last real one.
    out.push_back({Tok::End, {}});
    return true;
}

bool IsWord(const Token& t, const char* word) {
    return t.Kind == Tok::Name && t.Value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<TSqlCondition> TranslateFilter(const QString& text, const QVariantList& params,
                                             const TTableDesign& table, QString* error) {
    std::vector<Token> tokens;
    if (!Tokenize(text, tokens, error)) return std::nullopt;
    TSqlCondition out;
    int depth = 0;
    int nextParam = 0;
    auto fail = [&](const QString& why) -> std::optional<TSqlCondition> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (size_t i = 0; tokens[i].Kind != Tok::End; ++i) {
        const Token& t = tokens[i];
        QString piece;
        switch (t.Kind) {
        case Tok::Name:
            // Words are tried before fields, so a field named like one of them cannot be reached
            // from a filter.
            if (IsWord(t, "and") || IsWord(t, "or") || IsWord(t, "not") || IsWord(t, "like") || IsWord(t, "is")) {
                piece = t.Value.toUpper();
            } else if (IsWord(t, "null")) {
                piece = QStringLiteral("NULL");
            } else if (IsWord(t, "true") || IsWord(t, "false")) {
                piece = IsWord(t, "true") ? QStringLiteral("1") : QStringLiteral("0");
            } else if (const TFieldDesign* f = table.Field(t.Value)) {
                // The spelling comes from the design, not from the filter text, and is quoted.
                piece = Quoted(f->Name);
            } else {
                return fail(QStringLiteral("no field '%1' in %2").arg(t.Value, table.Name));
            }
            break;
        case Tok::Number: piece = t.Value; break;
        case Tok::Text:
            piece = QStringLiteral("?");
            out.Params.push_back(t.Value);
            break;
        case Tok::Param:
            if (nextParam >= params.size()) return fail(QStringLiteral("too few values for the filter"));
            piece = QStringLiteral("?");
            // Texts and placeholders share one list, in the order of their marks: "A='x' and B=?"
            // with the value 5 gives "A" = ? AND "B" = ? with x, 5.
            out.Params.push_back(params[nextParam++]);
            break;
        case Tok::Op:
            // A comparison with null asks whether the field is empty.
            if ((t.Value == QLatin1String("=") || t.Value == QLatin1String("<>") || t.Value == QLatin1String("!="))
                && IsWord(tokens[i + 1], "null")) {
                // In SQL "= NULL" is not true for any row. "LINK=null" becomes "LINK" IS NULL, and
                // the null token is skipped as already written.
                piece = t.Value == QLatin1String("=") ? QStringLiteral("IS NULL") : QStringLiteral("IS NOT NULL");
                ++i;
            } else {
                piece = t.Value;
            }
            break;
        case Tok::Open: piece = QStringLiteral("("), ++depth; break;
        case Tok::Close:
            // Checked at each closing bracket, since ")(" would come out even at the end.
            if (--depth < 0) return fail(QStringLiteral("unbalanced brackets"));
            piece = QStringLiteral(")");
            break;
        case Tok::End: break;
        }
        // The blank also keeps two minus signs apart: "5--3" becomes "5 - - 3", where "--" would
        // start an SQL comment.
        if (!out.Sql.isEmpty()) out.Sql += QLatin1Char(' ');
        out.Sql += piece;
    }
    if (depth != 0) return fail(QStringLiteral("unbalanced brackets"));
    // A value left over means that the filter and its caller disagree, so it is refused as well as
    // a missing one.
    if (nextParam != params.size()) return fail(QStringLiteral("too many values for the filter"));
    return out;
}

}  // namespace urbis::data
