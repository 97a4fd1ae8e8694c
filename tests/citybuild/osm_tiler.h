// A bigger city from a real one for tests and figures: shifted copies of an
// OpenStreetMap file side by side, each with IDs of its own.
#pragma once

#include <cstddef>
#include <string>

namespace urbis::citybuild {

struct TTileOptions {
    int Copies = 4;
    int Columns = 2;         // copies per row; rows follow
    double Overlap = 0.15;   // how much of its width a copy lies over the one west of it
};

struct TTileReport {
    size_t Nodes = 0, Ways = 0, Relations = 0;
    double Width = 0, Height = 0;  // the input's extent, degrees
};

// Writes `output` (its format by its name; it must not exist) in
// libosmium's order: every copy's nodes, then ways, then relations. Copy k
// lies k % Columns widths (less the overlap) east and k / Columns heights
// south of the original; its IDs are the original's plus k times a stride
// above every ID of the input. Throws std::runtime_error on failure.
TTileReport TileOsm(const std::string& input, const std::string& output, const TTileOptions& options);

}  // namespace urbis::citybuild
