// A generated city laid out on a street grid: buildings with addresses, roads,
// labels, notes, a few curves, pictures and groups. The tools, tests and
// benchmarks use it where a real city is not needed.
#pragma once

#include <cstdint>

namespace urbis {

class TDataMap;

struct TSampleCityOptions {
    int32_t ObjectCount = 2000;
    uint32_t Seed = 1;
    bool WithPictures = true;
};

void BuildSampleCity(TDataMap& map, const TSampleCityOptions& options);

}  // namespace urbis
