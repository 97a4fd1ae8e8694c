/*
 * Turns stop and route tables into an in-memory index and answers trip searches from it. Loading
 * reads the rows from the database and hands them to the build step, which sorts the stops and
 * derives each route's stop list. Searches then work on places, that is positions in the stop and
 * route vectors, and convert them back to IDs for the result. The index must be loaded or built
 * before a search, since an empty one knows no stops. Separate functions find the stop nearest to
 * a map point or an address by scanning the map's objects.
 */
#include "directory/transport_trips.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

#include "data/database.h"
#include "map/model/categories.h"
#include "map/model/data_map.h"
#include "map/view/map_search.h"

namespace urbis::directory {

namespace {

// The first place two ascending lists share; -1 when none.
int32_t FirstCommon(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    // Walks both lists once, advancing the side with the smaller value, so both must ascend: {0,
    // 1} and {1, 2} skip 0 and return 1.
    auto i = a.begin(), j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i == *j) return *i;
        if (*i < *j) ++i;
        else ++j;
    }
    return -1;
}

}  // namespace

// Stops 10, 20, 30 with rows (10,7), (20,7), (20,5), (30,5) give route 7 at place 0 with stops {0,
// 1}, and route 5 at place 1 with stops {1, 2}. The lookup table then holds (5,1), (7,0).
void TRouteIndex::Build(std::vector<int32_t> stopIds, const std::vector<std::pair<int32_t, int32_t>>& rows) {
    std::sort(stopIds.begin(), stopIds.end());
    stopIds.erase(std::unique(stopIds.begin(), stopIds.end()), stopIds.end());
    // The IDs must be sorted and in place before the rows are read, because StopPlace searches
    // them by bisection.
    m_stops.assign(stopIds.size(), {});
    for (size_t i = 0; i < stopIds.size(); ++i) m_stops[i].ID = stopIds[i];
    for (const auto& [stop, route] : rows) {
        const int32_t place = StopPlace(stop);
        if (place >= 0) m_stops[static_cast<size_t>(place)].Routes.push_back(route);
    }
    // Routes in the order they first appear going through the stops; a
    // route's stops come in the same order, so they ascend.
    m_routes.clear();
    m_routePlaces.clear();
    std::vector<std::pair<int32_t, int32_t>> places;
    for (size_t s = 0; s < m_stops.size(); ++s) {
        for (int32_t route : m_stops[s].Routes) {
            // INT32_MIN sorts before every real place, so the search lands on the route's own pair
            // if there is one, and otherwise on the spot that keeps the table sorted.
            auto at = std::lower_bound(places.begin(), places.end(), std::pair{route, INT32_MIN});
            int32_t place;
            if (at != places.end() && at->first == route) {
                place = at->second;
            } else {
                place = static_cast<int32_t>(m_routes.size());
                places.insert(at, {route, place});
                m_routes.push_back({route, {}});
            }
            std::vector<int32_t>& stops = m_routes[static_cast<size_t>(place)].Stops;
            // Stops are visited in ascending order, so comparing with the last entry is enough to
            // keep a route listed twice at one stop from adding it twice.
            if (stops.empty() || stops.back() != static_cast<int32_t>(s)) stops.push_back(static_cast<int32_t>(s));
        }
    }
    m_routePlaces = std::move(places);
}

namespace {

// Changes whenever the tables may have: a commit by another connection
// (data_version) or by this one (total_changes). -1 when it cannot be read.
int64_t DataVersion(data::TDatabase& db) {
    QSqlQuery q(db.Sql());
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next()) return -1;
    const int64_t version = q.value(0).toLongLong();
    if (!q.exec(QStringLiteral("SELECT total_changes()")) || !q.next()) return -1;
    // The shift binds before the xor, so data_version fills the upper half and total_changes the
    // lower: 3 and 5 give 3 * 2^32 + 5.
    return version << 32 ^ q.value(0).toLongLong();
}

}  // namespace

bool TRouteIndex::LoadIfChanged(data::TDatabase& db) {
    const int64_t version = DataVersion(db);
    // An unreadable version (-1) never counts as unchanged, so the tables are then read again.
    if (m_loadedFrom == &db && version >= 0 && version == m_loadedVersion) return true;
    return Load(db);
}

bool TRouteIndex::Load(data::TDatabase& db) {
    // Forgetting the source first means a failed read makes the next LoadIfChanged try again,
    // while the previously built index stays in place.
    m_loadedFrom = nullptr;
    m_loadedVersion = -1;
    ++m_loads;
    std::vector<int32_t> stops;
    std::vector<std::pair<int32_t, int32_t>> rows;
    QSqlQuery q(db.Sql());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT \"ID\" FROM \"Stop\" ORDER BY \"ID\""))) return false;
    while (q.next()) stops.push_back(q.value(0).toInt());
    // A stop's rows in the order its list shows them.
    if (!q.exec(QStringLiteral("SELECT \"LinkStop\", \"March_ID\" FROM \"StopMarch\" ORDER BY \"LinkStop\", rowid")))
        return false;
    while (q.next()) rows.emplace_back(q.value(0).toInt(), q.value(1).toInt());
    q.finish();
    Build(std::move(stops), rows);
    m_loadedFrom = &db;
    m_loadedVersion = DataVersion(db);
    return true;
}

int32_t TRouteIndex::StopPlace(int32_t stopId) const {
    auto at = std::lower_bound(m_stops.begin(), m_stops.end(), stopId, [](const TOstanov& s, int32_t id) { return s.ID < id; });
    return at != m_stops.end() && at->ID == stopId ? static_cast<int32_t>(at - m_stops.begin()) : -1;
}

int32_t TRouteIndex::RoutePlace(int32_t routeId) const {
    auto at = std::lower_bound(m_routePlaces.begin(), m_routePlaces.end(), std::pair{routeId, INT32_MIN});
    return at != m_routePlaces.end() && at->first == routeId ? at->second : -1;
}

TTrips TRouteIndex::FindTrips(int32_t fromStop, int32_t toStop) const {
    TTrips trips;
    const int32_t from = StopPlace(fromStop), to = StopPlace(toStop);
    if (from < 0 || to < 0 || from == to) return trips;
    const std::vector<int32_t>& starts = m_stops[static_cast<size_t>(from)].Routes;
    const std::vector<int32_t>& ends = m_stops[static_cast<size_t>(to)].Routes;
    for (int32_t r : starts)
        if (std::find(ends.begin(), ends.end(), r) != ends.end()) trips.DirectRoutes.push_back(r);
    for (int32_t r1 : starts) {
        // RoutePlace cannot give -1 here: Build registers every route found in a stop's list.
        const TMarshrut& first = m_routes[static_cast<size_t>(RoutePlace(r1))];
        for (int32_t r2 : ends) {
            if (r2 == r1) continue;
            // With the stops and routes of the example at Build, 10 to 30 has no direct route;
            // routes 7 and 5 share place 1, which gives the transfer {7, 20, 5}.
            const int32_t common = FirstCommon(first.Stops, m_routes[static_cast<size_t>(RoutePlace(r2))].Stops);
            if (common >= 0) trips.Transfers.push_back({r1, m_stops[static_cast<size_t>(common)].ID, r2});
        }
    }
    return trips;
}

int32_t NearestStopObject(const TDataMap& map, float x, float y, const std::vector<int32_t>* knownStops) {
    int32_t best = -1;
    double bestDistance = 1e12;
    const TMpxMapList& objects = map.Objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const TMpxMapObjectMem& rec = objects[i];
        if (rec.Category != category::kTransportStop) continue;
        // The binary search needs the known IDs in ascending order.
        if (knownStops && !std::binary_search(knownStops->begin(), knownStops->end(), rec.ID)) continue;
        const double cx = (static_cast<double>(rec.Box.MinX) + rec.Box.MaxX) / 2;
        const double cy = (static_cast<double>(rec.Box.MinY) + rec.Box.MaxY) / 2;
        const double d = std::hypot(cx - x, cy - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

TStopNearAddress NearestStopToAddress(TMapSearch& search, std::string_view street, std::string_view house,
                                      const std::vector<int32_t>* knownStops) {
    TStopNearAddress found;
    const TDataMap& map = search.Map();
    const int32_t building = search.FindAddress(-1, {}, street, house);
    if (!map.InList(building)) return found;
    found.Building = building;
    const auto b = BoundsCorners(map.Object(building));
    // The midpoint of corners 0 and 2 serves as the building's centre.
    found.Stop = NearestStopObject(map, (b[0].X + b[2].X) / 2, (b[0].Y + b[2].Y) / 2, knownStops);
    return found;
}

}  // namespace urbis::directory
