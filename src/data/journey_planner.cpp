/*
 * Answers door-to-door or stop-to-stop transit queries by turning a timetable into flat arrays for
 * one date and searching them in rounds, one more ride per round. The constructor indexes
 * platforms and walks once; a query turns its two places into platforms with walking seconds,
 * fetches the prepared date, runs the search and rebuilds the legs from the labels it left. A
 * second search scans the same day's hops in order of departure and returns only an arrival time.
 * Both searches share the cached days and the working arrays, even though they are const. The
 * rounds rely on those arrays being back at their resting values before the next query starts.
 * Date arithmetic and a generator of regular timetables for plain stop lists complete it.
 */
#include "data/journey_planner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace urbis::transit {

namespace {

// Runs of the day before are moved back by this much, to count from the query date's midnight.
constexpr int32_t kDay = 24 * 3600;

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and the
    // leap day comes last.
    y -= m <= 2;
    // Division truncates towards zero, so a negative year is shifted first to round down; January
    // of year 0 gets here as -1.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // March becomes month 0 and February month 11; the unsigned wrap of -3 is harmless. (153 *
    // month + 2) / 5 is the number of days before that month: April is month 1 and gives 155 / 5 =
    // 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years always has 146097 days, and 719468 days lie between 0000-03-01 and
    // 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, packed as yyyymmdd. The year again starts in March, so January and
// February get their year back in the last step.
int32_t CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of the day count before dividing by 365; otherwise the last days of
    // a long era would run into a later year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return static_cast<int32_t>((y + (m <= 2)) * 10000 + m * 100 + d);
}

// A range check that does not look at the month's length: 20230231 passes, and the day count then
// treats it as 3 March.
bool ValidDate(int32_t date) {
    const int32_t m = date / 100 % 100, d = date % 100;
    return date > 0 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// Keeps a sum below kNoTime, so a real arrival can't be mistaken for "unreachable". The sum must
// be made in 64 bits by the caller, and kNoTime itself must be sorted out beforehand, since it
// would come back as an ordinary time.
int32_t Sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, kNoTime - 1)); }

}  // namespace

// Day 0 has to give 3, Thursday when Monday is 0. The extra 7 keeps days before 1970 from leaving
// a negative remainder: day -1 gives (-1 + 7 + 3) % 7 = 2, a Wednesday.
int WeekDay(int32_t date) {
    if (!ValidDate(date)) return -1;
    const int64_t days = DaysFromCivil(date / 10000, static_cast<unsigned>(date / 100 % 100), static_cast<unsigned>(date % 100));
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((days % 7) + 7 + 3) % 7);
}

// Goes through the day count, so months, years and leap days carry over: 20240228 plus 2 is
// 20240301. A number that is no date comes back unchanged.
int32_t AddDays(int32_t date, int days) {
    if (!ValidDate(date)) return date;
    return CivilFromDays(DaysFromCivil(date / 10000, static_cast<unsigned>(date / 100 % 100),
                                       static_cast<unsigned>(date % 100)) + days);
}

// Hours are not wrapped at 24, so 91800 gives "25:30:00"; -90 gives "-00:01:30".
std::string TimeText(int32_t seconds) {
    char text[32];
    const bool negative = seconds < 0;
    // Widened before the sign is turned, because the lowest int32_t has no positive counterpart.
    const int64_t s = negative ? -static_cast<int64_t>(seconds) : seconds;
    std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld", negative ? "-" : "", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return text;
}

// An exception decides before weekday and period are looked at, so an added date counts even
// outside StartDate to EndDate. The first entry for the date wins, and a type other than 1 means
// no service.
bool TService::RunsOn(int32_t date) const {
    for (const auto& [day, type] : Exceptions)
        if (day == date) return type == 1;
    // Both ends of the period are included. With Days = 0x1F a Saturday has w = 5, and 0x1F >> 5
    // is 0, so the service rests.
    const int w = WeekDay(date);
    return w >= 0 && date >= StartDate && date <= EndDate && (Days >> w & 1);
}

// Waiting is not counted, as it lies between legs and belongs to none of them.
int32_t TJourney::WalkSeconds() const {
    int32_t s = 0;
    for (const TLeg& l : Legs)
        if (!l.Ride) s += l.Arrive - l.Depart;
    return s;
}

// Builds platforms one to one from the stops, a single service and evenly spaced trips both ways.
// The result has no Transfers, and FeedId stays empty throughout.
TTimetable RouteTimetable(const std::vector<TRouteStops>& routes, const std::vector<TStopPlace>& stops,
                          const TRouteTimetableOptions& options) {
    TTimetable t;
    // From stop ID to platform index. A stop listed twice keeps its first position and gets no
    // second platform, so the index taken from the current size always fits the entry pushed next.
    std::map<int32_t, int32_t> platformOf;
    for (const TStopPlace& s : stops)
        if (platformOf.try_emplace(s.Stop, static_cast<int32_t>(t.Platforms.size())).second)
            t.Platforms.push_back({s.Stop, {}, s.X, s.Y});
    // The one service, index 0, to which each trip below refers: all seven weekday bits set and a
    // period that spans the usable dates.
    t.Services.push_back({{}, 0x7F, 0, 99991231, {}});
    // The lower bounds keep the loops sound: a headway of 0 would never get from First to Last.
    const int32_t perStop = std::max<int32_t>(1, options.SecondsPerStop), headway = std::max<int32_t>(60, options.Headway);
    for (const TRouteStops& r : routes) {
        // Stops without a known place are dropped and repeats in a row merged, so 7, 7, 8 gives
        // two platforms. A route left with fewer than two has nothing to ride and is skipped.
        std::vector<int32_t> path;
        for (int32_t s : r.Stops)
            if (auto it = platformOf.find(s); it != platformOf.end() && (path.empty() || path.back() != it->second))
                path.push_back(it->second);
        if (path.size() < 2) continue;
        for (int direction = 0; direction < 2; ++direction) {
            // Last is included: with the default options there are 115 departures each way, from
            // 05:00 to 24:00 every ten minutes.
            for (int32_t start = options.First; start <= options.Last; start += headway) {
                TTrip trip{r.Route, 0, {}, {}};
                for (size_t i = 0; i < path.size(); ++i) {
                    // Vehicles don't dwell, so arrival equals departure. At 120 seconds per stop
                    // the third call of the 05:00 trip is at 18000 + 2 * 120, which is 05:04.
                    const int32_t at = start + static_cast<int32_t>(i) * perStop;
                    trip.Calls.push_back({path[i], at, at});
                }
                t.Trips.push_back(std::move(trip));
            }
            // Turns the path for the return direction; the second turn has no effect, because the
            // path is built anew for each route.
            std::reverse(path.begin(), path.end());
        }
    }
    return t;
}

// ---- one day's timetable, in the planner's own order -------------------------------------------

struct TJourneyPlanner::TDay {
    int32_t Date = 0;
    // Patterns: trips that call at the same platforms in the same order and
    // never overtake one another, earliest first.
    std::vector<int32_t> StopBegin{0}, Stops;  // per pattern: its platforms
    // Like StopBegin, this starts with a 0 and gets one end per pattern, so pattern i owns the
    // entries from [i] up to but not including [i + 1], and a day without trips has zero patterns.
    std::vector<int32_t> RowBegin{0};          // per pattern: its trips' rows
    std::vector<int32_t> RowTrip, RowTimes;    // per row: the timetable's trip, where its times start
    // The call at place i of a row is at RowTimes[row] + i in both arrays. Values can be negative
    // for the early calls of a trip that started the day before.
    std::vector<int32_t> Arr, Dep;             // per row and stop, after the query date's midnight
    // Per platform: (pattern, place in it).
    std::vector<int32_t> PlatformBegin;
    std::vector<std::pair<int32_t, int32_t>> PlatformPatterns;
    // The connection scan's rides from one stop to the next, by departure.
    struct TConnection {
        // Row ties together the hops of one run, so the scan knows when it is already aboard.
        int32_t From, To, Dep, Arr, Row;
    };
    std::vector<TConnection> Connections;
    int32_t Patterns() const { return static_cast<int32_t>(RowBegin.size()) - 1; }
};

// The arrays one query works in, kept between queries; what a query
// touched is put back afterwards, so a query costs what it visits.
struct TJourneyPlanner::TWork {
    // Tells how a platform got its arrival in a round; Plan follows these labels backwards to
    // recover the legs.
    struct TLabel {
        int8_t Kind = 0;  // 0 as in the round before, 1 reached from the start, 2 by a ride, 3 by a walk
        int32_t A = 0, B = 0, C = 0;  // walk seconds | row, board, alight | from platform, seconds
    };
    // Arr and Label hold Rounds + 1 blocks of one entry per platform, block 0 being the state
    // before the first ride.
    int Rounds = 0;
    std::vector<int32_t> Arr;   // per round and platform
    std::vector<TLabel> Label;  // per round and platform
    // The earliest arrival per platform over all rounds so far; a later round has to beat it to be
    // recorded.
    std::vector<int32_t> Best;
    // Marked means improved and not yet followed up by a round; Touched means given an arrival
    // somewhere in this query, and so due for resetting.
    std::vector<char> Marked, Touched;
    std::vector<int32_t> MarkedList, TouchedList, RideMarked;
    std::vector<int32_t> Queue;  // per pattern: the first marked place, or INT32_MAX
    std::vector<int32_t> QueueList;
    std::vector<char> Reached;   // the connection scan's rows
    // Refills an array only when its size changes, so it counts on the previous query having left
    // resting values behind. A different number of rounds changes the layout and needs a refill
    // even with the same platforms.
    void Fit(size_t platforms, size_t patterns, size_t rows, int rounds) {
        if (Best.size() != platforms || Rounds != rounds) {
            Rounds = rounds;
            Arr.assign(platforms * static_cast<size_t>(rounds + 1), kNoTime);
            Label.assign(platforms * static_cast<size_t>(rounds + 1), {});
            Best.assign(platforms, kNoTime);
            Marked.assign(platforms, 0);
            Touched.assign(platforms, 0);
        }
        if (Queue.size() != patterns) Queue.assign(patterns, INT32_MAX);
        if (Reached.size() != rows) Reached.assign(rows, 0);
    }
};

TJourneyPlanner::TJourneyPlanner(TTimetable timetable, TPlannerOptions options)
    : m_timetable(std::move(timetable)), m_options(options), m_work(std::make_unique<TWork>()) {
    const auto n = static_cast<int32_t>(m_timetable.Platforms.size());
    // The map hands the stops over in ascending order, which the binary search in PlatformsOf
    // depends on.
    std::map<int32_t, std::vector<int32_t>> byStop;
    for (int32_t p = 0; p < n; ++p) byStop[m_timetable.Platforms[static_cast<size_t>(p)].Stop].push_back(p);
    m_stopPlatforms.assign(byStop.begin(), byStop.end());
    // Walks: the feed's own, then every other pair of platforms of one station.
    std::map<std::pair<int32_t, int32_t>, int32_t> walks;
    // The feed's walks go in first and try_emplace never overwrites, so the station default below
    // only fills pairs the feed left open. Walks are one-way; the opposite direction needs an
    // entry of its own.
    for (const TTransferTime& t : m_timetable.Transfers)
        if (t.From >= 0 && t.From < n && t.To >= 0 && t.To < n && t.From != t.To)
            walks.try_emplace({t.From, t.To}, t.Seconds);  // below 0: the feed says the change cannot be made
    for (const auto& [stop, platforms] : m_stopPlatforms)
        for (int32_t a : platforms)
            for (int32_t b : platforms)
                if (a != b) walks.try_emplace({a, b}, m_options.StationChange);
    m_footBegin.assign(static_cast<size_t>(n) + 1, 0);
    // Forbidden changes may go only now: until the station pairs were added, their entries kept
    // the default change time from taking their place.
    std::erase_if(walks, [](const auto& w) { return w.second < 0; });
    // Counts are stored one place up, so the running sum turns them into start positions:
    // platforms with 2, 0 and 1 walks give 0, 2, 2, 3.
    for (const auto& [pair, seconds] : walks) ++m_footBegin[static_cast<size_t>(pair.first) + 1];
    for (int32_t p = 0; p < n; ++p) m_footBegin[static_cast<size_t>(p) + 1] += m_footBegin[static_cast<size_t>(p)];
    m_foot.reserve(walks.size());
    for (const auto& [pair, seconds] : walks) m_foot.emplace_back(pair.second, seconds);  // the map's order is by From
    for (int32_t p = 0; p < n; ++p) m_byX.emplace_back(m_timetable.Platforms[static_cast<size_t>(p)].X, p);
    std::sort(m_byX.begin(), m_byX.end());
}

TJourneyPlanner::~TJourneyPlanner() = default;

// Returns a reference into the planner, or to a shared empty list for an unknown stop, so the
// caller needs no null check.
const std::vector<int32_t>& TJourneyPlanner::PlatformsOf(int32_t stop) const {
    static const std::vector<int32_t> none;
    auto at = std::lower_bound(m_stopPlatforms.begin(), m_stopPlatforms.end(), stop,
                               [](const auto& e, int32_t s) { return e.first < s; });
    return at != m_stopPlatforms.end() && at->first == stop ? at->second : none;
}

// Straight-line distance times Detour, divided by the walking speed, which has to be above zero.
// With the default options 800 metres become 1040 and take 749 seconds.
int32_t TJourneyPlanner::WalkSeconds(double x0, double y0, double x1, double y1) const {
    return static_cast<int32_t>(std::lround(std::hypot(x1 - x0, y1 - y0) * m_options.Detour / m_options.WalkMetresPerSecond));
}

// A stop costs no walk to any of its platforms. For a point the radius applies to the straight
// line, before Detour lengthens the walk. Each platform appears at most once.
std::vector<std::pair<int32_t, int32_t>> TJourneyPlanner::Reach(const TPlace& place) const {
    std::vector<std::pair<int32_t, int32_t>> out;
    if (place.IsStop()) {
        for (int32_t p : PlatformsOf(place.Stop)) out.emplace_back(p, 0);
        return out;
    }
    const double r = m_options.AccessRadius;
    // The sorted X values narrow the search to a strip before the exact distance is tested.
    // INT32_MIN as the second part lets platforms lying exactly on the left edge in.
    auto it = std::lower_bound(m_byX.begin(), m_byX.end(), std::pair{place.X - r, INT32_MIN});
    for (; it != m_byX.end() && it->first <= place.X + r; ++it) {
        const TPlatform& p = m_timetable.Platforms[static_cast<size_t>(it->second)];
        if (std::hypot(p.X - place.X, p.Y - place.Y) <= r)
            out.emplace_back(it->second, WalkSeconds(place.X, place.Y, p.X, p.Y));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Looks among the prepared days first and otherwise builds the date's arrays. The reference stays
// good only until the day drops out of the small cache, so it should not be kept beyond the query.
const TJourneyPlanner::TDay& TJourneyPlanner::Day(int32_t date) const {
    for (size_t i = 0; i < m_days.size(); ++i)
        if (m_days[i]->Date == date) {
            // Brings the day to the front and moves the ones before it back by one, so the day
            // unused for longest stays last.
            std::rotate(m_days.begin(), m_days.begin() + static_cast<std::ptrdiff_t>(i), m_days.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return *m_days.front();
        }
    auto day = std::make_unique<TDay>();
    day->Date = date;
    const int32_t yesterday = AddDays(date, -1);
    std::vector<char> today(m_timetable.Services.size()), before(m_timetable.Services.size());
    for (size_t s = 0; s < m_timetable.Services.size(); ++s) {
        today[s] = m_timetable.Services[s].RunsOn(date);
        before[s] = m_timetable.Services[s].RunsOn(yesterday);
    }
    // The day's runs: today's trips, and yesterday's that run on past midnight.
    struct TRun {
        // Offset is 0 for a trip of the date itself and -kDay for one that began the day before.
        int32_t Trip, Offset;
    };
    // Only runs with exactly the same sequence of platforms can share a pattern.
    std::map<std::vector<int32_t>, std::vector<TRun>> byPath;
    std::vector<int32_t> path;
    for (size_t t = 0; t < m_timetable.Trips.size(); ++t) {
        const TTrip& trip = m_timetable.Trips[t];
        // A trip needs two calls to be ridden and a valid service index to be looked up.
        if (trip.Calls.size() < 2 || trip.Service < 0 || static_cast<size_t>(trip.Service) >= today.size()) continue;
        path.clear();
        for (const TStopTime& c : trip.Calls) path.push_back(c.Platform);
        if (today[static_cast<size_t>(trip.Service)]) byPath[path].push_back({static_cast<int32_t>(t), 0});
        // A final arrival at 25:30 becomes 01:30 of the query date, while a call at 23:50 becomes
        // -600. One trip can supply two runs when its service runs on both dates.
        if (before[static_cast<size_t>(trip.Service)] && trip.Calls.back().Arrival >= kDay)
            byPath[path].push_back({static_cast<int32_t>(t), -kDay});
    }
    auto dep = [&](const TRun& r, size_t i) { return m_timetable.Trips[static_cast<size_t>(r.Trip)].Calls[i].Departure + r.Offset; };
    auto arr = [&](const TRun& r, size_t i) { return m_timetable.Trips[static_cast<size_t>(r.Trip)].Calls[i].Arrival + r.Offset; };
    for (auto& [stops, runs] : byPath) {
        std::stable_sort(runs.begin(), runs.end(), [&](const TRun& a, const TRun& b) { return dep(a, 0) < dep(b, 0); });
        // Trips that overtake go to a pattern of their own, so that in each
        // pattern a later trip is later at every stop.
        std::vector<std::vector<TRun>> patterns;
        // Each run joins the first pattern whose last run it does not overtake at any stop.
        // Comparing with the last one is enough, since the earlier ones are no later than it. A
        // run from 08:10 to 08:20 can't follow one from 08:00 to 08:30 and opens a new pattern.
        for (const TRun& r : runs) {
            bool placed = false;
            for (auto& p : patterns) {
                bool fits = true;
                for (size_t i = 0; i < stops.size() && fits; ++i)
                    fits = dep(r, i) >= dep(p.back(), i) && arr(r, i) >= arr(p.back(), i);
                if (fits) {
                    p.push_back(r);
                    placed = true;
                    break;
                }
            }
            if (!placed) patterns.push_back({r});
        }
        for (const auto& p : patterns) {
            // Patterns split from one path each get their own copy of its stops, so a pattern's
            // stops can be found by its number alone.
            day->Stops.insert(day->Stops.end(), stops.begin(), stops.end());
            day->StopBegin.push_back(static_cast<int32_t>(day->Stops.size()));
            for (const TRun& r : p) {
                day->RowTrip.push_back(r.Trip);
                // Must be taken before the times are appended: it is where this row's block
                // starts.
                day->RowTimes.push_back(static_cast<int32_t>(day->Arr.size()));
                for (size_t i = 0; i < stops.size(); ++i) {
                    day->Arr.push_back(arr(r, i));
                    day->Dep.push_back(dep(r, i));
                }
            }
            day->RowBegin.push_back(static_cast<int32_t>(day->RowTrip.size()));
        }
    }
    const size_t n = m_timetable.Platforms.size();
    // Counts, sums and then fills, as for the walks. Platform numbers are used as indexes here, so
    // the calls of a trip must name existing platforms.
    day->PlatformBegin.assign(n + 1, 0);
    for (int32_t pat = 0; pat < day->Patterns(); ++pat)
        for (int32_t i = day->StopBegin[static_cast<size_t>(pat)]; i < day->StopBegin[static_cast<size_t>(pat) + 1]; ++i)
            ++day->PlatformBegin[static_cast<size_t>(day->Stops[static_cast<size_t>(i)]) + 1];
    for (size_t p = 0; p < n; ++p) day->PlatformBegin[p + 1] += day->PlatformBegin[p];
    day->PlatformPatterns.resize(static_cast<size_t>(day->PlatformBegin[n]));
    // The next free slot per platform; a copy, because PlatformBegin must keep the starts. A
    // pattern that calls twice at a platform gets an entry for each place.
    std::vector<int32_t> fill(day->PlatformBegin.begin(), day->PlatformBegin.end() - 1);
    for (int32_t pat = 0; pat < day->Patterns(); ++pat) {
        const int32_t b = day->StopBegin[static_cast<size_t>(pat)];
        for (int32_t i = b; i < day->StopBegin[static_cast<size_t>(pat) + 1]; ++i)
            day->PlatformPatterns[static_cast<size_t>(fill[static_cast<size_t>(day->Stops[static_cast<size_t>(i)])]++)] = {pat, i - b};
        const int32_t len = day->StopBegin[static_cast<size_t>(pat) + 1] - b;
        for (int32_t row = day->RowBegin[static_cast<size_t>(pat)]; row < day->RowBegin[static_cast<size_t>(pat) + 1]; ++row) {
            const int32_t t = day->RowTimes[static_cast<size_t>(row)];
            // A hop leaves at the departure from one place and arrives at the next, so a row with
            // n stops gives n - 1 connections.
            for (int32_t i = 0; i + 1 < len; ++i)
                day->Connections.push_back({day->Stops[static_cast<size_t>(b + i)], day->Stops[static_cast<size_t>(b + i + 1)],
                                            day->Dep[static_cast<size_t>(t + i)], day->Arr[static_cast<size_t>(t + i + 1)], row});
        }
    }
    // Must be stable: hops of one row that depart in the same second have to stay in riding order,
    // or the scan would meet the second before it had boarded by the first.
    std::stable_sort(day->Connections.begin(), day->Connections.end(),
                     [](const TDay::TConnection& a, const TDay::TConnection& b) { return a.Dep < b.Dep; });
    m_days.insert(m_days.begin(), std::move(day));
    if (m_days.size() > 3) m_days.pop_back();
    return *m_days.front();
}

// Seeds round 0 from the start, lets each round ride once and then walk, rebuilds a journey from
// each round that improved the arrival, restores the working arrays and finally filters the
// candidates.
std::vector<TJourney> TJourneyPlanner::Plan(const TPlace& from, const TPlace& to, int32_t date, int32_t seconds,
                                            int maxRides) const {
    // A negative maxRides means the planner's own limit. With 0 the search is skipped, and only
    // the direct walk between two points can be found.
    const int rounds = std::clamp(maxRides < 0 ? m_options.MaxRides : maxRides, 0, 16);
    const std::vector<std::pair<int32_t, int32_t>> sources = Reach(from), targets = Reach(to);
    std::vector<std::pair<int, TJourney>> found;  // (rides, journey)
    // This walk does not depend on the timetable, so it is offered even where no platform is in
    // reach.
    if (!from.IsStop() && !to.IsStop() &&
        std::hypot(to.X - from.X, to.Y - from.Y) <= 2 * m_options.AccessRadius) {
        TJourney walk;
        walk.Depart = seconds;
        walk.Arrive = seconds + WalkSeconds(from.X, from.Y, to.X, to.Y);
        walk.Legs.push_back({false, -1, 0, -1, -1, walk.Depart, walk.Arrive});
        found.emplace_back(0, std::move(walk));
    }
    // A stop to itself needs no journey, and the result is an empty list.
    const bool sameStop = from.IsStop() && to.IsStop() && from.Stop == to.Stop;
    if (!sources.empty() && !targets.empty() && rounds > 0 && !sameStop) {
        const TDay& day = Day(date);
        const size_t n = m_timetable.Platforms.size();
        TWork& w = *m_work;
        w.Fit(n, static_cast<size_t>(day.Patterns()), day.RowTrip.size(), rounds);
        auto at = [n](int k, int32_t p) { return static_cast<size_t>(k) * n + static_cast<size_t>(p); };
        // Has to accompany each first write to a platform, because only platforms on this list are
        // carried into the next round and reset at the end.
        auto touch = [&](int32_t p) {
            if (!w.Touched[static_cast<size_t>(p)]) {
                w.Touched[static_cast<size_t>(p)] = 1;
                w.TouchedList.push_back(p);
            }
        };
        auto mark = [&](int32_t p) {
            if (!w.Marked[static_cast<size_t>(p)]) {
                w.Marked[static_cast<size_t>(p)] = 1;
                w.MarkedList.push_back(p);
            }
        };
        // Being at a source platform costs only the access walk, and marking it makes round 1 look
        // at the patterns there.
        for (const auto& [p, walk] : sources) {
            const int32_t t = Sat(static_cast<int64_t>(seconds) + walk);
            if (t < w.Arr[at(0, p)]) {
                w.Arr[at(0, p)] = t;
                w.Label[at(0, p)] = {1, walk, 0, 0};
                w.Best[static_cast<size_t>(p)] = t;
                touch(p);
                mark(p);
            }
        }
        std::vector<int32_t> roundArrival(static_cast<size_t>(rounds) + 1, kNoTime), roundTarget(static_cast<size_t>(rounds) + 1, -1);
        // No ride: a walk from the start's platforms to the end.
        for (const auto& [p, walk] : targets)
            if (w.Touched[static_cast<size_t>(p)]) {
                // Safe from the sentinel, since a touched platform has a real arrival in round 0
                // at this point.
                const int32_t t = Sat(static_cast<int64_t>(w.Arr[at(0, p)]) + walk);
                if (t < roundArrival[0]) {
                    roundArrival[0] = t;
                    roundTarget[0] = p;
                }
            }
        // A bound for all later rounds: reaching a platform no earlier than the end is already
        // reached can't improve the result, since the remaining walk takes no negative time.
        int32_t targetBest = roundArrival[0];
        if (roundArrival[0] != kNoTime) {
            TJourney walk;
            walk.Depart = seconds;
            walk.Arrive = roundArrival[0];
            walk.Legs.push_back({false, -1, 0, from.IsStop() ? roundTarget[0] : -1, to.IsStop() ? roundTarget[0] : -1,
                                 walk.Depart, walk.Arrive});
            found.emplace_back(0, std::move(walk));
        }
        for (int k = 1; k <= rounds && !w.MarkedList.empty(); ++k) {
            // Carries the arrivals over as the new round's starting point. The empty label tells
            // the rebuild to look for the real one in a lower round.
            for (int32_t p : w.TouchedList) {
                w.Arr[at(k, p)] = w.Arr[at(k - 1, p)];
                w.Label[at(k, p)] = {};
            }
            // The patterns through the platforms improved last round, each from its first such place.
            for (int32_t p : w.MarkedList) {
                // Cleared before the rides begin, so the same platform can be marked again if this
                // round improves it.
                w.Marked[static_cast<size_t>(p)] = 0;
                for (int32_t e = day.PlatformBegin[static_cast<size_t>(p)]; e < day.PlatformBegin[static_cast<size_t>(p) + 1]; ++e) {
                    const auto [pat, place] = day.PlatformPatterns[static_cast<size_t>(e)];
                    int32_t& q = w.Queue[static_cast<size_t>(pat)];
                    // INT32_MAX also means "not queued yet", so a pattern enters the list once,
                    // however many marked platforms it passes. Starting at the smallest place
                    // covers boarding at any later one.
                    if (q == INT32_MAX) w.QueueList.push_back(pat);
                    q = std::min(q, place);
                }
            }
            w.MarkedList.clear();
            for (int32_t pat : w.QueueList) {
                const int32_t start = w.Queue[static_cast<size_t>(pat)];
                w.Queue[static_cast<size_t>(pat)] = INT32_MAX;
                const int32_t b = day.StopBegin[static_cast<size_t>(pat)], len = day.StopBegin[static_cast<size_t>(pat) + 1] - b;
                const int32_t firstRow = day.RowBegin[static_cast<size_t>(pat)], endRow = day.RowBegin[static_cast<size_t>(pat) + 1];
                // No trip is ridden yet while row is -1; board is the place where the current one
                // was entered.
                int32_t row = -1, board = 0;
                for (int32_t i = start; i < len; ++i) {
                    const int32_t p = day.Stops[static_cast<size_t>(b + i)];
                    // Getting off is handled before changing to an earlier trip, since the arrival
                    // here belongs to the trip ridden up to this place.
                    if (row >= 0) {
                        const int32_t a = day.Arr[static_cast<size_t>(day.RowTimes[static_cast<size_t>(row)] + i)];
                        if (a < std::min(w.Best[static_cast<size_t>(p)], targetBest)) {
                            touch(p);
                            w.Arr[at(k, p)] = a;
                            w.Label[at(k, p)] = {2, row, board, i};
                            w.Best[static_cast<size_t>(p)] = a;
                            mark(p);
                        }
                    }
                    // Read from the round before, never from this one; otherwise a ride could
                    // follow another within the same round and the rounds would no longer count
                    // rides.
                    const int32_t ready = w.Touched[static_cast<size_t>(p)] ? w.Arr[at(k - 1, p)] : kNoTime;
                    if (ready == kNoTime) continue;
                    // Only an earlier trip than the one ridden is worth looking for.
                    if (row >= 0 && (row == firstRow || ready > day.Dep[static_cast<size_t>(day.RowTimes[static_cast<size_t>(row - 1)] + i)]))
                        continue;
                    // The earliest trip of the pattern that leaves here after `ready`.
                    int32_t lo = firstRow, hi = row >= 0 ? row : endRow;
                    while (lo < hi) {
                        const int32_t mid = lo + (hi - lo) / 2;
                        if (day.Dep[static_cast<size_t>(day.RowTimes[static_cast<size_t>(mid)] + i)] >= ready) hi = mid;
                        else lo = mid + 1;
                    }
                    if (lo < (row >= 0 ? row : endRow)) {
                        row = lo;
                        board = i;
                    }
                }
            }
            w.QueueList.clear();
            // Walks from the platforms the rides improved.
            w.RideMarked.assign(w.MarkedList.begin(), w.MarkedList.end());
            for (int32_t p : w.RideMarked) {
                const int32_t t0 = w.Arr[at(k, p)];
                for (int32_t e = m_footBegin[static_cast<size_t>(p)]; e < m_footBegin[static_cast<size_t>(p) + 1]; ++e) {
                    const auto [q, s] = m_foot[static_cast<size_t>(e)];
                    const int32_t t = Sat(static_cast<int64_t>(t0) + s);
                    if (t < std::min(w.Best[static_cast<size_t>(q)], targetBest)) {
                        touch(q);
                        w.Arr[at(k, q)] = t;
                        w.Label[at(k, q)] = {3, p, s, 0};
                        w.Best[static_cast<size_t>(q)] = t;
                        mark(q);
                    }
                }
            }
            for (const auto& [p, walk] : targets) {
                // Must come before Sat, which would turn an unreachable platform into a very late
                // but reachable one.
                if (!w.Touched[static_cast<size_t>(p)] || w.Arr[at(k, p)] == kNoTime) continue;
                const int32_t t = Sat(static_cast<int64_t>(w.Arr[at(k, p)]) + walk);
                if (t < roundArrival[static_cast<size_t>(k)]) {
                    roundArrival[static_cast<size_t>(k)] = t;
                    roundTarget[static_cast<size_t>(k)] = p;
                }
            }
            targetBest = std::min(targetBest, roundArrival[static_cast<size_t>(k)]);
        }
        // Each round that arrives earlier than the rounds before it is a journey.
        int32_t bestSoFar = roundArrival[0];
        for (int k = 1; k <= rounds; ++k) {
            const int32_t arrival = roundArrival[static_cast<size_t>(k)];
            // Equal arrivals are dropped in favour of fewer rides. Rounds that never ran still
            // hold kNoTime and fall out here too.
            if (arrival >= bestSoFar) continue;
            bestSoFar = arrival;
            TJourney j;
            const int32_t target = roundTarget[static_cast<size_t>(k)];
            int32_t egress = 0;
            for (const auto& [p, walk] : targets)
                if (p == target) egress = walk;
            // Gathered from the end back to the start and reversed afterwards.
            std::vector<TLeg> legs;
            int32_t p = target, r = k;
            if (!to.IsStop()) legs.push_back({false, -1, 0, p, -1, w.Arr[at(k, p)], w.Arr[at(k, p)] + egress});
            // Goes back from the target with p as the platform and r as the round. Carried-over
            // labels are skipped downwards until the round that set the arrival is found.
            while (true) {
                while (r > 0 && w.Label[at(r, p)].Kind == 0) --r;
                const TWork::TLabel& l = w.Label[at(r, p)];
                if (l.Kind == 2) {
                    const int32_t times = day.RowTimes[static_cast<size_t>(l.A)];
                    // Finds the pattern that owns the row: with RowBegin 0, 3, 5 the first value
                    // above row 3 is at index 2, so it is pattern 1.
                    int32_t pat = static_cast<int32_t>(std::upper_bound(day.RowBegin.begin(), day.RowBegin.end(), l.A) - day.RowBegin.begin()) - 1;
                    const int32_t b = day.StopBegin[static_cast<size_t>(pat)];
                    const int32_t trip = day.RowTrip[static_cast<size_t>(l.A)];
                    const int32_t boardAt = day.Stops[static_cast<size_t>(b + l.B)];
                    legs.push_back({true, trip, m_timetable.Trips[static_cast<size_t>(trip)].Route, boardAt, p,
                                    day.Dep[static_cast<size_t>(times + l.B)], day.Arr[static_cast<size_t>(times + l.C)]});
                    ++j.Rides;
                    p = boardAt;
                    // Boarding used an arrival of the round before, so the search goes on there; a
                    // walk belongs to the same round as the ride it follows and leaves r alone.
                    --r;
                } else if (l.Kind == 3) {
                    legs.push_back({false, -1, 0, l.A, p, w.Arr[at(r, l.A)], w.Arr[at(r, l.A)] + l.B});
                    p = l.A;
                } else {
                    // The access walk exists only for a map point; from a stop the journey begins
                    // with the ride itself.
                    if (!from.IsStop()) legs.push_back({false, -1, 0, -1, p, seconds, seconds + l.A});
                    break;
                }
            }
            std::reverse(legs.begin(), legs.end());
            // Leave as late as the first ride allows; walks between rides start on arrival.
            for (size_t i = 0; i < legs.size(); ++i)
                if (legs[i].Ride) {
                    // Moves the walk before the first ride to end just as that ride leaves,
                    // keeping its length. Asked at 08:00, with a five-minute walk and a ride at
                    // 08:20, the journey departs at 08:15.
                    int32_t leave = legs[i].Depart;
                    for (size_t b2 = i; b2-- > 0;) {
                        const int32_t len = legs[b2].Arrive - legs[b2].Depart;
                        legs[b2].Arrive = leave;
                        legs[b2].Depart = leave - len;
                        leave = legs[b2].Depart;
                    }
                    break;
                }
            j.Legs = std::move(legs);
            j.Depart = j.Legs.front().Depart;
            j.Arrive = j.Legs.back().Arrive;
            found.emplace_back(j.Rides, std::move(j));
        }
        // Restores resting values in all rounds of the touched platforms, which Fit relies on. The
        // pattern queue needs nothing, since each round empties it. Skipping this would leak
        // arrivals into the next query.
        for (int32_t p : w.TouchedList) {
            for (int k = 0; k <= rounds; ++k) {
                w.Arr[at(k, p)] = kNoTime;
                w.Label[at(k, p)] = {};
            }
            w.Best[static_cast<size_t>(p)] = kNoTime;
            w.Touched[static_cast<size_t>(p)] = 0;
            w.Marked[static_cast<size_t>(p)] = 0;
        }
        w.TouchedList.clear();
        w.MarkedList.clear();
    }
    // The Pareto set: by rides, each kept only when it is faster than all with fewer.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TJourney> out;
    int32_t fastest = kNoTime;
    for (auto& [rides, j] : found)
        if (j.Arrive < fastest) {
            fastest = j.Arrive;
            out.push_back(std::move(j));
        }
    // The filter leaves arrivals strictly falling as rides increase, so this puts the fastest
    // journey first and no ties occur.
    std::sort(out.begin(), out.end(), [](const TJourney& a, const TJourney& b) { return a.Arrive < b.Arrive; });
    return out;
}

// One pass over the day's hops with a single arrival per platform and no count of rides,
// independent of the round-based labels. It returns no legs.
int32_t TJourneyPlanner::EarliestArrivalByConnectionScan(const TPlace& from, const TPlace& to, int32_t date,
                                                         int32_t seconds) const {
    const std::vector<std::pair<int32_t, int32_t>> sources = Reach(from), targets = Reach(to);
    int32_t best = kNoTime;
    if (!from.IsStop() && !to.IsStop() && std::hypot(to.X - from.X, to.Y - from.Y) <= 2 * m_options.AccessRadius)
        best = seconds + WalkSeconds(from.X, from.Y, to.X, to.Y);
    if (sources.empty() || targets.empty() || (from.IsStop() && to.IsStop() && from.Stop == to.Stop)) return best;
    const TDay& day = Day(date);
    std::vector<int32_t> earliest(m_timetable.Platforms.size(), kNoTime);
    // -1 marks platforms that are no target; 0 would not do, as it is the walk at a target stop.
    std::vector<int32_t> egress(m_timetable.Platforms.size(), -1);
    for (const auto& [p, walk] : sources) earliest[static_cast<size_t>(p)] = std::min(earliest[static_cast<size_t>(p)], seconds + walk);
    for (const auto& [p, walk] : targets) {
        egress[static_cast<size_t>(p)] = walk;
        if (earliest[static_cast<size_t>(p)] != kNoTime) best = std::min(best, earliest[static_cast<size_t>(p)] + walk);
    }
    // Borrowed from the shared working arrays and cleared in full at each call, so nothing has to
    // be put back afterwards.
    std::vector<char>& reached = m_work->Reached;
    reached.assign(day.RowTrip.size(), 0);
    // Hops that leave before the query time can't be taken, and sorting by departure lets them be
    // skipped at once.
    auto c = std::lower_bound(day.Connections.begin(), day.Connections.end(), seconds,
                              [](const TDay::TConnection& x, int32_t t) { return x.Dep < t; });
    // Once departures reach the best arrival, no later hop can improve it.
    for (; c != day.Connections.end() && c->Dep < best; ++c) {
        if (!reached[static_cast<size_t>(c->Row)] && earliest[static_cast<size_t>(c->From)] > c->Dep) continue;
        // Set before the arrival is tested: staying aboard must remain possible even when this
        // stop was reached earlier some other way.
        reached[static_cast<size_t>(c->Row)] = 1;
        if (c->Arr >= earliest[static_cast<size_t>(c->To)]) continue;
        earliest[static_cast<size_t>(c->To)] = c->Arr;
        if (egress[static_cast<size_t>(c->To)] >= 0) best = std::min(best, c->Arr + egress[static_cast<size_t>(c->To)]);
        // Walks are relaxed only when a ride improves the platform, one step from it, using the
        // same walk table as the rounds.
        for (int32_t e = m_footBegin[static_cast<size_t>(c->To)]; e < m_footBegin[static_cast<size_t>(c->To) + 1]; ++e) {
            const auto [q, s] = m_foot[static_cast<size_t>(e)];
            if (c->Arr + s < earliest[static_cast<size_t>(q)]) {
                earliest[static_cast<size_t>(q)] = c->Arr + s;
                if (egress[static_cast<size_t>(q)] >= 0) best = std::min(best, c->Arr + s + egress[static_cast<size_t>(q)]);
            }
        }
    }
    return best;
}

}  // namespace urbis::transit
