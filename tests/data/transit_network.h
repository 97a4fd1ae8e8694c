// A generated city network with a day's timetable, for the planner's tests
// and benchmarks: stops on a grid 300 m apart (every tenth a station of two
// platforms), routes wandering across the grid in both directions, a
// vehicle every `headway` seconds from 05:00 to midnight.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "data/journey_planner.h"

namespace urbis::transit::testing {

struct TNetworkShape {
    int Stops = 200;
    int Routes = 20;
    int StopsPerRoute = 12;
    int Headway = 900;
    uint32_t Seed = 1;
    // Besides the wandering routes, a line along every row and every column
    // of the grid, so that any stop reaches any other with a change or two.
    bool GridLines = false;
};

inline TTimetable GeneratedNetwork(const TNetworkShape& shape) {
    TTimetable t;
    std::mt19937 random(shape.Seed);
    const int side = std::max(2, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(shape.Stops)))));
    std::vector<std::vector<int32_t>> platformsAt(static_cast<size_t>(shape.Stops));
    for (int s = 0; s < shape.Stops; ++s) {
        const double x = (s % side) * 300.0, y = (s / side) * 300.0;
        const int platforms = s % 10 == 0 ? 2 : 1;
        for (int k = 0; k < platforms; ++k) {
            platformsAt[static_cast<size_t>(s)].push_back(static_cast<int32_t>(t.Platforms.size()));
            t.Platforms.push_back({s + 1, {}, x + k * 20.0, y});
        }
    }
    // A weekday service, and a weekend one that runs a route or two.
    t.Services.push_back({"weekday", 0x1F, 20000101, 20991231, {}});
    t.Services.push_back({"weekend", 0x60, 20000101, 20991231, {}});
    std::uniform_int_distribution<int> anyStop(0, shape.Stops - 1), step(0, 3), segment(90, 240);
    const int lines = shape.GridLines ? 2 * side : 0;
    for (int r = 0; r < shape.Routes + lines; ++r) {
        std::vector<int> stops;
        if (r >= shape.Routes) {
            const int k = (r - shape.Routes) / 2;
            for (int i = 0; i < side; ++i) {
                const int s = (r - shape.Routes) % 2 == 0 ? k * side + i : i * side + k;
                if (s < shape.Stops) stops.push_back(s);
            }
        } else {
            stops.push_back(anyStop(random));
        }
        while (r < shape.Routes && static_cast<int>(stops.size()) < shape.StopsPerRoute) {
            const int s = stops.back(), x = s % side, y = s / side;
            int next = s;
            for (int tries = 0; tries < 8 && (next == s || std::find(stops.begin(), stops.end(), next) != stops.end()); ++tries) {
                const int d = step(random);
                const int nx = std::clamp(x + (d == 0) - (d == 1), 0, side - 1), ny = std::clamp(y + (d == 2) - (d == 3), 0, side - 1);
                next = std::min(ny * side + nx, shape.Stops - 1);
            }
            if (next == s || std::find(stops.begin(), stops.end(), next) != stops.end()) break;
            stops.push_back(next);
        }
        if (stops.size() < 2) continue;
        std::vector<int> travel;
        for (size_t i = 1; i < stops.size(); ++i) travel.push_back(segment(random));
        const int service = r % 7 == 6 ? 1 : 0;
        for (int direction = 0; direction < 2; ++direction) {
            const int platform = direction;  // stations: one platform each way
            const int first = 5 * 3600 + static_cast<int>(random() % static_cast<uint32_t>(shape.Headway));
            for (int start = first; start < 24 * 3600; start += shape.Headway) {
                TTrip trip{r + 1, service, {}, {}};
                int at = start;
                for (size_t i = 0; i < stops.size(); ++i) {
                    const auto& p = platformsAt[static_cast<size_t>(stops[i])];
                    const int32_t where = p[std::min<size_t>(static_cast<size_t>(platform), p.size() - 1)];
                    trip.Calls.push_back({where, at, at + (i + 1 < stops.size() ? 20 : 0)});
                    if (i + 1 < stops.size()) at += 20 + travel[direction == 0 ? i : travel.size() - 1 - i];
                }
                t.Trips.push_back(std::move(trip));
            }
            std::reverse(stops.begin(), stops.end());
        }
    }
    return t;
}

}  // namespace urbis::transit::testing
