// A public transport network from a GTFS feed (a folder or a .zip archive):
// its stops, and each route with the stops its trips call at and its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "osm_input.h"

namespace urbis::citybuild {

struct TGtfsStop {
    std::string Id, Name;
    TLonLat At;
};

struct TGtfsRoute {
    std::string Id, Name;  // Name: "№" + short name and the long name, as far as given
    int RouteType = 0;     // as the feed gives it, basic (0..12) or extended (100..1799)
    // Indices into TGtfsFeed::Stops: the longest trip's stops in its order,
    // then the stops only the route's other trips call at (the way back
    // often stops at the platforms across the street).
    std::vector<uint32_t> Stops;
    size_t LongestTripStops = 0;   // how many of Stops the longest trip calls at
    std::vector<TLonLat> Shape;    // the longest trip's shape; empty when the feed has none for it
};

struct TGtfsFeed {
    std::vector<TGtfsStop> Stops;  // the stops some trip calls at
    std::vector<TGtfsRoute> Routes;  // the routes with at least one trip that calls at two stops
};

// One file of a feed read piece by piece: fills the buffer and returns how
// many bytes it wrote, 0 at the end; throws std::runtime_error when the file
// cannot be read.
using TGtfsChunkReader = std::function<size_t(char* buffer, size_t size)>;
// The named file's reader, or null when the feed has no such file.
using TGtfsOpener = std::function<std::unique_ptr<TGtfsChunkReader>(const std::string& name)>;

// The largest file of a feed, as stored or once inflated from its archive:
// a feed beyond it is no city's, and its records would fill the memory.
constexpr uint64_t kMaxGtfsFileBytes = 256ull << 20;
// An archive's entry of more than a mebibyte may inflate this many times
// its stored size at most.
constexpr uint64_t kMaxGtfsInflation = 100;

// Reads the feed at `path`: a folder or a zip archive holding stops.txt,
// routes.txt, trips.txt, stop_times.txt and optionally shapes.txt.
// Throws std::runtime_error naming the file and record for a missing file,
// a missing column, a damaged record or a reference to nothing, and at once
// for a file that is not a regular one (a FIFO, a device) or is larger than
// kMaxGtfsFileBytes (an archive's entry: by its declared size and its
// inflation, before it is inflated, and when it inflates beyond that). Zero bytes in fields are
// left out.
TGtfsFeed ReadGtfs(const std::string& path);
TGtfsFeed ReadGtfs(const TGtfsOpener& open);

// The parsed records of one CSV file (RFC 4180, an optional UTF-8 byte
// order mark): `row` receives each record after the header, its fields
// placed in the order of `columns` (empty for a column the file lacks).
// Columns the file has and `columns` does not name are ignored; a missing
// `required` column, a record with another number of fields than the
// header, or a malformed quote throws std::runtime_error.
void ReadGtfsTable(const std::string& fileName, TGtfsChunkReader& read, const std::vector<std::string>& columns,
                   const std::vector<std::string>& required,
                   const std::function<void(const std::vector<std::string_view>& fields, size_t record)>& row);

}  // namespace urbis::citybuild
