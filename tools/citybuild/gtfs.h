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
    // The station the stop is a platform of (parent_station); empty when none.
    std::string Station, StationName;
    TLonLat StationAt;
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
    int64_t Color = -1;            // route_color as 0xRRGGBB; -1 when not given
};

// A trip's timetable: its calls in stop_sequence order, times in seconds
// after the service day's midnight (times the feed leaves out between two
// it gives are shared out evenly between them).
struct TGtfsCall {
    uint32_t Stop = 0;  // index into TGtfsFeed::Stops
    int32_t Arrival = 0, Departure = 0;
};
struct TGtfsTrip {
    std::string Id;
    uint32_t Route = 0;   // index into TGtfsFeed::Routes
    uint32_t Service = 0; // index into TGtfsFeed::Services
    std::vector<TGtfsCall> Calls;
};
// calendar.txt and calendar_dates.txt: weekdays (bit 0 Monday … bit 6
// Sunday) between two dates (yyyymmdd), and dates added (1) or removed (2).
struct TGtfsService {
    std::string Id;
    uint8_t Days = 0;
    int32_t StartDate = 0, EndDate = 0;
    std::vector<std::pair<int32_t, int8_t>> Exceptions;
};
// transfers.txt between two served stops (a station's transfer applies to
// each of its platforms): the seconds a change takes, or -1 when the feed
// says it cannot be made.
struct TGtfsTransfer {
    uint32_t From = 0, To = 0;
    int32_t Seconds = 0;
};

struct TGtfsFeed {
    std::vector<TGtfsStop> Stops;  // the stops some trip calls at
    std::vector<TGtfsRoute> Routes;  // the routes with at least one trip that calls at two stops
    // The timetable: the trips of those routes whose stop times give times
    // and whose service is known; empty for a feed without times.
    std::vector<TGtfsTrip> Trips;
    std::vector<TGtfsService> Services;
    std::vector<TGtfsTransfer> Transfers;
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
// routes.txt, trips.txt, stop_times.txt and optionally shapes.txt,
// calendar.txt, calendar_dates.txt and transfers.txt.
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
