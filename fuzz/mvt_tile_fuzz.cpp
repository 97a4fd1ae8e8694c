// Any byte string read as a vector tile: decoded or refused with an
// exception, every decoded feature clipped as the converter clips it, and the
// tile converted and written out as an OpenStreetMap file, as the converter
// writes one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "mvt_convert.h"
#include "mvt_tile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string out =
        (std::filesystem::temp_directory_path() / ("fuzz_mvt_tile." + std::to_string(::getpid()) + ".osm.pbf")).string();
    try {
        const auto tile = urbis::mvt::ReadTile(std::string_view(reinterpret_cast<const char*>(data), size), 12, 7, 9);
        const urbis::mvt::TBox box{7 * static_cast<int64_t>(tile.Extent), 9 * static_cast<int64_t>(tile.Extent),
                                   8 * static_cast<int64_t>(tile.Extent), 10 * static_cast<int64_t>(tile.Extent)};
        for (const auto& f : tile.Features)
            for (const auto& part : f.Parts) {
                urbis::mvt::ClipLine(part, box);
                urbis::mvt::ClipRing(part, box);
            }
        urbis::mvt::TOsmConverter converter;
        converter.Add(tile);
        converter.Write(out);
    } catch (const std::exception&) {
    }
    std::error_code ec;
    std::filesystem::remove(out, ec);
    return 0;
}
