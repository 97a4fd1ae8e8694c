// Any byte string read as a transit feed the way the city builder reads one.
// The bytes are cut at each 0x1E (record separator) into stops.txt,
// routes.txt, trips.txt, stop_times.txt, shapes.txt, calendar.txt,
// calendar_dates.txt and transfers.txt, in that order; a file past the last
// piece is missing. The first byte sets the size of the pieces
// the files are handed over in, so that records, quotes and the byte order
// mark fall across their edges.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gtfs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string_view> files;
    while (files.size() < 8) {
        const size_t cut = rest.find('\x1e');
        files.push_back(rest.substr(0, cut));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    static const char* const kNames[] = {"stops.txt",    "routes.txt",         "trips.txt",    "stop_times.txt",
                                         "shapes.txt",   "calendar.txt", "calendar_dates.txt", "transfers.txt"};
    auto open = [&](const std::string& name) -> std::unique_ptr<urbis::citybuild::TGtfsChunkReader> {
        for (size_t i = 0; i < files.size(); ++i)
            if (name == kNames[i])
                return std::make_unique<urbis::citybuild::TGtfsChunkReader>(
                    [text = files[i], at = size_t{0}, piece](char* buffer, size_t room) mutable {
                        const size_t n = std::min({piece, room, text.size() - at});
                        std::memcpy(buffer, text.data() + at, n);
                        at += n;
                        return n;
                    });
        return nullptr;
    };
    try {
        urbis::citybuild::ReadGtfs(open);
    } catch (const std::exception&) {
    }
    return 0;
}
