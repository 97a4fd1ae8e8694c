#include <QtGlobal>
#include "osm_input.h"

#include "pbf_check.h"

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/dense_file_array.hpp>
#include <osmium/index/map/sparse_mem_array.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/object_pointer_collection.hpp>
#include <osmium/osm/object_comparisons.hpp>
#include <osmium/relations/relations_manager.hpp>
#include <osmium/visitor.hpp>
#include <protozero/pbf_reader.hpp>

#include "cartography.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <map>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace urbis::citybuild {

namespace {

// libosmium keeps a tag as its key and value, each ended by a zero byte, and
// finds the next tag by looking for those zeros. A key or value that holds a
// zero byte itself (a .osm.pbf string table can carry one) shifts the tags
// after it, and the last one runs past the end of the list. Such a list is
// checked here against its own size, reading nothing beyond it.
bool TagListIsWhole(const osmium::TagList& tags) {
    const char* p = reinterpret_cast<const char*>(tags.data()) + sizeof(osmium::TagList);
    const char* const end = reinterpret_cast<const char*>(tags.data()) + tags.byte_size();
    if (p > end) return false;
    while (p < end)
        for (int part = 0; part < 2; ++part) {  // key, then value
            const void* zero = p < end ? std::memchr(p, 0, static_cast<size_t>(end - p)) : nullptr;
            if (!zero) return false;
            p = static_cast<const char*>(zero) + 1;
        }
    return p == end;
}

// Takes the objects whose tags do not hold together out of the buffer before
// any handler, libosmium's own included, looks at their tags.
size_t DropBrokenTags(osmium::memory::Buffer& buffer) {
    size_t dropped = 0;
    for (auto& object : buffer.select<osmium::OSMObject>())
        if (!TagListIsWhole(object.tags())) {
            object.set_removed(true);
            ++dropped;
        }
    if (dropped > 0) buffer.purge_removed();
    return dropped;
}

// Keys of the mappers' bookkeeping that nothing in a city reads: the source
// of the data, the editor, notes to other mappers, imported databases' own
// codes. An import can put several of them on every object.
bool BookkeepingKey(std::string_view key) {
    static constexpr std::string_view kPrefixes[] = {"source", "created_by", "note", "fixme", "FIXME", "check_date",
                                                     "mvdgis:", "tiger:", "gnis:", "osak:", "nhd:", "yh:",
                                                     "lacounty:", "massgis:", "import_uuid", "attribution"};
    for (std::string_view prefix : kPrefixes)
        if (key.substr(0, prefix.size()) == prefix) return true;
    return false;
}

TTags TagsOf(const osmium::TagList& list) {
    TTags tags;
    for (const auto& t : list)
        if (!BookkeepingKey(t.key())) tags.emplace_back(t.key(), t.value());
    return tags;
}

// Whether a tagged node is something the city shows or finds: a firm, a
// place's name, a notable place, a stop, or a member of a route. Address
// points (an import may bring one for every house) only lend their street.
bool NodeIsOfUse(const TTags& tags) {
    if (tags.empty()) return false;
    if (FirmPreset(tags) || !Tag(tags, "place").empty() || NotablePlace(tags)) return true;
    const std::string_view highway = Tag(tags, "highway"), railway = Tag(tags, "railway");
    return highway == "bus_stop" || !Tag(tags, "public_transport").empty() || railway == "station" ||
           railway == "halt" || railway == "tram_stop" || Tag(tags, "amenity") == "bus_station";
}

class Collector : public osmium::handler::Handler {
public:
    explicit Collector(TOsmData& data) : m_data(data) {}

    // The nodes route relations name, sorted: kept whatever their tags.
    void SetRouteMembers(std::vector<int64_t> nodes) { m_routeNodes = std::move(nodes); }

    void node(const osmium::Node& n) {
        if (n.tags().empty() || !n.location().valid()) return;
        TTags tags = TagsOf(n.tags());
        const bool ofUse = NodeIsOfUse(tags) || std::binary_search(m_routeNodes.begin(), m_routeNodes.end(), n.id());
        // An address point gives the street to firms near it: its street and number are all it keeps.
        if (!ofUse && !Tag(tags, "addr:street").empty() && !Tag(tags, "addr:housenumber").empty()) {
            const std::string street(Tag(tags, "addr:street"));
            auto [it, added] = m_addressStreets.emplace(street, static_cast<uint32_t>(m_data.AddressStreets.size()));
            if (added) m_data.AddressStreets.push_back(street);
            m_data.AddressPoints.push_back({{n.location().lon(), n.location().lat()}, it->second});
            return;
        }
        if (!ofUse) {
            ++m_data.NodesLeftOut;
            const double lon = n.location().lon(), lat = n.location().lat();
            m_data.LeftOutWest = std::min(m_data.LeftOutWest, lon), m_data.LeftOutEast = std::max(m_data.LeftOutEast, lon);
            m_data.LeftOutSouth = std::min(m_data.LeftOutSouth, lat), m_data.LeftOutNorth = std::max(m_data.LeftOutNorth, lat);
            return;
        }
        m_data.NodeIndex[n.id()] = m_data.Nodes.size();
        m_data.Nodes.push_back({n.id(), std::move(tags), {n.location().lon(), n.location().lat()}});
    }

    void way(const osmium::Way& w) {
        const bool tooLong = w.nodes().size() > kMaxWayNodes;
        if (!tooLong) KeepRing(w);
        else if (w.tags().has_key("building") || AreaCategory(TagsOf(w.tags())))
            if (!LineCategory(TagsOf(w.tags()))) ++m_data.DroppedRings.TooLong;
        const auto& tags = w.tags();
        // Roads, railways, waterways and the coast; untagged ways may be parts of routes.
        if (!tags.empty() && !tags.has_key("highway") && !tags.has_key("railway") && !tags.has_key("waterway") &&
            !tags.has_key("public_transport") && !tags.has_tag("natural", "coastline"))
            return;
        // A way longer than a way may be comes as pieces, each starting where
        // the one before ended; the first piece stands for the way in routes.
        if (tooLong) ++m_data.Order.SplitWays;
        const TTags lineTags = TagsOf(tags);
        const auto& nodes = w.nodes();
        for (size_t first = 0; first + 1 < nodes.size() || first == 0; first += kMaxWayNodes - 1) {
            TOsmLine line{w.id(), lineTags, {}};
            const size_t end = std::min(nodes.size(), first + kMaxWayNodes);
            for (size_t k = first; k < end; ++k)
                if (nodes[k].location().valid()) line.Points.push_back({nodes[k].location().lon(), nodes[k].location().lat()});
            if (line.Points.size() >= 2) {
                m_data.LineIndex.try_emplace(w.id(), m_data.Lines.size());
                m_data.Lines.push_back(std::move(line));
            }
            if (end == nodes.size()) break;
        }
    }

    void area(const osmium::Area& a) {
        // The assembler gives an area it could not make up rings for with no rings.
        if (a.from_way() && a.num_rings().first > 0) m_rings.erase(a.orig_id());
        if (a.tags().empty()) return;
        TOsmArea area{a.orig_id(), TagsOf(a.tags()), {}};
        if (!a.from_way() && a.num_rings().first == 0 && AreaCategory(area.Tags)) {
            ++m_data.DroppedRings.BrokenMultipolygon;
            return;
        }
        for (const auto& outer : a.outer_rings()) {
            std::vector<TLonLat> ring;
            for (const auto& nr : outer)
                if (nr.location().valid()) ring.push_back({nr.location().lon(), nr.location().lat()});
            if (ring.size() >= 3) area.Outers.push_back(std::move(ring));
            else ++m_data.DroppedRings.TooFewPoints;
        }
        if (!area.Outers.empty()) m_data.Areas.push_back(std::move(area));
    }

    void relation(const osmium::Relation& r) {
        if (std::string_view(r.tags().get_value_by_key("type", "")) != "route") return;
        TOsmRoute route{r.id(), TagsOf(r.tags()), {}};
        for (const auto& m : r.members())
            route.Members.push_back({m.type() == osmium::item_type::node ? 'n' : m.type() == osmium::item_type::way ? 'w' : 'r',
                                     m.ref(), m.role()});
        m_data.Routes.push_back(std::move(route));
    }

    // Areas of the closed ways the assembler refused, their rings as drawn.
    void AddRefusedRings() {
        for (auto& [id, ring] : m_rings) {
            m_data.Areas.push_back({id, std::move(ring.Tags), {std::move(ring.Points)}});
            ++m_data.RingsKeptAsDrawn;
        }
        m_rings.clear();
    }

private:
    struct Ring {
        TTags Tags;
        std::vector<TLonLat> Points;
    };

    // A way drawn as an area waits here until the area assembler has had its
    // say: the assembler refuses a ring that crosses itself, yet a building
    // drawn as a bow-tie is still a building with its address. Areas of ways
    // come out of the assembler shortly after their ways, so few wait at a time.
    void KeepRing(const osmium::Way& w) {
        if (w.tags().empty() || w.tags().has_tag("area", "no")) return;
        TTags tags = TagsOf(w.tags());
        if (!AreaCategory(tags)) return;
        std::vector<TLonLat> points;
        for (const auto& nr : w.nodes())
            if (nr.location().valid()) points.push_back({nr.location().lon(), nr.location().lat()});
        const bool closed = points.size() >= 2 && points.front().Lon == points.back().Lon &&
                            points.front().Lat == points.back().Lat;
        if (!closed) {
            // An area's way that is also a line is drawn as the line.
            if (!LineCategory(tags)) ++m_data.DroppedRings.Unclosed;
            return;
        }
        if (DistinctPoints(points) < 3) {
            ++m_data.DroppedRings.TooFewPoints;
            return;
        }
        m_rings[w.id()] = {std::move(tags), std::move(points)};
    }

    static size_t DistinctPoints(const std::vector<TLonLat>& points) {
        std::vector<std::pair<double, double>> all;
        for (const auto& p : points) all.emplace_back(p.Lon, p.Lat);
        std::sort(all.begin(), all.end());
        return static_cast<size_t>(std::unique(all.begin(), all.end()) - all.begin());
    }

    TOsmData& m_data;
    std::map<int64_t, Ring> m_rings;  // by way id
    std::vector<int64_t> m_routeNodes;
    std::unordered_map<std::string, uint32_t> m_addressStreets;  // a street's place in AddressStreets
};

// The outer framing of an .osm.pbf file, checked before libosmium reads it:
// each blob's header must name its type and a size that the file holds.
// libosmium compares the type through a null pointer when it is missing.
void CheckPbfFraming(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    std::streamoff at = 0;
    std::string header;
    while (at < size) {
        unsigned char length[4];
        if (size - at < 4 || !in.read(reinterpret_cast<char*>(length), 4))
            throw std::runtime_error("обрезанный заголовок блока PBF");
        const uint32_t headerSize = uint32_t{length[0]} << 24 | uint32_t{length[1]} << 16 | uint32_t{length[2]} << 8 | length[3];
        // A blob header is small; the format caps it at 64 KiB.
        if (headerSize == 0 || headerSize > 64 * 1024 || headerSize > size - at - 4)
            throw std::runtime_error("неверный размер заголовка блока PBF");
        header.resize(headerSize);
        if (!in.read(header.data(), headerSize)) throw std::runtime_error("обрезанный заголовок блока PBF");
        std::string_view type;
        int64_t dataSize = 0;
        protozero::pbf_reader fields(header);
        while (fields.next()) {
            if (fields.tag() == 1 && fields.wire_type() == protozero::pbf_wire_type::length_delimited) {
                const protozero::data_view view = fields.get_view();
                type = std::string_view(view.data(), view.size());
            } else if (fields.tag() == 3 && fields.wire_type() == protozero::pbf_wire_type::varint) dataSize = fields.get_int32();
            else fields.skip();
        }
        at += 4 + headerSize;
        if (type.empty() || dataSize <= 0 || dataSize > size - at) throw std::runtime_error("повреждённый заголовок блока PBF");
        at += dataSize;
        in.seekg(at);
    }
}

}  // namespace

namespace {

// A private folder for the builder's own working files, removed with them.
class TWorkFolder {
public:
    TWorkFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "urbis-citybuild-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a working folder in the temporary folder");
        m_path = pattern;
    }
    ~TWorkFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;
    std::filesystem::path Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Whether `b` may follow `a` in the order libosmium reads: by type, then by
// ID (negative IDs first, by their size), each object once.
bool InOrder(osmium::item_type typeA, osmium::object_id_type idA, osmium::item_type typeB, osmium::object_id_type idB) {
    if (typeA != typeB) return typeA < typeB;
    return osmium::id_order{}(idA, idB);
}

// The input in libosmium's order, written to a file in `work`: all of it
// read into memory, sorted, each object kept once in its newest version.
std::string SortedCopy(const osmium::io::File& file, const TWorkFolder& work, TInputOrder& order,
                       const std::function<void(const char*, double)>& progress) {
    progress(QT_TRANSLATE_NOOP("CityBuild", "сортировка: данные идут не по порядку"), 0);
    osmium::io::Reader reader(file);
    osmium::io::Header header = reader.header();
    std::vector<osmium::memory::Buffer> buffers;
    osmium::ObjectPointerCollection objects;
    while (osmium::memory::Buffer buffer = reader.read()) {
        // The writer walks the tags too: broken lists stay out of the copy.
        DropBrokenTags(buffer);
        osmium::apply(buffer, objects);
        buffers.push_back(std::move(buffer));
    }
    reader.close();
    objects.sort(osmium::object_order_type_id_reverse_version{});
    const std::string path = (work.Path() / "sorted.osm.pbf").string();
    header.set("generator", "urbis-citybuild");
    osmium::io::Writer writer(osmium::io::File(path, "pbf"), header, osmium::io::overwrite::no);
    const osmium::OSMObject* last = nullptr;
    for (const osmium::OSMObject& object : objects) {
        if (last && last->type() == object.type() && last->id() == object.id()) {
            ++order.Duplicates;
            continue;
        }
        writer(object);
        ++order.Sorted;
        last = &object;
    }
    writer.close();
    return path;
}

// Node locations by ID, kept compact: a sorted array of the nodes present
// for an extract of a city, a dense array in a file (by ID, 8 bytes each,
// only the pages touched taking space) once the extract is as big as a
// country's and its IDs are dense.
using TLocationIndex = osmium::index::map::Map<osmium::unsigned_object_id_type, osmium::Location>;
constexpr uintmax_t kDenseIndexFileSize = 1ull << 30;

std::unique_ptr<TLocationIndex> NewLocationIndex(uintmax_t inputSize, const TWorkFolder& work, const char* name) {
    using Sparse = osmium::index::map::SparseMemArray<osmium::unsigned_object_id_type, osmium::Location>;
    using Dense = osmium::index::map::DenseFileArray<osmium::unsigned_object_id_type, osmium::Location>;
    if (inputSize < kDenseIndexFileSize) return std::make_unique<Sparse>();
    const std::string path = (work.Path() / name).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot make the node index file " + path);
    return std::make_unique<Dense>(fd);
}

// Reads a file in libosmium's order; returns false, having read nothing but
// its order into `order`, when it is out of order.
bool ReadInOrder(const std::string& path, TOsmData& data, const TWorkFolder& work,
                 const std::function<void(const char*, double)>& progress) {
    const osmium::io::File file(path);
    if (file.format() == osmium::io::file_format::pbf) CheckPbfFraming(path);
    osmium::area::Assembler::config_type config;
    osmium::area::MultipolygonManager<osmium::area::Assembler> areas(config);
    std::vector<int64_t> routeNodes;
    progress(QT_TRANSLATE_NOOP("CityBuild", "чтение отношений"), 0);
    {
        // Every object's place is looked at on the way: libosmium's passes
        // below need the order.
        TInputOrder& order = data.Order;
        routeNodes.clear();
        osmium::item_type lastType = osmium::item_type::undefined;
        osmium::object_id_type lastId = 0;
        osmium::io::Reader reader(file);
        while (osmium::memory::Buffer buffer = reader.read()) {
            DropBrokenTags(buffer);
            for (const auto& object : buffer.select<osmium::OSMObject>()) {
                if (order.Objects > 0 && !InOrder(lastType, lastId, object.type(), object.id())) ++order.OutOfPlace;
                ++order.Objects;
                lastType = object.type();
                lastId = object.id();
            }
            if (order.OutOfPlace > 0) continue;
            osmium::apply(buffer, areas);
            for (const auto& relation : buffer.select<osmium::Relation>())
                if (std::string_view(relation.tags().get_value_by_key("type", "")) == "route")
                    for (const auto& member : relation.members())
                        if (member.type() == osmium::item_type::node) routeNodes.push_back(member.ref());
        }
        reader.close();
        if (order.OutOfPlace > 0) return false;
        areas.prepare_for_lookup();
        std::sort(routeNodes.begin(), routeNodes.end());
    }
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    const auto positive = NewLocationIndex(ec ? 0 : size, work, "nodes");
    const auto negative = NewLocationIndex(0, work, "negative-nodes");
    osmium::handler::NodeLocationsForWays<TLocationIndex, TLocationIndex> locations(*positive, *negative);
    locations.ignore_errors();
    Collector collector(data);
    collector.SetRouteMembers(std::move(routeNodes));
    const char* reading = QT_TRANSLATE_NOOP("CityBuild", "чтение точек, линий и площадей");
    progress(reading, 0);
    osmium::io::Reader reader(file);
    data.Timestamp = reader.header().get("osmosis_replication_timestamp");
    auto areaHandler = areas.handler([&collector](osmium::memory::Buffer&& buffer) {
        osmium::apply(buffer, collector);
    });
    // Buffer by buffer, each applied (and the areas of its ways flushed) once it is checked.
    while (osmium::memory::Buffer buffer = reader.read()) {
        data.DroppedForBrokenTags += DropBrokenTags(buffer);
        osmium::apply(buffer, locations, collector);
        // The area assembler never sees a way longer than a way may be: it
        // would take it whole, and its time grows faster than its length.
        bool removed = false;
        for (auto& way : buffer.select<osmium::Way>())
            if (way.nodes().size() > kMaxWayNodes) way.set_removed(true), removed = true;
        if (removed) buffer.purge_removed();
        osmium::apply(buffer, areaHandler);
        if (reader.file_size() > 0)
            progress(reading, static_cast<double>(reader.offset()) / static_cast<double>(reader.file_size()));
    }
    reader.close();
    collector.AddRefusedRings();
    return true;
}

}  // namespace

TOsmData ReadOsm(const std::string& path, const std::function<void(const char*)>& progress) {
    return ReadOsm(path, [&](const char* step, double) { progress(step); });
}

TOsmData ReadOsm(const std::string& path, const std::function<void(const char* step, double done)>& progress) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error(path + ": no such file");
    TOsmData data;
    try {
        if (osmium::io::File(path).format() == osmium::io::file_format::pbf) CheckPbfNumbers(path);
        const TWorkFolder work;
        if (!ReadInOrder(path, data, work, progress)) {
            TInputOrder order = data.Order;
            const std::string sorted = SortedCopy(osmium::io::File(path), work, order, progress);
            data = TOsmData{};
            if (!ReadInOrder(sorted, data, work, progress)) throw std::runtime_error("the sorted copy is out of order");
            data.Order.Objects = order.Objects;
            data.Order.OutOfPlace = order.OutOfPlace;
            data.Order.Sorted = order.Sorted;
            data.Order.Duplicates = order.Duplicates;
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    return data;
}

}  // namespace urbis::citybuild
