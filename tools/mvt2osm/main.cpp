// urbis-mvt2osm: OpenStreetMap vector tiles (OSM QA tiles, every tag kept)
// back into an OpenStreetMap file, so that the city builder reads OSM data only.
//
// Points become nodes with their own ids. Lines are clipped to their tile and
// the pieces of one way (the same "@id") are joined where their ends meet.
// Polygons are clipped to their tile and kept as pieces: one piece is a closed
// way; several pieces, or holes, make a multipolygon relation.
//
// Usage: urbis-mvt2osm OUT.osm.pbf Z-X-Y.mvt...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "command_line.h"
#include "mvt_convert.h"

namespace {
const char kUsage[] =
    "usage: urbis-mvt2osm OUT.osm.pbf Z-X-Y.mvt...\n"
    "  Turns OpenStreetMap vector tiles (every tag kept) back into an OpenStreetMap\n"
    "  file; each tile's zoom, column and row come from its file name.\n";
}  // namespace

int main(int argc, char** argv) {
    if (const int status = urbis::tools::StandardOptions(argc, argv, "urbis-mvt2osm", kUsage); status >= 0) return status;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] != 0) return urbis::tools::UnknownOption("urbis-mvt2osm", argv[i]);
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        urbis::mvt::TOsmConverter converter;
        for (int i = 2; i < argc; ++i) {
            const auto name = urbis::mvt::ParseTileName(std::filesystem::path(argv[i]).filename().string());
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) throw std::runtime_error(std::string(argv[i]) + ": cannot read");
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            try {
                converter.Add(urbis::mvt::ReadTile(bytes, name.Zoom, name.X, name.Y));
            } catch (const std::exception& e) {
                throw std::runtime_error(std::string(argv[i]) + ": " + e.what());
            }
            std::fprintf(stderr, "\rurbis-mvt2osm: tile %d of %d", i - 1, argc - 2);
        }
        std::fprintf(stderr, "\n");
        const auto r = converter.Write(argv[1]);
        std::fprintf(stderr, "urbis-mvt2osm: %zu nodes, %zu ways, %zu relations; %zu tags dropped for control characters\n",
                     r.Nodes, r.Ways, r.Relations, r.DroppedTags);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "urbis-mvt2osm: %s\n", e.what());
        return 1;
    }
    return 0;
}
