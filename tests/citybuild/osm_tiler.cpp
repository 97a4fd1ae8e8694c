/*
 * Makes the enlarged map in two stages. The input is first read whole into memory while the
 * largest ID and the extent of its nodes are measured, because the ID stride and the shifts of all
 * copies depend on both. Then the kept buffers are gone through once per object type and copy, and
 * the matching objects are copied, given new IDs, places and references, and handed to the writer.
 * The type is the outer loop, so the nodes of all copies are out before the first way.
 */
#include "osm_tiler.h"

#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm.hpp>
#include <osmium/visitor.hpp>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace urbis::citybuild {

TTileReport TileOsm(const std::string& input, const std::string& output, const TTileOptions& options) {
    if (options.Copies < 1 || options.Columns < 1) throw std::runtime_error("at least one copy in one column");
    osmium::io::Reader reader(input);
    osmium::io::Header header = reader.header();
    std::vector<osmium::memory::Buffer> buffers;
    TTileReport report;
    osmium::object_id_type largest = 0;
    double west = 180, east = -180, south = 90, north = -90;
    // At the end of the input read() gives an invalid buffer, which tests false and ends the loop.
    while (osmium::memory::Buffer buffer = reader.read()) {
        for (const auto& object : buffer.select<osmium::OSMObject>()) {
            largest = std::max(largest, static_cast<osmium::object_id_type>(object.positive_id()));
            if (object.type() == osmium::item_type::node) {
                const osmium::Location at = static_cast<const osmium::Node&>(object).location();
                // The object's ID has already counted towards the largest; only the extent leaves
                // out a node without a valid location.
                if (!at.valid()) continue;
                west = std::min(west, at.lon()), east = std::max(east, at.lon());
                south = std::min(south, at.lat()), north = std::max(north, at.lat());
            }
        }
        // Kept because each buffer is read again for every type and copy: 12 times with 4 copies.
        buffers.push_back(std::move(buffer));
    }
    reader.close();
    // The bounds start inverted and stay so unless a valid location came in. A single node gives a
    // zero extent and passes.
    if (west > east) throw std::runtime_error(input + ": no nodes to copy");
    report.Width = east - west, report.Height = north - south;
    // One stride serves all three types, so a relation member can be renumbered without a look at
    // its type.
    const osmium::object_id_type stride = largest + 1;
    header.set("generator", "urbis osm tiler");
    // The input's boxes cover only the original, not the copies around it.
    header.boxes().clear();
    osmium::io::Writer writer(output, header, osmium::io::overwrite::no);
    for (osmium::item_type type : {osmium::item_type::node, osmium::item_type::way, osmium::item_type::relation})
        for (int k = 0; k < options.Copies; ++k) {
            // With 2 columns, width 0.2 and overlap 0.15, copy 3 is in column 1 of row 1: 0.17
            // degrees east and one height south.
            const double dx = (k % options.Columns) * report.Width * (1 - options.Overlap);
            const double dy = -(k / options.Columns) * report.Height;
            const osmium::object_id_type shift = static_cast<osmium::object_id_type>(k) * stride;
            // Negative IDs move away from zero and keep their sign. With a largest ID of 100 the
            // stride is 101, so in copy 2 ID 5 becomes 207 and -5 becomes -207.
            auto moved = [shift](osmium::object_id_type id) { return id < 0 ? id - shift : id + shift; };
            for (const osmium::memory::Buffer& buffer : buffers) {
                osmium::memory::Buffer out(buffer.committed() + 1024, osmium::memory::Buffer::auto_grow::yes);
                for (const auto& object : buffer.select<osmium::OSMObject>()) {
                    if (object.type() != type) continue;
                    out.add_item(object);
                    // select() below sees committed items only.
                    out.commit();
                }
                // Adjust every copied object: its ID, its place, its references.
                for (auto& copy : out.select<osmium::OSMObject>()) {
                    copy.set_id(moved(copy.id()));
                    if (type == osmium::item_type::node) {
                        auto& node = static_cast<osmium::Node&>(copy);
                        const osmium::Location at = node.location();
                        if (at.valid()) node.set_location(osmium::Location(at.lon() + dx, at.lat() + dy));
                        ++report.Nodes;
                    } else if (type == osmium::item_type::way) {
                        for (osmium::NodeRef& ref : static_cast<osmium::Way&>(copy).nodes()) ref.set_ref(moved(ref.ref()));
                        ++report.Ways;
                    } else {
                        for (osmium::RelationMember& member : static_cast<osmium::Relation&>(copy).members())
                            member.set_ref(moved(member.ref()));
                        ++report.Relations;
                    }
                }
                if (out.committed() > 0) writer(std::move(out));
            }
        }
    // Closed by hand so that a failed write throws here; the writer's destructor would swallow it.
    writer.close();
    return report;
}

}  // namespace urbis::citybuild
