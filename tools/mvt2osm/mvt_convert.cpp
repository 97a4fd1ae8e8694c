/*
 * Gathers the features of vector tiles and writes them out as one OpenStreetMap file. Add clips
 * each tile's geometry to the tile and files it under the feature's id, so that pieces from
 * several tiles collect in one entry. Write and WriteStandardOutput both go through WriteTo, which
 * joins the line pieces, turns polygons into closed ways or multipolygon relations and gives each
 * vertex position one node. Add every tile before writing, as joining needs all the pieces.
 * Objects without a usable id of their own are numbered from counters that both stages share.
 */
#include "mvt_convert.h"

#include "new_file.h"

#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/memory/buffer.hpp>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <stdexcept>

namespace urbis::mvt {

namespace {

// A whole decimal number, nothing else, that fits its type.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    // Twenty digits are enough for the largest uint64_t, 18446744073709551615. The loop also turns
    // away a minus sign, which from_chars would take for a signed type; leading zeros pass.
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // A number too large for its type comes back as an error in ec, so it is refused and not
    // wrapped.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// libosmium keeps keys and values zero-terminated: a zero byte inside one
// would cut it short and throw the writer off the tag list. Other control
// characters have no place in a tag either.
bool CleanText(const std::string& s) {
    return std::none_of(s.begin(), s.end(), [](char c) {
        // Where char is signed, bytes of 0x80 and above are negative: 0xD0, common in UTF-8
        // Cyrillic, would be -48 and count as a control character without the cast.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

}  // namespace

// Expects the bare file name, without folders. For "12-5-7.mvt" the stem is "12-5-7" with dashes
// at 2 and 4, which gives zoom 12, X 5, Y 7. A missing number or a third dash fails in
// ParseNumber.
TTileName ParseTileName(std::string_view fileName) {
    const std::string name(fileName);
    auto bad = [&](const char* why) { return std::runtime_error(name + ": " + why); };
    constexpr std::string_view kSuffix = ".mvt";
    if (fileName.size() <= kSuffix.size() || !fileName.ends_with(kSuffix)) throw bad("name is not Z-X-Y.mvt");
    const std::string_view stem = fileName.substr(0, fileName.size() - kSuffix.size());
    const size_t dash1 = stem.find('-');
    const size_t dash2 = dash1 == std::string_view::npos ? dash1 : stem.find('-', dash1 + 1);
    if (dash2 == std::string_view::npos) throw bad("name is not Z-X-Y.mvt");
    TTileName t;
    uint64_t x = 0, y = 0;
    if (!ParseNumber(stem.substr(0, dash1), t.Zoom) || !ParseNumber(stem.substr(dash1 + 1, dash2 - dash1 - 1), x) ||
        !ParseNumber(stem.substr(dash2 + 1), y))
        throw bad("name is not Z-X-Y.mvt with decimal numbers");
    // Must come before the shift below, which is undefined for a negative or too large count. At
    // zoom 2 the side is 4, so X and Y run from 0 to 3.
    if (t.Zoom < 0 || t.Zoom > 30) throw bad("zoom is not 0 to 30");
    const uint64_t side = uint64_t{1} << t.Zoom;
    if (x >= side || y >= side) throw bad("tile X or Y is outside the zoom's grid");
    t.X = static_cast<int64_t>(x);
    t.Y = static_cast<int64_t>(y);
    return t;
}

// Drops a tag with an empty key or a control character in either part; an empty value is kept. The
// count grows with each feature, so an object met in two tiles counts its bad tags twice.
TOsmConverter::Tags TOsmConverter::CleanTags(const Tags& tags) {
    Tags out;
    out.reserve(tags.size());
    for (const auto& [k, v] : tags) {
        if (!k.empty() && CleanText(k) && CleanText(v)) out.emplace_back(k, v);
        else ++m_droppedTags;
    }
    return out;
}

void TOsmConverter::Add(const TTile& tile) {
    // A negative zoom means that no tile has been added yet. The first one fixes zoom and extent
    // for the rest, since all coordinates share one grid.
    if (m_zoom < 0) m_zoom = tile.Zoom, m_extent = tile.Extent;
    if (m_zoom != tile.Zoom || m_extent != tile.Extent) throw std::runtime_error("tiles of different grids");
    const int64_t extent = m_extent;
    // The box is in units of the whole grid, not of the tile: with extent 4096, tile X 3 spans
    // 12288 to 16384. This lets pieces from neighbouring tiles meet at equal coordinates.
    const TBox box{tile.X * extent, tile.Y * extent, (tile.X + 1) * extent, (tile.Y + 1) * extent};
    for (const auto& f : tile.Features) {
        m_newest = std::max(m_newest, f.Timestamp);
        switch (f.Geometry) {
        case TGeometry::Point: {
            const Tags tags = CleanTags(f.Tags);
            for (const auto& part : f.Parts)
                for (const auto& p : part) {
                    // The upper edges are left out, so a point on the border of two tiles is
                    // inside only one of them.
                    const bool inside = p.X >= box.MinX && p.X < box.MaxX && p.Y >= box.MinY && p.Y < box.MaxY;
                    const int64_t id = f.OsmType == 'n' && f.OsmId > 0 ? f.OsmId : m_nextNode++;
                    // A tile may repeat a point that lies beyond its edge. The copy from the
                    // point's own tile replaces such a repeat, whichever is read first.
                    if (inside || !m_nodes.count(id)) m_nodes[id] = {p, tags};
                }
            break;
        }
        case TGeometry::Line: {
            // A line without a way id gets a key of its own from the negated counter, so it is not
            // joined with others; WriteTo sees the sign and gives it a new id.
            auto& entry = m_lines[f.OsmType == 'w' && f.OsmId > 0 ? f.OsmId : -(m_nextWay++)];
            entry.second = CleanTags(f.Tags);
            for (const auto& part : f.Parts)
                for (auto& piece : ClipLine(part, box)) entry.first.push_back(std::move(piece));
            break;
        }
        case TGeometry::Polygon: {
            // The type is part of the key because a way and a relation may have the same number. A
            // feature without a type counts as a way.
            auto& entry = m_areas[{f.OsmType ? f.OsmType : 'w', f.OsmId > 0 ? f.OsmId : -(m_nextRelation++)}];
            entry.second = CleanTags(f.Tags);
            for (const auto& ring : f.Parts) {
                Ring clipped = ClipRing(ring, box);
                if (clipped.size() < 3) continue;
                // A ring of positive area opens a new polygon, and the others are holes of the
                // polygon before them. The sign is taken from the ring as it was before clipping.
                if (RingArea(ring) > 0 || entry.first.empty()) entry.first.push_back({std::move(clipped)});
                else entry.first.back().push_back(std::move(clipped));
            }
            break;
        }
        default: break;
        }
    }
}

// Equal positions share one node, which is what connects ways that touch. The counter moves on
// only when the position is new.
int64_t TOsmConverter::Vertex(const TPoint& p) {
    auto [it, added] = m_vertexIds.try_emplace({p.X, p.Y}, 0);
    if (added) it->second = m_nextNode++;
    return it->second;
}

TWriteReport TOsmConverter::Write(const std::string& path) {
    const std::filesystem::path target(path);
    const std::string name = target.filename().string();
    // The format goes by the target's name, the temporary one's being different.
    const size_t dot = name.find('.');
    // Everything after the first dot: "city.osm.pbf" gives "osm.pbf", and a name without a dot
    // gives an empty format.
    const std::string format = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // A new file beside the target, made exclusively: the writer opens it
    // again through its descriptor, so no link planted beside the target is
    // followed.
    tools::TNewFile file(target.string());
    if (!file.Ok()) throw std::runtime_error(file.Error());
    TWriteReport report;
    WriteTo(file.FdPath(), format, report);
    // Reached only when WriteTo has returned, so an error thrown while writing leaves the new file
    // uncommitted.
    if (!file.Commit()) throw std::runtime_error(file.Error());
    return report;
}

TWriteReport TOsmConverter::WriteStandardOutput(const std::string& format) {
    TWriteReport report;
    WriteTo("-", format, report);  // libosmium's name for standard output
    return report;
}

// Builds ways and relations in memory before writing anything, because Vertex creates nodes along
// the way and nodes go first in the file. Then nodes, ways and relations are written, each group
// in order of id.
void TOsmConverter::WriteTo(const std::string& path, const std::string& format, TWriteReport& report) {
    struct Way {
        int64_t id;
        std::vector<int64_t> refs;
        Tags tags;
    };
    struct Member {
        int64_t way;
        const char* role;
    };
    struct Relation {
        int64_t id;
        std::vector<Member> members;
        Tags tags;
    };
    std::vector<Way> ways;
    std::vector<Relation> relations;
    auto ringWay = [&](const Ring& ring, int64_t id, Tags tags) {
        Way w{id, {}, std::move(tags)};
        for (const auto& p : ring) w.refs.push_back(Vertex(p));
        // Repeats the first node to close the ring: four corners give five references. The ring
        // must not be empty, and Add keeps none with fewer than three points.
        w.refs.push_back(w.refs.front());
        ways.push_back(std::move(w));
    };
    for (auto& [id, entry] : m_lines) {
        bool first = true;
        for (const auto& chain : JoinLines(entry.first, 2)) {
            // One way id can stand only once in the file. If the pieces of way 100 join into two
            // chains, the first keeps 100 and the second gets a new id, with the same tags on
            // both.
            Way w{first && id > 0 ? id : m_nextWay++, {}, entry.second};
            for (const auto& p : chain) w.refs.push_back(Vertex(p));
            ways.push_back(std::move(w));
            first = false;
        }
    }
    for (auto& [key, entry] : m_areas) {
        auto& [polygons, tags] = entry;
        if (polygons.empty()) continue;
        // Only a single ring without holes can stay a way under its own id.
        if (key.first == 'w' && key.second > 0 && polygons.size() == 1 && polygons[0].size() == 1) {
            ringWay(polygons[0][0], key.second, tags);
            continue;
        }
        // Only a relation keeps its number here. A way that was cut into two pieces becomes a
        // relation with a new id, as its own number belongs to another type.
        Relation r{key.first == 'r' && key.second > 0 ? key.second : m_nextRelation++, {}, tags};
        r.tags.emplace_back("type", "multipolygon");
        for (const auto& polygon : polygons)
            for (size_t i = 0; i < polygon.size(); ++i) {
                const int64_t way = m_nextWay++;
                // The ring's way has no tags; they stay on the relation, so the object is not
                // described twice.
                ringWay(polygon[i], way, {});
                r.members.push_back({way, i == 0 ? "outer" : "inner"});
            }
        relations.push_back(std::move(r));
    }

    osmium::io::Header header;
    header.set("generator", "urbis-mvt2osm");
    // The newest edit in the tiles dates the data.
    if (m_newest > 0) header.set("osmosis_replication_timestamp", osmium::Timestamp(m_newest).to_iso());
    // Overwriting has to be allowed because Write passes the path of a file that already exists by
    // now.
    osmium::io::Writer writer(osmium::io::File(path, format), header, osmium::io::overwrite::allow);
    osmium::memory::Buffer buffer(1 << 20, osmium::memory::Buffer::auto_grow::yes);
    auto flush = [&] {
        // Hands the buffer over once it is more than half full. The move leaves it unusable, hence
        // the new one; auto_grow covers an object that does not fit in what is left.
        if (buffer.committed() > (1 << 19)) {
            writer(std::move(buffer));
            buffer = osmium::memory::Buffer(1 << 20, osmium::memory::Buffer::auto_grow::yes);
        }
    };
    auto addTags = [](auto& parent, const Tags& tags) {
        osmium::builder::TagListBuilder t(parent);
        // Lengths are in bytes: a value of 127 two-byte letters (254) is written, one of 128 (256)
        // is left out. Tags left out here are not in DroppedTags.
        for (const auto& [k, v] : tags)
            if (k.size() <= 255 && v.size() <= 255) t.add_tag(k, v);
    };
    // Merges the point features and the vertices in order of id. It holds pointers to the tags
    // inside m_nodes, so that map must not change until the nodes are written.
    std::map<int64_t, std::pair<TPoint, const Tags*>> allNodes;
    static const Tags kNone;
    for (const auto& [id, node] : m_nodes) allNodes[id] = {node.first, &node.second};
    for (const auto& [p, id] : m_vertexIds) allNodes.try_emplace(id, TPoint{p.first, p.second}, &kNone);
    for (const auto& [id, node] : allNodes) {
        {
            osmium::builder::NodeBuilder b(buffer);
            const auto [lon, lat] = ToLonLat(node.first, m_zoom, m_extent);
            b.set_id(id).set_version(1).set_visible(true).set_location(osmium::Location(lon, lat));
            b.set_user("");
            addTags(b, *node.second);
        }
        // The builder completes its object when it is destroyed, so its block has to end before
        // the commit. The same holds for ways and relations below.
        buffer.commit();
        flush();
    }
    // Ids from the tiles and new ones from the counter are mixed until here.
    std::sort(ways.begin(), ways.end(), [](const Way& a, const Way& b) { return a.id < b.id; });
    for (const auto& w : ways) {
        {
            osmium::builder::WayBuilder b(buffer);
            b.set_id(w.id).set_version(1).set_visible(true);
            b.set_user("");
            {
                // The inner block ends the list of references before the tag list begins, since
                // the two are laid out one after the other in the buffer.
                osmium::builder::WayNodeListBuilder refs(b);
                for (int64_t r : w.refs) refs.add_node_ref(r);
            }
            addTags(b, w.tags);
        }
        buffer.commit();
        flush();
    }
    std::sort(relations.begin(), relations.end(), [](const Relation& a, const Relation& b) { return a.id < b.id; });
    for (const auto& r : relations) {
        {
            osmium::builder::RelationBuilder b(buffer);
            b.set_id(r.id).set_version(1).set_visible(true);
            b.set_user("");
            {
                osmium::builder::RelationMemberListBuilder members(b);
                for (const auto& m : r.members) members.add_member(osmium::item_type::way, m.way, m.role);
            }
            addTags(b, r.tags);
        }
        buffer.commit();
        flush();
    }
    writer(std::move(buffer));
    // Closing here lets a late write error be thrown to the caller; the writer's destructor would
    // swallow it.
    writer.close();
    report.Nodes = allNodes.size();
    report.Ways = ways.size();
    report.Relations = relations.size();
    report.DroppedTags = m_droppedTags;
}

}  // namespace urbis::mvt
