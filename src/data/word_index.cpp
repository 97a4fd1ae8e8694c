#include "data/word_index.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <string_view>
#include <unordered_map>

namespace urbis::data {

namespace {

// What a name's words begin after.
bool StartsNameWordAfter(QChar c) {
    switch (c.unicode()) {
    case u' ': case u'.': case u'-': case u',': case u'/': case u'\\': case u'(': case u'"': return true;
    default: return false;
    }
}

std::u16string_view U16(QStringView s) { return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())}; }

// Letters and digits make up the dictionary's tokens; everything else parts them.
bool IsTokenChar(QChar c) { return c.isLetterOrNumber(); }

// Calls `visit` with every maximal run of token characters in the text.
template <class Visit> void ForEachRun(QStringView text, Visit&& visit) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && !IsTokenChar(text[i])) ++i;
        qsizetype j = i;
        while (j < n && IsTokenChar(text[j])) ++j;
        if (j > i) visit(text.mid(i, j - i));
        i = j;
    }
}


uint32_t PairKey(QChar a, QChar b) { return (uint32_t{a.unicode()} << 16) | b.unicode(); }

// Firm lists per token, kept as a sequence of tokens per firm while the
// texts are read and turned into one array per token at the end.
struct PostingBuilder {
    std::vector<uint32_t> tokens;         // the tokens of firm 0, then of firm 1, ...
    std::vector<uint32_t> firmStart{0};   // firm i's tokens: [firmStart[i], firmStart[i+1])
    std::vector<uint32_t> lastFirm;       // per token: the last firm that listed it

    void Note(uint32_t token, uint32_t firm) {
        if (token >= lastFirm.size()) lastFirm.resize(token + 1, UINT32_MAX);
        if (lastFirm[token] == firm) return;  // a token twice in one text counts once
        lastFirm[token] = firm;
        tokens.push_back(token);
    }
    void EndFirm() { firmStart.push_back(static_cast<uint32_t>(tokens.size())); }

    // Per token, the firms in ascending order.
    void Finish(size_t tokenCount, std::vector<uint32_t>& start, std::vector<uint32_t>& postings) {
        start.assign(tokenCount + 1, 0);
        for (uint32_t t : tokens) ++start[t + 1];
        for (size_t t = 0; t < tokenCount; ++t) start[t + 1] += start[t];
        postings.resize(tokens.size());
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (uint32_t firm = 0; firm + 1 < firmStart.size(); ++firm)
            for (uint32_t k = firmStart[firm]; k < firmStart[firm + 1]; ++k) postings[next[tokens[k]]++] = firm;
        *this = PostingBuilder();
    }
};

}  // namespace

QStringList SplitSearchWords(const QString& text) {
    const QString upper = text.toUpper();
    QStringList words;
    const qsizetype n = upper.size();
    for (qsizetype i = 0; i < n;) {
        while (i < n && upper[i].isSpace()) ++i;
        qsizetype j = i;
        while (j < n && !upper[j].isSpace()) ++j;
        if (j > i) words << upper.mid(i, j - i);
        i = j;
    }
    return words;
}

bool NameStartsWords(QStringView upperName, const QStringList& words) {
    const std::u16string_view name = U16(upperName);
    for (const QString& word : words) {
        // Only the first occurrence counts: a later one at a word start does not save it.
        const size_t at = name.find(U16(word));
        if (at == name.npos || (at > 0 && !StartsNameWordAfter(upperName[static_cast<qsizetype>(at) - 1]))) return false;
    }
    return true;
}

bool MemoHoldsWords(QStringView upperMemo, const QStringList& words) {
    const std::u16string_view memo = U16(upperMemo);
    for (const QString& word : words)
        if (memo.find(U16(word)) == memo.npos) return false;
    return true;
}

bool FirmMatchesWords(QStringView upperName, QStringView upperMemo, const QStringList& words) {
    return NameStartsWords(upperName, words) || (!upperMemo.isEmpty() && MemoHoldsWords(upperMemo, words));
}

// ---- the index ---------------------------------------------------------------------------------

void TFirmWordIndex::Reserve(size_t firms) {
    m_ids.reserve(firms);
    m_nameStart.reserve(firms + 1);
    m_memoStart.reserve(firms + 1);
}

void TFirmWordIndex::Add(int32_t id, QStringView upperName, QStringView upperMemo) {
    m_ids.push_back(id);
    m_names.append(upperName);
    m_nameStart.push_back(static_cast<uint32_t>(m_names.size()));
    m_memos.append(upperMemo);
    m_memoStart.push_back(static_cast<uint32_t>(m_memos.size()));
}

void TFirmWordIndex::Build() {
    m_names.squeeze();
    m_memos.squeeze();
    // Every token gets a number on first sight; the texts no longer move, so
    // the dictionary can look at them in place while it is made.
    std::unordered_map<std::u16string_view, uint32_t> numbers;
    numbers.reserve(m_ids.size() * 2);
    std::vector<QStringView> tokens;
    PostingBuilder byName, byMemo;
    auto note = [&](PostingBuilder& postings, uint32_t firm) {
        return [&postings, &numbers, &tokens, firm](QStringView run) {
            auto [it, added] = numbers.try_emplace(U16(run), static_cast<uint32_t>(tokens.size()));
            if (added) tokens.push_back(run);
            postings.Note(it->second, firm);
        };
    };
    for (uint32_t firm = 0; firm < m_ids.size(); ++firm) {
        ForEachRun(Name(firm), note(byName, firm));
        byName.EndFirm();
        ForEachRun(Memo(firm), note(byMemo, firm));
        byMemo.EndFirm();
    }
    numbers = {};

    m_tokenText.clear();
    m_tokenStart.assign(1, 0);
    for (QStringView t : tokens) {
        m_tokenText.append(t);
        m_tokenStart.push_back(static_cast<uint32_t>(m_tokenText.size()));
    }
    byName.Finish(tokens.size(), m_namePostingStart, m_namePostings);
    byMemo.Finish(tokens.size(), m_memoPostingStart, m_memoPostings);

    // Character pairs: (pair, token) sorted, each pair once per token.
    std::vector<uint64_t> pairs;
    for (uint32_t t = 0; t < tokens.size(); ++t) {
        const QStringView token = Token(t);
        for (qsizetype i = 0; i + 1 < token.size(); ++i)
            pairs.push_back((uint64_t{PairKey(token[i], token[i + 1])} << 32) | t);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    m_pairs.clear();
    m_pairTokenStart.clear();
    m_pairTokens.resize(pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
        const auto key = static_cast<uint32_t>(pairs[k] >> 32);
        if (m_pairs.empty() || m_pairs.back() != key) {
            m_pairs.push_back(key);
            m_pairTokenStart.push_back(static_cast<uint32_t>(k));
        }
        m_pairTokens[k] = static_cast<uint32_t>(pairs[k]);
    }
    m_pairTokenStart.push_back(static_cast<uint32_t>(pairs.size()));
}

std::vector<uint32_t> TFirmWordIndex::TokensHolding(QStringView run) const {
    std::vector<uint32_t> found;
    if (run.size() == 1) {
        for (uint32_t t = 0; t < TokenCount(); ++t)
            if (Token(t).contains(run[0])) found.push_back(t);
        return found;
    }
    // Only tokens holding every pair of the run can hold the run: look
    // through the shortest of those lists.
    size_t from = 0, to = SIZE_MAX;
    for (qsizetype i = 0; i + 1 < run.size(); ++i) {
        const auto it = std::lower_bound(m_pairs.begin(), m_pairs.end(), PairKey(run[i], run[i + 1]));
        if (it == m_pairs.end() || *it != PairKey(run[i], run[i + 1])) return found;
        const auto slot = static_cast<size_t>(it - m_pairs.begin());
        if (m_pairTokenStart[slot + 1] - m_pairTokenStart[slot] < to - from)
            from = m_pairTokenStart[slot], to = m_pairTokenStart[slot + 1];
    }
    for (size_t k = from; k < to; ++k) {
        const QStringView token = Token(m_pairTokens[k]);
        if (token.size() >= run.size() && token.contains(run)) found.push_back(m_pairTokens[k]);
    }
    return found;
}

namespace {

// A set of firm positions, one bit each.
class FirmSet {
public:
    explicit FirmSet(size_t firms, bool full = false)
        : m_words((firms + 63) / 64, full ? ~uint64_t{0} : 0) {
        if (full && firms % 64) m_words.back() = (uint64_t{1} << (firms % 64)) - 1;
    }
    void Add(uint32_t firm) { m_words[firm >> 6] |= uint64_t{1} << (firm & 63); }
    void Keep(const FirmSet& other) {
        for (size_t i = 0; i < m_words.size(); ++i) m_words[i] &= other.m_words[i];
    }
    void Clear() { std::fill(m_words.begin(), m_words.end(), 0); }
    // Calls visit(firm, inFirst, inSecond) for every firm of either set, ascending.
    template <class Visit> static void ForEitherOf(const FirmSet& a, const FirmSet& b, Visit&& visit) {
        for (size_t i = 0; i < a.m_words.size(); ++i) {
            uint64_t either = a.m_words[i] | b.m_words[i];
            while (either) {
                const int bit = std::countr_zero(either);
                either &= either - 1;
                const uint64_t mask = uint64_t{1} << bit;
                visit(static_cast<uint32_t>(i * 64 + static_cast<size_t>(bit)), (a.m_words[i] & mask) != 0,
                      (b.m_words[i] & mask) != 0);
            }
        }
    }

private:
    std::vector<uint64_t> m_words;
};

}  // namespace

std::vector<int32_t> TFirmWordIndex::Find(const QStringList& words) const {
    std::vector<int32_t> found;
    if (words.isEmpty()) return found;
    const size_t n = m_ids.size();
    // The firms whose name (memo) holds, in some token, every run of the
    // words' letters and digits; every firm while no word has such a run.
    FirmSet byName(n, true), byMemo(n, true);
    FirmSet runByName(n), runByMemo(n);
    // Whether every word is a single run: then holding the runs is holding the words.
    bool wordsAreRuns = true;
    for (const QString& word : words) {
        int runsInWord = 0;
        ForEachRun(word, [&](QStringView run) {
            ++runsInWord;
            if (run.size() != word.size()) wordsAreRuns = false;
            runByName.Clear();
            runByMemo.Clear();
            for (uint32_t token : TokensHolding(run)) {
                for (uint32_t k = m_namePostingStart[token]; k < m_namePostingStart[token + 1]; ++k)
                    runByName.Add(m_namePostings[k]);
                for (uint32_t k = m_memoPostingStart[token]; k < m_memoPostingStart[token + 1]; ++k)
                    runByMemo.Add(m_memoPostings[k]);
            }
            byName.Keep(runByName);
            byMemo.Keep(runByMemo);
        });
        if (runsInWord == 0) wordsAreRuns = false;
    }
    FirmSet::ForEitherOf(byName, byMemo, [&](uint32_t firm, bool nameMayMatch, bool memoMayMatch) {
        memoMayMatch = memoMayMatch && m_memoStart[firm + 1] > m_memoStart[firm];
        if ((nameMayMatch && NameStartsWords(Name(firm), words)) ||
            (memoMayMatch && (wordsAreRuns || MemoHoldsWords(Memo(firm), words))))
            found.push_back(m_ids[firm]);
    });
    return found;
}

}  // namespace urbis::data

namespace urbis::data {

QString FromLatinLayout(QStringView word) {
    // The keys of a Russian keyboard, read on the Latin layout.
    static const QString latin = QStringLiteral("QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`");
    // untranslated: the Russian keyboard layout, matched against typed text
    static const QString russian = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
    QString out;
    out.reserve(word.size());
    bool anyLatin = false;
    for (QChar c : word) {
        const qsizetype k = latin.indexOf(c.toUpper());
        if (k >= 0) {
            out += russian[k];
            anyLatin = anyLatin || c.isLetter();
        } else {
            out += c.toUpper();
        }
    }
    return anyLatin ? out : QString();
}

namespace {

// The last row of the table of edits (insertions, deletions, substitutions,
// swaps of neighbours) from `word` to the first `m` letters of `token`: the
// distance to each of its beginnings. False when every way is already over
// `limit` before the last row.
bool LastEditRow(QStringView word, QStringView token, qsizetype m, int limit, std::vector<int>& last) {
    const qsizetype n = word.size();
    // Three rows of the table: two back, one back, this one.
    std::vector<int> back2(static_cast<size_t>(m + 1)), row(static_cast<size_t>(m + 1));
    last.assign(static_cast<size_t>(m + 1), 0);
    for (qsizetype j = 0; j <= m; ++j) last[static_cast<size_t>(j)] = static_cast<int>(j);
    for (qsizetype i = 1; i <= n; ++i) {
        row[0] = static_cast<int>(i);
        int best = row[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const auto J = static_cast<size_t>(j);
            int v = std::min({last[J] + 1, row[J - 1] + 1, last[J - 1] + (word[i - 1] == token[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && word[i - 1] == token[j - 2] && word[i - 2] == token[j - 1]) v = std::min(v, back2[J - 2] + 1);
            row[J] = v;
            best = std::min(best, v);
        }
        if (best > limit) return false;
        std::swap(back2, last);
        std::swap(last, row);
    }
    return true;
}

}  // namespace

int EditDistance(QStringView a, QStringView b, int limit) {
    if (std::abs(a.size() - b.size()) > limit) return limit + 1;
    std::vector<int> last;
    if (!LastEditRow(a, b, b.size(), limit, last)) return limit + 1;
    return std::min(last.back(), limit + 1);
}

namespace {

// The beginning of `token` closest to `word` (words are typed as beginnings):
// one table against the token's first |word| + limit letters gives the
// distance to each of its beginnings on its last row. The table lives on the
// stack: the forgiving search runs this for every word of the dictionary.
constexpr qsizetype kLongestForgivenWord = 64;

std::pair<int, qsizetype> ClosestBeginning(QStringView word, QStringView token, int limit) {
    const qsizetype n = word.size(), m = std::min(token.size(), n + limit);
    if (n == 0 || n > kLongestForgivenWord || m < n - limit) return {limit + 1, 0};
    int rows[3][kLongestForgivenWord + 4];
    int* back2 = rows[0];
    int* last = rows[1];
    int* row = rows[2];
    for (qsizetype j = 0; j <= m; ++j) last[j] = static_cast<int>(j);
    const char16_t* w = reinterpret_cast<const char16_t*>(word.utf16());
    const char16_t* t = reinterpret_cast<const char16_t*>(token.utf16());
    for (qsizetype i = 1; i <= n; ++i) {
        row[0] = static_cast<int>(i);
        int best = row[0];
        const char16_t wi = w[i - 1];
        for (qsizetype j = 1; j <= m; ++j) {
            int v = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (wi == t[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && wi == t[j - 2] && w[i - 2] == t[j - 1]) v = std::min(v, back2[j - 2] + 1);
            row[j] = v;
            best = std::min(best, v);
        }
        if (best > limit) return {limit + 1, 0};
        int* spare = back2;
        back2 = last;
        last = row;
        row = spare;
    }
    // The closest beginning; of equally close ones the whole token, else the
    // one nearest the typed length.
    int bestDistance = limit + 1;
    qsizetype bestLength = 0;
    for (qsizetype j = std::max<qsizetype>(1, n - limit); j <= m; ++j) {
        const int d = last[j];
        const bool whole = j == token.size(), bestWhole = bestLength == token.size();
        if (d < bestDistance ||
            (d == bestDistance && !bestWhole && (whole || std::abs(j - n) < std::abs(bestLength - n))))
            bestDistance = d, bestLength = j;
    }
    return {bestDistance, bestLength};
}

}  // namespace

int BeginningDistance(QStringView word, QStringView token, int limit) { return ClosestBeginning(word, token, limit).first; }

namespace {

bool HasLatinLetter(QStringView word) {
    for (QChar c : word)
        if (c.isLetter() && c.unicode() < 128) return true;
    return false;
}

}  // namespace

QStringList TFirmWordIndex::Suggest(const QStringList& words) const {
    if (words.isEmpty() || !Find(words).empty()) return {};
    auto holds = [this](const QString& word) {
        // A word of letters and digits is found through the dictionary; others are left as typed.
        for (QChar c : word)
            if (!IsTokenChar(c)) return true;
        return !TokensHolding(word).empty();
    };
    QStringList suggested;
    bool changed = false;
    for (const QString& word : words) {
        // A slip of the keyboard's layout first: its punctuation is letters of the other.
        if (HasLatinLetter(word)) {
            if (const QString russian = FromLatinLayout(word); holds(russian)) {
                suggested << russian;
                changed = true;
                continue;
            }
        }
        if (holds(word)) {
            suggested << word;
            continue;
        }
        const int limit = std::max(1, ForgivenEdits(word.size()));
        int bestDistance = limit + 1;
        QStringView best;
        for (uint32_t t = 0; t < TokenCount(); ++t) {
            const QStringView token = Token(t);
            const auto [d, length] = ClosestBeginning(word, token, limit);
            if (d < bestDistance) bestDistance = d, best = token.left(length);
        }
        if (bestDistance > limit) return {};
        suggested << best.toString();
        changed = true;
    }
    if (!changed || Find(suggested).empty()) return {};
    return suggested;
}

}  // namespace urbis::data

// ---- readings of a typed word ------------------------------------------------------------------

namespace urbis::data {

namespace {

// The keys of a Russian keyboard, read on the Latin layout.
const QString& LatinKeys() {
    static const QString keys = QStringLiteral("QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`");
    return keys;
}
const QString& RussianKeys() {
    // untranslated: the Russian keyboard layout, matched against typed text
    static const QString keys = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
    return keys;
}

bool IsLatinLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsCyrillicLetter(QChar c) { return c.unicode() >= 0x400 && c.unicode() <= 0x4FF && c.isLetter(); }

// Latin spellings of Russian and Kazakh letters, "LATIN=CYRILLIC" blank-separated;
// a longer spelling wins over its beginning, and a letter may read
// differently before another ("CE" is "ЦЕ", "CA" is "КА").
struct Spelling {
    QString latin, cyrillic;
};
std::vector<Spelling> ParseSpellings(QStringView table) {
    std::vector<Spelling> spellings;
    for (QStringView pair : table.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        spellings.push_back({pair.left(eq).toString(), pair.mid(eq + 1).toString()});
    }
    return spellings;
}
const std::vector<Spelling>& LatinToCyrillicSpellings() {
    static const std::vector<Spelling> table = ParseSpellings(
        u"SHCH=Щ SCH=Щ SH=Ш CH=Ч ZH=Ж KH=Х TS=Ц TZ=Ц YA=Я JA=Я YU=Ю JU=Ю YO=Ё JO=Ё YE=Е PH=Ф CK=К "  // untranslated: letters
        u"EE=И OO=У CE=ЦЕ CI=ЦИ CY=ЦЫ X=КС A=А B=Б C=К D=Д E=Е F=Ф G=Г H=Х I=И J=Ж K=К L=Л M=М "     // untranslated: letters
        u"N=Н O=О P=П Q=К R=Р S=С T=Т U=У V=В W=В Y=Ы Z=З");                                         // untranslated: letters
    return table;
}
const std::vector<Spelling>& CyrillicToLatinSpellings() {
    static const std::vector<Spelling> table = ParseSpellings(
        u"SHCH=Щ SH=Ш CH=Ч ZH=Ж H=Х TS=Ц YA=Я YU=Ю YO=Ё =Ъ =Ь A=А B=Б V=В G=Г D=Д E=Е Z=З I=И Y=Й "  // untranslated: letters
        u"K=К L=Л M=М N=Н O=О P=П R=Р S=С T=Т U=У F=Ф Y=Ы E=Э "                                        // untranslated: letters
        u"A=Ә K=Қ O=Ө U=Ү U=Ұ G=Ғ N=Ң H=Һ I=І");  // untranslated: Kazakh letters
    return table;
}

// Rewrites the word by the spellings, one side to the other, the longest
// spelling first; characters of neither side stay.
QString Respell(QStringView word, const std::vector<Spelling>& table, bool fromLatin) {
    QString out;
    out.reserve(word.size() * 2);
    for (qsizetype i = 0; i < word.size();) {
        const Spelling* match = nullptr;
        qsizetype matchLength = 0;
        for (const Spelling& s : table) {
            const QString& from = fromLatin ? s.latin : s.cyrillic;
            if (from.size() > matchLength && word.mid(i).startsWith(from)) match = &s, matchLength = from.size();
        }
        if (!match) {
            out += word[i++];
            continue;
        }
        out += fromLatin ? match->cyrillic : match->latin;
        i += matchLength;
    }
    return out;
}

}  // namespace

QString ToLatinLayout(QStringView word) {
    QString out;
    out.reserve(word.size());
    bool anyRussian = false;
    for (QChar c : word) {
        const qsizetype k = RussianKeys().indexOf(c.toUpper());
        if (k >= 0) {
            out += LatinKeys()[k];
            anyRussian = true;
        } else {
            out += c.toUpper();
        }
    }
    return anyRussian ? out : QString();
}

QString LatinToCyrillic(QStringView upperWord) {
    if (std::none_of(upperWord.begin(), upperWord.end(), IsLatinLetter)) return {};
    QString out = Respell(upperWord, LatinToCyrillicSpellings(), true);
    // A Y after a vowel or at the start is a Й: "MAYAK", "YOGA" are spelt with the J sound.
    for (qsizetype i = 0; i < out.size(); ++i)
        if (out[i] == u'Ы' && (i == 0 || QStringView(u"АЕЁИОУЫЭЮЯ").contains(out[i - 1]))) out[i] = u'Й';  // untranslated: letters
    return out;
}

QString CyrillicToLatin(QStringView upperWord) {
    if (std::none_of(upperWord.begin(), upperWord.end(), IsCyrillicLetter)) return {};
    return Respell(upperWord, CyrillicToLatinSpellings(), false);
}

QStringList WordReadings(QStringView upperWord) {
    QStringList readings{upperWord.toString()};
    for (const QString& r : {FromLatinLayout(upperWord), LatinToCyrillic(upperWord), ToLatinLayout(upperWord),
                             CyrillicToLatin(upperWord)})
        if (!r.isEmpty() && !readings.contains(r)) readings << r;
    return readings;
}

int ForgivenEdits(qsizetype letters) { return letters <= 2 ? 0 : letters <= 4 ? 1 : 2; }

// ---- forgiving search ----------------------------------------------------------------------------

TWordSearchResult TFirmWordIndex::Search(const QStringList& words) const {
    TWordSearchResult result;
    result.Ids = Find(words);
    if (result.Ids.empty() && !words.isEmpty()) {
        result.Ids = FindSimilar(words, &result.Similar);
        result.Forgiving = !result.Ids.empty();
    }
    return result;
}

std::vector<int32_t> TFirmWordIndex::FindSimilar(const QStringList& typed, QStringList* similar) const {
    // Forgiving matches are word beginnings: each run of letters and digits
    // stands for itself.
    QStringList words;
    for (const QString& word : typed) ForEachRun(word, [&](QStringView run) { words << run.toString(); });
    if (words.isEmpty()) return {};

    struct Close {
        uint32_t token;
        int distance;
        qsizetype length;  // of the token's beginning that is that close
    };
    std::vector<std::vector<Close>> closeByWord;
    for (const QString& word : words) {
        struct Reading {
            QString text;
            int limit;
        };
        std::vector<Reading> readings;
        for (const QString& r : WordReadings(word)) {
            // A number is typed as it is meant: no edits in digits.
            const bool digits = std::all_of(r.begin(), r.end(), [](QChar c) { return c.isDigit(); });
            if (r.size() <= kLongestForgivenWord) readings.push_back({r, digits ? 0 : ForgivenEdits(r.size())});
        }
        std::vector<Close> close;
        const uint32_t tokens = static_cast<uint32_t>(TokenCount());
        for (uint32_t t = 0; t < tokens; ++t) {
            const QStringView token = Token(t);
            Close best{t, INT_MAX, 0};
            for (const Reading& r : readings) {
                if (token.size() < r.text.size() - r.limit) continue;
                const auto [d, length] = ClosestBeginning(r.text, token, r.limit);
                if (d <= r.limit && d < best.distance) best.distance = d, best.length = length;
            }
            if (best.distance != INT_MAX) close.push_back(best);
        }
        if (close.empty()) return {};
        closeByWord.push_back(std::move(close));
    }

    const size_t n = m_ids.size();
    auto postings = [this](uint32_t token) {
        return (m_namePostingStart[token + 1] - m_namePostingStart[token]) +
               (m_memoPostingStart[token + 1] - m_memoPostingStart[token]);
    };
    std::vector<int32_t> found;
    // First the closest beginnings of every word; then any close one.
    for (const bool closestOnly : {true, false}) {
        FirmSet byName(n, true), byMemo(n, true), wordByName(n), wordByMemo(n);
        bool anyFarther = false;
        for (const std::vector<Close>& close : closeByWord) {
            int nearest = INT_MAX;
            for (const Close& c : close) nearest = std::min(nearest, c.distance);
            wordByName.Clear();
            wordByMemo.Clear();
            for (const Close& c : close) {
                if (closestOnly && c.distance > nearest) {
                    anyFarther = true;
                    continue;
                }
                for (uint32_t k = m_namePostingStart[c.token]; k < m_namePostingStart[c.token + 1]; ++k)
                    wordByName.Add(m_namePostings[k]);
                for (uint32_t k = m_memoPostingStart[c.token]; k < m_memoPostingStart[c.token + 1]; ++k)
                    wordByMemo.Add(m_memoPostings[k]);
            }
            byName.Keep(wordByName);
            byMemo.Keep(wordByMemo);
        }
        FirmSet::ForEitherOf(byName, byMemo, [&](uint32_t firm, bool, bool) { found.push_back(m_ids[firm]); });
        if (!found.empty() || !anyFarther) break;
    }
    if (similar && !found.empty()) {
        // Each word as the beginning it is read as: the closest, of those the most common.
        similar->clear();
        for (const std::vector<Close>& close : closeByWord) {
            const Close* best = &close.front();
            for (const Close& c : close)
                if (c.distance < best->distance || (c.distance == best->distance && postings(c.token) > postings(best->token)))
                    best = &c;
            *similar << Token(best->token).left(best->length).toString();
        }
    }
    return found;
}

}  // namespace urbis::data
