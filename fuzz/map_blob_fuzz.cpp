// Any byte string read as a compressed map blob, whole and in pieces (the
// first byte sets the piece size) as it is streamed from the database.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "map/model/data_map.h"
#include "map/view/map_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    urbis::TDataMap map;
    urbis::TMapView view(map);
    map.LoadMapBlob(std::span<const uint8_t>(data, size));
    if (size > 1) {
        const size_t piece = data[0] + 1u;
        const std::span<const uint8_t> blob(data + 1, size - 1);
        size_t at = 0;
        map.LoadMapBlob(blob.size(), [&] {
            const size_t n = std::min(piece, blob.size() - at);
            const auto next = blob.subspan(at, n);
            at += n;
            return next;
        });
    }
    return 0;
}
