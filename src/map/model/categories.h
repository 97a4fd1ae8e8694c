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

namespace urbis::category {

// The city builder's names, in tiers by scale: category kFirstLabel + 3 × tier
// + kind (0 a street, 1 a place or district, 2 a river). Tier t covers the
// scales from kLabelTierFirstScale × kLabelTierRatio^t up by one ratio, and its
// texts are kLabelBasePixels × 100 / (its first scale) map units high, a place's
// more by its rank. The renderer draws these at the reader's sizes (label_placement.h).
constexpr int32_t kFirstLabel = 100, kLabelTiers = 32;
constexpr double kLabelTierFirstScale = 0.5, kLabelTierRatio = 1.5, kLabelBasePixels = 9.2;
enum class TLabelCategoryKind : int32_t { Street = 0, Place = 1, Water = 2 };
constexpr bool IsLabel(int32_t code) { return code >= kFirstLabel && code < kFirstLabel + 3 * kLabelTiers; }
constexpr TLabelCategoryKind LabelKindOf(int32_t code) { return static_cast<TLabelCategoryKind>((code - kFirstLabel) % 3); }
constexpr int32_t LabelTierOf(int32_t code) { return (code - kFirstLabel) / 3; }

}  // namespace urbis::category
