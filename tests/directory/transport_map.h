// The map the transport tests share: stops 1 to 4 along y = 500, the route
// lines 5001 (stops 1 to 3) and 5002 (stops 3 and 4), and the house MIRA 1
// beside stop 4.
#pragma once

#include <cstdint>
#include <vector>

#include "map/model/categories.h"
#include "map/model/data_map.h"

namespace urbis::directory::testing {

// Adds objects to the caller's map one at a time: AppendObject opens an entry, the buffer calls
// and SetPoint fill it, and PostObject finishes it. The house carries an address instead of an ID.
// It goes in last, so the firm card test finds it at ObjectCount() - 1.
inline void PutTransportTown(TDataMap& map) {
    for (int32_t stop = 1; stop <= 4; ++stop) {
        map.AppendObject();
        map.Buffer().Kind = cPixel;
        map.Buffer().ID = stop;
        map.Buffer().Category = category::kTransportStop;
        map.SetPoint(0, stop * 1000.0f, 500);
        map.PostObject();
    }
    // The middle of 5002 is x = 3500, where the route link test expects the view.
    const std::vector<std::pair<int32_t, std::vector<TMapPoint>>> lines = {{5001, {{1000, 500}, {3000, 500}}},
                                                                          {5002, {{3000, 500}, {4000, 500}}}};
    for (const auto& [id, points] : lines) {
        map.AppendObject();
        map.Buffer().Kind = cLine;
        map.Buffer().ID = id;
        map.Buffer().Category = category::kRouteLine;
        for (size_t i = 0; i < points.size(); ++i) map.SetPoint(static_cast<int>(i), points[i].X, points[i].Y);
        map.PostObject();
    }
    map.AppendObject();
    map.Buffer().Kind = cPolygon;
    // The corner nearest stop 4 is about 112 away, while stop 3 is over 900 away.
    const TMapPoint house[] = {{3900, 600}, {3950, 600}, {3950, 650}, {3900, 650}};
    for (int i = 0; i < 4; ++i) map.SetPoint(i, house[i].X, house[i].Y);
    map.BufferAddress() = {"", "MIRA", "1", "", ""};
    map.PostObject();
}

}  // namespace urbis::directory::testing
