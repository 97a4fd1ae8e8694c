// Reading OpenStreetMap vector tiles (Mapbox Vector Tile encoding, as the OSM
// QA tiles are made: one layer, every tag kept, the object's id and type in
// the "@id" and "@type" properties) into features in global tile pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace urbis::mvt {

// A point in the global pixel grid of the tile's zoom level:
// tile x * extent + the point's column inside the tile.
struct TPoint {
    int64_t X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

enum class TGeometry { Unknown = 0, Point = 1, Line = 2, Polygon = 3 };

// The longest key or value a feature keeps, in bytes.
constexpr size_t kMaxTagBytes = 255;

struct TFeature {
    int64_t OsmId = 0;       // "@id"
    char OsmType = 0;        // 'n', 'w' or 'r' from "@type"; 0 when absent
    int64_t Timestamp = 0;   // "@timestamp", seconds since 1970
    TGeometry Geometry = TGeometry::Unknown;
    std::vector<std::pair<std::string, std::string>> Tags;  // without the "@" properties or over-long ones
    std::vector<std::vector<TPoint>> Parts;  // points, line parts, or rings
};

struct TTile {
    int Zoom = 0;
    int64_t X = 0, Y = 0;
    uint32_t Extent = 4096;
    std::vector<TFeature> Features;
};

// Decodes one tile. A damaged tile throws a std::exception (protozero's
// errors included); nothing is read beyond the given bytes.
TTile ReadTile(std::string_view bytes, int zoom, int64_t x, int64_t y);

// Signed area of a ring (twice the area; positive for an outer ring in tile
// orientation, Y pointing down).
double RingArea(const std::vector<TPoint>& ring);

// Clipping to an axis-aligned box.
struct TBox {
    int64_t MinX, MinY, MaxX, MaxY;
};
std::vector<std::vector<TPoint>> ClipLine(const std::vector<TPoint>& line, const TBox& box);
std::vector<TPoint> ClipRing(const std::vector<TPoint>& ring, const TBox& box);

// Joins line pieces whose ends meet (within `tolerance` pixels), keeping
// their direction where possible; returns the joined chains.
std::vector<std::vector<TPoint>> JoinLines(std::vector<std::vector<TPoint>> pieces, int64_t tolerance);

// Longitude and latitude of a global pixel.
std::pair<double, double> ToLonLat(const TPoint& p, int zoom, uint32_t extent);

}  // namespace urbis::mvt
