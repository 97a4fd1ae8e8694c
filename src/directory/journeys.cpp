/*
 * Builds the city's journey planner and turns typed places into points or stops it can plan from.
 * Load must succeed first: it fills the lookup maps and makes the planner, either straight from a
 * stored timetable or from the routes' stop rows, which it puts in order along each route's line
 * on the map. The lookups and Resolve then only read that state, and Resolve refuses all input
 * while there is no planner. Address lookups go to the map search and need nothing from Load.
 */
#include "directory/journeys.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include "data/database.h"
#include "data/transit_tables.h"
#include "map/model/categories.h"
#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/view/map_search.h"

namespace urbis::directory {

namespace {

// Strips spaces and tabs only. A string of blanks is emptied by the first loop, so the second
// stops at once and substr(0) gives an empty string.
std::string Trim(std::string s) {
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t b = 0;
    while (b < s.size() && blank(static_cast<unsigned char>(s[b]))) ++b;
    return s.substr(b);
}

}  // namespace

bool TCityJourneys::Load(data::TDatabase& db, const TDataMap& map, const transit::TRouteTimetableOptions& routes,
                         const transit::TPlannerOptions& options) {
    // Everything from an earlier load goes first, so a load that fails further on leaves no old
    // planner behind.
    m_planner.reset();
    m_feedStops.clear();
    m_stopFeedIds.clear();
    m_routeColors.clear();
    m_fromFeed = false;
    std::optional<data::TTransitTables> tables = data::ReadTransitTables(db.Sql());
    // Without a full timetable the names alone are read, and t hides which of the two is in use.
    // Feed stop IDs and route colours are therefore kept in both cases.
    data::TTransitTables names = tables ? data::TTransitTables{} : data::ReadTransitNames(db.Sql());
    data::TTransitTables& t = tables ? *tables : names;
    for (const auto& [id, stop] : t.FeedStops) m_feedStops[id] = stop;
    m_routeColors = t.RouteColors;
    // A feed without trips cannot plan anything, so it takes the stop-order path below; m_fromFeed
    // then stays false and FeedIdOfStop finds nothing.
    if (tables && !tables->Timetable.Trips.empty()) {
        // A stop's feed ID: its station's when it has one (a station's ID
        // names no platform), else its one platform's.
        std::map<std::string, bool> platformIds;
        for (const auto& p : tables->Timetable.Platforms) platformIds[p.FeedId] = true;
        for (const auto& [id, stop] : t.FeedStops) {
            auto& known = m_stopFeedIds[stop];
            // The first ID is taken, and a later one replaces it only when it is no platform and
            // the kept one is. With P1 (a platform) and S1 (a station) both leading to stop 7, the
            // result is S1 in whichever order they come.
            if (known.empty() || (!platformIds.count(id) && platformIds.count(known))) known = id;
        }
        m_fromFeed = true;
        // The timetable is moved out here, so platformIds and the loop over the stops have to be
        // done before this.
        m_planner = std::make_unique<transit::TJourneyPlanner>(std::move(tables->Timetable), options);
        return true;
    }
    // The routes' stops in their order, at the points the map shows them.
    std::vector<transit::TRouteStops> order;
    QSqlQuery q(db.Sql());
    q.setForwardOnly(true);
    // Rows are grouped by comparing with the last route only, so the sort by March_ID is what
    // keeps a route from being split in two.
    if (!q.exec(QStringLiteral("SELECT \"March_ID\", \"LinkStop\" FROM \"StopMarch\" ORDER BY \"March_ID\", \"ID\", rowid")))
        return false;
    while (q.next()) {
        const int32_t route = q.value(0).toInt();
        if (order.empty() || order.back().Route != route) order.push_back({route, {}});
        order.back().Stops.push_back(q.value(1).toInt());
    }
    std::vector<transit::TStopPlace> places;
    for (const TMpxMapObjectMem& rec : map.Objects())
        if (rec.Category == category::kTransportStop)
            places.push_back({rec.ID, (static_cast<double>(rec.Box.MinX) + rec.Box.MaxX) / 2,
                              (static_cast<double>(rec.Box.MinY) + rec.Box.MaxY) / 2});
    // placeOf searches by halves and needs this order. It also returns pointers into places, so
    // the vector must not change while they are in use.
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.Stop < b.Stop; });
    // The rows of a route are not always in the order it calls (a stop
    // shared with another route may come last): where the route has its
    // line on the map, its stops go in their order along the line.
    std::map<int32_t, int32_t> lineOf;
    if (q.exec(QStringLiteral("SELECT \"ID\", \"IdMap\" FROM \"Transport\"")))
        while (q.next()) lineOf[q.value(0).toInt()] = q.value(1).toInt();
    auto placeOf = [&](int32_t stop) -> const transit::TStopPlace* {
        auto at = std::lower_bound(places.begin(), places.end(), stop, [](const auto& p, int32_t s) { return p.Stop < s; });
        return at != places.end() && at->Stop == stop ? &*at : nullptr;
    };
    // SIZE_MAX marks a line not found on the map. One pass over the objects then fills in the
    // indexes, and the first object with a given ID wins.
    std::map<int32_t, size_t> objectOf;  // a route line's map ID → its object
    for (const auto& [route, mapId] : lineOf) objectOf[mapId] = SIZE_MAX;
    for (size_t i = 0; i < map.Objects().size(); ++i)
        if (auto it = objectOf.find(map.Objects()[i].ID); it != objectOf.end() && it->second == SIZE_MAX) it->second = i;
    for (transit::TRouteStops& r : order) {
        auto line = lineOf.find(r.Route);
        if (line == lineOf.end() || objectOf[line->second] == SIZE_MAX) continue;
        const auto points = map.Objects()[objectOf[line->second]].Points();
        // A line of fewer than two points has no segment to measure along, so the route keeps its
        // row order.
        if (points.size() < 2) continue;
        std::vector<std::pair<double, int32_t>> along;  // (distance along the line, stop)
        for (int32_t stop : r.Stops) {
            const transit::TStopPlace* p = placeOf(stop);
            if (!p) continue;
            // Finds the nearest point of the line and how far along it lies. For the line (0,0),
            // (10,0), (10,10) and a stop at (11,4), the first segment gives distance about 4.1 at
            // position 10; the second gives u = 0.4 and distance 1, so position = 10 + 4 = 14. The
            // clamp keeps the point within its segment, and a segment of zero length counts as its
            // start.
            double best = 1e300, position = 0, walked = 0;
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                const double ax = points[i].X, ay = points[i].Y, dx = points[i + 1].X - ax, dy = points[i + 1].Y - ay;
                const double length = std::hypot(dx, dy);
                const double u = length > 0 ? std::clamp(((p->X - ax) * dx + (p->Y - ay) * dy) / (length * length), 0.0, 1.0) : 0;
                const double d = std::hypot(ax + u * dx - p->X, ay + u * dy - p->Y);
                if (d < best) best = d, position = walked + u * length;
                walked += length;
            }
            along.emplace_back(position, stop);
        }
        // Stable, so stops at the same position keep the order of their rows.
        std::stable_sort(along.begin(), along.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        r.Stops.clear();
        for (const auto& [position, stop] : along) r.Stops.push_back(stop);
    }
    m_planner = std::make_unique<transit::TJourneyPlanner>(transit::RouteTimetable(order, places, routes), options);
    return true;
}

int32_t TCityJourneys::StopOfFeedId(const std::string& id) const {
    auto it = m_feedStops.find(id);
    return it == m_feedStops.end() ? -1 : it->second;
}

std::string TCityJourneys::FeedIdOfStop(int32_t stop) const {
    auto it = m_stopFeedIds.find(stop);
    return it == m_stopFeedIds.end() ? std::string() : it->second;
}

std::optional<uint32_t> TCityJourneys::RouteColor(int32_t route) const {
    auto it = m_routeColors.find(route);
    if (it == m_routeColors.end()) return std::nullopt;
    return it->second;
}

// The words search runs only when the exact one gives no object in the map's list. Both parts are
// converted to CP1251 before either search.
std::optional<transit::TPlace> TCityJourneys::AddressPlace(TMapSearch& search, const std::string& street, const std::string& house) {
    const std::string s = cp1251::FromUtf8(Trim(street)), h = cp1251::FromUtf8(Trim(house));
    int32_t building = search.FindAddress(-1, {}, s, h);
    if (!search.Map().InList(building)) building = search.FindAddressWords(-1, {}, s, h);
    if (!search.Map().InList(building)) return std::nullopt;
    const auto b = BoundsCorners(search.Map().Object(building));
    // The building's place is the midpoint between corners 0 and 2 of its bounds.
    return transit::TPlace::AtPoint((static_cast<double>(b[0].X) + b[2].X) / 2, (static_cast<double>(b[0].Y) + b[2].Y) / 2);
}

std::optional<transit::TPlace> TCityJourneys::Resolve(const std::string& typed, TMapSearch& search, std::string* why) const {
    auto fail = [&](std::string reason) -> std::optional<transit::TPlace> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const std::string text = Trim(typed);
    if (!m_planner) return fail("the city has no transport");
    // Tested before the comma, so a feed ID with a comma in it is not read as an address.
    if (text.rfind("feed:", 0) == 0) {
        const int32_t stop = StopOfFeedId(Trim(text.substr(5)));
        if (stop < 0) return fail("no stop has the feed ID " + text.substr(5));
        return transit::TPlace::AtStop(stop);
    }
    // Split at the last comma, so a street name may hold commas itself. Once there is a comma the
    // text is an address or an error; it never falls through to the stop IDs.
    if (const size_t comma = text.rfind(','); comma != std::string::npos) {
        if (auto place = AddressPlace(search, text.substr(0, comma), text.substr(comma + 1))) return place;
        return fail("no building at " + text);
    }
    // At most nine digits, so the largest value, 999999999, fits an int and std::stoi cannot
    // throw.
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) && text.size() < 10) {
        const int32_t stop = std::stoi(text);
        if (m_planner->PlatformsOf(stop).empty()) return fail("no stop " + text + " is served");
        return transit::TPlace::AtStop(stop);
    }
    return fail("neither a stop ID, feed:ID nor STREET,HOUSE: " + text);
}

}  // namespace urbis::directory
