// Any byte string read as an icon library, and every picture in it decoded.
#include <cstddef>
#include <cstdint>

#include "map/render/icon_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    urbis::TMpxIconList library;
    library.Load(std::span<const uint8_t>(data, size));
    for (size_t i = 0; i < library.Count() && i < 40; ++i) library.PictureByIndex(static_cast<int32_t>(i));
    return 0;
}
