// Any byte string read as a compressed map blob.
#include <cstddef>
#include <cstdint>

#include "map/model/data_map.h"
#include "map/view/map_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    urbis::TDataMap map;
    urbis::TMapView view(map);
    map.LoadMapBlob(std::span<const uint8_t>(data, size));
    return 0;
}
