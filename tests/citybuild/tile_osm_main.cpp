// tile_osm INPUT OUTPUT COPIES [COLUMNS]: a bigger city of shifted copies of a real one, for figures.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "osm_tiler.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fputs("usage: tile_osm INPUT OUTPUT COPIES [COLUMNS]\n", stderr);
        return 2;
    }
    urbis::citybuild::TTileOptions options;
    options.Copies = std::atoi(argv[3]);
    options.Columns = argc == 5 ? std::atoi(argv[4]) : 2;
    try {
        const auto r = urbis::citybuild::TileOsm(argv[1], argv[2], options);
        std::printf("%zu nodes, %zu ways, %zu relations\n", r.Nodes, r.Ways, r.Relations);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tile_osm: %s\n", e.what());
        return 1;
    }
    return 0;
}
