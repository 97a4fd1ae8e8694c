// The city's timetable in the main database: platforms, walks between
// them, services and their dates, trips and one row per stop time (times as
// seconds), and the feed's stop IDs beside the directory's stops. Tables of
// our own outside the publisher's catalogue: a city without them opens as
// before, and its planner runs the routes' stop order instead.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/journey_planner.h"

namespace urbis::data {

struct TTransitTables {
    transit::TTimetable Timetable;
    // The feed's stop IDs (stations and platforms alike) and the directory
    // stop each names.
    std::vector<std::pair<std::string, int32_t>> FeedStops;
    std::map<int32_t, uint32_t> RouteColors;  // route ID → 0xRRGGBB, for the routes whose feed gives one
};

// Replaces the stored tables; false (with the reason) when it cannot.
bool WriteTransitTables(QSqlDatabase& db, const TTransitTables& tables, QString* why = nullptr);
// Reads them; none when the city has no timetable. Rows that point at
// nothing (a platform, trip or service the tables lack) are left out.
std::optional<TTransitTables> ReadTransitTables(const QSqlDatabase& db);
// Only the feed's stop IDs and the route colours, without the timetable
// (empty when the city has none).
TTransitTables ReadTransitNames(const QSqlDatabase& db);

}  // namespace urbis::data
