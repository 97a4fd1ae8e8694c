// Any byte string read as a map stream: must load or be refused, never crash,
// hang or allocate without bound.
#include <cstddef>
#include <cstdint>

#include "map/model/data_map.h"
#include "map/view/map_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    urbis::TDataMap map;
    urbis::TMapView view(map);
    view.SetClientSize(640, 480);
    map.OnError = [](const std::string&) {};
    urbis::ByteSource source(std::span<const uint8_t>(data, size));
    map.LoadMap(source, false);
    // Walk what was loaded the way drawing and the writer do.
    for (int32_t i = 0; i < map.ObjectCount(); ++i) {
        view.InView(i);
        map.EditObject(i);
        map.PostObject();
    }
    return 0;
}
