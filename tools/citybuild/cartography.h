// What makes the map read at every scale: a light copy of the main network
// for the small scales, names in tiers by scale band placed so that they do
// not cover one another, and icons on the notable places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classify.h"
#include "map/model/data_map.h"

namespace urbis::citybuild {

// ---- scale bands ------------------------------------------------------------------------
// Scales are pixels per 100 map units (metres); a text of size S map units is
// S × scale / 100 pixels high on screen.

// A band of scales where names are drawn at one size: from TextPixelsMin
// pixels at its lower end to TextPixelsMin × kLabelTierRatio at its upper one.
struct TLabelTier {
    double MinScale = 0, MaxScale = 0;
    float TextSize = 0;  // map units
};
// The tiers' scales and the texts' stored sizes are the map format's own
// (category::kLabelTier…, kLabelBasePixels): the renderer reads a place's
// rank from them. It draws names at the reader's sizes (label_placement.h),
// which the placement here makes room for.
constexpr double kLabelTierRatio = category::kLabelTierRatio;
constexpr double kLabelRepeatPixels = 450;  // a long street is named once per this many pixels
const std::vector<TLabelTier>& LabelTiers();

enum class TLabelKind : int32_t { Street = 0, District = 1, Water = 2 };
int32_t LabelCategory(size_t tier, TLabelKind kind);

// The two categories of notable-place icons: the landmarks of a district and the smaller places.
constexpr int32_t kLandmarkNotes = 300, kPlaceNotes = 301;
constexpr const char* kNoteLibrary = "Default";
constexpr int kNotePixels = 32;  // the pictures of Default.lib

// Every category this part of the map adds, in the order of their rows.
const std::vector<TMapCategory>& CartographyCategories();

// The estimated box a name covers on the map: its centre, half its length
// along the text and half its height, and the text's direction. A text's
// anchor is its top-left corner and it turns about that corner.
struct TLabelBox {
    double Cx = 0, Cy = 0, HalfW = 0, HalfH = 0, Cos = 1, Sin = 0;
};
double TextLength(size_t chars, double size);  // an upper estimate for the program's sans-serif face
TLabelBox BoxOfText(const TMpxMapText& text);
bool BoxesOverlap(const TLabelBox& a, const TLabelBox& b);

// The icon of a notable place and whether it is a landmark, if the place is notable.
struct TNotable {
    const char* Icon;  // a Maki icon name
    bool Landmark;
};
std::optional<TNotable> NotablePlace(const TTags& tags);
// Every icon NotablePlace can name: the icon library must hold them all.
std::vector<std::string> NotableIcons();

// ---- the writer -------------------------------------------------------------------------

struct TCartographyCounts {
    int Lines = 0, Texts = 0, Notes = 0;
};

class TCartographer {
public:
    // Scales the program can show: the project's smallest and largest.
    TCartographer(double minScale, double maxScale) : m_minScale(minScale), m_maxScale(maxScale) {}

    // A drawn line with its category (from LineCategory) and its transliterated name.
    void AddLine(const TTags& tags, int32_t category, const std::string& name, std::vector<TMapPoint> points);
    // A place name (place=suburb and the like) at a point.
    void AddPlace(const TTags& tags, const std::string& name, TMapPoint at);
    // A place that may be notable; `area` is the size of its outline (0 for a point).
    void AddNotable(const TTags& tags, const std::string& name, TMapPoint at, double area);

    // Writes the overview lines, the names and the icons into the map.
    TCartographyCounts Write(TDataMap& map);

private:
    struct TLine {
        int32_t Category;
        int Overview;  // overview kind, -1 when none
        std::string Name;
        std::vector<TMapPoint> Points;
    };
    struct TPlace {
        int Rank;  // 0 the city, 1 districts, 2 quarters, 3 neighbourhoods
        std::string Name;
        TMapPoint At;
    };
    struct TNote {
        TNotable What;
        std::string Name;
        TMapPoint At;
        double Area;
    };
    void WriteOverview(TDataMap& map, TCartographyCounts& counts) const;
    void WriteLabels(TDataMap& map, TCartographyCounts& counts) const;
    void WriteNotes(TDataMap& map, TCartographyCounts& counts) const;

    double m_minScale, m_maxScale;
    std::vector<TLine> m_lines;
    std::vector<TPlace> m_places;
    std::vector<TNote> m_notes;
};

// Starts a map object of a category with the category's look.
void BeginObject(TDataMap& map, uint8_t kind, const TMapCategory& category);

}  // namespace urbis::citybuild
