// The journey planner's query time, p50 and p95, on generated networks of
// 5,000 and 20,000 stops with a day's timetable (a line along every row and
// column of the stops' grid and wandering routes between; the size of London's, for
// which the round-based algorithm's authors give a few milliseconds a
// query) and on the Caltrain city when scripts/caltrain-city.sh has built
// it; beside it in the same run, a plain connection scan of the same day.
// Each query goes from a random stop to another at a random time of a
// weekday, up to 3 rides; the day is prepared before timing (the planner
// keeps it between queries).
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDatabase>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>

#include "bench_support.h"
#include "data/journey_planner.h"
#include "data/transit_network.h"
#include "data/transit_tables.h"

namespace {

using namespace urbis::transit;
using Clock = std::chrono::steady_clock;
constexpr int32_t kDate = 20240304;  // a Monday

struct TCity {
    std::unique_ptr<TJourneyPlanner> Planner;
    std::vector<int32_t> Stops;
    size_t Connections = 0;
};

std::map<int, std::unique_ptr<TCity>> g_cities;

TCity* City(int which) {
    auto& city = g_cities[which];
    if (city) return city->Planner ? city.get() : nullptr;
    city = std::make_unique<TCity>();
    TTimetable t;
    if (which == 0) {
#ifdef URBIS_CALTRAIN_CITY
        const QString file = QStringLiteral(URBIS_CALTRAIN_CITY "/BASE/data.dat");
        if (!QFileInfo::exists(file)) return nullptr;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("caltrain"));
            db.setDatabaseName(file);
            if (!db.open()) return nullptr;
            auto tables = urbis::data::ReadTransitTables(db);
            if (!tables) return nullptr;
            t = std::move(tables->Timetable);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("caltrain"));
#else
        return nullptr;
#endif
    } else {
        testing::TNetworkShape shape;
        shape.Stops = which;
        shape.Routes = which / 20;
        shape.StopsPerRoute = 25;
        shape.GridLines = true;
        shape.Headway = 1200;
        shape.Seed = static_cast<uint32_t>(which);
        t = testing::GeneratedNetwork(shape);
    }
    for (const TTrip& trip : t.Trips) city->Connections += trip.Calls.size() - 1;
    for (const TPlatform& p : t.Platforms) city->Stops.push_back(p.Stop);
    std::sort(city->Stops.begin(), city->Stops.end());
    city->Stops.erase(std::unique(city->Stops.begin(), city->Stops.end()), city->Stops.end());
    city->Planner = std::make_unique<TJourneyPlanner>(std::move(t));
    const int32_t date = which == 0 ? 20160406 : kDate;
    city->Planner->Plan(TPlace::AtStop(city->Stops.front()), TPlace::AtStop(city->Stops.back()), date, 8 * 3600);
    return city.get();
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// range(0): 0 Caltrain, else the generated network's stops.
void BM_JourneyQuery(benchmark::State& state) {
    TCity* city = City(static_cast<int>(state.range(0)));
    if (!city) {
        state.SkipWithError("no Caltrain city: run scripts/caltrain-city.sh build");
        return;
    }
    const int32_t date = state.range(0) == 0 ? 20160406 : kDate;
    std::mt19937 random(11);
    std::uniform_int_distribution<size_t> stop(0, city->Stops.size() - 1);
    std::uniform_int_distribution<int32_t> time(6 * 3600, 22 * 3600);
    std::vector<double> raptor, scan;
    size_t journeys = 0, disagree = 0;
    for (auto _ : state) {
        const TPlace from = TPlace::AtStop(city->Stops[stop(random)]), to = TPlace::AtStop(city->Stops[stop(random)]);
        const int32_t at = time(random);
        const auto t0 = Clock::now();
        const std::vector<TJourney> found = city->Planner->Plan(from, to, date, at);
        const auto t1 = Clock::now();
        const int32_t earliest = city->Planner->EarliestArrivalByConnectionScan(from, to, date, at);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(found.data());
        raptor.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        scan.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        journeys += found.size();
        // With any number of rides the scan arrives no later than three rides do.
        if (!found.empty() && earliest > found.front().Arrive) ++disagree;
    }
    state.counters["stops"] = static_cast<double>(city->Stops.size());
    state.counters["connections"] = static_cast<double>(city->Connections);
    state.counters["raptor_p50_ms"] = Percentile(raptor, 0.5);
    state.counters["raptor_p95_ms"] = Percentile(raptor, 0.95);
    state.counters["csa_p50_ms"] = Percentile(scan, 0.5);
    state.counters["csa_p95_ms"] = Percentile(scan, 0.95);
    state.counters["raptor_per_csa_p50"] = Percentile(raptor, 0.5) / std::max(1e-9, Percentile(scan, 0.5));
    state.counters["journeys_per_query"] = static_cast<double>(journeys) / static_cast<double>(state.iterations());
    if (disagree) state.SkipWithError("the connection scan arrived later than the planner");
}

BENCHMARK(BM_JourneyQuery)->ArgName("stops")->Arg(0)->Arg(5000)->Arg(20000)->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return urbis::bench::RunUnderQt<QGuiApplication>(argc, argv, [] { g_cities.clear(); });
}
