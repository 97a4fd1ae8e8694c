/*
 * Turns OpenStreetMap tags into what the map draws and the directory lists, and brings OSM and
 * GTFS route types to one set of transport kinds. The tag rules look keys up by one linear search
 * and test them in a fixed order where the first match wins, so moving a rule changes results. The
 * codes they return lead to rows of one constant table with colours, layers and scales. Nothing
 * but constant tables is kept between calls.
 */
#include "classify.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

namespace urbis::citybuild {

// Of two equal keys the earlier counts. The view points into the strings of `tags` and lives no
// longer than they do. An absent key and an empty value look the same to the caller.
std::string_view Tag(const TTags& tags, std::string_view key) {
    for (const auto& [k, v] : tags)
        if (k == key) return v;
    return {};
}

// Copies the value out, so the result outlives the tags. An empty "name:ru" counts as absent.
std::string Name(const TTags& tags) {
    const std::string_view ru = Tag(tags, "name:ru");
    return std::string(ru.empty() ? Tag(tags, "name") : ru);
}

// Built on the first call and kept, so references into it stay valid. Higher layers cover lower
// ones: the sea at -12 lies under land at -11. Minimum scales go with widths: a service road of 5
// metres at 25 pixels per 100 metres is 1.25 pixels wide.
const std::vector<TMapCategory>& MapCategories() {
    // Colours are 0x00BBGGRR. Scales are pixels per 100 metres.
    static const std::vector<TMapCategory> categories = {
        // Buildings come in where they are a few pixels across. They lie above
        // every road and path: in 3-D a road drawn later would cut through walls and roofs.
        {kResidentialBuilding, "Жилые дома", 0xC9D0D9, 0x9AA3AD, 10, 0, 0, 0, false, true, 15, 0},
        {kBuilding, "Здания", 0xC4C8D0, 0x98A0A8, 10, 0, 0, 0, false, true, 15, 0},
        {kFirmBuilding, "Здания с организациями", 0xA8CCF0, 0x7090B8, 11, 0, 0, 0, false, true, 15, 0},
        {kWater, "Водоёмы", 0xDFD3AA, 0xC8B888, -8, 0, 5, 0, false, false, 0, 0},
        // The sea under everything, and islands in it in the map's own ground colour.
        {kSea, "Море", 0xDFD3AA, 0xDFD3AA, -12, 0, 5, 0, false, false, 0, 0},
        {kLand, "Суша", 0xE9EFF2, 0xE9EFF2, -11, 0, 5, 0, false, false, 0, 0},
        {kPark, "Парки и скверы", 0xC4EEC8, 0xA0D8A8, -7, 0, 5, 0, false, false, 0, 0},
        {kForest, "Лес", 0x9ED1AD, 0x8CC09C, -7, 0, 5, 0, false, false, 0, 0},
        {kResidentialLand, "Жилая застройка", 0xE0E0E4, 0xE0E0E4, -10, 0, 5, 0, false, false, 0, 0},
        {kIndustrialLand, "Промышленные зоны", 0xE8DBEB, 0xE8DBEB, -10, 0, 5, 0, false, false, 0, 0},
        {kCemetery, "Кладбища", 0xBCD4AA, 0xA0BC90, -9, 0, 5, 0, false, false, 0, 0},
        {kSports, "Спортивные площадки", 0xB8E4C8, 0x90C8A8, -6, 0, 0, 0, false, false, 10, 0},
        // Roads in metres show from where their widths reach a pixel; below
        // that the overview copies of the main network stand in for them.
        {kMajorRoad, "Магистрали", 0x74C2FF, 0x3E7EC8, 6, 24, 0, 0, true, false, 8, 0},
        {kPrimaryRoad, "Главные улицы", 0x96E6FF, 0x60A8D0, 5, 18, 0, 0, true, false, 8, 0},
        {kStreet, "Улицы", 0xC8F4FF, 0x90B8C8, 4, 14, 0, 0, true, false, 8, 0},
        {kLocalStreet, "Местные улицы", 0xFFFFFF, 0xB0B0B0, 3, 9, 0, 0, true, false, 12, 0},
        {kServiceRoad, "Проезды", 0xFFFFFF, 0xC0C0C0, 2, 5, 0, 0, true, false, 25, 0},
        {kFootway, "Пешеходные дорожки", 0x7280FA, 0x7280FA, 2, 1.5, 2, 1, false, false, 40, 0},
        {kTrack, "Грунтовые дороги", 0x40729A, 0x40729A, 1, 2.5, 1, 1, false, false, 25, 0},
        {kWaterway, "Реки и каналы", 0xDFD3AA, 0xDFD3AA, -5, 8, 0, 1, false, false, 0, 0},
        {kStreetName, "Названия улиц", 0xFFFFFF, 0x303030, 20, 0, 0, 1, false, false, 30, 0},
        {kRailway, "Железные дороги", 0xFFFFFF, 0x707070, 7, 3, 0, 0, false, false, 34, 0},
        {kStop, "Остановки", 0x2060D0, 0x2060D0, 25, 0, 0, 0, false, true, 30, 0},
        {kRoute, "Маршруты транспорта", 0xFFFFFF, 0xC03020, 24, 4, 0, 1, false, false, 0, 0},
        {kNote, "Заметки", 0xFFFFFF, 0x000000, 30, 0, 0, 0, false, true, 0, 0},
        {kMapBanner, "Баннеры на карте", 0xFFFFFF, 0x000000, 29, 0, 0, 0, false, true, 0, 0},
        {kRealEstate, "Недвижимость", 0xFFFFFF, 0x000000, 28, 0, 0, 0, false, true, 0, 0},
    };
    return categories;
}

// Each code that AreaCategory and LineCategory return has a row; a new code added without one ends
// in the exception here.
const TMapCategory& MapCategory(int32_t id) {
    for (const auto& c : MapCategories())
        if (c.Id == id) return c;
    throw std::out_of_range("no map category");
}

// Buildings come first and the broad land uses last, so an object with several tags takes the
// earliest match: landuse=residential with building=apartments is a residential building,
// leisure=park with natural=water is water.
std::optional<int32_t> AreaCategory(const TTags& tags) {
    // An empty list of values means that any non-empty value of the key will do.
    const auto is = [&](std::string_view key, std::initializer_list<std::string_view> values) {
        const std::string_view v = Tag(tags, key);
        return !v.empty() && (values.size() == 0 || std::find(values.begin(), values.end(), v) != values.end());
    };
    // An area with building=no goes on to the rules below instead of becoming a building.
    if (is("building", {}) && Tag(tags, "building") != "no") {
        return is("building", {"residential", "apartments", "house", "detached", "dormitory", "terrace",
                               "semidetached_house"})
                   ? kResidentialBuilding
                   : kBuilding;
    }
    if (is("natural", {"water"}) || is("landuse", {"reservoir", "basin"}) || is("waterway", {"riverbank"}))
        return kWater;
    if (is("leisure", {"park", "garden"}) || is("landuse", {"grass", "recreation_ground", "village_green"}))
        return kPark;
    if (is("landuse", {"forest"}) || is("natural", {"wood", "scrub"})) return kForest;
    if (is("landuse", {"cemetery"}) || is("amenity", {"grave_yard"})) return kCemetery;
    if (is("leisure", {"pitch", "stadium", "sports_centre", "playground", "track"})) return kSports;
    if (is("landuse", {"residential"})) return kResidentialLand;
    if (is("landuse", {"industrial", "commercial", "retail", "railway", "garages", "construction"}))
        return kIndustrialLand;
    return std::nullopt;
}

// Highway is tried first, then railway, then waterway: a way with highway=residential and
// railway=tram becomes a local street 9 metres wide. A highway value outside the table leaves the
// other two keys their turn.
std::optional<std::pair<int32_t, double>> LineCategory(const TTags& tags) {
    if (Tag(tags, "area") == "yes") return std::nullopt;
    const std::string_view highway = Tag(tags, "highway");
    struct Road {
        std::string_view value;
        int32_t category;
        double width;
    };
    // The width belongs to the tag value, not to the category: a trunk road is 22 metres and its
    // link 12, though both are kMajorRoad with a pen of 24.
    static const Road kRoads[] = {
        {"motorway", kMajorRoad, 24}, {"trunk", kMajorRoad, 22},      {"motorway_link", kMajorRoad, 12},
        {"trunk_link", kMajorRoad, 12}, {"primary", kPrimaryRoad, 18}, {"primary_link", kPrimaryRoad, 10},
        {"secondary", kStreet, 14},    {"secondary_link", kStreet, 9}, {"tertiary", kStreet, 12},
        {"tertiary_link", kStreet, 8}, {"residential", kLocalStreet, 9}, {"unclassified", kLocalStreet, 9},
        {"living_street", kLocalStreet, 7}, {"road", kLocalStreet, 8},  {"service", kServiceRoad, 5},
        {"pedestrian", kFootway, 4},   {"footway", kFootway, 1.5},     {"path", kFootway, 1.5},
        {"cycleway", kFootway, 1.5},   {"steps", kFootway, 1.5},       {"track", kTrack, 2.5},
    };
    for (const auto& r : kRoads)
        if (highway == r.value) return std::pair{r.category, r.width};
    const std::string_view railway = Tag(tags, "railway");
    if (railway == "rail" || railway == "light_rail" || railway == "narrow_gauge" || railway == "tram")
        return std::pair{kRailway, railway == "rail" ? 3.0 : 2.0};
    const std::string_view waterway = Tag(tags, "waterway");
    if (waterway == "river") return std::pair{kWaterway, 20.0};
    if (waterway == "canal") return std::pair{kWaterway, 8.0};
    if (waterway == "stream" || waterway == "ditch" || waterway == "drain") return std::pair{kWaterway, 3.0};
    return std::nullopt;
}

// atoi takes the leading number and gives 0 for text without one, so "5.5" counts 5. It needs a
// terminating zero, which a view does not promise, hence the copy. Clamping turns -2 into 0 and
// 500 into 200.
int BuildingLevels(const TTags& tags) {
    const std::string_view levels = Tag(tags, "building:levels");
    const int n = levels.empty() ? 0 : std::atoi(std::string(levels).c_str());
    return std::clamp(n, 0, 200);
}

// An explicit height wins when its leading number lies between 0 and 1000, both excluded: "12.5 m"
// gives 12.5. Otherwise 4 levels give 12 metres, and 0 means that neither tag helped.
double BuildingHeight(const TTags& tags) {
    const std::string_view height = Tag(tags, "height");
    if (!height.empty()) {
        const double h = std::atof(std::string(height).c_str());
        if (h > 0 && h < 1000) return h;
    }
    const int levels = BuildingLevels(tags);
    return levels > 0 ? levels * 3.0 : 0.0;
}

// Returns the first key whose value stands for an organisation. A rejected key only passes the
// turn on: amenity=parking with shop=kiosk gives "shop/kiosk".
std::optional<std::string> FirmPreset(const TTags& tags) {
    if (Name(tags).empty()) return std::nullopt;
    // Street furniture and places are named, but they are not organisations.
    static const std::string_view kNotFirms[] = {
        "bench", "waste_basket", "parking", "parking_space", "parking_entrance", "bicycle_parking", "toilets",
        "drinking_water", "fountain", "vending_machine", "shelter", "recycling", "telephone", "clock",
        "atm", "post_box", "grave_yard", "bus_station", "taxi", "charging_station", "waste_disposal",
        "attraction", "viewpoint", "artwork", "information", "picnic_site", "camp_site"};
    for (std::string_view key : {"amenity", "shop", "office", "craft", "healthcare", "tourism", "leisure", "club"}) {
        const std::string_view value = Tag(tags, key);
        // A bare "yes" names no kind, yet an unspecified shop or office is still an organisation,
        // so "shop/yes" comes through.
        if (value.empty() || value == "no" || (value == "yes" && key != "shop" && key != "office")) continue;
        if (std::find(std::begin(kNotFirms), std::end(kNotFirms), value) != std::end(kNotFirms)) continue;
        // Leisure works the other way round: only the values listed here pass, which keeps named
        // parks and pitches out.
        if (key == "leisure" && value != "fitness_centre" && value != "sports_centre" && value != "water_park" &&
            value != "swimming_pool" && value != "bowling_alley" && value != "dance" && value != "amusement_arcade")
            continue;
        return std::string(key) + "/" + std::string(value);
    }
    return std::nullopt;
}

// Kinds start at 1 and the array at 0: kTram is 3 and reads kNames[2]. Zero and numbers out of
// range give an empty string, not null.
const char* TransportKindName(int kind) {
    static const char* const kNames[] = {"Автобус", "Троллейбус", "Трамвай", "Маршрутное такси", "Метро",
                                         "Лёгкое метро", "Электричка", "Монорельс", "Паром", "Фуникулёр",
                                         "Канатная дорога"};
    // Checks only the count; the names must also keep the order of TTransportKind.
    static_assert(std::size(kNames) == kLastTransportKind);
    return kind >= kBus && kind <= kLastTransportKind ? kNames[kind - 1] : "";
}

int OsmTransportKind(std::string_view route) {
    static const std::pair<std::string_view, int> kKinds[] = {
        {"bus", kBus},           {"coach", kBus},          {"trolleybus", kTrolleybus}, {"tram", kTram},
        {"share_taxi", kShareTaxi}, {"minibus", kShareTaxi}, {"subway", kSubway},         {"light_rail", kLightRail},
        {"train", kTrain},       {"monorail", kMonorail},  {"ferry", kFerry},           {"funicular", kFunicular},
        {"aerialway", kAerialway}};
    for (const auto& [name, kind] : kKinds)
        if (route == name) return kind;
    return kNoTransport;
}

// Basic types are settled first, then single extended codes, then whole hundreds. The order
// matters: 405 and 717 would otherwise come out as subway and bus.
int GtfsTransportKind(int t) {
    switch (t) {  // the basic route types
    case 0: case 5: return kTram;  // tram, streetcar, light rail; cable tram
    case 1: return kSubway;
    case 2: return kTrain;
    case 3: return kBus;
    case 4: return kFerry;
    case 6: return kAerialway;
    case 7: return kFunicular;
    case 11: return kTrolleybus;
    case 12: return kMonorail;
    default: break;
    }
    // The extended types come in hundreds, one kind each but for a few.
    if (t == 405) return kMonorail;
    if (t == 717 || t == 1501) return kShareTaxi;
    // The division drops the last two digits: 109 gives 1, a train. Small numbers the first switch
    // lacks, such as 9, give 0 and end as no transport.
    switch (t / 100) {
    case 1: case 3: return kTrain;  // railway services; suburban railway
    case 2: case 7: return kBus;    // coach; bus services
    case 4: case 5: case 6: return kSubway;  // urban railway, metro, underground
    case 8: return kTrolleybus;
    case 9: return kTram;
    case 10: case 12: return kFerry;  // water transport, ferry
    case 13: return kAerialway;
    case 14: return kFunicular;
    default: return kNoTransport;  // air, taxi, miscellaneous, unknown
    }
}

}  // namespace urbis::citybuild
