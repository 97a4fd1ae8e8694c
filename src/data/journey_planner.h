// Journeys on the city's timetable: leaving from a place at a time, when is
// one at another place and how. Round-based (RAPTOR, after Delling, Pajor
// and Werneck, "Round-Based Public Transit Routing"): round k finds the
// earliest arrival at every platform with at most k rides, so the rounds give
// the Pareto set of arrival time and rides directly. A plain connection scan
// of the same day stands beside it as a second opinion and a yardstick.
//
// Plain C++: no Qt, so it is tested and benchmarked headless.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace urbis::transit {

// Dates are yyyymmdd numbers; times are seconds after the service day's
// midnight (a trip that runs on past midnight has times of 24:00:00 and on).
constexpr int32_t kNoTime = INT32_MAX;

// A place where a vehicle stops: a platform of a station, or a stop of its
// own. Stop is the directory's stop (a station for all its platforms).
struct TPlatform {
    int32_t Stop = 0;
    std::string FeedId;  // the feed's stop_id; empty for routes without a feed
    double X = 0, Y = 0; // map units (metres east and south of the map's centre)
};

// A walk between two platforms the feed names (transfers.txt), in seconds
// (below 0: no change there); platforms of one station the feed does not
// name take the planner's station change time.
struct TTransferTime {
    int32_t From = 0, To = 0;
    int32_t Seconds = 0;
};

// When a service runs: on the weekdays of Days (bit 0 Monday … bit 6
// Sunday) from StartDate to EndDate, with dates added (1) or removed (2).
struct TService {
    std::string FeedId;
    uint8_t Days = 0;
    int32_t StartDate = 0, EndDate = 0;
    std::vector<std::pair<int32_t, int8_t>> Exceptions;  // (date, 1 added / 2 removed)
    bool RunsOn(int32_t date) const;
};

struct TStopTime {
    int32_t Platform = 0;
    int32_t Arrival = 0, Departure = 0;
};

struct TTrip {
    int32_t Route = 0;    // the directory's route (Transport.ID)
    int32_t Service = 0;  // index into TTimetable::Services
    std::string FeedId;
    std::vector<TStopTime> Calls;  // in the order the trip calls
};

struct TTimetable {
    std::vector<TPlatform> Platforms;
    std::vector<TTransferTime> Transfers;
    std::vector<TService> Services;
    std::vector<TTrip> Trips;
};

// The day of the week of a yyyymmdd date, 0 Monday … 6 Sunday; -1 for no date.
int WeekDay(int32_t date);
// The date a number of days after (or before) a yyyymmdd date.
int32_t AddDays(int32_t date, int days);
// "HH:MM:SS" with hours past 23 for times past midnight.
std::string TimeText(int32_t seconds);

// A timetable for a city whose routes come without one: each route runs its
// stops in their order and back, a vehicle every `headway` seconds from
// `first` to `last`, `perStop` seconds from stop to stop, every day.
struct TRouteStops {
    int32_t Route = 0;
    std::vector<int32_t> Stops;  // directory stop IDs in the route's order
};
struct TStopPlace {
    int32_t Stop = 0;
    double X = 0, Y = 0;
};
struct TRouteTimetableOptions {
    int32_t SecondsPerStop = 120;
    int32_t Headway = 600;
    int32_t First = 5 * 3600, Last = 24 * 3600;
};
TTimetable RouteTimetable(const std::vector<TRouteStops>& routes, const std::vector<TStopPlace>& stops,
                          const TRouteTimetableOptions& options = {});

struct TPlannerOptions {
    int MaxRides = 3;
    double WalkMetresPerSecond = 5000.0 / 3600;  // 5 km/h
    double Detour = 1.3;                         // streets are not straight lines
    double AccessRadius = 800;                   // metres from a point to the stops it walks to
    int32_t StationChange = 120;                 // seconds between platforms of one station
};

// Where a journey starts or ends: a directory stop (any of its platforms)
// or a map point (the platforms within walking reach).
struct TPlace {
    int32_t Stop = -1;
    double X = 0, Y = 0;
    static TPlace AtStop(int32_t stop) { return {stop, 0, 0}; }
    static TPlace AtPoint(double x, double y) { return {-1, x, y}; }
    bool IsStop() const { return Stop >= 0; }
};

struct TLeg {
    bool Ride = false;
    int32_t Trip = -1;                       // index into TTimetable::Trips (rides)
    int32_t Route = 0;                       // the trip's route (rides)
    int32_t From = -1, To = -1;              // platforms; -1 is the journey's start or end point
    int32_t Depart = 0, Arrive = 0;          // seconds after the query date's midnight
};

struct TJourney {
    int32_t Depart = 0, Arrive = 0;  // seconds after the query date's midnight
    int Rides = 0;
    std::vector<TLeg> Legs;
    int32_t WalkSeconds() const;
};

class TJourneyPlanner {
public:
    TJourneyPlanner(TTimetable timetable, TPlannerOptions options = {});
    ~TJourneyPlanner();
    TJourneyPlanner(const TJourneyPlanner&) = delete;
    TJourneyPlanner& operator=(const TJourneyPlanner&) = delete;
    const TTimetable& Timetable() const { return m_timetable; }
    const TPlannerOptions& Options() const { return m_options; }

    // The Pareto set of arrival and rides leaving `from` at `seconds` after
    // the midnight of `date`, in arrival order: each journey has fewer rides
    // than every faster one. A walk of its own (no ride) is offered between
    // two points within twice the access radius. Not thread-safe: a planner
    // keeps its prepared day and its working arrays between queries.
    std::vector<TJourney> Plan(const TPlace& from, const TPlace& to, int32_t date, int32_t seconds,
                               int maxRides = -1) const;

    // The earliest arrival at `to` by a plain connection scan with any
    // number of rides (kNoTime when unreachable): the yardstick.
    int32_t EarliestArrivalByConnectionScan(const TPlace& from, const TPlace& to, int32_t date, int32_t seconds) const;

    // The platforms of a directory stop; empty when it has none.
    const std::vector<int32_t>& PlatformsOf(int32_t stop) const;
    // The seconds of the walk between two map points.
    int32_t WalkSeconds(double x0, double y0, double x1, double y1) const;
    // The platforms a place reaches with the seconds it takes to walk there.
    std::vector<std::pair<int32_t, int32_t>> Reach(const TPlace& place) const;

private:
    struct TDay;
    struct TWork;
    const TDay& Day(int32_t date) const;

    TTimetable m_timetable;
    TPlannerOptions m_options;
    std::vector<std::pair<int32_t, std::vector<int32_t>>> m_stopPlatforms;  // by stop ID
    // Walks between platforms, by their first platform (CSR).
    std::vector<int32_t> m_footBegin;
    std::vector<std::pair<int32_t, int32_t>> m_foot;  // (to, seconds)
    // Platforms sorted by X for the reach of a point.
    std::vector<std::pair<double, int32_t>> m_byX;
    mutable std::vector<std::unique_ptr<TDay>> m_days;  // the last prepared days, newest first
    mutable std::unique_ptr<TWork> m_work;
};

}  // namespace urbis::transit
