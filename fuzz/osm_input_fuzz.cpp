// Any byte string read as an OpenStreetMap file the way the city builder reads
// one: relations first, then nodes, ways and the areas assembled from them.
// Input starting with '<' goes in as .osm (XML), anything else as .osm.pbf.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "osm_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string stem =
        (std::filesystem::temp_directory_path() / ("fuzz_osm_input." + std::to_string(::getpid()))).string();
    const std::string path = stem + (size > 0 && data[0] == '<' ? ".osm" : ".osm.pbf");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        urbis::citybuild::ReadOsm(path, [](const char*) {});
    } catch (const std::exception&) {
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return 0;
}
