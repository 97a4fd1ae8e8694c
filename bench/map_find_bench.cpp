// Finding objects on a city-sized map: FindAt with the grid index on and off,
// against SQLite's R*Tree answering the same point queries over the same
// bounding boxes; address searches; rebuilding the index after a load.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <random>

#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"
#include "sample_city.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kObjects = 200000;
constexpr int kQueries = 10000;

// The view refers to the map and the search to both, so the map must stay declared first. The
// query points are drawn after the map is built, because their range is its extents.
struct City {
    urbis::TDataMap map;
    urbis::TMapView view{map};
    urbis::TMapSearch search{map, view};
    std::vector<urbis::TMapPoint> points;
    City() {
        urbis::BuildSampleCity(map, {.ObjectCount = kObjects, .Seed = 11, .WithPictures = true});
        view.SetClientSize(1280, 1024);
        view.SetScale(100);
        // A fixed seed gives the same points in every run, so figures from different runs compare.
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> x(map.MinX(), map.MaxX()), y(map.MinY(), map.MaxY());
        for (int i = 0; i < kQueries; ++i) points.push_back({x(rng), y(rng)});
    }
};

// Built on first use and shared by the benchmarks here, so whatever index setting one leaves
// behind is what the next one finds.
City& TheCity() {
    static City city;
    return city;
}

// Seconds for one pass over the points. The results are summed and handed to DoNotOptimize so that
// the compiler can't drop the searches.
double FindAll(City& c) {
    auto t0 = Clock::now();
    size_t hits = 0;
    for (const auto& p : c.points) hits += c.search.FindAt(p.X, p.Y);
    benchmark::DoNotOptimize(hits);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Per-query times of two rivals measured in turn, and how many times the
// second is slower than the first.
void ReportPair(benchmark::State& state, const char* first, double firstSeconds, const char* second,
                double secondSeconds, const char* ratio) {
    // An iteration is a whole pass, so the time is divided by passes times points: 0.5 s over one
    // pass of 10,000 points is 50 microseconds a query. Against a second time of 2 s the ratio is
    // 4.
    const double n = static_cast<double>(state.iterations()) * kQueries;
    state.counters[first] = firstSeconds * 1e6 / n;
    state.counters[second] = secondSeconds * 1e6 / n;
    state.counters[ratio] = secondSeconds / firstSeconds;
}

// FindAt with and without the index, in turn, over the same 10,000 points.
void BM_FindAtIndexedVersusScan(benchmark::State& state) {
    City& c = TheCity();
    double indexed = 0, scanned = 0;
    for (auto _ : state) {
        // The switch comes before FindAll starts its clock, so its cost falls into neither figure.
        c.search.SetUseIndex(true);
        indexed += FindAll(c);
        c.search.SetUseIndex(false);
        scanned += FindAll(c);
    }
    ReportPair(state, "indexed_us", indexed, "scan_us", scanned, "speedup");
}
BENCHMARK(BM_FindAtIndexedVersusScan)->Unit(benchmark::kMillisecond)->Iterations(1);

// The R*Tree's candidate lookup alone against our whole FindAt (candidates
// from the grid, then the exact test of every kind).
void BM_FindAtVersusRTree(benchmark::State& state) {
    City& c = TheCity();
    // The benchmark above ends with the index off, so it has to be turned on again here.
    c.search.SetUseIndex(true);
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // sqlite3_close refuses to close while statements are open, so both statements are finalized
    // before the guard runs.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, sqlite3_close);
    sqlite3_exec(db, "CREATE VIRTUAL TABLE boxes USING rtree(id, minx, maxx, miny, maxy)", nullptr, nullptr, nullptr);
    // One transaction around all the inserts; otherwise each would commit on its own. The filling
    // is done before the timed loop.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO boxes VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int32_t i = 0; i < c.map.ObjectCount(); ++i) {
        // The object's index serves as the row id, and the values are bound in the table's column
        // order: both x bounds, then both y bounds.
        const urbis::TMapBox box = urbis::BoundsBox(c.map.Object(i));
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_double(insert, 2, box.MinX);
        sqlite3_bind_double(insert, 3, box.MaxX);
        sqlite3_bind_double(insert, 4, box.MinY);
        sqlite3_bind_double(insert, 5, box.MaxY);
        sqlite3_step(insert);
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* query = nullptr;
    // Each numbered parameter is used twice, so two binds fill four comparisons. The point (5, 7)
    // finds a box of 0 to 10 by 0 to 8, edges included.
    sqlite3_prepare_v2(db, "SELECT id FROM boxes WHERE minx <= ?1 AND maxx >= ?1 AND miny <= ?2 AND maxy >= ?2", -1,
                       &query, nullptr);

    double ours = 0, rtree = 0;
    for (auto _ : state) {
        ours += FindAll(c);
        auto t0 = Clock::now();
        // Ids start at 0, so each row adds one and the sum is the number of candidates. Reading
        // the id makes the query deliver its result.
        int64_t rows = 0;
        for (const auto& p : c.points) {
            sqlite3_bind_double(query, 1, p.X);
            sqlite3_bind_double(query, 2, p.Y);
            while (sqlite3_step(query) == SQLITE_ROW) rows += sqlite3_column_int(query, 0) >= 0;
            sqlite3_reset(query);
        }
        benchmark::DoNotOptimize(rows);
        rtree += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    sqlite3_finalize(query);
    ReportPair(state, "findat_us", ours, "rtree_us", rtree, "rtree_per_findat");
}
BENCHMARK(BM_FindAtVersusRTree)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindAddress(benchmark::State& state) {
    City& c = TheCity();
    // Converted once, outside the timed loop, so that only the search is measured.
    const std::string town = urbis::cp1251::FromUtf8("Образцовск"), street = urbis::cp1251::FromUtf8("Ленина");
    for (auto _ : state) benchmark::DoNotOptimize(c.search.FindAddress(-1, town, street, "15"));
}
BENCHMARK(BM_FindAddress)->Unit(benchmark::kMicrosecond);

void BM_FindAddressWords(benchmark::State& state) {
    City& c = TheCity();
    // The first three letters, in lower case, of the town and street searched for above.
    const std::string town = urbis::cp1251::FromUtf8("обр"), street = urbis::cp1251::FromUtf8("лен");
    for (auto _ : state) benchmark::DoNotOptimize(c.search.FindAddressWords(-1, town, street, "15"));
}
BENCHMARK(BM_FindAddressWords)->Unit(benchmark::kMicrosecond);

void BM_IndexRebuild(benchmark::State& state) {
    City& c = TheCity();
    for (auto _ : state) {
        // Both switches are timed, so the figure covers dropping to no index as well as turning it
        // back on.
        c.search.SetUseIndex(false);
        c.search.SetUseIndex(true);
    }
}
BENCHMARK(BM_IndexRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
