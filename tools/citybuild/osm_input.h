// An OpenStreetMap file (.osm, .osm.bz2, .osm.pbf) read into what the city
// builder needs: tagged points, lines, areas and route relations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "classify.h"

namespace urbis::citybuild {

struct TLonLat {
    double Lon = 0, Lat = 0;
};

struct TOsmNode {
    int64_t Id = 0;
    TTags Tags;
    TLonLat At;
};

// A node that only names an address: where it is and its street (it has a
// number too). Cities map hundreds of thousands of them on a few thousand
// streets: the street is kept once, in TOsmData::AddressStreets.
struct TOsmAddressPoint {
    TLonLat At;
    uint32_t Street = 0;  // its place in AddressStreets
};

struct TOsmLine {
    int64_t Id = 0;
    TTags Tags;
    std::vector<TLonLat> Points;
};

struct TOsmArea {
    int64_t Id = 0;  // the way's or relation's id
    TTags Tags;
    std::vector<std::vector<TLonLat>> Outers;  // holes are left out
};

struct TOsmMember {
    char Type = 'n';  // 'n', 'w', 'r'
    int64_t Ref = 0;
    std::string Role;
};

struct TOsmRoute {
    int64_t Id = 0;
    TTags Tags;
    std::vector<TOsmMember> Members;  // in the relation's order
};

// Rings of areas left off the map, by why.
struct TDroppedRings {
    int TooFewPoints = 0;  // fewer than three distinct points: no area at all
    int Unclosed = 0;      // an area's way whose ends do not meet
    int BrokenMultipolygon = 0;  // a multipolygon relation whose ways make up no ring
    int TooLong = 0;       // an area's one way longer than a way may be (kMaxWayNodes)
    int Total() const { return TooFewPoints + Unclosed + BrokenMultipolygon + TooLong; }
};

// OpenStreetMap itself stores at most 2000 nodes in a way; a file may hold
// longer ones (made up, or joined by an editor). A longer line is split into
// pieces of this many nodes, each ending where the next begins, and a longer
// area's way is left out: no handler ever holds such a way whole.
constexpr size_t kMaxWayNodes = 2000;

// How much of the input had to be put in order before it could be read:
// libosmium reads nodes, then ways, then relations, each by rising ID, while
// Overpass downloads and files saved by editors (negative IDs) come in any order.
struct TInputOrder {
    size_t Objects = 0;     // objects in the input
    size_t OutOfPlace = 0;  // objects found before one that should come after them
    size_t Sorted = 0;      // objects sorted (all of them once any is out of place)
    size_t Duplicates = 0;  // objects listed twice (the newest version kept)
    size_t SplitWays = 0;   // ways longer than kMaxWayNodes, split into pieces
};

struct TOsmData {
    std::vector<TOsmNode> Nodes;  // tagged nodes of use only
    std::vector<TOsmAddressPoint> AddressPoints;  // nodes with a street and number and nothing else of use
    std::vector<std::string> AddressStreets;      // the streets they name, each once
    std::vector<TOsmLine> Lines;  // ways that can be roads, railways, waterways or route parts
    std::vector<TOsmArea> Areas;
    std::vector<TOsmRoute> Routes;  // type=route relations
    std::string Timestamp;          // the data's date (ISO), empty when unknown
    TDroppedRings DroppedRings;
    int RingsKeptAsDrawn = 0;       // closed ways the area assembler refused (crossing themselves)
    size_t DroppedForBrokenTags = 0;  // objects whose tags held a zero byte
    TInputOrder Order;
    size_t NodesLeftOut = 0;  // tagged nodes that are nothing the city shows or finds (address points)
    // Where those lie: the map still covers them.
    double LeftOutWest = 1e9, LeftOutEast = -1e9, LeftOutSouth = 1e9, LeftOutNorth = -1e9;
    std::unordered_map<int64_t, size_t> NodeIndex, LineIndex;  // id → position
};

// Throws std::runtime_error with a readable message for a missing or unreadable file.
TOsmData ReadOsm(const std::string& path, const std::function<void(const char*)>& progress);
// The same, telling the share of the file read so far (0…1) as it goes.
TOsmData ReadOsm(const std::string& path, const std::function<void(const char* step, double done)>& progress);

}  // namespace urbis::citybuild
