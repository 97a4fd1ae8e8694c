// Any byte string read as a vector tile: decoded or refused with an
// exception, and every decoded feature clipped as the converter clips it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "mvt_tile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto tile = urbis::mvt::ReadTile(std::string_view(reinterpret_cast<const char*>(data), size), 12, 7, 9);
        const urbis::mvt::TBox box{7 * static_cast<int64_t>(tile.Extent), 9 * static_cast<int64_t>(tile.Extent),
                                   8 * static_cast<int64_t>(tile.Extent), 10 * static_cast<int64_t>(tile.Extent)};
        for (const auto& f : tile.Features)
            for (const auto& part : f.Parts) {
                urbis::mvt::ClipLine(part, box);
                urbis::mvt::ClipRing(part, box);
            }
    } catch (const std::exception&) {
    }
    return 0;
}
