#include "data/word_index.h"

#include <algorithm>
#include <bit>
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
// distance to each of its beginnings on its last row.
std::pair<int, qsizetype> ClosestBeginning(QStringView word, QStringView token, int limit) {
    const qsizetype n = word.size(), m = std::min(token.size(), n + limit);
    std::vector<int> last;
    if (m < n - limit || !LastEditRow(word, token, m, limit, last)) return {limit + 1, 0};
    // The closest beginning; of equally close ones, the one nearest the typed length.
    int bestDistance = limit + 1;
    qsizetype bestLength = 0;
    for (qsizetype j = std::max<qsizetype>(1, n - limit); j <= m; ++j) {
        const int d = last[static_cast<size_t>(j)];
        if (d < bestDistance || (d == bestDistance && std::abs(j - n) < std::abs(bestLength - n))) bestDistance = d, bestLength = j;
    }
    return {bestDistance, bestLength};
}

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
        const int limit = word.size() <= 4 ? 1 : 2;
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
