// The directory's word search (SearchByWords, on its in-memory index) on a
// generated city of 100,000 firms with Russian names and advert memos,
// against an SQLite FTS5 prefix query over the same names and first memos.
// The words are ones for which the two rules agree — each occurs only at word
// starts — and the setup checks that both find the same firms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/word_index.h"
#include "directory_city.h"
#include "bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using urbis::bench::AdvertMemo;
using urbis::bench::FirmName;

// Both generated cities use this size. Firm IDs run from 1 to kFirms without gaps, as the row
// index plus one.
constexpr int kFirms = 100000;

// One firm's text, kept in memory after the main database is written so that the FTS5 table is
// filled from the same strings. An empty memo marks a firm without an advert.
struct FirmText {
    int id = 0;
    std::string name, memo;  // the memo of the firm's first advert
};

// Owns the two sides of the comparison: the data module over the generated publisher database, and
// an FTS5 database beside it in the same temporary directory. Everything is built in the
// constructor, so a benchmark that holds a Directory can search at once.
class Directory {
public:
    // The order matters: Fill writes the main database and leaves the texts in m_texts, the raw
    // connection closes before the data module opens the same directory, and MakeFts reads
    // m_texts, so it must come after Fill.
    Directory() {
        const QString main = urbis::bench::MakePublisherMain(m_dir.path());
        sqlite3* db = nullptr;
        sqlite3_open(main.toUtf8().constData(), &db);
        sqlite3_exec(db, "INSERT INTO Data DEFAULT VALUES", nullptr, nullptr, nullptr);
        Fill(db);
        sqlite3_close(db);
        MakeFts();

        m_dm = std::make_unique<urbis::data::TDM>();
        m_dm->SetLocation(m_dir.path(), m_dir.filePath("home"));
        m_dm->ConvertAutoIncFields();
        if (!m_dm->OpenDatabases()) std::abort();
        // The index is asked for here, before any benchmark loop, so its cost is reported on its
        // own as index_build_ms and stays out of the search times.
        const auto t0 = Clock::now();
        m_dm->FirmWordIndex();
        indexBuildSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    // The statement goes first, as sqlite3_close refuses to close a connection that still has
    // unfinalized statements. The data module and the directory follow by themselves, in reverse
    // order of declaration.
    ~Directory() {
        sqlite3_finalize(m_match);
        sqlite3_close(m_fts);
    }

    urbis::data::TDM& Module() { return *m_dm; }

    // The firms (IDs, ascending) that hold every word as a word start in the
    // name, or every word as a word start in the memo.
    std::vector<int32_t> Fts(const std::vector<std::string>& words) {
        // Builds one FTS5 expression. For the words "салон" and "красот", all becomes "салон* AND
        // красот*", and the query asks for that whole group in name or in memo. A firm with one
        // word in its name and the other in its memo therefore does not match.
        std::string all;
        for (const auto& w : words) all += (all.empty() ? "" : " AND ") + w + "*";
        const std::string query = "(name : (" + all + ")) OR (memo : (" + all + "))";
        // A statement that has been stepped must be reset before it can be bound again; the
        // previous call left it at its end.
        sqlite3_reset(m_match);
        // SQLITE_TRANSIENT makes SQLite copy the text: query dies when this function returns,
        // while m_match lives on with its binding.
        sqlite3_bind_text(m_match, 1, query.c_str(), static_cast<int>(query.size()), SQLITE_TRANSIENT);
        std::vector<int32_t> ids;
        while (sqlite3_step(m_match) == SQLITE_ROW) ids.push_back(sqlite3_column_int(m_match, 0));
        return ids;
    }

    // Seconds, turned into milliseconds only when reported. The FTS5 figure covers creating,
    // filling and optimizing the table, but not generating the texts.
    double indexBuildSeconds = 0, ftsBuildSeconds = 0;

private:
    void Fill(sqlite3* db) {
        // The fixed seed gives the same city on every run, so figures from two runs can be
        // compared. All draws come from this one generator in sequence: adding or reordering a
        // draw changes every text after it.
        std::mt19937 rng(20240501);
        auto run = [&](const char* sql, int rows, auto bind) { urbis::bench::InsertRows(db, sql, rows, bind); };
        const auto text = urbis::bench::BindText;
        m_texts.resize(kFirms);
        // One transaction for all rows; without it SQLite would commit each insert separately,
        // which is far slower.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        run("INSERT INTO Main (ID, Name, Raiting, Chosen) VALUES (?, ?, ?, 0)", kFirms, [&](sqlite3_stmt* st, int i) {
            m_texts[i].id = i + 1;
            m_texts[i].name = FirmName(rng);
            sqlite3_bind_int(st, 1, i + 1);
            text(st, 2, m_texts[i].name);
            // Nine firms in ten get rating 0; the tenth draws 0 to 4, so about 8 in 100 end up
            // above zero. The second draw is made only for that tenth firm.
            sqlite3_bind_int(st, 3, rng() % 10 ? 0 : static_cast<int>(rng() % 5));
        });
        // Seven firms in ten advertise, one in five of those twice; the
        // word search reads the first advert's memo.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Reklama (ID, Link, TypeReklama, Memo) VALUES (?, ?, 0, ?)", -1, &st, nullptr);
        int advert = 0;
        // The first pass writes every firm's first advert before the second pass adds any repeat,
        // so a firm's first advert has the lower ID. That makes some 70,000 adverts, then some
        // 14,000 more.
        for (int pass = 0; pass < 2; ++pass)
            for (FirmText& firm : m_texts) {
                // In the second pass only firms that already have a memo draw a number, so a
                // second advert cannot land on a firm without a first.
                const bool advertises = pass == 0 ? rng() % 10 < 7 : !firm.memo.empty() && rng() % 5 == 0;
                if (!advertises) continue;
                const std::string m = AdvertMemo(rng);
                // Only the first memo is kept, so that FTS5 indexes the same memo as the word
                // search reads. Storing the second one too would make the two sides disagree.
                if (pass == 0) firm.memo = m;
                sqlite3_bind_int(st, 1, ++advert);
                sqlite3_bind_int(st, 2, firm.id);
                text(st, 3, m);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    // Builds the FTS5 side from m_texts, with the firm ID as rowid so that a match gives back the
    // ID directly.
    void MakeFts() {
        const auto t0 = Clock::now();
        sqlite3_open(m_dir.filePath("fts.db").toUtf8().constData(), &m_fts);
        // Lets SQLite read up to 256 MiB of the file through a memory map instead of copying pages
        // with read calls.
        sqlite3_exec(m_fts, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
        // The unicode61 tokenizer folds case, so lower-case query words match capitals in the
        // names. With remove_diacritics 0, a letter with a diacritic stays distinct from the bare
        // one.
        sqlite3_exec(m_fts,
                     "CREATE VIRTUAL TABLE firms USING fts5(name, memo, tokenize = 'unicode61 remove_diacritics 0')",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(m_fts, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_fts, "INSERT INTO firms (rowid, name, memo) VALUES (?, ?, ?)", -1, &st, nullptr);
        for (const FirmText& f : m_texts) {
            sqlite3_bind_int(st, 1, f.id);
            // SQLITE_STATIC spares a copy of each text. It holds because m_texts is not changed
            // while the statement is in use.
            sqlite3_bind_text(st, 2, f.name.c_str(), static_cast<int>(f.name.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 3, f.memo.c_str(), static_cast<int>(f.memo.size()), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(m_fts, "COMMIT", nullptr, nullptr, nullptr);
        // Merges the FTS5 index into a single structure, so that queries are measured at its best;
        // the merge counts towards the build time.
        sqlite3_exec(m_fts, "INSERT INTO firms (firms) VALUES ('optimize')", nullptr, nullptr, nullptr);
        ftsBuildSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        // Prepared once and reused by every Fts call, so parsing the SQL is not part of the query
        // time. An SQLite built without FTS5 has no firms table, and the run stops here.
        if (sqlite3_prepare_v2(m_fts, "SELECT rowid FROM firms WHERE firms MATCH ?", -1, &m_match, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "no FTS5: %s\n", sqlite3_errmsg(m_fts));
            std::abort();
        }
    }

    // Declared first, so destroyed last: the directory is removed only after the data module that
    // works in it is gone.
    QTemporaryDir m_dir;
    std::vector<FirmText> m_texts;
    std::unique_ptr<urbis::data::TDM> m_dm;
    sqlite3* m_fts = nullptr;
    sqlite3_stmt* m_match = nullptr;
};

std::unique_ptr<Directory> g_directory;

// Builds the city on first use and shares it among the benchmarks. They call it before their
// loops, so the build is not timed, and a run filtered to benchmarks that don't need it skips the
// cost.
Directory& TheDirectory() {
    if (!g_directory) g_directory = std::make_unique<Directory>();
    return *g_directory;
}

// Splits on spaces and drops empty pieces, so doubled or outer spaces add no word. Working on
// bytes is fine for UTF-8, as no byte of a Cyrillic letter equals a space.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        // At the last word find returns npos, which min cuts down to the text's size; at then
        // passes the end and the loop stops.
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

void BM_WordSearchVersusFts5(benchmark::State& state, const std::string& text) {
    Directory& d = TheDirectory();
    urbis::data::TDM& dm = d.Module();
    const std::vector<std::string> words = Split(text);
    // Both must find the same firms, or the comparison means nothing.
    dm.SearchByWords(QString::fromStdString(text));
    std::vector<int32_t> ours = dm.ResultIDs.Ids();
    // Only the set of firms is compared, so both lists are sorted first.
    std::sort(ours.begin(), ours.end());
    std::vector<int32_t> theirs = d.Fts(words);
    std::sort(theirs.begin(), theirs.end());
    if (ours != theirs) {
        state.SkipWithError(("the two rules disagree on '" + text + "': " + std::to_string(ours.size()) + " firms against " +
                             std::to_string(theirs.size()))
                                .c_str());
        return;
    }
    double oursSeconds = 0, ftsSeconds = 0;
    size_t found = 0;
    // Each iteration runs both searches one after the other, so they share the machine's state.
    // The time the library prints is their sum; the separate figures are in the counters.
    for (auto _ : state) {
        auto t0 = Clock::now();
        dm.SearchByWords(QString::fromStdString(text));
        found = dm.ResultIDs.Ids().size();
        auto t1 = Clock::now();
        const std::vector<int32_t> ids = d.Fts(words);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(ids.data());
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        ftsSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursSeconds * 1e3 / n;
    state.counters["fts5_ms"] = ftsSeconds * 1e3 / n;
    // Below 1 the directory's own search is the faster one. Both sums cover the same iterations,
    // so there is no need to divide by n.
    state.counters["ours_per_fts5"] = oursSeconds / ftsSeconds;
    state.counters["firms"] = static_cast<double>(found);
    state.counters["index_build_ms"] = d.indexBuildSeconds * 1e3;
    state.counters["fts5_build_ms"] = d.ftsBuildSeconds * 1e3;
}

BENCHMARK_CAPTURE(BM_WordSearchVersusFts5, one_word, std::string("аптек"))
    ->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(BM_WordSearchVersusFts5, one_common_word, std::string("ремонт"))
    ->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(BM_WordSearchVersusFts5, two_words, std::string("салон красот"))
    ->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(BM_WordSearchVersusFts5, two_words_in_memos, std::string("доставка город"))
    ->Unit(benchmark::kMillisecond)->Iterations(200);

// Search as you type: every keystroke from the second letter on asks the
// index (as the panel's worker does) for the words typed so far. The
// figure that matters is the slowest keystrokes: the 95th percentile.
void BM_SearchAsYouTypePerKeystroke(benchmark::State& state) {
    Directory& d = TheDirectory();
    // The shared pointer keeps the index alive for the whole benchmark.
    const std::shared_ptr<const urbis::data::TFirmWordIndex> index = d.Module().SharedFirmWordIndex();
    const QStringList phrases = {QStringLiteral("аптека на абая"), QStringLiteral("салон красоты"), QStringLiteral("ремонт обуви"),
                                 QStringLiteral("доставка по городу"), QStringLiteral("кафе восток")};
    // One entry per keystroke. The five phrases give 13, 12, 11, 17 and 10 prefixes, 63 in a pass
    // and 315 in the five iterations.
    std::vector<double> keystrokes;
    for (auto _ : state) {
        for (const QString& phrase : phrases)
            for (qsizetype typed = 2; typed <= phrase.size(); ++typed) {
                // Splitting the text is left outside the timed part; only Find is measured.
                const QStringList words = urbis::data::SplitSearchWords(phrase.left(typed));
                const auto t0 = Clock::now();
                const std::vector<int32_t> found = index->Find(words);
                keystrokes.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
                benchmark::DoNotOptimize(found.data());
            }
    }
    std::sort(keystrokes.begin(), keystrokes.end());
    // Picks from the sorted times by truncated rank: with 315 entries, q = 0.95 gives 299.25 and
    // so index 299. The min keeps q = 1 inside the vector.
    auto at = [&](double q) { return keystrokes[std::min(keystrokes.size() - 1, static_cast<size_t>(q * keystrokes.size()))] * 1e3; };
    state.counters["keystrokes"] = static_cast<double>(keystrokes.size());
    state.counters["median_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["max_ms"] = keystrokes.back() * 1e3;
    // The share of a 50 ms goal that is used up: 1 or less meets it.
    state.counters["p95_per_goal_50ms"] = at(0.95) / 50;
}
BENCHMARK(BM_SearchAsYouTypePerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(5);

// The forgiving fallback per keystroke, beside the exact search in the same
// run: texts with typos, the wrong layout and Latin letters typed letter by
// letter; each keystroke runs what the panel's worker runs (the exact rule,
// and the forgiving one when that finds nothing). The goal: the keystrokes
// that fell back at most 20 ms at the 95th percentile.
struct KeystrokeTimes {
    std::vector<double> exact, forgiving;
    static double At(std::vector<double>& v, double q) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))] * 1e3;
    }
};

void TypeLetterByLetter(const urbis::data::TFirmWordIndex& index, const QStringList& phrases, KeystrokeTimes& times) {
    for (const QString& phrase : phrases)
        for (qsizetype typed = 2; typed <= phrase.size(); ++typed) {
            const QStringList words = urbis::data::SplitSearchWords(phrase.left(typed));
            // A prefix without a searchable word would time an empty search and pull the
            // percentiles down.
            if (words.isEmpty()) continue;
            const auto t0 = Clock::now();
            // The time goes to the forgiving group also when nothing was found at all: the exact
            // rule had then failed, so the fallback ran too and its cost is in the figure.
            const urbis::data::TWordSearchResult found = index.Search(words);
            const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            (found.Forgiving || found.Ids.empty() ? times.forgiving : times.exact).push_back(seconds);
            benchmark::DoNotOptimize(found.Ids.data());
        }
}

// Run after the loop, once the times of all iterations are in. Each group has its own percentiles,
// so the many quick exact keystrokes cannot hide slow fallbacks.
void ReportKeystrokes(benchmark::State& state, KeystrokeTimes& times, size_t tokens) {
    state.counters["exact_keystrokes"] = static_cast<double>(times.exact.size());
    state.counters["forgiving_keystrokes"] = static_cast<double>(times.forgiving.size());
    state.counters["exact_p95_ms"] = KeystrokeTimes::At(times.exact, 0.95);
    state.counters["forgiving_median_ms"] = KeystrokeTimes::At(times.forgiving, 0.5);
    state.counters["forgiving_p95_ms"] = KeystrokeTimes::At(times.forgiving, 0.95);
    state.counters["forgiving_p95_per_goal_20ms"] = KeystrokeTimes::At(times.forgiving, 0.95) / 20;
    state.counters["dictionary_words"] = static_cast<double>(tokens);
}

// Gives 80 keystrokes a pass, 400 in five iterations. Not all of them fall back: the first letters
// of a mistyped word are often still right, and those keystrokes count as exact.
const QStringList& MistypedPhrases() {
    static const QStringList phrases = {QStringLiteral("аптеко на абая"), QStringLiteral("ресторн"), QStringLiteral("fgntrf"),
                                        QStringLiteral("rfat djcnjr"),   QStringLiteral("Halyk"),   QStringLiteral("салн красоты"),
                                        QStringLiteral("shkola"),        QStringLiteral("автасервис мечта"),
                                        QStringLiteral("стаматология")};
    return phrases;
}

void BM_ForgivingFallbackPerKeystroke(benchmark::State& state) {
    Directory& d = TheDirectory();
    const std::shared_ptr<const urbis::data::TFirmWordIndex> index = d.Module().SharedFirmWordIndex();
    KeystrokeTimes times;
    for (auto _ : state) TypeLetterByLetter(*index, MistypedPhrases(), times);
    ReportKeystrokes(state, times, index->TokenCount());
}
BENCHMARK(BM_ForgivingFallbackPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same on a city whose 100,000 firms carry made-up proper names, so that
// the dictionary the fallback goes through holds some 100,000 words rather
// than the few hundred of the stock phrases.
void BM_ForgivingFallbackPerKeystrokeLargeDictionary(benchmark::State& state) {
    // Built once, before the loop, and kept in a static, as the library may call the function more
    // than once. It is filled directly, with no database or Directory behind it.
    static const std::unique_ptr<urbis::data::TFirmWordIndex> index = [] {
        auto built = std::make_unique<urbis::data::TFirmWordIndex>();
        std::mt19937 rng(77);
        static const char* const syllables[] = {"КА", "РА", "МЕ", "ЛО", "СУ", "ТИ", "НА", "БО", "ДЕ", "ЖУ",
                                                "ШО", "ЗА", "ВИ", "ГО", "ПЯ", "ХА", "ЧЕ", "РЫ", "ЛЮ", "ТО"};
        built->Reserve(kFirms);
        for (int i = 0; i < kFirms; ++i) {
            std::string proper;
            // Two to four syllables; n is drawn once, when the loop starts.
            for (int k = 0, n = 2 + static_cast<int>(rng() % 3); k < n; ++k) proper += syllables[rng() % std::size(syllables)];
            const QString name = (QString::fromUtf8(urbis::bench::Pick(urbis::bench::kKinds, rng)) + QLatin1Char(' ') +
                                  QString::fromStdString(proper)).toUpper();
            // Three firms in ten get an empty memo, the same share as in the database city. Names
            // and memos are both put in upper case before they reach the index.
            const QString memo = rng() % 10 < 7 ? QString::fromStdString(AdvertMemo(rng)).toUpper() : QString();
            built->Add(i + 1, name, memo);
        }
        // Comes after the last Add and before the index is handed out, so the searches only see
        // the finished dictionary.
        built->Build();
        return built;
    }();
    KeystrokeTimes times;
    for (auto _ : state) TypeLetterByLetter(*index, MistypedPhrases(), times);
    ReportKeystrokes(state, times, index->TokenCount());
}
BENCHMARK(BM_ForgivingFallbackPerKeystrokeLargeDictionary)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// Resetting g_directory does nothing when no benchmark asked for the city.
int main(int argc, char** argv) {
    // Its connections close while Qt is still there.
    return urbis::bench::RunUnderQt<QGuiApplication>(argc, argv, [] { g_directory.reset(); });
}
