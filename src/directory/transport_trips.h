// City transport as the trip search sees it: which routes serve each stop,
// which stops each route has, and the trips from one stop to another —
// direct routes and routes with one transfer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace urbis {
class TDataMap;
class TMapSearch;
}
namespace urbis::data {
class TDatabase;
}

namespace urbis::directory {

struct TOstanov {
    int32_t ID = 0;
    std::vector<int32_t> Routes;  // route IDs of the stop's rows, in their order
};

struct TMarshrut {
    int32_t ID = 0;
    std::vector<int32_t> Stops;  // places in TRouteIndex::Stops, each once, ascending (by stop ID)
};

struct TTransferVariant {
    int32_t FirstRoute = 0;
    int32_t Stop = 0;
    int32_t SecondRoute = 0;
    bool operator==(const TTransferVariant&) const = default;
};

struct TTrips {
    std::vector<int32_t> DirectRoutes;
    std::vector<TTransferVariant> Transfers;
};

// Stops by ID and routes in order of first appearance among them. The
// publisher's tables do not change while the program runs, so one index
// serves every search.
class TRouteIndex {
public:
    // `stopIds`: every stop; `rows`: (stop ID, route ID) pairs ordered by stop
    // and then by the row's own order. Rows of unknown stops are ignored.
    void Build(std::vector<int32_t> stopIds, const std::vector<std::pair<int32_t, int32_t>>& rows);
    // Reads Stop and StopMarch; false when the tables cannot be read.
    bool Load(data::TDatabase& db);
    // Reads them again only when the database was written since the last
    // load (SQLite's data_version, or its own connection's changes): a
    // search keeps the index while the tables stay as they are.
    bool LoadIfChanged(data::TDatabase& db);
    // How often the tables were read.
    int Loads() const { return m_loads; }

    const std::vector<TOstanov>& Stops() const { return m_stops; }
    const std::vector<TMarshrut>& Routes() const { return m_routes; }
    // The place of a stop or route; -1 when absent.
    int32_t StopPlace(int32_t stopId) const;
    int32_t RoutePlace(int32_t routeId) const;

    // Direct routes, then for every route of the start and every other route
    // of the end the first stop (by stop ID) they share. Nothing for equal
    // or unknown stops.
    TTrips FindTrips(int32_t fromStop, int32_t toStop) const;

private:
    std::vector<TOstanov> m_stops;
    std::vector<TMarshrut> m_routes;
    std::vector<std::pair<int32_t, int32_t>> m_routePlaces;  // (route ID, place), by ID
    const void* m_loadedFrom = nullptr;  // the database of the last load
    int64_t m_loadedVersion = -1;
    int m_loads = 0;
};

// The stop nearest to a map point: the index of the object of the stops'
// category whose bounds centre is nearest; the first of equal distances
// wins. With `knownStops` (sorted IDs) only those objects count. -1 when none.
int32_t NearestStopObject(const TDataMap& map, float x, float y, const std::vector<int32_t>* knownStops = nullptr);

// The building at an address (the map's exact address search) and the stop
// nearest to its centre, as object indexes; -1 for what is not found.
struct TStopNearAddress {
    int32_t Building = -1;
    int32_t Stop = -1;
};
TStopNearAddress NearestStopToAddress(TMapSearch& search, std::string_view street, std::string_view house,
                                      const std::vector<int32_t>* knownStops = nullptr);

}  // namespace urbis::directory
