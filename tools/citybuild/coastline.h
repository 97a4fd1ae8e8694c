// The sea of a coastal extract. OpenStreetMap draws the coast as ways with
// the land on their left; an extract cuts them at its edges. Joined end to
// end and closed along the extract's bounds, they give the sea's polygons.
#pragma once

#include <vector>

#include "osm_input.h"

namespace urbis::citybuild {

struct TLonLatBox {
    double West = 0, South = 0, East = 0, North = 0;
};

struct TCoast {
    std::vector<std::vector<TLonLat>> Sea;      // polygons of water
    std::vector<std::vector<TLonLat>> Islands;  // land inside the sea, drawn over it
    int LooseEnds = 0;  // ends of the coast inside the bounds, taken straight to the nearest edge
};

// `ways` are the coastline ways in their own direction; `box` holds them all.
TCoast SeaFromCoastlines(const std::vector<const std::vector<TLonLat>*>& ways, const TLonLatBox& box);

}  // namespace urbis::citybuild
