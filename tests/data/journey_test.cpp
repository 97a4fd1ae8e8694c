// The journey planner: changes inside a station, trips past midnight,
// services that do not run on the date, walks to and from points, and
// earliest arrivals that equal a plain scan of every trip written here.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdlib>
#include <random>

#include "data/journey_planner.h"
#include "data/transit_tables.h"
#include "data/transit_network.h"

namespace urbis::transit {
namespace {

constexpr int32_t H = 3600, M = 60;

// Stations A (platforms 0, 1), B (2), C (3, 4), D (5); E (6) 600 m east of D.
// Route 1 runs A0 → B → C3 at 08:00 and 08:30 on weekdays; route 2 C4 → D
// at 08:25 and 08:40 on weekdays; route 4 A0 → D directly at 08:05 on
// weekdays but not on 2016-05-30; route 3 at night A1 → B → D from 23:50,
// into the next day.
TTimetable SmallCity() {
    TTimetable t;
    t.Platforms = {{1, "a0", 0, 0}, {1, "a1", 30, 0}, {2, "b", 2000, 0}, {3, "c3", 4000, 0},
                   {3, "c4", 4030, 0}, {4, "d", 6000, 0}, {5, "e", 6600, 0}};
    t.Services.push_back({"weekday", 0x1F, 20160101, 20161231, {}});
    t.Services.push_back({"daily", 0x7F, 20160101, 20161231, {}});
    t.Services.push_back({"express", 0x1F, 20160101, 20161231, {{20160530, 2}}});
    auto trip = [&](int32_t route, int32_t service, std::vector<TStopTime> calls) {
        t.Trips.push_back({route, service, "t" + std::to_string(t.Trips.size()), std::move(calls)});
    };
    trip(1, 0, {{0, 8 * H, 8 * H}, {2, 8 * H + 10 * M, 8 * H + 10 * M}, {3, 8 * H + 20 * M, 8 * H + 20 * M}});
    trip(1, 0, {{0, 8 * H + 30 * M, 8 * H + 30 * M}, {2, 8 * H + 40 * M, 8 * H + 40 * M}, {3, 8 * H + 50 * M, 8 * H + 50 * M}});
    trip(2, 0, {{4, 8 * H + 25 * M, 8 * H + 25 * M}, {5, 8 * H + 35 * M, 8 * H + 35 * M}});
    trip(2, 0, {{4, 8 * H + 40 * M, 8 * H + 40 * M}, {5, 8 * H + 50 * M, 8 * H + 50 * M}});
    trip(4, 2, {{0, 8 * H + 5 * M, 8 * H + 5 * M}, {5, 8 * H + 45 * M, 8 * H + 45 * M}});
    trip(3, 1, {{1, 23 * H + 50 * M, 23 * H + 50 * M}, {2, 24 * H + 5 * M, 24 * H + 5 * M}, {5, 24 * H + 20 * M, 24 * H + 20 * M}});
    return t;
}

constexpr int32_t kMonday = 20160404, kHoliday = 20160530;

struct TSmallCase {
    const char* What;
    TPlace From, To;
    int32_t Date, Time;
    std::vector<std::pair<int32_t, int>> Journeys;  // (arrival, rides) in arrival order
};

TEST(JourneyPlanner, ChangesInsideAStationMidnightAndServicesOffTheDate) {
    TJourneyPlanner planner(SmallCity());
    const TSmallCase cases[] = {
        {"a change at C between platforms, and the slower direct express", TPlace::AtStop(1), TPlace::AtStop(4), kMonday,
         7 * H + 55 * M, {{8 * H + 35 * M, 2}, {8 * H + 45 * M, 1}}},
        // One ride needs the night trip then: later, but a Pareto journey all the same.
        {"the express does not run on the holiday", TPlace::AtStop(1), TPlace::AtStop(4), kHoliday, 7 * H + 55 * M,
         {{8 * H + 35 * M, 2}, {24 * H + 20 * M, 1}}},
        {"after the first train: the express alone", TPlace::AtStop(1), TPlace::AtStop(4), kMonday, 8 * H + 1 * M,
         {{8 * H + 45 * M, 1}}},
        {"the night trip arrives past midnight", TPlace::AtStop(1), TPlace::AtStop(4), kMonday, 23 * H, {{24 * H + 20 * M, 1}}},
        {"yesterday's night trip is still on its way after midnight", TPlace::AtStop(2), TPlace::AtStop(4), kMonday + 1,
         0 * H + 1 * M, {{20 * M, 1}}},
        {"nothing after the last trip", TPlace::AtStop(2), TPlace::AtStop(4), kMonday, 24 * H + 10 * M, {}},
        {"from a point 400 m west of A: the walk first, then the rides", TPlace::AtPoint(-400, 0), TPlace::AtStop(4), kMonday,
         7 * H + 30 * M, {{8 * H + 35 * M, 2}, {8 * H + 45 * M, 1}}},
        {"to a point by E: a walk from D", TPlace::AtStop(1), TPlace::AtPoint(6600, 0), kMonday, 7 * H + 55 * M,
         {{8 * H + 35 * M + 562, 2}, {8 * H + 45 * M + 562, 1}}},
        {"between two points near each other: a walk alone", TPlace::AtPoint(0, 100), TPlace::AtPoint(0, 900), kMonday,
         8 * H, {{8 * H + 749, 0}}},
        {"one stop to itself", TPlace::AtStop(3), TPlace::AtStop(3), kMonday, 8 * H, {}},
    };
    for (const TSmallCase& c : cases) {
        const std::vector<TJourney> found = planner.Plan(c.From, c.To, c.Date, c.Time);
        std::vector<std::pair<int32_t, int>> got;
        for (const TJourney& j : found) got.emplace_back(j.Arrive, j.Rides);
        EXPECT_EQ(got, c.Journeys) << c.What;
    }
}

TEST(JourneyPlanner, AJourneysLegsFollowOneAnotherAndTheStationsChangeTime) {
    TTimetable city = SmallCity();
    TJourneyPlanner planner(city);
    std::vector<TJourney> found = planner.Plan(TPlace::AtPoint(-400, 0), TPlace::AtStop(4), kMonday, 7 * H);
    ASSERT_EQ(found.size(), 2u);
    const TJourney& j = found[0];
    // Walk to A0, ride to C3, change to C4, ride to D; the walk leaves as late as the ride allows.
    ASSERT_EQ(j.Legs.size(), 4u);
    EXPECT_FALSE(j.Legs[0].Ride);
    EXPECT_EQ(j.Legs[0].From, -1);
    EXPECT_EQ(j.Legs[0].To, 0);
    EXPECT_EQ(j.Legs[0].Arrive, 8 * H);
    EXPECT_EQ(j.Legs[0].Arrive - j.Legs[0].Depart, planner.WalkSeconds(-400, 0, 0, 0));
    EXPECT_EQ(j.Depart, j.Legs[0].Depart);
    EXPECT_TRUE(j.Legs[1].Ride);
    EXPECT_EQ(j.Legs[1].Route, 1);
    EXPECT_EQ(j.Legs[1].From, 0);
    EXPECT_EQ(j.Legs[1].To, 3);
    EXPECT_FALSE(j.Legs[2].Ride);
    EXPECT_EQ(j.Legs[2].From, 3);
    EXPECT_EQ(j.Legs[2].To, 4);
    EXPECT_EQ(j.Legs[2].Arrive - j.Legs[2].Depart, 120);
    EXPECT_TRUE(j.Legs[3].Ride);
    EXPECT_EQ(j.Legs[3].Route, 2);
    EXPECT_EQ(j.Legs[3].Depart, 8 * H + 25 * M);
    for (size_t i = 1; i < j.Legs.size(); ++i) EXPECT_LE(j.Legs[i - 1].Arrive, j.Legs[i].Depart);
    // 5 km/h along the line times 1.3: 400 m take 374 s.
    EXPECT_EQ(planner.WalkSeconds(0, 0, 400, 0), 374);

    // The feed's own change time at C (ten minutes) misses the 08:25.
    city.Transfers.push_back({3, 4, 600});
    TJourneyPlanner slower(city);
    found = slower.Plan(TPlace::AtStop(1), TPlace::AtStop(4), kHoliday, 7 * H);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].Arrive, 8 * H + 50 * M);
    EXPECT_EQ(found[0].Rides, 2);
    // At most one ride: the express only.
    found = planner.Plan(TPlace::AtStop(1), TPlace::AtStop(4), kMonday, 7 * H, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Rides, 1);
}

TEST(JourneyPlanner, DatesAndTimes) {
    EXPECT_EQ(WeekDay(20160404), 0);  // a Monday
    EXPECT_EQ(WeekDay(20160410), 6);
    EXPECT_EQ(WeekDay(20000229), 1);
    EXPECT_EQ(WeekDay(20161301), -1);
    EXPECT_EQ(AddDays(20160229, 1), 20160301);
    EXPECT_EQ(AddDays(20160101, -1), 20151231);
    EXPECT_EQ(TimeText(24 * H + 5 * M), "24:05:00");
    EXPECT_EQ(TimeText(7 * H + 3), "07:00:03");
}

// ---- a plain scan of every trip, round by round ------------------------------------------------

// The earliest arrival at `to` with at most k rides, for k = 0 … rounds,
// by trying every trip of the day from every stop it calls at.
std::vector<int32_t> ReferenceArrivals(const TJourneyPlanner& planner, const TPlace& from, const TPlace& to, int32_t date,
                                       int32_t seconds, int rounds) {
    const TTimetable& t = planner.Timetable();
    const size_t n = t.Platforms.size();
    std::vector<int32_t> arrival(n, kNoTime);
    for (const auto& [p, walk] : planner.Reach(from)) arrival[static_cast<size_t>(p)] = std::min(arrival[static_cast<size_t>(p)], seconds + walk);
    const auto targets = planner.Reach(to);
    auto atTarget = [&](const std::vector<int32_t>& a) {
        int32_t best = kNoTime;
        if (!from.IsStop() && !to.IsStop() && std::hypot(to.X - from.X, to.Y - from.Y) <= 2 * planner.Options().AccessRadius)
            best = seconds + planner.WalkSeconds(from.X, from.Y, to.X, to.Y);
        if (from.IsStop() && to.IsStop() && from.Stop == to.Stop) return best;
        for (const auto& [p, walk] : targets)
            if (a[static_cast<size_t>(p)] != kNoTime) best = std::min(best, a[static_cast<size_t>(p)] + walk);
        return best;
    };
    // Walks between platforms of one station, or the feed's own.
    auto walk = [&](int32_t a, int32_t b) {
        for (const TTransferTime& x : t.Transfers)
            if (x.From == a && x.To == b) return x.Seconds;
        return t.Platforms[static_cast<size_t>(a)].Stop == t.Platforms[static_cast<size_t>(b)].Stop ? planner.Options().StationChange : -1;
    };
    std::vector<int32_t> out{atTarget(arrival)};
    for (int k = 1; k <= rounds; ++k) {
        std::vector<int32_t> next = arrival;
        for (const TTrip& trip : t.Trips)
            for (int day = 0; day < 2; ++day) {
                const int32_t offset = day == 0 ? 0 : -24 * H;
                if (trip.Service < 0 || !t.Services[static_cast<size_t>(trip.Service)].RunsOn(day == 0 ? date : AddDays(date, -1)))
                    continue;
                if (day == 1 && trip.Calls.back().Arrival < 24 * H) continue;
                bool aboard = false;
                for (const TStopTime& c : trip.Calls) {
                    if (aboard) next[static_cast<size_t>(c.Platform)] = std::min(next[static_cast<size_t>(c.Platform)], c.Arrival + offset);
                    if (arrival[static_cast<size_t>(c.Platform)] <= c.Departure + offset) aboard = true;
                }
            }
        std::vector<int32_t> walked = next;
        for (size_t a = 0; a < n; ++a)
            if (next[a] < arrival[a])
                for (size_t b = 0; b < n; ++b)
                    if (const int32_t s = a != b ? walk(static_cast<int32_t>(a), static_cast<int32_t>(b)) : -1; s >= 0)
                        walked[b] = std::min(walked[b], next[a] + s);
        arrival = walked;
        out.push_back(atTarget(arrival));
    }
    return out;
}

// Returns the most rides a journey found takes.
int ExpectSameAsReference(const TJourneyPlanner& planner, const TPlace& from, const TPlace& to, int32_t date, int32_t time,
                          const std::string& what) {
    const int rounds = planner.Options().MaxRides;
    const std::vector<int32_t> reference = ReferenceArrivals(planner, from, to, date, time, rounds);
    const std::vector<TJourney> found = planner.Plan(from, to, date, time);
    // The Pareto set the reference gives: each k that arrives earlier than fewer rides do.
    std::vector<std::pair<int32_t, int>> expected, got;
    int32_t best = kNoTime;
    for (int k = 0; k <= rounds; ++k)
        if (reference[static_cast<size_t>(k)] < best) {
            best = reference[static_cast<size_t>(k)];
            expected.emplace_back(best, k);
        }
    std::sort(expected.begin(), expected.end());
    for (const TJourney& j : found) got.emplace_back(j.Arrive, j.Rides);
    EXPECT_EQ(got, expected) << what;
    // With any number of rides the connection scan arrives no later.
    const int32_t scan = planner.EarliestArrivalByConnectionScan(from, to, date, time);
    EXPECT_LE(scan, best) << what;
    int most = 0;
    for (const TJourney& j : found) {
        most = std::max(most, j.Rides);
        // Legs follow one another from the departure to the arrival.
        EXPECT_FALSE(j.Legs.empty()) << what;
        EXPECT_GE(j.Depart, time) << what;
        for (size_t i = 1; i < j.Legs.size(); ++i) EXPECT_LE(j.Legs[i - 1].Arrive, j.Legs[i].Depart) << what;
    }
    return most;
}

TEST(JourneyPlanner, EarliestArrivalsEqualAPlainScanOfEveryTrip) {
    testing::TNetworkShape shape;
    shape.Stops = 150;
    shape.Routes = 40;
    shape.StopsPerRoute = 12;
    shape.Headway = 1200;
    const TTimetable city = testing::GeneratedNetwork(shape);
    TJourneyPlanner planner(city);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> stop(1, shape.Stops), time(4 * H, 25 * H), coordinate(-200, 3800);
    const int32_t dates[] = {20240304, 20240309, 20240310};  // Monday, Saturday, Sunday
    int withChanges = 0;
    for (int i = 0; i < 300; ++i) {
        const int32_t date = dates[i % 3];
        const int32_t at = time(random);
        TPlace from = TPlace::AtStop(stop(random)), to = TPlace::AtStop(stop(random));
        if (i % 4 == 1) from = TPlace::AtPoint(coordinate(random), coordinate(random));
        if (i % 4 == 2) to = TPlace::AtPoint(coordinate(random), coordinate(random));
        withChanges += ExpectSameAsReference(planner, from, to, date, at,
                                             "case " + std::to_string(i) + " at " + TimeText(at) + " on " +
                                                 std::to_string(date)) >= 2;
    }
    EXPECT_GE(withChanges, 40);  // the table tries changes, not only direct rides
}

// The Caltrain feed of 2016, when a build has fetched it (scripts/caltrain-city.sh);
// the tables are read from the city built from it.
TEST(JourneyPlanner, EarliestArrivalsOnTheCaltrainCityEqualAPlainScan) {
    const char* city = std::getenv("URBIS_CALTRAIN_CITY");
    const QString file = QString::fromLocal8Bit(city ? city : "") + QStringLiteral("/BASE/data.dat");
    if (!city || !*city || !QFileInfo::exists(file))
        GTEST_SKIP() << "no Caltrain city built (scripts/caltrain-city.sh build, which fetches the feed)";
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("caltrain"));
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    auto tables = data::ReadTransitTables(db);
    ASSERT_TRUE(tables.has_value());
    TJourneyPlanner planner(tables->Timetable);
    std::vector<int32_t> stations;
    for (const TPlatform& p : planner.Timetable().Platforms)
        if (stations.empty() || stations.back() != p.Stop) stations.push_back(p.Stop);
    std::mt19937 random(3);
    std::uniform_int_distribution<size_t> pick(0, stations.size() - 1);
    std::uniform_int_distribution<int> time(4 * H, 25 * H);
    const int32_t dates[] = {20160406, 20160409, 20160410, 20160530};  // Wednesday, Saturday, Sunday, Memorial Day
    for (int i = 0; i < 200; ++i) {
        const TPlace from = TPlace::AtStop(stations[pick(random)]), to = TPlace::AtStop(stations[pick(random)]);
        ExpectSameAsReference(planner, from, to, dates[i % 4], time(random), "Caltrain case " + std::to_string(i));
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("caltrain"));
}

// ---- the tables in the main database -----------------------------------------------------------

TEST(TransitTables, ATimetableComesBackAsWrittenAndBrokenRowsAreLeftOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("transit"));
        db.setDatabaseName(dir.filePath(QStringLiteral("data.dat")));
        ASSERT_TRUE(db.open());
        EXPECT_FALSE(data::ReadTransitTables(db).has_value());  // a city without a timetable
        data::TTransitTables tables;
        tables.Timetable = SmallCity();
        tables.Timetable.Transfers.push_back({3, 4, 300});
        tables.FeedStops = {{"a0", 1}, {"ctsf", 1}};
        tables.RouteColors[1] = 0xE31837;
        QString why;
        ASSERT_TRUE(data::WriteTransitTables(db, tables, &why)) << why.toStdString();
        auto back = data::ReadTransitTables(db);
        ASSERT_TRUE(back.has_value());
        const TTimetable& t = back->Timetable;
        ASSERT_EQ(t.Platforms.size(), 7u);
        EXPECT_EQ(t.Platforms[4].FeedId, "c4");
        EXPECT_EQ(t.Platforms[4].Stop, 3);
        EXPECT_EQ(t.Platforms[4].X, 4030);
        ASSERT_EQ(t.Transfers.size(), 1u);
        EXPECT_EQ(t.Transfers[0].Seconds, 300);
        ASSERT_EQ(t.Services.size(), 3u);
        EXPECT_EQ(t.Services[2].Exceptions, (std::vector<std::pair<int32_t, int8_t>>{{20160530, 2}}));
        EXPECT_EQ(t.Services[0].Days, 0x1F);
        ASSERT_EQ(t.Trips.size(), 6u);
        EXPECT_EQ(t.Trips[5].Calls.size(), 3u);
        EXPECT_EQ(t.Trips[5].Calls[2].Arrival, 24 * H + 20 * M);
        EXPECT_EQ(t.Trips[5].FeedId, "t5");
        EXPECT_EQ(back->FeedStops, tables.FeedStops);
        EXPECT_EQ(back->RouteColors, tables.RouteColors);
        // A trip that goes back in time, and one on a platform the tables lack, are dropped.
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE TransitStopTime SET Arrival = 0, Departure = 0 WHERE Trip = 0 AND Seq = 2")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE TransitStopTime SET Platform = 99 WHERE Trip = 1 AND Seq = 0")));
        back = data::ReadTransitTables(db);
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(back->Timetable.Trips[0].Calls.empty());
        EXPECT_TRUE(back->Timetable.Trips[1].Calls.empty());
        EXPECT_EQ(back->Timetable.Trips[2].Calls.size(), 2u);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("transit"));
}

TEST(RouteTimetable, RoutesWithoutATimetableRunTheirStopsBothWays) {
    const std::vector<TStopPlace> stops = {{10, 0, 0}, {11, 500, 0}, {12, 1000, 0}};
    TRouteTimetableOptions options;
    options.SecondsPerStop = 180;
    TJourneyPlanner planner(RouteTimetable({{7, {10, 11, 12}}}, stops, options));
    auto there = planner.Plan(TPlace::AtStop(10), TPlace::AtStop(12), 20240304, 8 * H);
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].Arrive - there[0].Depart, 2 * 180);
    EXPECT_EQ(there[0].Legs[0].Route, 7);
    auto back = planner.Plan(TPlace::AtStop(12), TPlace::AtStop(10), 20240310, 8 * H + 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Depart, 8 * H + 600);  // the next vehicle, ten minutes on
}

}  // namespace
}  // namespace urbis::transit
