// Decoded vector tiles gathered into one OpenStreetMap file: nodes, ways
// joined across tile edges, and multipolygon relations.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mvt_tile.h"

namespace urbis::mvt {

// A tile's place in the grid, as its file name "Z-X-Y.mvt" gives it.
struct TTileName {
    int Zoom = 0;
    int64_t X = 0, Y = 0;
};

// Throws std::runtime_error naming the file when the name is not Z-X-Y.mvt
// with a zoom of 0 to 30 and X and Y inside that zoom's grid.
TTileName ParseTileName(std::string_view fileName);

struct TWriteReport {
    size_t Nodes = 0, Ways = 0, Relations = 0;
    size_t DroppedTags = 0;  // keys or values holding control characters
};

class TOsmConverter {
public:
    // Throws std::runtime_error for a tile of another zoom or extent.
    void Add(const TTile& tile);

    // Writes the file, its format by its name (.osm, .osm.pbf, ...). The file
    // appears whole or not at all: it is written beside the target under
    // another name and renamed when complete.
    TWriteReport Write(const std::string& path);
    // The same to standard output, in `format` ("osm.pbf", "osm", "opl", ...).
    TWriteReport WriteStandardOutput(const std::string& format);

private:
    using Tags = std::vector<std::pair<std::string, std::string>>;
    using Ring = std::vector<TPoint>;
    using Polygon = std::vector<Ring>;  // outer ring first

    Tags CleanTags(const Tags& tags);
    int64_t Vertex(const TPoint& p);
    void WriteTo(const std::string& path, const std::string& format, TWriteReport& report);

    int m_zoom = -1;
    uint32_t m_extent = 0;
    std::map<int64_t, std::pair<TPoint, Tags>> m_nodes;
    std::map<int64_t, std::pair<std::vector<Ring>, Tags>> m_lines;  // pieces by way id
    std::map<std::pair<char, int64_t>, std::pair<std::vector<Polygon>, Tags>> m_areas;
    int64_t m_newest = 0;  // the data's date
    static constexpr int64_t kFirstNewId = 100000000000;  // beyond every real OpenStreetMap id
    int64_t m_nextNode = kFirstNewId, m_nextWay = kFirstNewId, m_nextRelation = kFirstNewId;
    std::map<std::pair<int64_t, int64_t>, int64_t> m_vertexIds;
    size_t m_droppedTags = 0;
};

}  // namespace urbis::mvt
