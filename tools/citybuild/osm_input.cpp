#include "osm_input.h"

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/relations/relations_manager.hpp>
#include <osmium/visitor.hpp>

#include <filesystem>
#include <stdexcept>

namespace urbis::citybuild {

namespace {

TTags TagsOf(const osmium::TagList& list) {
    TTags tags;
    for (const auto& t : list) tags.emplace_back(t.key(), t.value());
    return tags;
}

class Collector : public osmium::handler::Handler {
public:
    explicit Collector(TOsmData& data) : m_data(data) {}

    void node(const osmium::Node& n) {
        if (n.tags().empty() || !n.location().valid()) return;
        m_data.NodeIndex[n.id()] = m_data.Nodes.size();
        m_data.Nodes.push_back({n.id(), TagsOf(n.tags()), {n.location().lon(), n.location().lat()}});
    }

    void way(const osmium::Way& w) {
        const auto& tags = w.tags();
        // Roads, railways and waterways; untagged ways may be parts of routes.
        if (!tags.empty() && !tags.has_key("highway") && !tags.has_key("railway") && !tags.has_key("waterway") &&
            !tags.has_key("public_transport"))
            return;
        TOsmLine line{w.id(), TagsOf(tags), {}};
        for (const auto& nr : w.nodes())
            if (nr.location().valid()) line.Points.push_back({nr.location().lon(), nr.location().lat()});
        if (line.Points.size() < 2) return;
        m_data.LineIndex[w.id()] = m_data.Lines.size();
        m_data.Lines.push_back(std::move(line));
    }

    void area(const osmium::Area& a) {
        if (a.tags().empty()) return;
        TOsmArea area{a.orig_id(), TagsOf(a.tags()), {}};
        for (const auto& outer : a.outer_rings()) {
            std::vector<TLonLat> ring;
            for (const auto& nr : outer)
                if (nr.location().valid()) ring.push_back({nr.location().lon(), nr.location().lat()});
            if (ring.size() >= 3) area.Outers.push_back(std::move(ring));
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

private:
    TOsmData& m_data;
};

}  // namespace

TOsmData ReadOsm(const std::string& path, const std::function<void(const char*)>& progress) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error(path + ": no such file");
    TOsmData data;
    try {
        const osmium::io::File file(path);
        osmium::area::Assembler::config_type config;
        osmium::area::MultipolygonManager<osmium::area::Assembler> areas(config);
        progress("чтение отношений");
        osmium::relations::read_relations(file, areas);
        using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
        Index index;
        osmium::handler::NodeLocationsForWays<Index> locations(index);
        locations.ignore_errors();
        Collector collector(data);
        progress("чтение точек, линий и площадей");
        osmium::io::Reader reader(file);
        data.Timestamp = reader.header().get("osmosis_replication_timestamp");
        osmium::apply(reader, locations, collector, areas.handler([&collector](osmium::memory::Buffer&& buffer) {
            osmium::apply(buffer, collector);
        }));
        reader.close();
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    return data;
}

}  // namespace urbis::citybuild
