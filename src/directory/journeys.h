// The city's journey planner as the window and the command line use it:
// the feed's timetable when the city has one, else the routes' stop order
// run at a set time per stop; stops named by the directory's IDs or by the
// feed's (feed:ID), addresses found on the map.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/journey_planner.h"

namespace urbis {
class TDataMap;
class TMapSearch;
}
namespace urbis::data {
class TDatabase;
}

namespace urbis::directory {

class TCityJourneys {
public:
    // Reads the timetable of the main database; a city without one gets the
    // routes' stop order (Transport and StopMarch) with stops where the map
    // shows them. False when the tables cannot be read.
    bool Load(data::TDatabase& db, const TDataMap& map, const transit::TRouteTimetableOptions& routes = {},
              const transit::TPlannerOptions& options = {});

    bool FromFeed() const { return m_fromFeed; }
    const transit::TJourneyPlanner* Planner() const { return m_planner.get(); }

    // The directory stop a feed stop ID names (a station or a platform); -1 when none.
    int32_t StopOfFeedId(const std::string& id) const;
    // A stop's feed ID: its station's, or its one platform's; empty without a feed.
    std::string FeedIdOfStop(int32_t stop) const;
    // A route's colour from the feed (0xRRGGBB).
    std::optional<uint32_t> RouteColor(int32_t route) const;

    // A place as typed: a stop ID, "feed:ID", or "STREET,HOUSE" (the map's
    // exact address, else by words). None, with the reason, when nothing matches.
    std::optional<transit::TPlace> Resolve(const std::string& text, TMapSearch& search, std::string* why = nullptr) const;
    // The map point of an address's building; none when the map lacks it.
    static std::optional<transit::TPlace> AddressPlace(TMapSearch& search, const std::string& street, const std::string& house);

private:
    std::unique_ptr<transit::TJourneyPlanner> m_planner;
    std::map<std::string, int32_t> m_feedStops;
    std::map<int32_t, std::string> m_stopFeedIds;
    std::map<int32_t, uint32_t> m_routeColors;
    bool m_fromFeed = false;
};

}  // namespace urbis::directory
