#include "builder.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "cartography.h"
#include "coastline.h"
#include "data/geo_reference.h"
#include "data/data_module.h"
#include "data/transit_tables.h"
#include "gtfs.h"
#include "icons.h"
#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/model/map_stream.h"
#include "map/view/geometry.h"
#include "opening_hours.h"
#include "presets.h"
#include "regular_file.h"
#include "translit.h"

namespace urbis::citybuild {

namespace {

constexpr int32_t kFirstObjectId = 1000000;
constexpr int32_t kFirstRouteMapId = 500000;
const char* const kAttribution = "© OpenStreetMap contributors (ODbL)";

// Metres east and south of the centre: a local projection, good for a city.
struct Projection {
    double lon0 = 0, lat0 = 0, kx = 1, ky = 1;
    Projection(double lon, double lat)
        : lon0(lon), lat0(lat), kx(111319.49 * std::cos(lat * M_PI / 180)), ky(111132.95) {}
    TMapPoint operator()(const TLonLat& p) const {
        return {static_cast<float>((p.Lon - lon0) * kx), static_cast<float>((lat0 - p.Lat) * ky)};
    }
};

std::string Cp(const std::string& utf8) { return cp1251::FromUtf8(Transliterate(utf8)); }
QString Q(const std::string& utf8) { return QString::fromStdString(Transliterate(utf8)); }

// A building: its ring in map units, address and what it holds.
struct Building {
    std::vector<TMapPoint> Ring;
    const TTags* Tags = nullptr;
    std::string Street, House, Street1, House1;  // transliterated UTF-8
    int Firms = 0;
    int32_t MapId = 0;
    float MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

// Buildings by grid cell, to find the one under a point.
class BuildingGrid {
public:
    explicit BuildingGrid(std::vector<Building>& buildings) : m_buildings(buildings) {
        for (size_t i = 0; i < buildings.size(); ++i) {
            const Building& b = buildings[i];
            for (int cx = Cell(b.MinX); cx <= Cell(b.MaxX); ++cx)
                for (int cy = Cell(b.MinY); cy <= Cell(b.MaxY); ++cy) m_cells[Key(cx, cy)].push_back(i);
        }
    }
    Building* At(float x, float y) {
        auto it = m_cells.find(Key(Cell(x), Cell(y)));
        if (it == m_cells.end()) return nullptr;
        for (size_t i : it->second) {
            Building& b = m_buildings[i];
            if (x >= b.MinX && x <= b.MaxX && y >= b.MinY && y <= b.MaxY && InPolygon(b.Ring, x, y)) return &b;
        }
        return nullptr;
    }
    // The addressed building nearest to a point, within `radius` map units
    // (metres) of its outline; nullptr when none is that close.
    Building* NearestAddressed(float x, float y, float radius, double* distance = nullptr) {
        Building* best = nullptr;
        double bestDistance = radius;
        std::set<size_t> seen;
        for (int cx = Cell(x - radius); cx <= Cell(x + radius); ++cx)
            for (int cy = Cell(y - radius); cy <= Cell(y + radius); ++cy) {
                auto it = m_cells.find(Key(cx, cy));
                if (it == m_cells.end()) continue;
                for (size_t i : it->second) {
                    Building& b = m_buildings[i];
                    if (b.Street.empty() || !seen.insert(i).second) continue;
                    if (x < b.MinX - bestDistance || x > b.MaxX + bestDistance || y < b.MinY - bestDistance ||
                        y > b.MaxY + bestDistance)
                        continue;
                    const double d = InPolygon(b.Ring, x, y) ? 0.0 : DistanceToRing(b.Ring, x, y);
                    if (d <= bestDistance) best = &b, bestDistance = d;
                }
            }
        if (distance) *distance = bestDistance;
        return best;
    }

private:
    static double DistanceToRing(const std::vector<TMapPoint>& ring, double x, double y) {
        double best = std::numeric_limits<double>::max();
        for (size_t i = 0; i < ring.size(); ++i) {
            const TMapPoint& a = ring[i];
            const TMapPoint& b = ring[(i + 1) % ring.size()];
            const double dx = b.X - a.X, dy = b.Y - a.Y, length = dx * dx + dy * dy;
            const double t = length > 0 ? std::clamp(((x - a.X) * dx + (y - a.Y) * dy) / length, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(x - (a.X + t * dx), y - (a.Y + t * dy)));
        }
        return best;
    }
    static int Cell(float v) { return static_cast<int>(std::floor(v / 100)); }
    static int64_t Key(int x, int y) { return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(y); }
    std::vector<Building>& m_buildings;
    std::unordered_map<int64_t, std::vector<size_t>> m_cells;
};

// A name of the map's street or town dictionary and its code.
struct TDictionaryName {
    int32_t Code = -1;
    std::string Name;  // UTF-8, as first met
};

struct Firm {
    int32_t Id = 0;
    const TTags* Tags = nullptr;
    std::string Preset;
    TMapPoint At;
    std::string Street, House;
};

struct Stop {
    int32_t Id = 0;
    std::string Name;
    TMapPoint At;
};

struct Route {
    int32_t Id = 0, Type = 1, MapId = 0;
    std::string Name;
    std::vector<int32_t> Stops;
    int32_t First = 0, Last = 0;  // where the route starts and ends; the first and last of Stops when 0
    std::vector<TMapPoint> Line;
};

// A name on one line: lists and map labels show one line, while a feed's
// quoted field may hold line breaks and tabs.
std::string OneLine(const std::string& name) {
    std::string out;
    bool gap = false;
    for (char c : name) {
        if (c == '\n' || c == '\r' || c == '\t') {
            gap = true;
            continue;
        }
        if (gap && !out.empty() && out.back() != ' ' && c != ' ') out += ' ';
        gap = false;
        out += c;
    }
    return out;
}

std::string FirstOf(const TTags& tags, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (auto v = Tag(tags, k); !v.empty()) return std::string(v);
    return {};
}

class Builder {
public:
    // `owned`: the same input when the build may let go of its parts as it
    // is done with them; null when the caller keeps it whole.
    Builder(const TOsmData& data, TOsmData* owned, const TBuildOptions& options)
        : m_data(data), m_owned(owned), m_options(options) {}

    TBuildReport Run() {
        m_report.DroppedRings = m_data.DroppedRings;
        m_report.RingsKeptAsDrawn = m_data.RingsKeptAsDrawn;
        Prepare();
        if (!m_options.GtfsPath.empty()) {
            Step(QT_TRANSLATE_NOOP("CityBuild", "расписание транспорта (GTFS)"), 0.05);
            m_gtfs = ReadGtfs(m_options.GtfsPath);
        }
        Step(QT_TRANSLATE_NOOP("CityBuild", "здания и адреса"), 0.1);
        CollectBuildings();
        Step(QT_TRANSLATE_NOOP("CityBuild", "организации"), 0.3);
        CollectFirms();
        // Only the firms look for the buildings and address points near them.
        m_grid.reset();
        m_addressPoints = {};
        if (m_owned) {
            std::vector<TOsmAddressPoint>().swap(m_owned->AddressPoints);
            std::vector<std::string>().swap(m_owned->AddressStreets);
        }
        FindHome();
        Step(QT_TRANSLATE_NOOP("CityBuild", "транспорт"), 0.4);
        CollectTransport();
        Step(QT_TRANSLATE_NOOP("CityBuild", "карта"), 0.5);
        DrawMap();
        Step(QT_TRANSLATE_NOOP("CityBuild", "база данных"), 0.8);
        WriteDatabase();
        Step(QT_TRANSLATE_NOOP("CityBuild", "библиотеки значков"), 0.95);
        WriteIconLibraries(QString::fromStdString(m_options.OutDir), m_options.MakiDir);
        return m_report;
    }

private:
    // `done`: the share of the building (after reading) done when the step begins.
    void Step(const char* what, double done) {
        if (m_options.Progress) m_options.Progress(what, done);
    }

    void Prepare() {
        const QDir out(QString::fromStdString(m_options.OutDir));
        const QString base = out.filePath(data::FindNoCase(out.path(), QStringLiteral("BASE")));
        if (!QDir().mkpath(base)) throw std::runtime_error("cannot make " + base.toStdString());
        m_base = base;
        for (const char* f : {"data.dat", "photo.dat", "data.dat.bak"}) QFile::remove(QDir(base).filePath(f));

        // The centre of everything that is drawn.
        double minLon = 1e9, maxLon = -1e9, minLat = 1e9, maxLat = -1e9;
        auto extend = [&](const TLonLat& p) {
            minLon = std::min(minLon, p.Lon), maxLon = std::max(maxLon, p.Lon);
            minLat = std::min(minLat, p.Lat), maxLat = std::max(maxLat, p.Lat);
        };
        for (const auto& a : m_data.Areas)
            for (const auto& r : a.Outers)
                for (const auto& p : r) extend(p);
        for (const auto& l : m_data.Lines)
            for (const auto& p : l.Points) extend(p);
        for (const auto& n : m_data.Nodes) extend(n.At);
        for (const auto& p : m_data.AddressPoints) extend(p.At);
        if (m_data.NodesLeftOut > 0) extend({m_data.LeftOutWest, m_data.LeftOutSouth}), extend({m_data.LeftOutEast, m_data.LeftOutNorth});
        if (minLon > maxLon) throw std::runtime_error("the input holds no map data");
        m_projection = Projection((minLon + maxLon) / 2, (minLat + maxLat) / 2);
        m_west = minLon, m_east = maxLon, m_south = minLat, m_north = maxLat;
        m_extent = std::max(m_projection({maxLon, minLat}).X - m_projection({minLon, minLat}).X,
                            m_projection({minLon, minLat}).Y - m_projection({minLon, maxLat}).Y);
        if (m_extent > 120000) throw std::runtime_error("the input covers more than a city (over 120 km across)");

        m_town = m_options.Town;
        if (m_town.empty())
            for (const auto& n : m_data.Nodes)
                if (Tag(n.Tags, "place") == "city" && !Name(n.Tags).empty()) {
                    m_town = Name(n.Tags);
                    break;
                }
        if (m_town.empty()) m_town = "Город";
        m_town = Transliterate(m_town);
    }

    // The map's dictionaries key names by their trimmed, upper-cased code page
    // 1251 text, so names that differ only in case (or became equal through
    // transliteration) share a code. The Street and Town tables are keyed the
    // same way: one row per code, named as the name was first met. -1: a blank name.
    int32_t NameCode(std::map<std::string, TDictionaryName>& names, const std::string& name, bool town) {
        const std::string text(cp1251::Trim(cp1251::FromUtf8(name)));
        auto [it, added] = names.try_emplace(cp1251::Upper(text), TDictionaryName{-1, cp1251::ToUtf8(text)});
        if (added && !text.empty()) {
            // Every name is coded while the map is drawn; once it is in the
            // blob, a new name would have no code in the map's dictionaries.
            if (!m_map) throw std::logic_error("a name was coded after the map was written: " + name);
            it->second.Code = town ? m_map->AddTown(text) : m_map->AddStreet(text);
        }
        return it->second.Code;
    }
    int32_t StreetCode(const std::string& name) { return NameCode(m_streets, name, false); }
    int32_t TownCode(const std::string& name) { return NameCode(m_towns, name, true); }

    void CollectBuildings() {
        for (const auto& a : m_data.Areas) {
            auto category = AreaCategory(a.Tags);
            if (!category || (*category != kResidentialBuilding && *category != kBuilding)) continue;
            for (const auto& ring : a.Outers) {
                Building b;
                b.Tags = &a.Tags;
                for (const auto& p : ring) b.Ring.push_back(m_projection(p));
                if (b.Ring.size() > 3 && b.Ring.front().X == b.Ring.back().X && b.Ring.front().Y == b.Ring.back().Y)
                    b.Ring.pop_back();
                // A ring that crosses itself is still a building; one without
                // an inside is not.
                std::vector<std::pair<float, float>> distinct;
                for (const auto& p : b.Ring) distinct.emplace_back(p.X, p.Y);
                std::sort(distinct.begin(), distinct.end());
                if (std::unique(distinct.begin(), distinct.end()) - distinct.begin() < 3) {
                    ++m_report.DroppedRings.TooFewPoints;
                    continue;
                }
                b.MinX = b.MaxX = b.Ring[0].X;
                b.MinY = b.MaxY = b.Ring[0].Y;
                for (const auto& p : b.Ring) {
                    b.MinX = std::min(b.MinX, p.X), b.MaxX = std::max(b.MaxX, p.X);
                    b.MinY = std::min(b.MinY, p.Y), b.MaxY = std::max(b.MaxY, p.Y);
                }
                b.Street = Transliterate(Tag(a.Tags, "addr:street"));
                b.House = Transliterate(Tag(a.Tags, "addr:housenumber"));
                b.Street1 = Transliterate(FirstOf(a.Tags, {"addr2:street", "addr:street2"}));
                b.House1 = Transliterate(FirstOf(a.Tags, {"addr2:housenumber", "addr:housenumber2"}));
                if (b.Street.empty() || b.House.empty()) b.Street.clear(), b.House.clear();
                if (b.Street1.empty() || b.House1.empty()) b.Street1.clear(), b.House1.clear();
                m_buildings.push_back(std::move(b));
            }
        }
        m_grid = std::make_unique<BuildingGrid>(m_buildings);
    }

    // The addressed building within 30 m of a firm: of its point, or, when it
    // stands in a building without an address, of that building's outline.
    Building* NearestAddressedTo(const TMapPoint& at, Building* standsIn) {
        Building* best = m_grid->NearestAddressed(at.X, at.Y, 30.0f);
        if (best || !standsIn) return best;
        double bestDistance = 30.0;
        for (const auto& corner : standsIn->Ring) {
            double d = 0;
            if (Building* near = m_grid->NearestAddressed(corner.X, corner.Y, static_cast<float>(bestDistance), &d))
                best = near, bestDistance = d;
        }
        return best;
    }

    // Addresses mapped as points of their own (many cities map them so,
    // beside buildings without tags), for the firms that stand near them:
    // each a place and its street's number among the streets, named once.
    class AddressPoints {
    public:
        uint32_t Street(const std::string& name) {
            auto [it, added] = m_byName.emplace(name, static_cast<uint32_t>(m_streets.size()));
            if (added) m_streets.push_back(name);
            return it->second;
        }
        void Add(const TMapPoint& at, uint32_t street) { m_cells[Key(Cell(at.X), Cell(at.Y))].push_back({at, street}); }
        const std::string* NearestStreet(const TMapPoint& at, double radius) const {
            const std::string* best = nullptr;
            double bestDistance = radius;
            for (int cx = Cell(at.X - radius); cx <= Cell(at.X + radius); ++cx)
                for (int cy = Cell(at.Y - radius); cy <= Cell(at.Y + radius); ++cy) {
                    auto it = m_cells.find(Key(cx, cy));
                    if (it == m_cells.end()) continue;
                    for (const auto& [p, street] : it->second)
                        if (const double d = std::hypot(p.X - at.X, p.Y - at.Y); d <= bestDistance)
                            best = &m_streets[street], bestDistance = d;
                }
            return best;
        }

    private:
        static int Cell(double v) { return static_cast<int>(std::floor(v / 100)); }
        static int64_t Key(int x, int y) { return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(y); }
        std::unordered_map<int64_t, std::vector<std::pair<TMapPoint, uint32_t>>> m_cells;
        std::vector<std::string> m_streets;  // transliterated
        std::unordered_map<std::string, uint32_t> m_byName;
    };
    AddressPoints m_addressPoints;

    void CollectFirms() {
        for (const auto& n : m_data.Nodes) {
            const std::string_view street = Tag(n.Tags, "addr:street");
            if (!street.empty() && !Tag(n.Tags, "addr:housenumber").empty() && !FirmPreset(n.Tags))
                m_addressPoints.Add(m_projection(n.At), m_addressPoints.Street(Transliterate(street)));
        }
        // The streets the reader kept once, transliterated once each.
        std::vector<uint32_t> streetOf(m_data.AddressStreets.size());
        for (size_t i = 0; i < streetOf.size(); ++i) streetOf[i] = m_addressPoints.Street(Transliterate(m_data.AddressStreets[i]));
        for (const auto& p : m_data.AddressPoints)
            if (p.Street < streetOf.size()) m_addressPoints.Add(m_projection(p.At), streetOf[p.Street]);
        int32_t nextId = 1;
        auto add = [&](const TTags& tags, const TMapPoint& at) {
            auto preset = FirmPreset(tags);
            if (!preset) return;
            Firm f{nextId++, &tags, *preset, at, Transliterate(Tag(tags, "addr:street")),
                   Transliterate(Tag(tags, "addr:housenumber"))};
            Building* b = m_grid->At(at.X, at.Y);
            // A point without an address of its own takes that of the
            // building it stands in; beside buildings, the street of the
            // nearest addressed one within 30 m, without a house number,
            // which is not sure there. A street of its own without a number
            // stays a street.
            if (!f.Street.empty() && !f.House.empty()) {
                ++m_report.FirmAddresses.Own;
            } else if (b && !b->Street.empty()) {
                f.Street = b->Street, f.House = b->House;
                ++m_report.FirmAddresses.FromBuilding;
            } else if (!f.Street.empty()) {
                f.House.clear();
                ++m_report.FirmAddresses.OwnStreetOnly;
            } else if (Building* near = NearestAddressedTo(at, b)) {
                f.Street = near->Street, f.House.clear();
                ++m_report.FirmAddresses.NearbyStreet;
            } else if (const std::string* street = m_addressPoints.NearestStreet(at, 30)) {
                f.Street = *street, f.House.clear();
                ++m_report.FirmAddresses.NearbyStreet;
            } else {
                f.House.clear();
                ++m_report.FirmAddresses.None;
            }
            if (b) ++b->Firms;
            m_firms.push_back(std::move(f));
        };
        for (const auto& n : m_data.Nodes) add(n.Tags, m_projection(n.At));
        for (const auto& a : m_data.Areas) {
            double x = 0, y = 0;
            for (const auto& p : a.Outers[0]) {
                const TMapPoint q = m_projection(p);
                x += q.X, y += q.Y;
            }
            const double n = static_cast<double>(a.Outers[0].size());
            add(a.Tags, {static_cast<float>(x / n), static_cast<float>(y / n)});
        }
    }

    // Stops and routes: real route relations first; made-up sample routes
    // along real streets when asked for and the data has none.
    // A new stop's ID; stops share the map's ID space with route lines and
    // the other objects, which are numbered above them.
    int32_t AddStop(std::string name, const TMapPoint& at) {
        const auto id = static_cast<int32_t>(m_stops.size()) + 1;
        if (id >= kFirstRouteMapId) throw std::runtime_error("more than " + std::to_string(kFirstRouteMapId - 1) + " stops");
        if (name.empty()) name = "Остановка " + std::to_string(id);
        m_stops.push_back({id, Transliterate(name), at});
        return id;
    }
    Route NewRoute(int type) const {
        Route route;
        route.Id = static_cast<int32_t>(m_routes.size()) + 1;
        if (kFirstRouteMapId + route.Id >= kFirstObjectId)
            throw std::runtime_error("more than " + std::to_string(kFirstObjectId - kFirstRouteMapId - 1) + " routes");
        route.Type = type;
        route.MapId = kFirstRouteMapId + route.Id;
        return route;
    }

    // Whether a place lies within the map's extents.
    bool Inside(const TLonLat& p) const {
        return p.Lon >= m_west && p.Lon <= m_east && p.Lat >= m_south && p.Lat <= m_north;
    }

    // The part of a line within the map's extents. Where the line leaves the
    // extents and comes back, the point where it left is joined to the one
    // where it returns: both lie on the extents' edge, so the join stays inside.
    std::vector<TMapPoint> Clipped(const std::vector<TMapPoint>& line) const {
        const TMapPoint nw = m_projection({m_west, m_north}), se = m_projection({m_east, m_south});
        const double x0 = nw.X, y0 = nw.Y, x1 = se.X, y1 = se.Y;
        std::vector<TMapPoint> out;
        auto put = [&](double x, double y) {
            const TMapPoint p{static_cast<float>(x), static_cast<float>(y)};
            if (out.empty() || out.back().X != p.X || out.back().Y != p.Y) out.push_back(p);
        };
        if (line.size() == 1 && line[0].X >= x0 && line[0].X <= x1 && line[0].Y >= y0 && line[0].Y <= y1)
            put(line[0].X, line[0].Y);
        for (size_t i = 1; i < line.size(); ++i) {
            // Liang and Barsky: the segment's parameter range inside each pair of edges.
            const double ax = line[i - 1].X, ay = line[i - 1].Y, dx = line[i].X - ax, dy = line[i].Y - ay;
            double t0 = 0, t1 = 1;
            bool visible = true;
            for (const auto& [p, q] : {std::pair{-dx, ax - x0}, {dx, x1 - ax}, {-dy, ay - y0}, {dy, y1 - ay}}) {
                if (p == 0) {
                    if (q < 0) visible = false;
                } else {
                    const double t = q / p;
                    if (p < 0) t0 = std::max(t0, t);
                    else t1 = std::min(t1, t);
                }
            }
            if (!visible || t0 > t1) continue;
            put(ax + t0 * dx, ay + t0 * dy);
            put(ax + t1 * dx, ay + t1 * dy);
        }
        return out;
    }

    // A route's line on the map: its own line within the extents, else the
    // line through its stops; a route with one stop on the map gets a line
    // of no length there, so that showing the route still finds it.
    void FinishLine(Route& route) {
        route.Line = Clipped(route.Line);
        if (route.Line.size() >= 2) return;
        route.Line.clear();
        for (int32_t s : route.Stops) route.Line.push_back(m_stops[static_cast<size_t>(s - 1)].At);
        if (route.Line.size() == 1) route.Line.push_back(route.Line[0]);
    }

    // Stops and routes: real route relations and a transit feed first;
    // made-up sample routes along real streets when asked for and the data
    // has none.
    //
    // An extract cuts routes at its edge: a metro line across the city may
    // have only one of its stations inside. Such a route is still kept, with
    // the stops that are inside and the part of its line within the map,
    // since a traveller there boards it all the same; a route with no stop
    // inside has nothing to offer on this map and is left out.
    // A route's stop as a relation member names it: a stop position (a node
    // on the road), a platform drawn as a node, or a platform drawn as a way
    // (its centre). Mapped today, a stop often comes twice in a row, as the
    // stop position and its platform: the two are one stop.
    struct TMemberStop {
        char Type;  // 'n' or 'w'
        int64_t Ref;
        bool Platform;
        std::string Name;
        TMapPoint At;
    };
    std::optional<TMemberStop> MemberStop(const TOsmMember& m) const {
        const bool platform = m.Role.rfind("platform", 0) == 0;
        if (!platform && m.Role.rfind("stop", 0) != 0) return std::nullopt;
        if (m.Type == 'n') {
            auto it = m_data.NodeIndex.find(m.Ref);
            if (it == m_data.NodeIndex.end()) return std::nullopt;
            const TOsmNode& n = m_data.Nodes[it->second];
            return TMemberStop{'n', n.Id, platform, Name(n.Tags), m_projection(n.At)};
        }
        if (m.Type == 'w' && platform) {
            auto it = m_data.LineIndex.find(m.Ref);
            if (it == m_data.LineIndex.end()) return std::nullopt;
            const TOsmLine& way = m_data.Lines[it->second];
            std::vector<TLonLat> points = way.Points;
            if (points.size() > 2 && points.front().Lon == points.back().Lon && points.front().Lat == points.back().Lat)
                points.pop_back();  // a closed platform: its corner counts once
            double x = 0, y = 0;
            for (const TLonLat& p : points) {
                const TMapPoint q = m_projection(p);
                x += q.X, y += q.Y;
            }
            const double count = static_cast<double>(points.size());
            return TMemberStop{'w', way.Id, true, Name(way.Tags),
                               {static_cast<float>(x / count), static_cast<float>(y / count)}};
        }
        return std::nullopt;
    }

    void CollectTransport() {
        std::unordered_map<int64_t, int32_t> stopOfNode;
        auto stopFor = [&](const TOsmNode& n) {
            auto [it, added] = stopOfNode.try_emplace(n.Id, 0);
            if (added) it->second = AddStop(Name(n.Tags), m_projection(n.At));
            return it->second;
        };
        // Stops of relation members by what they are drawn as; a stop
        // position and its platform met together share one.
        std::map<std::pair<char, int64_t>, int32_t> stopOfMember;
        for (const auto& r : m_data.Routes) {
            const int type = OsmTransportKind(Tag(r.Tags, "route"));
            if (type == kNoTransport) {
                ++m_report.RouteRelationsOfOtherKinds;
                continue;
            }
            Route route = NewRoute(type);
            const std::string ref(Tag(r.Tags, "ref"));
            std::string name = Name(r.Tags);
            route.Name = Transliterate(!ref.empty() && name.find(ref) == std::string::npos ? "№" + ref + " " + name
                                       : name.empty() ? "№" + ref : name);
            std::optional<TMemberStop> last;  // the member the route's last stop came from
            int32_t lastStop = 0;
            for (const auto& m : r.Members) {
                if (auto member = MemberStop(m)) {
                    const auto key = std::pair{member->Type, member->Ref};
                    // The platform of the stop position just met (or the other way round).
                    const bool pair = last && last->Platform != member->Platform &&
                                      ((!member->Name.empty() && member->Name == last->Name) ||
                                       std::hypot(member->At.X - last->At.X, member->At.Y - last->At.Y) < 60);
                    if (pair) {
                        stopOfMember.try_emplace(key, lastStop);
                        Stop& stop = m_stops[static_cast<size_t>(lastStop - 1)];
                        if (stop.Name.rfind("Остановка ", 0) == 0 && !member->Name.empty())
                            stop.Name = Transliterate(member->Name);
                        last.reset();
                        continue;
                    }
                    auto [it, added] = stopOfMember.try_emplace(key, 0);
                    if (added) {
                        const auto node = m_data.NodeIndex.find(member->Ref);
                        it->second = member->Type == 'n' && node != m_data.NodeIndex.end()
                                         ? stopFor(m_data.Nodes[node->second])
                                         : AddStop(member->Name, member->At);
                    }
                    if (std::find(route.Stops.begin(), route.Stops.end(), it->second) == route.Stops.end())
                        route.Stops.push_back(it->second);
                    last = member;
                    lastStop = it->second;
                } else if (m.Type == 'w' && m.Role.empty()) {
                    auto it = m_data.LineIndex.find(m.Ref);
                    if (it == m_data.LineIndex.end()) continue;
                    // A way split for its length comes as pieces in a row.
                    for (size_t k = it->second; k < m_data.Lines.size() && m_data.Lines[k].Id == m.Ref; ++k) {
                        std::vector<TMapPoint> way;
                        for (const auto& p : m_data.Lines[k].Points) way.push_back(m_projection(p));
                        AppendWay(route.Line, way);
                    }
                }
            }
            if (route.Stops.empty()) {
                ++m_report.RouteRelationsWithoutStops;
                continue;
            }
            FinishLine(route);
            m_routes.push_back(std::move(route));
        }
        if (m_gtfs) AddFeed(*m_gtfs);
        if (m_routes.empty() && m_options.SampleTransport > 0) MakeSampleRoutes(stopFor);
    }

    // A transit feed's stops within the map's extents and its routes that
    // call at one of them, by the rule above.
    // The platforms of one station (stops sharing a parent_station) become
    // one stop of the directory, with the station's name and place; the
    // planner keeps each platform, and the feed's stop IDs are kept beside.
    void AddFeed(const TGtfsFeed& feed) {
        std::vector<int32_t> stopOf(feed.Stops.size(), 0);  // 0: outside the map
        std::vector<int32_t> platformOf(feed.Stops.size(), -1);
        std::unordered_map<std::string, int32_t> stations;  // station ID → directory stop
        transit::TTimetable& timetable = m_transit.Timetable;
        for (size_t i = 0; i < feed.Stops.size(); ++i) {
            const TGtfsStop& s = feed.Stops[i];
            if (!Inside(s.At)) {
                ++m_report.StopsOutside;
                continue;
            }
            if (s.Station.empty()) {
                stopOf[i] = AddStop(OneLine(s.Name), m_projection(s.At));
            } else {
                auto [it, added] = stations.try_emplace(s.Station, 0);
                if (added) {
                    it->second = AddStop(OneLine(s.StationName), m_projection(Inside(s.StationAt) ? s.StationAt : s.At));
                    m_transit.FeedStops.emplace_back(s.Station, it->second);
                }
                stopOf[i] = it->second;
            }
            m_transit.FeedStops.emplace_back(s.Id, stopOf[i]);
            const TMapPoint at = m_projection(s.At);
            platformOf[i] = static_cast<int32_t>(timetable.Platforms.size());
            timetable.Platforms.push_back({stopOf[i], s.Id, at.X, at.Y});
        }
        std::vector<int32_t> routeOf(feed.Routes.size(), 0);
        for (size_t ri = 0; ri < feed.Routes.size(); ++ri) {
            const TGtfsRoute& r = feed.Routes[ri];
            const int type = GtfsTransportKind(r.RouteType);
            if (type == kNoTransport) {
                ++m_report.RoutesOfOtherKinds;
                continue;
            }
            Route route = NewRoute(type);
            route.Name = Transliterate(OneLine(r.Name));
            for (size_t k = 0; k < r.Stops.size(); ++k) {
                const int32_t stop = stopOf[r.Stops[k]];
                // A station's platforms are one stop of the route.
                if (!stop || std::find(route.Stops.begin(), route.Stops.end(), stop) != route.Stops.end()) continue;
                // The longest trip's ends, as far as they are on the map.
                if (k < r.LongestTripStops) {
                    if (!route.First) route.First = stop;
                    route.Last = stop;
                }
                route.Stops.push_back(stop);
            }
            if (route.Stops.empty()) {
                ++m_report.RoutesOutside;
                continue;
            }
            for (const TLonLat& p : r.Shape) route.Line.push_back(m_projection(p));
            if (route.Line.empty())
                for (size_t k = 0; k < r.LongestTripStops; ++k)
                    if (stopOf[r.Stops[k]]) route.Line.push_back(m_projection(feed.Stops[r.Stops[k]].At));
            FinishLine(route);
            routeOf[ri] = route.Id;
            if (r.Color >= 0) m_transit.RouteColors[route.Id] = static_cast<uint32_t>(r.Color);
            m_routes.push_back(std::move(route));
        }
        // The timetable of the kept routes, each trip at its platforms on the map.
        for (const TGtfsService& s : feed.Services) timetable.Services.push_back({s.Id, s.Days, s.StartDate, s.EndDate, s.Exceptions});
        for (const TGtfsTrip& t : feed.Trips) {
            if (!routeOf[t.Route]) continue;
            transit::TTrip trip{routeOf[t.Route], static_cast<int32_t>(t.Service), t.Id, {}};
            for (const TGtfsCall& c : t.Calls)
                if (platformOf[c.Stop] >= 0) trip.Calls.push_back({platformOf[c.Stop], c.Arrival, c.Departure});
            if (trip.Calls.size() >= 2) timetable.Trips.push_back(std::move(trip));
        }
        for (const TGtfsTransfer& x : feed.Transfers)
            if (platformOf[x.From] >= 0 && platformOf[x.To] >= 0)
                timetable.Transfers.push_back({platformOf[x.From], platformOf[x.To], x.Seconds});
        m_report.Trips = static_cast<int>(timetable.Trips.size());
    }

    // Joins the next way of a route to the line so far, turning it when its far end meets.
    static void AppendWay(std::vector<TMapPoint>& line, std::vector<TMapPoint> way) {
        auto dist = [](const TMapPoint& a, const TMapPoint& b) { return std::hypot(a.X - b.X, a.Y - b.Y); };
        if (line.empty()) {
            line = std::move(way);
            return;
        }
        // The first way may itself run backwards.
        if (line.size() >= 2 &&
            std::min(dist(line.front(), way.front()), dist(line.front(), way.back())) + 1 <
                std::min(dist(line.back(), way.front()), dist(line.back(), way.back())))
            std::reverse(line.begin(), line.end());
        if (dist(line.back(), way.back()) < dist(line.back(), way.front())) std::reverse(way.begin(), way.end());
        line.insert(line.end(), way.begin() + (dist(line.back(), way.front()) < 0.5 ? 1 : 0), way.end());
    }

    template <class StopFor> void MakeSampleRoutes(StopFor& stopFor) {
        // Stops within 40 m of a named street, ordered along it.
        std::vector<const TOsmNode*> stopNodes;
        for (const auto& n : m_data.Nodes)
            if (Tag(n.Tags, "highway") == "bus_stop" || Tag(n.Tags, "public_transport") == "platform" ||
                Tag(n.Tags, "public_transport") == "stop_position")
                stopNodes.push_back(&n);
        std::map<std::string, std::vector<std::vector<TMapPoint>>> streets;
        for (const auto& l : m_data.Lines) {
            auto cat = LineCategory(l.Tags);
            if (!cat || cat->first > kStreet || Name(l.Tags).empty()) continue;
            std::vector<TMapPoint> line;
            for (const auto& p : l.Points) line.push_back(m_projection(p));
            streets[Name(l.Tags)].push_back(std::move(line));
        }
        struct Candidate {
            std::string street;
            std::vector<std::pair<double, const TOsmNode*>> stops;  // position along the street's main axis
        };
        std::vector<Candidate> candidates;
        for (auto& [name, lines] : streets) {
            Candidate c{name, {}};
            TMapPoint a = lines[0].front(), b = lines[0].back();
            for (const auto& l : lines)
                for (const auto& p : l) {
                    if (std::hypot(p.X - a.X, p.Y - a.Y) > std::hypot(b.X - a.X, b.Y - a.Y)) b = p;
                }
            const double ax = b.X - a.X, ay = b.Y - a.Y, len = std::max(1.0, std::hypot(ax, ay));
            for (const TOsmNode* n : stopNodes) {
                const TMapPoint p = m_projection(n->At);
                bool near = false;
                for (const auto& l : lines)
                    for (size_t i = 1; i < l.size() && !near; ++i)
                        near = NearSegment(40, l[i - 1].X, l[i - 1].Y, l[i].X, l[i].Y, p.X, p.Y);
                if (near) c.stops.push_back({((p.X - a.X) * ax + (p.Y - a.Y) * ay) / len, n});
            }
            if (c.stops.size() >= 3) candidates.push_back(std::move(c));
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& x, const Candidate& y) { return x.stops.size() > y.stops.size(); });
        for (int k = 0; k < m_options.SampleTransport && k < static_cast<int>(candidates.size()); ++k) {
            auto& c = candidates[static_cast<size_t>(k)];
            std::sort(c.stops.begin(), c.stops.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            Route route = NewRoute(kBus);
            route.Name = Transliterate("Пример №" + std::to_string(route.Id) + " (" + c.street + ")");
            for (const auto& [pos, node] : c.stops) {
                const int32_t stop = stopFor(*node);
                if (std::find(route.Stops.begin(), route.Stops.end(), stop) != route.Stops.end()) continue;
                route.Stops.push_back(stop);
                route.Line.push_back(m_stops[static_cast<size_t>(stop - 1)].At);
            }
            if (route.Stops.size() < 2) continue;
            m_sampleStreets.emplace_back(m_routes.size(), c.street);
            m_routes.push_back(std::move(route));
        }
        LinkSampleRoutes(streets);
    }

    // Real stops along different streets are often kilometres apart, so
    // made-up routes would never let anyone change between them. Where the
    // streets of two sample routes cross, both get a stop at the crossing.
    void LinkSampleRoutes(const std::map<std::string, std::vector<std::vector<TMapPoint>>>& streets) {
        auto crossing = [](const std::vector<std::vector<TMapPoint>>& a, const std::vector<std::vector<TMapPoint>>& b)
            -> std::optional<TMapPoint> {
            for (const auto& la : a)
                for (size_t i = 1; i < la.size(); ++i)
                    for (const auto& lb : b)
                        for (size_t j = 1; j < lb.size(); ++j) {
                            const double rx = la[i].X - la[i - 1].X, ry = la[i].Y - la[i - 1].Y;
                            const double sx = lb[j].X - lb[j - 1].X, sy = lb[j].Y - lb[j - 1].Y;
                            const double d = rx * sy - ry * sx;
                            if (std::abs(d) < 1e-9) continue;
                            const double qx = lb[j - 1].X - la[i - 1].X, qy = lb[j - 1].Y - la[i - 1].Y;
                            const double t = (qx * sy - qy * sx) / d, u = (qx * ry - qy * rx) / d;
                            if (t >= 0 && t <= 1 && u >= 0 && u <= 1)
                                return TMapPoint{static_cast<float>(la[i - 1].X + t * rx), static_cast<float>(la[i - 1].Y + t * ry)};
                        }
            return std::nullopt;
        };
        for (size_t i = 0; i < m_sampleStreets.size(); ++i)
            for (size_t j = i + 1; j < m_sampleStreets.size(); ++j) {
                const auto& [ri, si] = m_sampleStreets[i];
                const auto& [rj, sj] = m_sampleStreets[j];
                const auto at = crossing(streets.at(si), streets.at(sj));
                if (!at) continue;
                const int32_t stop = static_cast<int32_t>(m_stops.size()) + 1;
                m_stops.push_back({stop, Transliterate(si + " / " + sj), *at});
                m_routes[ri].Stops.push_back(stop);
                m_routes[rj].Stops.push_back(stop);
            }
    }

    // ---- the map ------------------------------------------------------------------------

    void Begin(uint8_t kind, int32_t category) { BeginObject(*m_map, kind, MapCategory(category)); }

    void Points(const std::vector<TMapPoint>& points) {
        for (size_t i = 0; i < points.size(); ++i)
            m_map->SetPoint(static_cast<int32_t>(i), points[i].X, points[i].Y);
    }

    // The sea from the coastline ways, closed along the data's bounds, and
    // the islands in it drawn over it as land.
    void DrawSea() {
        std::vector<const std::vector<TLonLat>*> coast;
        for (const auto& l : m_data.Lines)
            if (Tag(l.Tags, "natural") == "coastline") coast.push_back(&l.Points);
        if (coast.empty()) return;
        const TCoast sea = SeaFromCoastlines(coast, {m_west, m_south, m_east, m_north});
        for (const auto* rings : {&sea.Sea, &sea.Islands})
            for (const auto& ring : *rings) {
                std::vector<TMapPoint> pts;
                for (const auto& p : ring) pts.push_back(m_projection(p));
                Begin(cPolygon, rings == &sea.Sea ? kSea : kLand);
                Points(pts);
                m_map->PostObject();
                ++m_report.Polygons;
            }
        m_report.SeaPolygons = static_cast<int>(sea.Sea.size());
        m_report.CoastLooseEnds = sea.LooseEnds;
    }

    void DrawMap() {
        TMapHeader& h = m_map->Header();
        h.NameMap = Cp(m_town);
        h.CreatedBy = cp1251::FromUtf8(kAttribution);
        h.Mashtab = 1000;  // a map unit is a metre
        h.NextID = kFirstObjectId;
        h.CreationDate = QDate(1899, 12, 30).daysTo(QDate::currentDate());
        TownCode(m_town);

        DrawSea();
        for (const auto& a : m_data.Areas) {
            auto category = AreaCategory(a.Tags);
            if (!category || *category == kResidentialBuilding || *category == kBuilding) continue;
            for (const auto& ring : a.Outers) {
                std::vector<TMapPoint> pts;
                for (const auto& p : ring) pts.push_back(m_projection(p));
                Begin(cPolygon, *category);
                Points(pts);
                m_map->PostObject();
                ++m_report.Polygons;
            }
        }
        for (auto& b : m_buildings) {
            Begin(cPolygon, b.Firms > 0 ? kFirmBuilding : MapCategory(*AreaCategory(*b.Tags)).Id);
            Points(b.Ring);
            m_map->Buffer().SetHeight(static_cast<float>(BuildingHeight(*b.Tags)));
            if (!b.Street.empty()) {
                TAdres& addr = m_map->BufferAddress();
                addr.Town = Cp(m_town);
                addr.Street = cp1251::FromUtf8(b.Street);
                addr.House = cp1251::FromUtf8(b.House);
                StreetCode(b.Street);
                if (!b.Street1.empty()) {
                    addr.Street1 = cp1251::FromUtf8(b.Street1);
                    addr.House1 = cp1251::FromUtf8(b.House1);
                    StreetCode(b.Street1);
                }
                ++m_report.BuildingsWithAddress;
            }
            b.MapId = m_map->Buffer().ID;
            m_map->PostObject();
            ++m_report.Buildings;
            ++m_report.Polygons;
        }
        // Roads, railways, rivers; their names and overview copies come with the cartography.
        TCartographer carto(MinScale(), kMaxScale);
        for (const auto& l : m_data.Lines) {
            auto category = LineCategory(l.Tags);
            if (!category) continue;
            std::vector<TMapPoint> pts;
            for (const auto& p : l.Points) pts.push_back(m_projection(p));
            Begin(cLine, category->first);
            m_map->Buffer().Pen.Width = static_cast<float>(category->second);
            Points(pts);
            m_map->PostObject();
            ++m_report.Lines;
            const std::string name = Transliterate(Name(l.Tags));
            if (!name.empty() && category->first >= kMajorRoad && category->first <= kServiceRoad) StreetCode(name);
            carto.AddLine(l.Tags, category->first, name, std::move(pts));
        }
        AddPlaces(carto);
        ReleaseDrawnInput();
        const TCartographyCounts drawn = carto.Write(*m_map);
        m_report.Lines += drawn.Lines;
        m_report.Texts += drawn.Texts;
        m_report.Notes += drawn.Notes;
        for (const auto& f : m_firms)
            if (!f.Street.empty()) StreetCode(f.Street);
        // Stops show the bus sign of the signs' library, so that they can be found and clicked.
        for (const auto& s : m_stops) {
            Begin(cZametka, kStop);
            m_map->Buffer().ID = s.Id;
            TMpxMapZametka sign;
            sign.X = s.At.X;
            sign.Y = s.At.Y;
            sign.NameLib = "ZNAK";
            sign.NamePic = "bus";
            m_map->SetZametka(sign);
            m_map->PostObject();
            ++m_report.Points;
        }
        for (const auto& r : m_routes) {
            Begin(cLine, kRoute);
            m_map->Buffer().ID = r.MapId;
            Points(r.Line);
            m_map->PostObject();
            ++m_report.Lines;
        }
        m_report.Stops = static_cast<int>(m_stops.size());
        m_report.Routes = static_cast<int>(m_routes.size());
        h.Scale = 10;
        h.XWind = 0;
        h.YWind = 0;
    }

    // The ways, outlines and relations of an input the build owns, once the
    // map is drawn from them and before the names are placed, which is when
    // the map grows most: what stays is the tags the directory's rows read.
    void ReleaseDrawnInput() {
        for (Building& b : m_buildings) std::vector<TMapPoint>().swap(b.Ring);
        if (!m_owned) return;
        std::vector<TOsmLine>().swap(m_owned->Lines);
        std::vector<TOsmRoute>().swap(m_owned->Routes);
        decltype(m_owned->NodeIndex)().swap(m_owned->NodeIndex);
        decltype(m_owned->LineIndex)().swap(m_owned->LineIndex);
        for (TOsmArea& a : m_owned->Areas) std::vector<std::vector<TLonLat>>().swap(a.Outers);
    }

    // Place names and notable places, from points and from the middle of outlines.
    void AddPlaces(TCartographer& carto) {
        for (const auto& n : m_data.Nodes) {
            const std::string name = Transliterate(Name(n.Tags));
            carto.AddPlace(n.Tags, name, m_projection(n.At));
            carto.AddNotable(n.Tags, name, m_projection(n.At), 0);
        }
        for (const auto& a : m_data.Areas) {
            if (a.Outers.empty() || a.Outers[0].size() < 3) continue;
            if (Tag(a.Tags, "place").empty() && !NotablePlace(a.Tags)) continue;
            std::vector<TMapPoint> ring;
            for (const auto& p : a.Outers[0]) ring.push_back(m_projection(p));
            // The centroid of the outline, and its area.
            double area = 0, cx = 0, cy = 0;
            for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
                const double cross = static_cast<double>(ring[j].X) * ring[i].Y - static_cast<double>(ring[i].X) * ring[j].Y;
                area += cross;
                cx += (ring[j].X + ring[i].X) * cross;
                cy += (ring[j].Y + ring[i].Y) * cross;
            }
            if (std::fabs(area) < 1e-6) continue;
            const TMapPoint centre{static_cast<float>(cx / (3 * area)), static_cast<float>(cy / (3 * area))};
            const std::string name = Transliterate(Name(a.Tags));
            carto.AddPlace(a.Tags, name, centre);
            carto.AddNotable(a.Tags, name, centre, std::fabs(area) / 2);
        }
    }

    // Where the program opens: the whole built area (the buildings, else every
    // object) in a window of 1280 × 800 pixels, within the scale bounds.
    struct HomeView {
        TMapPoint At;
        double Scale;
    };
    HomeView FittedHome() const {
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool any = false;
        auto take = [&](float x0, float y0, float x1, float y1) {
            if (!any) minX = x0, minY = y0, maxX = x1, maxY = y1, any = true;
            minX = std::min(minX, x0), minY = std::min(minY, y0), maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
        };
        for (const Building& b : m_buildings) take(b.MinX, b.MinY, b.MaxX, b.MaxY);
        if (!any && m_map->ObjectCount() > 0) take(m_map->MinX(), m_map->MinY(), m_map->MaxX(), m_map->MaxY());
        if (!any) return {m_home, std::clamp(MinScale() * 3, MinScale(), kMaxScale)};
        const double width = std::max(1.0f, maxX - minX), height = std::max(1.0f, std::fabs(maxY - minY));
        // A margin of a twentieth on each side, so the outermost houses are not cut at the frame.
        const double scale = std::min(kHomeWidth * 100 / width, kHomeHeight * 100 / height) * 0.9;
        return {{(minX + maxX) / 2, (minY + maxY) / 2}, std::clamp(scale, MinScale(), kMaxScale)};
    }
    static constexpr double kHomeWidth = 1280, kHomeHeight = 800;

    // The smallest scale the program shows: the whole city in about 800 pixels.
    double MinScale() const { return std::clamp(800.0 * 100 / std::max(1.0, m_extent), 0.5, 10.0); }
    // The largest: eleven pixels a metre, a road's lane wider than a finger.
    // Further in there is nothing more to see, and every band of scales
    // costs the map another full set of street names.
    static constexpr double kMaxScale = 1100;

    // ---- the databases ---------------------------------------------------------------------

    void WriteDatabase() {
        const QString mainPath = QDir(m_base).filePath(QStringLiteral("data.dat"));
        {
            // The program opens only a main database that holds the city's
            // tables and project record: the publisher makes both.
            data::TDatabase create(data::TDatabaseId::Main, mainPath);
            QString why;
            if (!create.Open(true, &why) || !create.CreateDesignedTables(data::TableDesigns(), &why))
                throw std::runtime_error(why.toStdString());
            QSqlDatabase project = create.Sql();
            m_db = &project;
            WriteProjectRecord();
            // The projection, so that the program can name a map point by
            // its latitude and longitude.
            if (!data::WriteGeoReference(project, {m_projection.lon0, m_projection.lat0, m_projection.kx, m_projection.ky}, &why))
                throw std::runtime_error("cannot write the geographic reference: " + why.toStdString());
            m_inserts.clear();  // statements end before their connection
            m_db = nullptr;
        }
        data::TDM dm;
        dm.SetLocation(QFileInfo(m_base).absolutePath(), QString());
        if (!dm.OpenDatabases()) throw std::runtime_error(dm.LastError().toStdString());
        QSqlDatabase db = dm.Database(data::TDatabaseId::Main)->Sql();
        db.transaction();
        m_db = &db;

        for (const auto* names : {&m_towns, &m_streets})
            for (const auto& [key, n] : *names)
                if (n.Code >= 0)
                    Insert(names == &m_towns ? "Town" : "Street",
                           {{"ID", n.Code}, {"NAME", QString::fromStdString(n.Name)}});
        std::vector<TMapCategory> categories = MapCategories();
        categories.insert(categories.end(), CartographyCategories().begin(), CartographyCategories().end());
        for (const auto& c : categories)
            Insert("MapKateg", {{"ID", c.Id}, {"NAME", QString::fromUtf8(c.Name)}, {"MinScale", c.MinScale},
                                {"MaxScale", c.MaxScale}, {"Visible", 1}, {"Color", c.Color}, {"LineColor", c.LineColor},
                                {"Layer", c.Layer}, {"PenWidth", c.PenWidth}, {"PenStyle", c.PenStyle},
                                {"BrushStyle", c.BrushStyle}, {"Border", c.Border ? 1 : 0},
                                {"MouseEvent", c.MouseEvent ? 1 : 0}, {"Alpha", 255}});
        for (const auto& b : m_buildings) {
            const int levels = BuildingLevels(*b.Tags);
            const std::string name = Name(*b.Tags);
            if (levels > 0 || !name.empty())
                Insert("AddonInfo", {{"ID", b.MapId}, {"Level", levels > 0 ? QVariant(levels) : QVariant()},
                                     {"Name", Q(name)}});
        }
        WriteFirms();
        WriteTransport();
        WriteRealEstate();
        WriteBanners();
        m_inserts.clear();  // statements end before their connection
        WritePhotos(dm.Database(data::TDatabaseId::Photo)->Sql());
        WriteOfferBuildingPhotos(dm.Database(data::TDatabaseId::Photo)->Sql());
        if (!db.commit()) throw std::runtime_error("cannot write " + mainPath.toStdString() + ": " +
                                                   db.lastError().text().toStdString());
        m_db = nullptr;
    }

    void WriteProjectRecord() {
        // The stream goes to the deflater as it is written: on a big city
        // it is several times the blob, and the map it comes from is held too.
        TRawDeflater deflater(6);
        WriteMapStream(*m_map, [&](std::span<const uint8_t> piece) { deflater.Put(piece); });
        // Level 9 takes four times as long as 6 on a map for under one percent less.
        const std::vector<uint8_t> blob = deflater.Finish();
        m_report.BlobBytes = static_cast<int64_t>(blob.size());
        QDate date = QDate::fromString(QString::fromStdString(m_data.Timestamp).left(10), Qt::ISODate);
        if (!date.isValid()) date = QDate::currentDate();
        const double minScale = MinScale();
        const HomeView home = FittedHome();
        // The map is in the blob: the directory's rows are written without it beside them.
        m_map.reset();
        Insert("Data",
               {{"DATA", QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.size()))},
                {"NAMEPROJECT", Q(m_town)}, {"DATE_PUBLIC", date.toString(Qt::ISODate)},
                {"PATHMAP", QString::fromUtf8(kAttribution)}, {"PointX", home.At.X}, {"PointY", home.At.Y},
                {"Scale", home.Scale}, {"MinScaleAddress", 120.0}, {"MinScale3D", 200.0},
                {"FindScale", 250.0}, {"View3DAngle", 75}, {"ColorSelect", 0x800000}, {"ColorBackground", 0xE9EFF2},
                {"ColorSearch", 0x0000FF}, {"TimeBlink", 5}, {"ObjectView", 2}, {"View3D", 1}, {"MinScale", minScale},
                {"MaxScale", kMaxScale}, {"Fly", 1}, {"Clues", 0}, {"Spravka", OptionalFile(m_options.HelpFile)}});
    }

    // The bytes of a file the options name, or null when they name none.
    static QVariant OptionalFile(const std::string& path) {
        if (path.empty()) return QVariant(QMetaType(QMetaType::QByteArray));
        RequireRegularFile(path);
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path);
        return f.readAll();
    }

    std::vector<const Building*> m_offerHomes;  // the building of each sample offer, in offer order
    void Insert(const char* table, std::initializer_list<std::pair<const char*, QVariant>> values) {
        QStringList names, marks;
        for (const auto& [name, value] : values) names << data::Quoted(QString::fromLatin1(name)), marks << "?";
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(data::Quoted(QString::fromLatin1(table)), names.join(','), marks.join(','));
        QSqlQuery& q = m_inserts[sql];
        if (q.lastQuery() != sql) {
            q = QSqlQuery(*m_db);
            q.prepare(sql);
        }
        int i = 0;
        for (const auto& [name, value] : values) q.bindValue(i++, value);
        if (!q.exec())
            throw std::runtime_error(std::string("cannot write ") + table + ": " + q.lastError().text().toStdString());
    }

    // Advert rows describing firms are numbered apart from the banners' rows.
    static constexpr int32_t kAdvertIdBase = 1000000;

    void WriteFirms() {
        std::map<std::string, int32_t> categoryIds = WriteCategories();
        int32_t addressId = 1, tovarId = 1;
        for (const auto& f : m_firms) {
            const TTags& t = *f.Tags;
            const std::string phone = FirstOf(t, {"phone", "contact:phone"});
            const std::string fax = FirstOf(t, {"fax", "contact:fax"});
            Insert("Main", {{"ID", f.Id}, {"Name", Q(Name(t))},
                            {"WWW", Q(FirstOf(t, {"website", "contact:website", "url"}))},
                            {"Email", Q(FirstOf(t, {"email", "contact:email"}))}, {"Raiting", 0}, {"Chosen", 0},
                            {"FirstShow", 0}});
            if (!phone.empty()) ++m_report.FirmsWithPhones;
            const TOpeningHours hours = ParseOpeningHours(std::string(Tag(t, "opening_hours")));
            auto time = [](int minutes) { return minutes < 0 ? QVariant() : QVariant(QTime(minutes / 60 % 24, minutes % 60)); };
            auto day = [&](int d) { return hours.Known ? QVariant(hours.Days[d]) : QVariant(); };
            const int32_t street = f.Street.empty() ? -1 : StreetCode(f.Street);
            Insert("Address", {{"ID", addressId++}, {"Link", f.Id}, {"Town", TownCode(m_town)},
                               {"Street", street < 0 ? QVariant() : QVariant(street)},
                               {"House", QString::fromStdString(f.House)}, {"Phone", Q(phone)}, {"FAX", Q(fax)},
                               {"StartWorkTime", time(hours.Start)}, {"EndWorkTime", time(hours.End)},
                               {"1", day(0)}, {"2", day(1)}, {"3", day(2)}, {"4", day(3)}, {"5", day(4)},
                               {"6", day(5)}, {"7", day(6)}, {"StartPereryv", time(hours.BreakStart)},
                               {"EndPereryv", time(hours.BreakEnd)}});
            QStringList about;
            // The free-word search finds a pharmacy by «аптека» although its
            // name is a brand through its category's names and terms; the
            // advert text holds what the firm says of itself.
            if (auto kateg = categoryIds.find(f.Preset); kateg != categoryIds.end())
                Insert("Tovar", {{"ID", tovarId++}, {"Link", f.Id}, {"KATEG", kateg->second}, {"Child", 0}});
            if (const std::string description = FirstOf(t, {"description:ru", "description"}); !description.empty())
                about << Q(description);
            about.removeAll(QString());
            if (!about.isEmpty())
                Insert("Reklama", {{"ID", kAdvertIdBase + f.Id}, {"Link", f.Id}, {"TypeReklama", 0},
                                   {"Memo", about.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")}});
        }
        m_report.Firms = static_cast<int>(m_firms.size());
    }

    // The category tree of the firms present: the schema's presets by their
    // keys ("amenity", "amenity/cafe", "amenity/place_of_worship/christian"),
    // up to four levels, with Russian names and search terms. A reader lists
    // a category's firms by choosing a category without children, so no firm
    // hangs on a category that has them: a parent whose sub-categories would
    // hold one firm each takes their firms itself, any other parent with
    // firms of its own gets a child «… — прочие» for them. Two keys the
    // schema names alike («Бюро путешествий» as a shop and as an office) are
    // one category. Returns the category of each firm's preset.
    std::map<std::string, int32_t> WriteCategories() {
        TPresetNames names = LoadPresetNames(m_options.SchemaDir);
        struct Node {
            TPresetName Name;
            std::string Parent;  // "" for a top-level category
            std::set<std::string> Children;
            int OwnFirms = 0;
        };
        std::map<std::string, Node> tree;
        std::map<std::string, std::string> alias;  // a key folded into another, by its own key
        auto resolve = [&](std::string key) {
            for (auto it = alias.find(key); it != alias.end(); it = alias.find(key)) key = it->second;
            return key;
        };
        auto deepest = [](const std::string& preset) {
            std::vector<std::string> chain = PresetAncestors(preset);
            if (chain.size() > 4) chain.resize(4);
            return chain.back();
        };
        for (auto& f : m_firms) {
            f.Preset = names.Refine(f.Preset, *f.Tags);
            const std::vector<std::string> chain = PresetAncestors(deepest(f.Preset));
            for (size_t i = 0; i < chain.size(); ++i) {
                Node& node = tree[chain[i]];
                if (i > 0) node.Parent = chain[i - 1], tree[chain[i - 1]].Children.insert(chain[i]);
            }
        }
        for (auto& [key, node] : tree) node.Name = names.Name(key);
        // One category per name: the later key's children and firms go to the first.
        std::map<std::string, std::string> byName;
        for (auto& [key, node] : tree) {
            auto [first, added] = byName.emplace(node.Name.Name, key);
            if (added) continue;
            alias[key] = first->second;
            ++m_report.CategoriesMerged;
        }
        // The tree again from each category's parent, merged keys resolved.
        for (auto& [key, node] : tree) node.Children.clear();
        for (auto& [key, node] : tree) {
            if (alias.count(key) || node.Parent.empty()) continue;
            node.Parent = resolve(node.Parent);
            tree[node.Parent].Children.insert(key);
        }
        for (const auto& f : m_firms) ++tree[resolve(deepest(f.Preset))].OwnFirms;

        // Deepest first, so that a parent sees its children as they end up.
        std::vector<std::string> order;
        for (const auto& [key, node] : tree)
            if (!alias.count(key)) order.push_back(key);
        std::stable_sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
            return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
        });
        std::function<int(const std::string&)> firmsUnder = [&](const std::string& key) {
            int n = tree[key].OwnFirms;
            for (const auto& c : tree[key].Children) n += firmsUnder(c);
            return n;
        };
        for (const std::string& key : order) {
            Node& node = tree[key];
            if (node.Children.empty() || node.OwnFirms == 0) continue;
            bool small = true;
            for (const auto& c : node.Children) small = small && firmsUnder(c) <= 1;
            if (small) {
                std::function<void(const std::string&)> fold = [&](const std::string& c) {
                    for (const auto& g : tree[c].Children) fold(g);
                    node.OwnFirms += tree[c].OwnFirms;
                    alias[c] = key;
                };
                for (const auto& c : node.Children) fold(c);
                node.Children.clear();
                ++m_report.CategoriesFolded;
            } else {
                const std::string other = key + "/~other";
                Node& rest = tree[other];
                rest.Name.Name = node.Name.Name + " — прочие";
                rest.Name.LocalTerms = node.Name.LocalTerms;
                rest.Name.EnglishTerms = node.Name.EnglishTerms;
                rest.Name.Terms = node.Name.Terms;
                rest.Parent = key;
                rest.OwnFirms = node.OwnFirms;
                tree[key].OwnFirms = 0;
                tree[key].Children.insert(other);
                alias[key + "/~own"] = other;  // where the parent's own firms went
                ++m_report.CategoriesWithOthers;
            }
        }

        std::map<std::string, int32_t> ids;
        std::set<std::string> names_;  // the names of the categories written, for the terms below
        for (const auto& [key, node] : tree)
            if (!alias.count(key)) names_.insert(Q(node.Name.Name).toLower().toStdString());
        int32_t next = 1;
        std::function<void(const std::string&, int32_t, int)> write = [&](const std::string& key, int32_t parent, int level) {
            const Node& node = tree[key];
            if (firmsUnder(key) == 0) return;  // a heading whose only key went to a category named alike
            const int32_t id = next++;
            ids[key] = id;
            // A term that names another category of the tree would send its
            // readers there («ресторан» among a pub's terms): left to that one.
            QStringList synonyms;
            for (const QString& t : QString::fromStdString(node.Name.Terms).split(QStringLiteral(", "), Qt::SkipEmptyParts))
                if (!names_.count(t.toLower().toStdString()) || t.compare(Q(node.Name.Name), Qt::CaseInsensitive) == 0) synonyms << t;
            Insert("Kateg", {{"ID", id}, {"Link", parent}, {"NAME", Q(node.Name.Name)}, {"Visible", 1},
                             {"Child", 0}, {"Synonym", synonyms.join(QStringLiteral(", "))}});
            std::set<std::pair<std::string, std::string>> terms;
            for (const auto& t : node.Name.LocalTerms) terms.emplace("ru", t);
            for (const auto& t : node.Name.EnglishTerms) terms.emplace("en", t);
            for (const auto& [lang, term] : terms) m_categoryTerms.push_back({id, lang, term});
            ++m_report.CategoriesByLevel[std::min(level, 4) - 1];
            for (const auto& c : node.Children) write(c, id, level + 1);
        };
        for (const auto& [key, node] : tree)
            if (!alias.count(key) && node.Parent.empty()) write(key, 0, 1);
        WriteCategoryTerms();
        // Each firm's category: its preset's, after folding and merging.
        std::map<std::string, int32_t> firmCategory;
        for (const auto& f : m_firms) {
            std::string key = resolve(deepest(f.Preset));
            if (auto own = alias.find(key + "/~own"); own != alias.end()) key = own->second;
            firmCategory[f.Preset] = ids[key];
        }
        return firmCategory;
    }

    struct CategoryTerm {
        int32_t Category;
        std::string Lang, Term;
    };
    std::vector<CategoryTerm> m_categoryTerms;

    // What readers may type for a category besides its name — the schema's
    // terms in Russian, the English name, terms and tag value — in a table
    // of our own beside the catalogue's, which the directory reads when a
    // city has it.
    void WriteCategoryTerms() {
        QSqlQuery q(*m_db);
        if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS KategTerm (Link INTEGER NOT NULL, Lang TEXT NOT NULL, Term TEXT NOT NULL)")) ||
            !q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS KategTermLink ON KategTerm (Link)")))
            throw std::runtime_error("cannot write KategTerm: " + q.lastError().text().toStdString());
        q.prepare(QStringLiteral("INSERT INTO KategTerm (Link, Lang, Term) VALUES (?, ?, ?)"));
        for (const auto& t : m_categoryTerms) {
            q.bindValue(0, t.Category);
            q.bindValue(1, QString::fromStdString(t.Lang));
            q.bindValue(2, QString::fromStdString(t.Term));
            if (!q.exec()) throw std::runtime_error("cannot write KategTerm: " + q.lastError().text().toStdString());
        }
    }

    void WriteTransport() {
        for (int kind = kBus; kind <= kLastTransportKind; ++kind)
            Insert("TypeTransport", {{"ID", kind}, {"Name", QString::fromUtf8(TransportKindName(kind))}});
        for (const auto& s : m_stops) Insert("Stop", {{"ID", s.Id}, {"Name", QString::fromStdString(s.Name)}});
        int32_t rowId = 1;
        for (const auto& r : m_routes) {
            Insert("Transport", {{"ID", r.Id}, {"Typ", r.Type}, {"Name", QString::fromStdString(r.Name)},
                                 {"Stop_Start", r.First ? r.First : r.Stops.front()},
                                 {"Stop_End", r.Last ? r.Last : r.Stops.back()}, {"IdMap", r.MapId}});
            for (int32_t s : r.Stops) Insert("StopMarch", {{"ID", rowId++}, {"LinkStop", s}, {"March_ID", r.Id}});
        }
        // The feed's timetable and stop IDs; a city without a feed has none,
        // and its planner runs the routes' stop order.
        if (m_gtfs) {
            if (m_transit.Timetable.Trips.empty()) m_transit.Timetable = {};
            QString why;
            if (!data::WriteTransitTables(*m_db, m_transit, &why))
                throw std::runtime_error("cannot write the timetable: " + why.toStdString());
        }
    }

    void WriteRealEstate() {
        auto list = [&](const char* table, std::initializer_list<const char*> names) {
            int32_t id = 1;
            for (const char* n : names) Insert(table, {{"ID", id++}, {"Name", QString::fromUtf8(n)}});
        };
        list("Type_Nedvig", {"Квартира", "Дом", "Комната", "Офис", "Участок"});
        list("Nedvig_Material", {"Кирпич", "Панель", "Монолит", "Дерево", "Блоки"});
        list("Type_Sanuzel", {"Раздельный", "Совмещённый", "Два и более"});
        list("Type_Appartment", {"Изолированная", "Смежная", "Студия"});
        list("Type_Balkon", {"Нет", "Балкон", "Лоджия", "Два и более"});
        list("Type_House", {"Малоэтажный", "Многоэтажный", "Новостройка", "Частный дом"});
        list("TypeSdanya", {"Сдан", "Строится"});
        list("Rajon", {"Весь город"});
        if (m_options.SampleOffers <= 0) return;
        Insert("Firm", {{"ID", 1}, {"Name", QStringLiteral("Пример: агентство недвижимости")},
                        {"Phone", QStringLiteral("(пример)")}});
        std::vector<const Building*> homes;
        for (const auto& b : m_buildings)
            if (!b.Street.empty() && *AreaCategory(*b.Tags) == kResidentialBuilding) homes.push_back(&b);
        if (homes.empty())
            for (const auto& b : m_buildings)
                if (!b.Street.empty()) homes.push_back(&b);
        std::mt19937 rng(2026);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        for (int i = 0; i < m_options.SampleOffers && !homes.empty(); ++i) {
            const Building& b = *homes[static_cast<size_t>(pick(static_cast<int>(homes.size())))];
            const int levels = std::max(1, BuildingLevels(*b.Tags));
            const int rooms = 1 + pick(5);
            const int square = 25 + rooms * 15 + pick(20);
            Insert("Nedvigimost",
                   {{"ID", i + 1}, {"Type_Nedvig", 1}, {"Rieltor", 1}, {"Rajon", 1}, {"Street", StreetCode(b.Street)},
                    {"House", QString::fromStdString(b.House)}, {"LevelVsego", levels}, {"Level", 1 + pick(levels)},
                    {"Material", 1 + pick(5)}, {"Square_Sum", square}, {"Square_Live", square * 6 / 10},
                    {"Square_Kitchen", 6 + pick(8)}, {"Type_Sanuzel", 1 + pick(3)}, {"Type_Appartment", 1 + pick(3)},
                    {"Type_Balkon", 1 + pick(4)}, {"Type_Plan", 0}, {"Type_House", 2}, {"Phone", QStringLiteral("(пример)")},
                    {"Agent", QStringLiteral("Пример объявления")}, {"Komnat", rooms},
                    {"Cena", (8 + pick(30)) * 1000}, {"Sdacha", QStringLiteral("Сдан")}, {"Novostroy", pick(5) == 0 ? 1 : 0}});
            ++m_report.Offers;
            m_offerHomes.push_back(&b);
        }
        WriteOfferPhotos();
    }

    // The sample pictures whose names start with `kind` ("house", "flat"),
    // all when none does, in name order; none without the option.
    std::vector<QByteArray> SamplePictures(const char* kind) const {
        std::vector<QByteArray> pictures;
        if (m_options.OfferPhotosDir.empty()) return pictures;
        const QDir dir(QString::fromStdString(m_options.OfferPhotosDir));
        if (!dir.exists()) throw std::runtime_error(m_options.OfferPhotosDir + ": no such folder");
        QFileInfoList files = dir.entryInfoList({QString::fromLatin1(kind) + QLatin1Char('*')}, QDir::Files, QDir::Name);
        if (files.isEmpty()) files = dir.entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly)) pictures.push_back(f.readAll());
        }
        return pictures;
    }

    // Every other sample offer's house gets two facade pictures; offers get
    // up to three flat pictures, some none, so that every case is seen.
    void WriteOfferPhotos() {
        const std::vector<QByteArray> houses = SamplePictures("house"), flats = SamplePictures("flat");
        if (houses.empty() || flats.empty()) return;
        std::set<std::pair<int32_t, std::string>> housesDone;
        int32_t houseId = 1, flatId = 1;
        size_t nextHouse = 0, nextFlat = 0;
        for (size_t i = 0; i < m_offerHomes.size(); ++i) {
            const Building& b = *m_offerHomes[i];
            const int32_t street = StreetCode(b.Street);
            if (i % 2 == 0 && housesDone.insert({street, b.House}).second) {
                for (int k = 0; k < 2; ++k)
                    Insert("Nedvigimost_photo", {{"ID", houseId}, {"Name", QStringLiteral("Пример: фасад %1").arg(houseId)},
                                                 {"Street", street}, {"House", QString::fromStdString(b.House)},
                                                 {"Photo", houses[nextHouse++ % houses.size()]}, {"Info", QStringLiteral("Пример")}}),
                        ++houseId;
            }
            for (size_t k = 0; k < i % 4; ++k)
                Insert("Nedvigimost_KvartPhoto",
                       {{"ID", flatId++}, {"Link", static_cast<int>(i + 1)}, {"Photo", flats[nextFlat++ % flats.size()]}});
        }
    }

    // The buildings of the sample offers with photos of their own, for the
    // building card and the photo browser.
    void WriteOfferBuildingPhotos(QSqlDatabase photoDb) {
        const std::vector<QByteArray> pictures = SamplePictures("house");
        if (pictures.empty()) return;
        photoDb.transaction();
        QSqlQuery q(photoDb);
        q.prepare(QStringLiteral("INSERT INTO \"photo\" (\"ID\",\"Name\",\"Photo\") VALUES (?,?,?)"));
        std::set<int32_t> done;
        size_t next = 0;
        for (size_t i = 0; i < m_offerHomes.size(); i += 3) {
            const int32_t id = m_offerHomes[i]->MapId;
            if (!done.insert(id).second) continue;
            for (int k = 1; k <= 3; ++k) {
                q.addBindValue(id);
                q.addBindValue(QStringLiteral("Пример %1-%2").arg(id).arg(k));
                q.addBindValue(pictures[next++ % pictures.size()]);
                if (!q.exec()) throw std::runtime_error("cannot write photo.dat: " + q.lastError().text().toStdString());
            }
        }
        q = QSqlQuery();
        photoDb.commit();
    }

    // Photos of buildings, named by the building's map object ID ("1000042.jpg").
    void WritePhotos(QSqlDatabase photoDb) {
        if (m_options.PhotosDir.empty()) return;
        const QDir dir(QString::fromStdString(m_options.PhotosDir));
        if (!dir.exists()) throw std::runtime_error(m_options.PhotosDir + ": no such folder");
        photoDb.transaction();
        QSqlQuery q(photoDb);
        q.prepare(QStringLiteral("INSERT INTO \"photo\" (\"ID\",\"Name\",\"Photo\") VALUES (?,?,?)"));
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
            bool ok = false;
            const int id = file.completeBaseName().toInt(&ok);
            QFile f(file.filePath());
            if (!ok || !f.open(QIODevice::ReadOnly)) continue;
            q.addBindValue(id);
            q.addBindValue(file.fileName());
            q.addBindValue(f.readAll());
            if (!q.exec()) throw std::runtime_error("cannot write photo.dat: " + q.lastError().text().toStdString());
        }
        q = QSqlQuery();
        photoDb.commit();
    }

    // Banners say that the place is free; they never advertise a real firm.
    void WriteBanners() {
        constexpr int32_t kBannerFirm = 900000000;
        Insert("Main", {{"ID", kBannerFirm}, {"Name", QStringLiteral("Здесь может быть ваша реклама")},
                        {"Raiting", -1}, {"Chosen", 0}, {"FirstShow", 0}});
        struct Kind {
            const char* picture;
            const char* flag;
            int width, height;
        };
        const QVariant article = OptionalFile(m_options.ArticleFile);
        // Several of the places that change, so that their rotation shows.
        const Kind kinds[] = {{"Banner", "fBanner", 468, 60},          {"VipBanner", "fVipBanner", 180, 41},
                              {"VipBanner", "fVipBanner", 180, 41},    {"VipBanner", "fVipBanner", 180, 41},
                              {"BannerZastav", "fBannerZastav", 264, 168}, {"BannerZastav", "fBannerZastav", 264, 168},
                              {"BannerZastav", "fBannerZastav", 264, 168}, {"BannerZastav", "fBannerZastav", 264, 168},
                              {"BannerRotator", "fBannerRotator", 290, 70}, {"BannerRotator", "fBannerRotator", 290, 70},
                              {"BannerRotator", "fBannerRotator", 290, 70}, {"BannerExit", "fBannerExit", 237, 201},
                              {"BannerNedvi", "fBannerNedvi", 180, 200}, {"BannerNedvi", "fBannerNedvi", 180, 200}};
        int32_t id = 1;
        for (const auto& k : kinds) {
            QSqlQuery q(*m_db);
            // Every banner row carries the firm's article, as a click on any of them opens it.
            q.prepare(QStringLiteral("INSERT INTO \"Reklama\" (\"ID\",\"Link\",\"TypeReklama\",%1,%2,\"Statja\",\"fStatja\") "
                                     "VALUES (?,?,0,?,1,?,?)")
                          .arg(data::Quoted(QString::fromLatin1(k.picture)), data::Quoted(QString::fromLatin1(k.flag))));
            q.addBindValue(id++);
            q.addBindValue(kBannerFirm);
            q.addBindValue(FreeBanner(k.width, k.height));
            q.addBindValue(article);
            q.addBindValue(article.isNull() ? 0 : 1);
            if (!q.exec()) throw std::runtime_error("cannot write Reklama: " + q.lastError().text().toStdString());
        }
        // Two free places on the map north-east of the city's point, an
        // eighth of the city's width away (at most 4 km): an icon, which is
        // drawn at its own size in pixels, stands clear of the city's name
        // even in the whole-city view; and a picture stretched over its
        // rectangle (map units are metres).
        if (!m_options.SampleMapBanners) return;
        const float off = static_cast<float>(std::clamp(m_extent / 8, 300.0, 4000.0));
        const float x = m_home.X + off, y = m_home.Y - off * 0.8f;
        Insert("MapBanners", {{"ID", 1}, {"Link", kBannerFirm}, {"Typ", 1}, {"X", x - 180}, {"Y", y + 60},
                              {"X1", x - 140}, {"Y1", y + 100}, {"Picture", FreeBanner(96, 64)},
                              {"NAME", QStringLiteral("Значок")}});
        Insert("MapBanners", {{"ID", 2}, {"Link", kBannerFirm}, {"Typ", 2}, {"X", x + 120}, {"Y", y - 160},
                              {"X1", x + 360}, {"Y1", y - 100}, {"Picture", FreeBanner(400, 100)},
                              {"NAME", QStringLiteral("Щит")}});
    }

    // Where the program opens: the city's own point, else the middle of its firms.
    void FindHome() {
        for (const auto& n : m_data.Nodes)
            if (Tag(n.Tags, "place") == "city" && Transliterate(Name(n.Tags)) == m_town) {
                m_home = m_projection(n.At);
                return;
            }
        if (m_firms.empty()) return;
        std::vector<float> xs, ys;
        for (const auto& f : m_firms) xs.push_back(f.At.X), ys.push_back(f.At.Y);
        std::nth_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(xs.size() / 2), xs.end());
        std::nth_element(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(ys.size() / 2), ys.end());
        m_home = {xs[xs.size() / 2], ys[ys.size() / 2]};
    }

    const TOsmData& m_data;
    TOsmData* m_owned = nullptr;
    const TBuildOptions& m_options;
    TMapPoint m_home{0, 0};
    TBuildReport m_report;
    Projection m_projection{0, 0};
    double m_extent = 0;
    double m_west = 0, m_east = 0, m_south = 0, m_north = 0;  // the map's extents in degrees
    std::optional<TGtfsFeed> m_gtfs;
    data::TTransitTables m_transit;
    std::string m_town;
    QString m_base;
    std::unique_ptr<TDataMap> m_map = std::make_unique<TDataMap>();
    std::map<std::string, TDictionaryName> m_streets, m_towns;  // by the dictionaries' key
    std::vector<Building> m_buildings;
    std::unique_ptr<BuildingGrid> m_grid;
    std::vector<Firm> m_firms;
    std::vector<Stop> m_stops;
    std::vector<Route> m_routes;
    std::vector<std::pair<size_t, std::string>> m_sampleStreets;  // (route place, its street)
    QSqlDatabase* m_db = nullptr;
    std::map<QString, QSqlQuery> m_inserts;
};

// Moves every file under `from` to the same place under `to`, replacing a
// file of the same name in any letter case, as the program finds its files.
// Each file is renamed over its name (a link there is replaced, never
// followed); a link where a folder goes is refused, not followed.
bool MoveInto(const QString& from, const QString& to) {
    if (QFileInfo(to).isSymLink() || !QDir().mkpath(to)) return false;
    for (const QFileInfo& entry :
         QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString target = QDir(to).filePath(data::FindNoCase(to, entry.fileName()));
        if (entry.isDir() && !entry.isSymLink()) {
            if (!MoveInto(entry.filePath(), target)) return false;
            continue;
        }
        if (QFileInfo(target).isFile()) QFile::remove(target);
        if (!QFile::rename(entry.filePath(), target)) return false;
    }
    return true;
}

// The build happens in a folder beside the target that takes the target's
// name only when the build is complete: a build that fails half way leaves
// nothing the program could open as if it were a city.
class TStagingFolder {
public:
    explicit TStagingFolder(const std::string& outDir)
        : m_target(QDir::cleanPath(QFileInfo(QString::fromStdString(outDir)).absoluteFilePath())) {
        const QString base = QDir(m_target).filePath(data::FindNoCase(m_target, QStringLiteral("BASE")));
        if (QFileInfo::exists(QDir(base).filePath(data::FindNoCase(base, QStringLiteral("user.dat")))))
            throw std::runtime_error(QDir::toNativeSeparators(base).toStdString() +
                                     "/user.dat exists: the user's notes live there; choose another folder");
        const QFileInfo target(m_target);
        if (target.exists() && !target.isDir())
            throw std::runtime_error(outDir + " exists and is not a folder");
        if (!QDir().mkpath(target.absolutePath()))
            throw std::runtime_error("cannot make " + target.absolutePath().toStdString());
        m_dir = std::make_unique<QTemporaryDir>(m_target + QStringLiteral(".partial-XXXXXX"));
        if (!m_dir->isValid())
            throw std::runtime_error("cannot make a folder beside " + outDir + ": " + m_dir->errorString().toStdString());
    }

    std::string Path() const { return m_dir->path().toStdString(); }

    // Gives the built folder the target's name; a folder already there (one
    // without the user's database) receives the built files instead.
    void Finish() {
        if (!QFileInfo::exists(m_target)) {
            if (!QDir().rename(m_dir->path(), m_target))
                throw std::runtime_error("cannot rename " + Path() + " to " + m_target.toStdString());
            m_dir->setAutoRemove(false);
        } else if (!MoveInto(m_dir->path(), m_target)) {
            throw std::runtime_error("cannot move the built files from " + Path() + " into " + m_target.toStdString());
        }
    }

private:
    QString m_target;
    std::unique_ptr<QTemporaryDir> m_dir;  // removed with all it holds unless renamed
};

// Opens a built data folder with the program's own loader: its databases,
// then its map. Throws with the reason the program would give.
void CheckBuiltCity(const std::string& folder, uint64_t memory) {
    QTemporaryDir home;  // the check's user folder: the built one stays untouched
    data::TDM dm;
    dm.SetLocation(QString::fromStdString(folder), home.path());
    if (!dm.OpenDatabases()) throw std::runtime_error("the built city cannot be opened: " + dm.LastError().toStdString());
    if (const QString damage = dm.DamageMessage(); !damage.isEmpty())
        throw std::runtime_error("the built city cannot be opened: " + damage.toStdString());
    const QByteArray blob = dm.MapBlob();
    TDataMap map;
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(blob.constData()), static_cast<size_t>(blob.size()));
    size_t at = 0;
    const TLoadReport loaded = map.LoadMapBlob(
        bytes.size(),
        [&]() {
            const auto piece = bytes.subspan(at);
            at = bytes.size();
            return piece;
        },
        false, memory ? memory : MachineLoadMemory());
    if (!loaded.Ok) throw std::runtime_error("the program could not open the built map: " + loaded.Error);
    if (loaded.Truncated || loaded.DroppedEntries > 0)
        throw std::runtime_error("the program reads the built map only in part");
}

}  // namespace

namespace {

TBuildReport Build(const TOsmData& data, TOsmData* owned, const TBuildOptions& options) {
    TStagingFolder staging(options.OutDir);
    TBuildOptions inside = options;
    inside.OutDir = staging.Path();
    TBuildReport report = Builder(data, owned, inside).Run();
    // The check loads the whole map: the input is no longer needed beside it.
    if (owned) *owned = TOsmData{};
    if (options.Progress) options.Progress(QT_TRANSLATE_NOOP("CityBuild", "проверка: карта открывается программой"), 0.98);
    CheckBuiltCity(staging.Path(), options.CheckMemory);
    staging.Finish();
    return report;
}

}  // namespace

TBuildReport BuildCity(const TOsmData& data, const TBuildOptions& options) { return Build(data, nullptr, options); }

TBuildReport BuildCity(TOsmData&& data, const TBuildOptions& options) {
    TOsmData input = std::move(data);
    return Build(input, &input, options);
}

}  // namespace urbis::citybuild
