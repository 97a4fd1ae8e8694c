// The free-word search over the firms: the rule that decides whether a firm
// matches the typed words, and an in-memory index that answers the rule for
// every firm at once without testing each firm's texts.
//
// The rule, on upper-cased texts: every word must start a word of the firm's
// name — its first occurrence in the name at the start or right after one of
// blank . - , / \ ( " — or else every word must occur anywhere in the firm's
// advert memo.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace urbis::data {

// The typed text upper-cased and split at blanks; no empty words.
QStringList SplitSearchWords(const QString& text);

// A word typed on the Latin layout meaning the Russian one ("GHJCGTRN" →
// "ПРОСПЕКТ"), upper case; empty when the word has no Latin letters.
QString FromLatinLayout(QStringView word);
// The same word in the other alphabet as the keys of the other layout: a
// Russian word typed on the Latin layout ("GHJCGTRN" → "ПРОСПЕКТ") or a
// Latin one on the Russian layout ("РФДНЛ" → "HALYK"), upper case; empty
// when the word has no letters of the layout it is read from.
QString ToLatinLayout(QStringView word);
// The word spelt in the other alphabet as people write Russian and Kazakh
// names in Latin letters ("HALYK" ↔ "ХАЛЫК", "SHKOLA" ↔ "ШКОЛА", "CAFE" →
// "КАФЕ"), upper case; empty when the word has no letters of that alphabet.
QString LatinToCyrillic(QStringView upperWord);
QString CyrillicToLatin(QStringView upperWord);
// What a typed word may have meant, itself first: the other layout's and the
// other alphabet's readings, each once.
QStringList WordReadings(QStringView upperWord);
// How many edits a typed word of this length may be off: none up to two
// letters, one up to four, two from five.
int ForgivenEdits(qsizetype letters);

// Edits from `word` to the closest beginning of `token` (a typed word is
// a beginning), counted up to `limit` + 1.
int BeginningDistance(QStringView word, QStringView token, int limit);

// Edits between two words: insertions, deletions, substitutions and swaps
// of neighbours, counted up to `limit` + 1.
int EditDistance(QStringView a, QStringView b, int limit);

// The name half of the rule: each word's first occurrence in the upper-cased
// name begins a word of it.
bool NameStartsWords(QStringView upperName, const QStringList& words);
// The memo half: each word occurs somewhere in the upper-cased memo.
bool MemoHoldsWords(QStringView upperMemo, const QStringList& words);
// The whole rule for one firm; an empty memo matches nothing.
bool FirmMatchesWords(QStringView upperName, QStringView upperMemo, const QStringList& words);

// The firms' upper-cased names and memos in list order, with a dictionary of
// the letter-and-digit runs ("tokens") they are made of. A word that is one
// such run occurs in a text exactly when it lies inside one of the text's
// tokens, so the firms holding it are found from the dictionary; a firm so
// found by name is then held to the whole name rule, and words with other
// characters are checked against the texts themselves.
// What a word search found: by the exact rule, or, when that found nothing,
// by forgiving matches.
struct TWordSearchResult {
    std::vector<int32_t> Ids;  // in list order
    bool Forgiving = false;    // nothing matched exactly; these are similar names
    QStringList Similar;       // forgiving: what each typed word was read as, upper case
};

class TFirmWordIndex {
public:
    void Reserve(size_t firms);
    // Firms in list order, texts upper-cased; then Build once.
    void Add(int32_t id, QStringView upperName, QStringView upperMemo);
    void Build();

    size_t Size() const { return m_ids.size(); }
    size_t TokenCount() const { return m_tokenStart.empty() ? 0 : m_tokenStart.size() - 1; }
    int32_t Id(size_t firm) const { return m_ids[firm]; }
    QStringView Name(size_t firm) const { return Text(m_names, m_nameStart, firm); }
    QStringView Memo(size_t firm) const { return Text(m_memos, m_memoStart, firm); }

    // The IDs of the firms that match the words (upper-cased, as SplitSearchWords
    // gives them), in list order. No words: no firms.
    std::vector<int32_t> Find(const QStringList& words) const;

    // For words that find nothing: the same words with each one that no
    // firm text holds replaced by the closest word of the firms' texts —
    // typed in the Latin layout by mistake, or one or two typing errors off
    // (one for words of up to four letters). Empty when no such words find
    // a firm.
    QStringList Suggest(const QStringList& words) const;

    // The exact rule's firms; when it finds none, the forgiving matches:
    // firms whose name (or else whose memo) has, for every typed word, a
    // word beginning a few edits off it (ForgivenEdits) in any of its
    // readings (WordReadings). Of the close beginnings of a word only the
    // closest count, unless no firm has the closest of every word.
    TWordSearchResult Search(const QStringList& words) const;
    std::vector<int32_t> FindSimilar(const QStringList& words, QStringList* similar = nullptr) const;

private:
    static QStringView Text(const QString& arena, const std::vector<uint32_t>& start, size_t i) {
        return QStringView(arena).mid(start[i], start[i + 1] - start[i]);
    }
    QStringView Token(uint32_t t) const { return Text(m_tokenText, m_tokenStart, t); }
    // Tokens that contain the run (itself of token characters only).
    std::vector<uint32_t> TokensHolding(QStringView run) const;

    std::vector<int32_t> m_ids;
    QString m_names, m_memos;                     // every firm's text, one after another
    std::vector<uint32_t> m_nameStart{0}, m_memoStart{0};  // firm i's text: [start[i], start[i+1])

    // The dictionary: each distinct token once, with the firms (list
    // positions, ascending) whose name or memo holds it.
    QString m_tokenText;
    std::vector<uint32_t> m_tokenStart;
    std::vector<uint32_t> m_namePostingStart, m_namePostings;
    std::vector<uint32_t> m_memoPostingStart, m_memoPostings;
    // Pairs of adjacent characters, sorted, each with the tokens holding it:
    // a run is looked for only in the tokens of its rarest pair.
    std::vector<uint32_t> m_pairs;
    std::vector<uint32_t> m_pairTokenStart, m_pairTokens;
};

}  // namespace urbis::data
