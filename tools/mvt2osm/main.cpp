// urbis-mvt2osm: OpenStreetMap vector tiles (OSM QA tiles, every tag kept)
// back into an OpenStreetMap file, so that the city builder reads OSM data only.
//
// Points become nodes with their own ids. Lines are clipped to their tile and
// the pieces of one way (the same "@id") are joined where their ends meet.
// Polygons are clipped to their tile and kept as pieces: one piece is a closed
// way; several pieces, or holes, make a multipolygon relation.
//
// Usage: urbis-mvt2osm OUT.osm.pbf Z-X-Y.mvt...
#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/memory/buffer.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "mvt_tile.h"

namespace {

using urbis::mvt::TPoint;
using Tags = std::vector<std::pair<std::string, std::string>>;
using Ring = std::vector<TPoint>;
using Polygon = std::vector<Ring>;  // outer ring first

constexpr int64_t kFirstNewId = 100000000000;  // beyond every real OpenStreetMap id

struct Converter {
    int zoom = -1;
    uint32_t extent = 0;
    std::map<int64_t, std::pair<TPoint, Tags>> nodes;
    std::map<int64_t, std::pair<std::vector<Ring>, Tags>> lines;  // pieces by way id
    std::map<std::pair<char, int64_t>, std::pair<std::vector<Polygon>, Tags>> areas;
    int64_t newest = 0;  // the data's date
    int64_t nextNode = kFirstNewId, nextWay = kFirstNewId, nextRelation = kFirstNewId;
    std::map<std::pair<int64_t, int64_t>, int64_t> vertexIds;

    void Add(const urbis::mvt::TTile& tile) {
        if (zoom < 0) zoom = tile.Zoom, extent = tile.Extent;
        if (zoom != tile.Zoom || extent != tile.Extent) throw std::runtime_error("tiles of different grids");
        const urbis::mvt::TBox box{tile.X * extent, tile.Y * extent, (tile.X + 1) * extent, (tile.Y + 1) * extent};
        for (const auto& f : tile.Features) {
            newest = std::max(newest, f.Timestamp);
            switch (f.Geometry) {
            case urbis::mvt::TGeometry::Point:
                for (const auto& part : f.Parts)
                    for (const auto& p : part) {
                        const bool inside = p.X >= box.MinX && p.X < box.MaxX && p.Y >= box.MinY && p.Y < box.MaxY;
                        const int64_t id = f.OsmType == 'n' && f.OsmId > 0 ? f.OsmId : nextNode++;
                        if (inside || !nodes.count(id)) nodes[id] = {p, f.Tags};
                    }
                break;
            case urbis::mvt::TGeometry::Line: {
                auto& entry = lines[f.OsmType == 'w' && f.OsmId > 0 ? f.OsmId : -(nextWay++)];
                entry.second = f.Tags;
                for (const auto& part : f.Parts)
                    for (auto& piece : urbis::mvt::ClipLine(part, box)) entry.first.push_back(std::move(piece));
                break;
            }
            case urbis::mvt::TGeometry::Polygon: {
                auto& entry = areas[{f.OsmType ? f.OsmType : 'w', f.OsmId > 0 ? f.OsmId : -(nextRelation++)}];
                entry.second = f.Tags;
                for (const auto& ring : f.Parts) {
                    Ring clipped = urbis::mvt::ClipRing(ring, box);
                    if (clipped.size() < 3) continue;
                    if (urbis::mvt::RingArea(ring) > 0 || entry.first.empty()) entry.first.push_back({std::move(clipped)});
                    else entry.first.back().push_back(std::move(clipped));
                }
                break;
            }
            default: break;
            }
        }
    }

    int64_t Vertex(const TPoint& p) {
        auto [it, added] = vertexIds.try_emplace({p.X, p.Y}, 0);
        if (added) it->second = nextNode++;
        return it->second;
    }

    osmium::Location Location(const TPoint& p) const {
        auto [lon, lat] = urbis::mvt::ToLonLat(p, zoom, extent);
        return osmium::Location(lon, lat);
    }

    void Write(const std::string& path) {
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
            w.refs.push_back(w.refs.front());
            ways.push_back(std::move(w));
        };
        for (auto& [id, entry] : lines) {
            bool first = true;
            for (const auto& chain : urbis::mvt::JoinLines(entry.first, 2)) {
                Way w{first && id > 0 ? id : nextWay++, {}, entry.second};
                for (const auto& p : chain) w.refs.push_back(Vertex(p));
                ways.push_back(std::move(w));
                first = false;
            }
        }
        for (auto& [key, entry] : areas) {
            auto& [polygons, tags] = entry;
            if (polygons.empty()) continue;
            if (key.first == 'w' && key.second > 0 && polygons.size() == 1 && polygons[0].size() == 1) {
                ringWay(polygons[0][0], key.second, tags);
                continue;
            }
            Relation r{key.first == 'r' && key.second > 0 ? key.second : nextRelation++, {}, tags};
            r.tags.emplace_back("type", "multipolygon");
            for (const auto& polygon : polygons)
                for (size_t i = 0; i < polygon.size(); ++i) {
                    const int64_t way = nextWay++;
                    ringWay(polygon[i], way, {});
                    r.members.push_back({way, i == 0 ? "outer" : "inner"});
                }
            relations.push_back(std::move(r));
        }

        osmium::io::Header header;
        header.set("generator", "urbis-mvt2osm");
        // The newest edit in the tiles dates the data.
        if (newest > 0) header.set("osmosis_replication_timestamp", osmium::Timestamp(newest).to_iso());
        osmium::io::Writer writer(osmium::io::File(path), header, osmium::io::overwrite::allow);
        osmium::memory::Buffer buffer(1 << 20, osmium::memory::Buffer::auto_grow::yes);
        auto flush = [&] {
            if (buffer.committed() > (1 << 19)) {
                writer(std::move(buffer));
                buffer = osmium::memory::Buffer(1 << 20, osmium::memory::Buffer::auto_grow::yes);
            }
        };
        auto addTags = [](auto& parent, const Tags& tags) {
            osmium::builder::TagListBuilder t(parent);
            for (const auto& [k, v] : tags)
                if (k.size() <= 255 && v.size() <= 255) t.add_tag(k, v);
        };
        std::map<int64_t, std::pair<TPoint, const Tags*>> allNodes;
        static const Tags kNone;
        for (const auto& [id, node] : nodes) allNodes[id] = {node.first, &node.second};
        for (const auto& [p, id] : vertexIds) allNodes.try_emplace(id, TPoint{p.first, p.second}, &kNone);
        for (const auto& [id, node] : allNodes) {
            {
                osmium::builder::NodeBuilder b(buffer);
                b.set_id(id).set_version(1).set_visible(true).set_location(Location(node.first));
                b.set_user("");
                addTags(b, *node.second);
            }
            buffer.commit();
            flush();
        }
        std::sort(ways.begin(), ways.end(), [](const Way& a, const Way& b) { return a.id < b.id; });
        for (const auto& w : ways) {
            {
                osmium::builder::WayBuilder b(buffer);
                b.set_id(w.id).set_version(1).set_visible(true);
                b.set_user("");
                {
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
        writer.close();
        std::fprintf(stderr, "urbis-mvt2osm: %zu nodes, %zu ways, %zu relations\n", allNodes.size(), ways.size(),
                     relations.size());
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: urbis-mvt2osm OUT.osm.pbf Z-X-Y.mvt...\n");
        return 2;
    }
    try {
        Converter converter;
        static const std::regex kName(R"((\d+)-(\d+)-(\d+)\.mvt)");
        for (int i = 2; i < argc; ++i) {
            const std::string name = std::filesystem::path(argv[i]).filename().string();
            std::smatch m;
            if (!std::regex_match(name, m, kName)) throw std::runtime_error(name + ": name is not Z-X-Y.mvt");
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) throw std::runtime_error(std::string(argv[i]) + ": cannot read");
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            converter.Add(urbis::mvt::ReadTile(bytes, std::stoi(m[1]), std::stoll(m[2]), std::stoll(m[3])));
            std::fprintf(stderr, "\rurbis-mvt2osm: tile %d of %d", i - 1, argc - 2);
        }
        std::fprintf(stderr, "\n");
        converter.Write(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "urbis-mvt2osm: %s\n", e.what());
        return 1;
    }
    return 0;
}
