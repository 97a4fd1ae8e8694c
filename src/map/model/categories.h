// Map categories with a fixed meaning for the program, and the identifiers
// it gives the objects it adds to a map. Named once here: the city builder,
// the drawing rules, the data module and the window all use these names.
#pragma once

#include <cstdint>

namespace urbis::category {

constexpr int32_t kRailway = 49;        // drawn in the railway line style
constexpr int32_t kTransportStop = 68;  // object ID = the stop's ID
constexpr int32_t kRouteLine = 69;      // object ID = the route's map ID; only the chosen route shows
// Found by a typed address, objects of these categories are shown but do not blink.
constexpr int32_t kFirstUnblinked = 61, kLastUnblinked = 63;
constexpr int32_t kFirmBuilding = 400000;  // address markers of firms
constexpr int32_t kUserNote = 400001;      // the user's notes, placed by the program
constexpr int32_t kMapBanner = 400002;     // advertising pictures, placed by the program
constexpr int32_t kRealEstate = 400003;    // real-estate markers, placed by the program

// Object IDs of what the program places: a note's ID, a banner's firm ID, plus these.
constexpr int32_t kNoteIdBase = 1000000000;
constexpr int32_t kBannerIdBase = 5000000;

}  // namespace urbis::category
