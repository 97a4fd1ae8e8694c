// The trip search on a generated network the size of a large city's buses —
// 5,000 stops on a 100 × 50 grid, 400 routes of 40 stops running along its
// rows and columns, so that routes share stops where they cross — against
// one SQLite query over StopMarch (self-joins) that gives the same answers.
// Side by side in each iteration: ours with the index kept between searches
// (as the panel keeps it), ours building the index from the tables first,
// and the query. The setup checks that all three agree on every pair.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "data/database.h"
#include "directory/transport_trips.h"

namespace {

using Clock = std::chrono::steady_clock;
using urbis::directory::TRouteIndex;
using urbis::directory::TTrips;

// A route's 40 stops must fit the shorter side of the grid, 50, or the range of random starts in
// Fill would turn negative.
constexpr int kColumns = 100, kRows = 50, kRoutes = 400, kStopsPerRoute = 40, kPairs = 64;

// Direct routes and transfer variants, as sorted sets: the query has its own order.
using Answer = std::pair<std::multiset<int>, std::set<std::tuple<int, int, int>>>;

// The multiset keeps a direct route listed twice as two entries, so a repeat on one side shows up
// as a difference; equal transfers fold into one.
Answer Sorted(const TTrips& trips) {
    Answer a;
    for (int32_t r : trips.DirectRoutes) a.first.insert(r);
    for (const auto& v : trips.Transfers) a.second.insert({v.FirstRoute, v.Stop, v.SecondRoute});
    return a;
}

class Network {
public:
    Network() {
        const QString main = urbis::bench::MakePublisherMain(m_dir.path());
        sqlite3_open(main.toUtf8().constData(), &m_db);
        Fill();
        // The query's fair chance: routes' stops found by an index, not a scan.
        sqlite3_exec(m_db, "CREATE INDEX bench_march ON StopMarch(March_ID, LinkStop)", nullptr, nullptr, nullptr);
        // Column 0 tells the halves apart: 0 for a direct route, 1 for a transfer. In the second
        // half a is the route at the start, b the one at the goal, and c and d are the same stop
        // on both. MIN with GROUP BY keeps one transfer per pair of routes: if they share stops
        // 205 and 310, the row holds 205.
        sqlite3_prepare_v2(m_db,
                           "SELECT 0, a.March_ID, 0, 0 FROM StopMarch a JOIN StopMarch b ON b.March_ID = a.March_ID "
                           "WHERE a.LinkStop = ?1 AND b.LinkStop = ?2 "
                           "UNION ALL "
                           "SELECT 1, a.March_ID, MIN(c.LinkStop), b.March_ID FROM StopMarch a "
                           "JOIN StopMarch b ON b.LinkStop = ?2 AND b.March_ID <> a.March_ID "
                           "JOIN StopMarch c ON c.March_ID = a.March_ID "
                           "JOIN StopMarch d ON d.March_ID = b.March_ID AND d.LinkStop = c.LinkStop "
                           "JOIN Stop s ON s.ID = c.LinkStop "
                           "WHERE a.LinkStop = ?1 GROUP BY a.March_ID, b.March_ID",
                           -1, &m_query, nullptr);
        m_tables = std::make_unique<urbis::data::TDatabase>(urbis::data::TDatabaseId::Main, main);
        QString why;
        if (!m_tables->Open(false, &why) || !m_index.Load(*m_tables)) std::abort();

        // The fixed seed draws the same pairs on each run with the same standard library.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> stop(1, kColumns * kRows);
        while (static_cast<int>(pairs.size()) < kPairs) {
            const int from = stop(random), to = stop(random);
            if (from == to) continue;
            const Answer ours = Sorted(m_index.FindTrips(from, to));
            TRouteIndex rebuilt;
            rebuilt.Load(*m_tables);
            // A mismatch ends the program here, before any timing of pairs whose answers differ.
            if (ours != Query(from, to) || ours != Sorted(rebuilt.FindTrips(from, to))) std::abort();
            pairs.emplace_back(from, to);
            variants += static_cast<double>(ours.second.size());
        }
    }
    ~Network() {
        // The statement goes first: sqlite3_close refuses to close a connection that still has
        // one.
        sqlite3_finalize(m_query);
        sqlite3_close(m_db);
    }

    TRouteIndex& Index() { return m_index; }
    urbis::data::TDatabase& Tables() { return *m_tables; }

    Answer Query(int from, int to) {
        Answer a;
        // SQLite rejects new bindings on a statement that has been stepped and not reset.
        sqlite3_reset(m_query);
        sqlite3_bind_int(m_query, 1, from);
        sqlite3_bind_int(m_query, 2, to);
        while (sqlite3_step(m_query) == SQLITE_ROW) {
            if (sqlite3_column_int(m_query, 0) == 0) a.first.insert(sqlite3_column_int(m_query, 1));
            else a.second.insert({sqlite3_column_int(m_query, 1), sqlite3_column_int(m_query, 2), sqlite3_column_int(m_query, 3)});
        }
        return a;
    }

    std::vector<std::pair<int, int>> pairs;
    double variants = 0;

private:
    // All 21,400 rows (5,000 stops, 400 × 40 route stops, 400 routes) go in as one transaction,
    // committed before TDatabase opens the file.
    void Fill() {
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        urbis::bench::InsertRows(m_db, "INSERT INTO Stop(ID, Name) VALUES (?, ?)", kColumns * kRows, [](sqlite3_stmt* st, int i) {
            sqlite3_bind_int(st, 1, i + 1);
            urbis::bench::BindText(st, 2, "Остановка " + std::to_string(i + 1));
        });
        // Half the routes run along rows, half along columns, from random starts.
        std::mt19937 random(11);
        std::vector<std::pair<int, int>> rows;  // (stop, route)
        for (int r = 0; r < kRoutes; ++r) {
            const bool alongRow = r % 2 == 0;
            const int line = std::uniform_int_distribution<int>(0, (alongRow ? kRows : kColumns) - 1)(random);
            // The last start leaves room for the whole route: 0 to 60 along a row, so the last
            // column is at most 60 + 39 = 99, and 0 to 10 along a column.
            const int first = std::uniform_int_distribution<int>(0, (alongRow ? kColumns : kRows) - kStopsPerRoute)(random);
            for (int k = 0; k < kStopsPerRoute; ++k) {
                const int column = alongRow ? first + k : line, row = alongRow ? line : first + k;
                // Stops are numbered from 1, row by row, to match the IDs given above: row 2,
                // column 5 is stop 2 × 100 + 5 + 1 = 206.
                rows.emplace_back(row * kColumns + column + 1, r + 1);
            }
        }
        urbis::bench::InsertRows(m_db, "INSERT INTO StopMarch(ID, LinkStop, March_ID) VALUES (?, ?, ?)",
                                 static_cast<int>(rows.size()), [&](sqlite3_stmt* st, int i) {
                                     sqlite3_bind_int(st, 1, i + 1);
                                     sqlite3_bind_int(st, 2, rows[static_cast<size_t>(i)].first);
                                     sqlite3_bind_int(st, 3, rows[static_cast<size_t>(i)].second);
                                 });
        urbis::bench::InsertRows(m_db, "INSERT INTO Transport(ID, Typ, Name, IdMap) VALUES (?, 1, ?, ?)", kRoutes,
                                 [](sqlite3_stmt* st, int i) {
                                     sqlite3_bind_int(st, 1, i + 1);
                                     urbis::bench::BindText(st, 2, "№" + std::to_string(i + 1));
                                     sqlite3_bind_int(st, 3, 500000 + i + 1);
                                 });
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

    // Members are destroyed in reverse order, so the index and the tables are gone before the
    // directory is removed.
    QTemporaryDir m_dir;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_query = nullptr;
    std::unique_ptr<urbis::data::TDatabase> m_tables;
    TRouteIndex m_index;
};

std::unique_ptr<Network> g_network;

Network& TheNetwork() {
    // Built on the first call, which comes before the timed loop, and then shared by both settings
    // of the benchmark.
    if (!g_network) g_network = std::make_unique<Network>();
    return *g_network;
}

void BM_FindTripsVersusSql(benchmark::State& state) {
    Network& n = TheNetwork();
    // 0: the index kept (as the panel keeps it), with its check that the
    // tables have not changed; 1: read from the tables for each search (cold).
    const bool rebuild = state.range(0) != 0;
    double oursSeconds = 0, sqlSeconds = 0;
    size_t next = 0;
    for (auto _ : state) {
        const auto [from, to] = n.pairs[next++ % n.pairs.size()];
        const auto t0 = Clock::now();
        TTrips trips;
        if (rebuild) {
            TRouteIndex index;
            index.Load(n.Tables());
            trips = index.FindTrips(from, to);
        } else {
            n.Index().LoadIfChanged(n.Tables());
            trips = n.Index().FindTrips(from, to);
        }
        const auto t1 = Clock::now();
        const Answer sql = n.Query(from, to);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(trips.Transfers.data());
        benchmark::DoNotOptimize(sql.second.size());
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        sqlSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursSeconds * 1e3 / iterations;
    state.counters["sql_ms"] = sqlSeconds * 1e3 / iterations;
    state.counters["ours_per_sql"] = oursSeconds / sqlSeconds;
    state.counters["variants_per_pair"] = n.variants / static_cast<double>(n.pairs.size());
}

BENCHMARK(BM_FindTripsVersusSql)->ArgName("rebuild_index")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(256);

}  // namespace

int main(int argc, char** argv) {
    // Its connections close while Qt is still there.
    return urbis::bench::RunUnderQt<QGuiApplication>(argc, argv, [] { g_network.reset(); });
}
