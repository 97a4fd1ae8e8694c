// How OpenStreetMap tags become map objects and directory entries: the map
// categories with their look, and the tag rules that pick one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/model/categories.h"

namespace urbis::citybuild {

using TTags = std::vector<std::pair<std::string, std::string>>;
std::string_view Tag(const TTags& tags, std::string_view key);  // "" when absent

// One row of the map category table and the look of its objects.
struct TMapCategory {
    int32_t Id;
    const char* Name;      // at most 30 characters
    int32_t Color;         // brush (fill) colour, 0x00BBGGRR
    int32_t LineColor;     // pen colour
    int32_t Layer;
    double PenWidth;       // map units (metres)
    int32_t PenStyle;
    int32_t BrushStyle;    // 0 solid, 1 none
    bool Border;           // roads: a casing in the brush colour
    bool MouseEvent;       // answers clicks
    double MinScale, MaxScale;  // shown between these scales (0 = no upper bound)
};

// Category codes with a meaning of their own.
enum : int32_t {
    kResidentialBuilding = 1, kBuilding = 2, kWater = 3, kPark = 4, kForest = 5, kResidentialLand = 6,
    kIndustrialLand = 7, kCemetery = 8, kSports = 9,
    kMajorRoad = 10, kPrimaryRoad = 11, kStreet = 12, kLocalStreet = 13, kServiceRoad = 14, kFootway = 15,
    kTrack = 16, kWaterway = 20, kStreetName = 21, kSea = 22, kLand = 23,
    kRailway = category::kRailway, kStop = category::kTransportStop, kRoute = category::kRouteLine,
    kFirmBuilding = category::kFirmBuilding, kNote = category::kUserNote, kMapBanner = category::kMapBanner,
    kRealEstate = category::kRealEstate,
};

const std::vector<TMapCategory>& MapCategories();
const TMapCategory& MapCategory(int32_t id);

// An area's category, if it is drawn at all.
std::optional<int32_t> AreaCategory(const TTags& tags);
// A line's category and its width in metres, if it is drawn.
std::optional<std::pair<int32_t, double>> LineCategory(const TTags& tags);
// Height in metres of a building: "height", else "building:levels" × 3.
double BuildingHeight(const TTags& tags);
int BuildingLevels(const TTags& tags);  // 0 when unknown

// Whether a named object is an organisation of the directory, and the key
// of its kind as the tagging schema names presets ("amenity/pharmacy").
std::optional<std::string> FirmPreset(const TTags& tags);

// The display name: "name:ru" where present, else "name".
std::string Name(const TTags& tags);

// Kinds of public transport, the IDs of their TypeTransport rows. The first
// four keep the IDs they had before the others came, so that routes of
// cities built then keep their kinds.
enum TTransportKind : int {
    kNoTransport = 0, kBus = 1, kTrolleybus, kTram, kShareTaxi, kSubway, kLightRail, kTrain, kMonorail, kFerry,
    kFunicular, kAerialway, kLastTransportKind = kAerialway
};
// The Russian name of a kind, as the route list shows it.
const char* TransportKindName(int kind);
// The kind of an OpenStreetMap route relation by its "route" tag; kNoTransport
// for routes that are not public transport (hiking, bicycle, road, power).
int OsmTransportKind(std::string_view route);
// The kind of a GTFS route by its route_type, basic or extended;
// kNoTransport for kinds a city's traveller has no use for (air, taxi).
int GtfsTransportKind(int routeType);

}  // namespace urbis::citybuild
