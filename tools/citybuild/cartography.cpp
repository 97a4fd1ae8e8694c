#include "cartography.h"

#include "map/render/label_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "map/model/cp1251.h"

namespace urbis::citybuild {

namespace {

// ---- the overview copy of the main network ------------------------------------------------
// A road drawn in metres is lost at the small scales (24 m is a pixel at scale 4).
// Below the scale where its own width shows, a main line gets copies whose
// widths stay between 1.5 and 3 pixels: one per band of scales that double.

struct TOverviewKind {
    const char* Name;
    int32_t Detail;       // the category of the full drawing
    double DetailFrom;    // the scale from which the full drawing shows
    double Pixels;        // width at a band's lower end; twice that at its upper end
    int32_t Color;
    int32_t Layer;
    double From;          // no copy below this scale
};
const TOverviewKind kOverviewKinds[] = {
    {"Магистрали", kMajorRoad, 8, 1.5, 0x2E7FE0, 6, 0},
    {"Главные улицы", kPrimaryRoad, 8, 1.5, 0x3CB4EC, 5, 0},
    {"Улицы", kStreet, 8, 1.0, 0x78B4D0, 4, 0},
    {"Железные дороги", kRailway, 34, 1.2, 0x707070, 7, 0},
    {"Реки", kWaterway, 5.1, 1.5, 0xDFD3AA, -5, 0},
};
// Label ids start at 100 and take three per tier, so they stay below this number while there are
// at most 33 tiers.
constexpr int32_t kFirstOverviewCategory = 200;

struct TBand {
    double Min, Max;
    int Index;
};

// Bands [0,1) [1,2) [2,4) ... up to where the full drawing takes over; a
// short last band is joined to the one before it.
std::vector<TBand> OverviewBands(const TOverviewKind& kind) {
    std::vector<TBand> bands;
    for (int i = 0;; ++i) {
        const double min = i == 0 ? 0 : std::ldexp(1.0, i - 1);
        if (min >= kind.DetailFrom) break;
        double max = std::min(std::ldexp(1.0, i), kind.DetailFrom);
        // For railways the band from 16 would end at 32, and 34 / 32 is under 1.25, so it is
        // stretched to 34. For rivers 5.1 / 4 is 1.275, so the short band from 4 to 5.1 stays on
        // its own.
        if (kind.DetailFrom / max < 1.25) max = kind.DetailFrom;
        // The index counts from scale 0 even when lower bands are skipped: the streets' one band
        // has index 3 and so the id 223.
        if (min >= kind.From) bands.push_back({min, max, i});
        if (max >= kind.DetailFrom) break;
    }
    return bands;
}

// The scale at which a band's line is exactly Pixels wide. The first band starts at 0, which would
// divide by zero in the width formula, so 0.5 stands in: 1.5 pixels give 300 m, which is 3 pixels
// at scale 1.
double BandReference(const TBand& band) { return std::max(band.Min, 0.5); }

// Returns the row of kOverviewKinds the line is copied for, or -1 for no copies. Ramps, whose
// highway value ends in "_link", share a category with their main road and are told apart by the
// tag. A line with -1 can still be kept by AddLine for its name.
int OverviewKindOf(const TTags& tags, int32_t category) {
    const std::string_view highway = Tag(tags, "highway");
    const bool link = highway.size() > 5 && highway.substr(highway.size() - 5) == "_link";
    for (size_t k = 0; k < std::size(kOverviewKinds); ++k) {
        if (kOverviewKinds[k].Detail != category || link) continue;
        // Main lines only: sidings and yards would draw the stations as tangles.
        if (category == kRailway && (Tag(tags, "railway") != "rail" || !Tag(tags, "service").empty())) return -1;
        if (category == kWaterway && Tag(tags, "waterway") != "river") return -1;
        return static_cast<int>(k);
    }
    return -1;
}

// Douglas-Peucker: the points that keep the line within `tolerance`.
void Simplify(const std::vector<TMapPoint>& in, double tolerance, std::vector<TMapPoint>& out) {
    out.clear();
    if (in.size() < 3) {
        out = in;
        return;
    }
    std::vector<char> keep(in.size(), 0);
    keep.front() = keep.back() = 1;
    // Ranges wait on a stack instead of in recursive calls, so a very long line can't exhaust the
    // call stack.
    std::vector<std::pair<size_t, size_t>> stack{{0, in.size() - 1}};
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        const double ax = in[a].X, ay = in[a].Y, dx = in[b].X - ax, dy = in[b].Y - ay;
        const double len = std::hypot(dx, dy);
        // A range with no points between its ends keeps -1, which is below a tolerance of zero or
        // more, so the splitting ends there.
        double worst = -1;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i) {
            // The cross product over the chord's length is the distance from the chord's line: for
            // (0,0), (50,3), (100,0) it is 300 / 100 = 3, so a tolerance of 6.25 drops the middle
            // point. In a closed ring the two ends coincide and the chord has no length, so the
            // distance from that end is used.
            const double d = len > 0 ? std::fabs((in[i].X - ax) * dy - (in[i].Y - ay) * dx) / len
                                     : std::hypot(in[i].X - ax, in[i].Y - ay);
            if (d > worst) worst = d, at = i;
        }
        if (worst > tolerance) {
            keep[at] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
    for (size_t i = 0; i < in.size(); ++i)
        if (keep[i]) out.push_back(in[i]);
}

// ---- names ---------------------------------------------------------------------------

struct TLabelLook {
    const char* Name;
    int32_t Text, Halo, Layer;
    uint8_t Font;
};
const TLabelLook kLabelLooks[] = {
    {"Названия улиц", 0x303030, 0xFFFFFF, 20, 0},
    {"Названия районов", 0x6A3A70, 0xFFFFFF, 21, 1},
    {"Названия рек", 0xA86A28, 0xFFFFFF, 19, 0},
};
constexpr int32_t kFirstLabelCategory = category::kFirstLabel;

// A deque doesn't move its elements when it grows at the end, so the c_str() pointers handed out
// by Stored stay good. A vector would move them, and short names held inside the string object
// would be left dangling.
std::deque<std::string>& NameStore() {
    static std::deque<std::string> names;  // category names live as long as the rows that point at them
    return names;
}

const char* Stored(std::string name) { return NameStore().emplace_back(std::move(name)).c_str(); }

std::string ScaleText(double scale) {
    char buffer[32];
    // Two significant digits below 10, whole numbers from there on: 5.1 stays "5.1" and 34 is
    // "34".
    std::snprintf(buffer, sizeof buffer, scale < 10 ? "%.2g" : "%.0f", scale);
    return buffer;
}

// Names of a street kind show from the scale where its line does.
double StreetLabelsFrom(int32_t category) {
    switch (category) {
        case kMajorRoad:
        case kPrimaryRoad: return 0;
        case kStreet: return 4;
        case kLocalStreet: return 12;
        default: return 34;
    }
}

// Which names come first where two collide: the city and its districts,
// then the streets by rank, the river, the smaller places.
int StreetPriority(int32_t category) {
    switch (category) {
        case kMajorRoad: return 2;
        case kPrimaryRoad: return 3;
        case kStreet: return 4;
        case kLocalStreet: return 7;
        default: return 9;
    }
}

struct TPlaceRank {
    int Priority;
    double From, To;  // tiers whose lower end lies here
};
// Indexed by the rank AddPlace assigns. A tier is judged by its lower end alone, so a city's name
// is in the tiers that start below 6 and stays visible to the end of the last of them.
const TPlaceRank kPlaceRanks[] = {{0, 0, 6}, {1, 0, 60}, {6, 5, 150}, {8, 12, 300}};

// A chain of ways of one name joined end to end, with the distance walked to each point.
struct TChain {
    TLabelKind Kind;
    int Priority;
    double From;  // the smallest scale its names show at
    std::string Name;
    std::vector<TMapPoint> Points;
    std::vector<double> Walked;
    double Length() const { return Walked.empty() ? 0 : Walked.back(); }
    TMapPoint At(double d) const {
        // Finds the first point farther along than d, so d lies between that point and the one
        // before. With Walked 0, 100, 250 and d = 175 it is point 2, and t = 75 / 150 puts the
        // result halfway along the second piece. Distances off either end give the end point.
        const size_t i = static_cast<size_t>(std::upper_bound(Walked.begin(), Walked.end(), d) - Walked.begin());
        if (i == 0) return Points.front();
        if (i >= Points.size()) return Points.back();
        const double seg = Walked[i] - Walked[i - 1];
        const double t = seg > 0 ? (d - Walked[i - 1]) / seg : 0;
        return {static_cast<float>(Points[i - 1].X + (Points[i].X - Points[i - 1].X) * t),
                static_cast<float>(Points[i - 1].Y + (Points[i].Y - Points[i - 1].Y) * t)};
    }
    // How far the stretch [d0, d1] strays from its chord.
    double Bend(double d0, double d1, TMapPoint a, TMapPoint b) const {
        const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::max(1e-6, std::hypot(dx, dy));
        double worst = 0;
        const size_t first = static_cast<size_t>(std::upper_bound(Walked.begin(), Walked.end(), d0) - Walked.begin());
        for (size_t i = first; i < Points.size(); ++i) {
            if (Walked[i] >= d1) break;
            worst = std::max(worst, std::fabs((Points[i].X - a.X) * dy - (Points[i].Y - a.Y) * dx) / len);
        }
        return worst;
    }
};

int64_t EndKey(const TMapPoint& p) {
    return (static_cast<int64_t>(std::lround(p.X * 10)) << 32) ^ static_cast<uint32_t>(std::lround(p.Y * 10));
}

// Ways of one name, joined where one ends where another begins.
std::vector<std::vector<TMapPoint>> JoinWays(std::vector<const std::vector<TMapPoint>*> ways) {
    std::unordered_multimap<int64_t, size_t> ends;
    for (size_t i = 0; i < ways.size(); ++i) {
        ends.emplace(EndKey(ways[i]->front()), i);
        ends.emplace(EndKey(ways[i]->back()), i);
    }
    std::vector<char> used(ways.size(), 0);
    // Finding a way also marks it as used, so a way enters one chain once. This also ends the
    // loops below when a chain closes on itself.
    auto take = [&](const TMapPoint& p) -> std::optional<size_t> {
        auto [lo, hi] = ends.equal_range(EndKey(p));
        for (auto it = lo; it != hi; ++it)
            if (!used[it->second]) return used[it->second] = 1, it->second;
        return std::nullopt;
    };
    std::vector<std::vector<TMapPoint>> chains;
    for (size_t i = 0; i < ways.size(); ++i) {
        if (used[i]) continue;
        used[i] = 1;
        std::deque<TMapPoint> chain(ways[i]->begin(), ways[i]->end());
        while (auto next = take(chain.back())) {
            const auto& w = *ways[*next];
            // The shared point is already in the chain and is left out. A way that touches with
            // its far end is walked backwards.
            if (EndKey(w.front()) == EndKey(chain.back())) chain.insert(chain.end(), w.begin() + 1, w.end());
            else chain.insert(chain.end(), w.rbegin() + 1, w.rend());
        }
        while (auto next = take(chain.front())) {
            const auto& w = *ways[*next];
            if (EndKey(w.back()) == EndKey(chain.front())) chain.insert(chain.begin(), w.begin(), w.end() - 1);
            else chain.insert(chain.begin(), w.rbegin(), w.rend() - 1);
        }
        chains.emplace_back(chain.begin(), chain.end());
    }
    return chains;
}

// The labels of one tier placed so far, by grid cell.
class TPlacedLabels {
public:
    explicit TPlacedLabels(double cell) : m_cell(cell) {}
    bool Fits(const TLabelBox& box, const std::string& name, double sameNameGap) const {
        // Returning from the lambda doesn't stop ForCells, so the flag makes the remaining cells
        // cheap to pass over.
        bool fits = true;
        ForCells(box, [&](int64_t key) {
            auto it = m_cells.find(key);
            if (!fits || it == m_cells.end()) return;
            for (size_t i : it->second)
                if (BoxesOverlap(box, m_boxes[i])) {
                    fits = false;
                    return;
                }
        });
        if (!fits) return false;
        // Repeats of one name are kept apart by the distance between centres, even where their
        // boxes are clear of each other.
        auto same = m_byName.find(name);
        if (same != m_byName.end())
            for (const TMapPoint& p : same->second)
                if (std::hypot(p.X - box.Cx, p.Y - box.Cy) < sameNameGap) return false;
        return true;
    }
    void Add(const TLabelBox& box, const std::string& name) {
        const size_t index = m_boxes.size();
        m_boxes.push_back(box);
        ForCells(box, [&](int64_t key) { m_cells[key].push_back(index); });
        m_byName[name].push_back({static_cast<float>(box.Cx), static_cast<float>(box.Cy)});
    }

private:
    template <class F> void ForCells(const TLabelBox& b, F&& f) const {
        // Half the width and height of the upright rectangle around the turned box. A box of half
        // sizes 30 and 6 turned by 90 degrees reaches 6 sideways and 30 up and down.
        const double ex = std::fabs(b.Cos) * b.HalfW + std::fabs(b.Sin) * b.HalfH;
        const double ey = std::fabs(b.Sin) * b.HalfW + std::fabs(b.Cos) * b.HalfH;
        const int x0 = static_cast<int>(std::floor((b.Cx - ex) / m_cell)), x1 = static_cast<int>(std::floor((b.Cx + ex) / m_cell));
        const int y0 = static_cast<int>(std::floor((b.Cy - ey) / m_cell)), y1 = static_cast<int>(std::floor((b.Cy + ey) / m_cell));
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) f((static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(y));
    }
    double m_cell;
    std::vector<TLabelBox> m_boxes;
    std::unordered_map<int64_t, std::vector<size_t>> m_cells;
    std::unordered_map<std::string, std::vector<TMapPoint>> m_byName;
};

// A text of `size` centred at `c`, turned by `degrees` (counter-clockwise on screen).
TMpxMapText CentredText(const std::string& cp1251Text, TMapPoint c, double degrees, double size, uint8_t font) {
    TMpxMapText text;
    text.Angle = static_cast<int32_t>(std::lround(degrees * 10));
    text.Size = static_cast<float>(size);
    text.Font = font;
    text.Text = cp1251Text;
    // Uses the angle already rounded to tenths of a degree, the one BoxOfText will read, so both
    // agree on the centre.
    const double rad = text.Angle / 10.0 * M_PI / 180;
    const double w = TextLength(cp1251Text.size(), size);
    text.X = static_cast<float>(c.X - std::cos(rad) * w / 2 - std::sin(rad) * size * 0.55);
    text.Y = static_cast<float>(c.Y + std::sin(rad) * w / 2 - std::cos(rad) * size * 0.55);
    return text;
}

// A place a name may take: its centre and its direction (degrees).
struct TChoice {
    TMapPoint Centre;
    double Angle;
};

// A name waiting for its place in a tier. The last tiers hold a candidate
// for every few hundred metres of every street, millions on a big city:
// a candidate keeps only what it comes from, and its places and texts are
// worked out again (the same way, so to the same values) when it is placed.
struct TCandidate {
    int Priority;
    double Weight;
    uint32_t Source;  // a place's or a chain's index
    int32_t Part;     // which of a chain's names along it; -1 for a place
};

}  // namespace

// ---- tables -------------------------------------------------------------------------------

const std::vector<TLabelTier>& LabelTiers() {
    static const std::vector<TLabelTier> tiers = [] {
        std::vector<TLabelTier> t;
        // Enough tiers for any project: from half a pixel per 100 m up past the largest scale.
        for (double s = category::kLabelTierFirstScale; s < 4000; s *= kLabelTierRatio)
            t.push_back({s, s * kLabelTierRatio, static_cast<float>(category::kLabelBasePixels * 100 / s)});
        return t;
    }();
    return tiers;
}

int32_t LabelCategory(size_t tier, TLabelKind kind) {
    return kFirstLabelCategory + static_cast<int32_t>(tier) * 3 + static_cast<int32_t>(kind);
}

// Built once and not changed afterwards, so the writers may keep pointers to its rows. The ids
// here and those the writers search for must change together, as a search that finds nothing
// leaves a null pointer that is then dereferenced.
const std::vector<TMapCategory>& CartographyCategories() {
    static const std::vector<TMapCategory> categories = [] {
        std::vector<TMapCategory> c;
        for (size_t k = 0; k < std::size(kOverviewKinds); ++k) {
            const TOverviewKind& kind = kOverviewKinds[k];
            for (const TBand& band : OverviewBands(kind)) {
                const std::string name =
                    std::string(kind.Name) + " (обзор " + ScaleText(band.Min) + "–" + ScaleText(band.Max) + ")";
                // The width is in metres: 1.5 pixels in the band from 4 to 8 give 1.5 * 100 / 4 =
                // 37.5 m, which is 1.5 pixels at scale 4 and 3 at scale 8.
                c.push_back({kFirstOverviewCategory + static_cast<int32_t>(k) * 10 + band.Index, Stored(name),
                             kind.Color, kind.Color, kind.Layer, kind.Pixels * 100 / BandReference(band), 0, 1, false,
                             false, band.Min, band.Max});
            }
        }
        const auto& tiers = LabelTiers();
        for (size_t t = 0; t < tiers.size(); ++t)
            for (int32_t kind = 0; kind < 3; ++kind) {
                const TLabelLook& look = kLabelLooks[kind];
                const std::string name =
                    std::string(look.Name) + " " + ScaleText(tiers[t].MinScale) + "–" + ScaleText(tiers[t].MaxScale);
                // Text in the pen colour, halo in the brush colour.
                c.push_back({LabelCategory(t, static_cast<TLabelKind>(kind)), Stored(name), look.Halo, look.Text,
                             look.Layer, 0, 0, 0, false, false, tiers[t].MinScale, tiers[t].MaxScale});
            }
        // The lower scales 25 and 50 of these two rows are also what WriteNotes measures the
        // distance between icons by.
        c.push_back({kLandmarkNotes, "Значимые места", 0xFFFFFF, 0x000000, 26, 0, 0, 0, false, false, 25, 0});
        c.push_back({kPlaceNotes, "Учреждения и места отдыха", 0xFFFFFF, 0x000000, 26, 0, 0, 0, false, false, 50, 0});
        return c;
    }();
    return categories;
}

// An estimate of 0.6 of the size per letter, with no font measured: 10 letters of size 20 come to
// 120. It counts bytes as letters, which holds for CP1251 but would double Cyrillic text in UTF-8.
double TextLength(size_t chars, double size) { return static_cast<double>(chars) * 0.6 * size; }

TLabelBox BoxOfText(const TMpxMapText& text) {
    const double rad = text.Angle / 10.0 * M_PI / 180;
    const double ux = std::cos(rad), uy = -std::sin(rad);  // along the text; the map's y runs down
    const double vx = -uy, vy = ux;                         // down the text
    const double w = TextLength(text.Text.size(), text.Size);
    TLabelBox b;
    b.Cx = text.X + ux * w / 2 + vx * text.Size * 0.55;
    b.Cy = text.Y + uy * w / 2 + vy * text.Size * 0.55;
    b.HalfW = w / 2;
    // A little more than half the text size, so the box reaches 0.05 of the size above the text's
    // corner and 1.15 below it.
    b.HalfH = text.Size * 0.6;
    b.Cos = ux;
    b.Sin = uy;
    return b;
}

// Boxes are apart if their shadows on one of the four axes don't overlap. Boxes that just touch
// count as apart: unturned ones with half widths 30 and 20 and centres 50 apart in x give 50 >=
// 50.
bool BoxesOverlap(const TLabelBox& a, const TLabelBox& b) {
    const double dx = b.Cx - a.Cx, dy = b.Cy - a.Cy;
    // Separating axes: the two sides of each box.
    const double axes[4][2] = {{a.Cos, a.Sin}, {-a.Sin, a.Cos}, {b.Cos, b.Sin}, {-b.Sin, b.Cos}};
    auto reach = [](const TLabelBox& box, const double* n) {
        return box.HalfW * std::fabs(box.Cos * n[0] + box.Sin * n[1]) +
               box.HalfH * std::fabs(-box.Sin * n[0] + box.Cos * n[1]);
    };
    for (const auto& n : axes)
        if (std::fabs(dx * n[0] + dy * n[1]) >= reach(a, n) + reach(b, n)) return false;
    return true;
}

std::optional<TNotable> NotablePlace(const TTags& tags) {
    struct TRule {
        const char* Key;
        const char* Value;
        const char* Icon;
        bool Landmark;
    };
    // The first matching row wins, and the landmark rows come before the others. An object tagged
    // as both a museum and a monument therefore becomes a museum and a landmark.
    static const TRule kRules[] = {
        {"railway", "station", "rail", true},         {"public_transport", "station", "rail", true},
        {"amenity", "bus_station", "bus", true},       {"aeroway", "aerodrome", "airport", true},
        {"amenity", "hospital", "hospital", true},     {"amenity", "university", "college", true},
        {"tourism", "museum", "museum", true},         {"amenity", "theatre", "theatre", true},
        {"shop", "mall", "shop", true},                {"shop", "department_store", "shop", true},
        {"leisure", "stadium", "stadium", true},       {"tourism", "zoo", "zoo", true},
        {"leisure", "water_park", "swimming", true},   {"leisure", "park", "park", true},
        {"amenity", "townhall", "town-hall", true},    {"tourism", "attraction", "attraction", true},
        {"amenity", "school", "school", false},        {"amenity", "college", "college", false},
        {"amenity", "clinic", "doctor", false},        {"amenity", "cinema", "cinema", false},
        {"amenity", "library", "library", false},      {"tourism", "hotel", "lodging", false},
        {"historic", "monument", "monument", false},   {"historic", "memorial", "monument", false},
        {"amenity", "police", "police", false},        {"amenity", "post_office", "post", false},
        {"amenity", "fire_station", "fire-station", false}, {"tourism", "gallery", "art-gallery", false},
        {"amenity", "arts_centre", "theatre", false},  {"leisure", "sports_centre", "pitch", false},
        {"amenity", "marketplace", "shop", false},     {"amenity", "kindergarten", "playground", false},
    };
    // Places of worship are settled before the table; a religion that is absent or not listed here
    // gets the general icon.
    const std::string_view worship = Tag(tags, "amenity") == "place_of_worship" ? Tag(tags, "religion") : "";
    if (Tag(tags, "amenity") == "place_of_worship") {
        if (worship == "muslim") return TNotable{"religious-muslim", true};
        if (worship == "christian") return TNotable{"religious-christian", true};
        if (worship == "jewish") return TNotable{"religious-jewish", true};
        if (worship == "buddhist") return TNotable{"religious-buddhist", true};
        return TNotable{"place-of-worship", true};
    }
    for (const TRule& r : kRules)
        if (Tag(tags, r.Key) == r.Value) return TNotable{r.Icon, r.Landmark};
    return std::nullopt;
}

// Written out by hand, with each icon of NotablePlace once. A rule with a new icon needs its name
// added here as well.
std::vector<std::string> NotableIcons() {
    std::vector<std::string> icons;
    const char* const all[] = {"rail", "bus", "airport", "hospital", "college", "museum", "theatre", "shop", "stadium",
                               "zoo", "swimming", "park", "town-hall", "attraction", "school", "doctor", "cinema",
                               "library", "lodging", "monument", "police", "post", "fire-station", "art-gallery",
                               "pitch", "playground", "religious-muslim", "religious-christian", "religious-jewish",
                               "religious-buddhist", "place-of-worship"};
    icons.assign(std::begin(all), std::end(all));
    return icons;
}

// Starts an object and fills in its look. The caller then sets the geometry or text and calls
// PostObject; changes to the buffer, such as the halo flag of labels, belong between the two
// calls.
void BeginObject(TDataMap& map, uint8_t kind, const TMapCategory& c) {
    map.AppendObject();
    auto& b = map.Buffer();
    b.Kind = kind;
    b.Category = c.Id;
    b.Layer = c.Layer;
    b.Pen.Color = c.LineColor;
    b.Pen.Style = static_cast<uint8_t>(c.PenStyle);
    b.Pen.Width = static_cast<float>(c.PenWidth);
    b.Brush.Color = c.Color;
    b.Brush.Style = static_cast<uint8_t>(c.BrushStyle);
    // A cased road is stroked twice: wider in the brush colour (the
    // casing), then in the pen colour (the road itself).
    if (c.Border) {
        b.Pen.Flags = 2 | 1;
        b.Pen.Color = c.Color;
        b.Brush.Color = c.LineColor;
    }
}

// ---- the writer ---------------------------------------------------------------------------

void TCartographer::AddLine(const TTags& tags, int32_t category, const std::string& name, std::vector<TMapPoint> points) {
    if (points.size() < 2) return;
    const int overview = OverviewKindOf(tags, category);
    // Relies on the road categories being numbered without a gap from kMajorRoad to kServiceRoad.
    const bool street = category >= kMajorRoad && category <= kServiceRoad;
    const bool water = category == kWaterway;
    // A line is kept if it gets overview copies or a name to write. An unnamed main road stays for
    // its copies, and a railway siding is dropped. Railways are stored without their name, so they
    // aren't labelled.
    if (overview < 0 && (name.empty() || (!street && !water))) return;
    m_lines.push_back({category, overview, (street || water) ? name : std::string(), std::move(points)});
}

void TCartographer::AddPlace(const TTags& tags, const std::string& name, TMapPoint at) {
    const std::string_view place = Tag(tags, "place");
    // The rank is a row of kPlaceRanks; other kinds of place are left out.
    int rank = -1;
    if (place == "city" || place == "town") rank = 0;
    else if (place == "suburb" || place == "borough" || place == "village") rank = 1;
    else if (place == "quarter" || place == "hamlet") rank = 2;
    else if (place == "neighbourhood" || place == "isolated_dwelling") rank = 3;
    if (rank < 0 || name.empty()) return;
    m_places.push_back({rank, name, at});
}

void TCartographer::AddNotable(const TTags& tags, const std::string& name, TMapPoint at, double area) {
    const auto what = NotablePlace(tags);
    if (!what) return;
    // An unnamed park is a patch of grass, not a place to find.
    if (name.empty() && std::string_view(what->Icon) == "park") return;
    m_notes.push_back({*what, name, at, area});
}

// Appends to the map and leaves the stores as they are, so a second call would write the same
// objects again.
TCartographyCounts TCartographer::Write(TDataMap& map) {
    TCartographyCounts counts;
    WriteOverview(map, counts);
    WriteLabels(map, counts);
    WriteNotes(map, counts);
    return counts;
}

// Writes a line once per band of its kind, so the count is of copies: a major road adds four when
// the project shows scales from 1 or below.
void TCartographer::WriteOverview(TDataMap& map, TCartographyCounts& counts) const {
    std::vector<TMapPoint> simple;
    for (size_t k = 0; k < std::size(kOverviewKinds); ++k) {
        for (const TBand& band : OverviewBands(kOverviewKinds[k])) {
            if (band.Max < m_minScale) continue;  // smaller than the project ever shows
            const TMapCategory* category = nullptr;
            for (const auto& c : CartographyCategories())
                if (c.Id == kFirstOverviewCategory + static_cast<int32_t>(k) * 10 + band.Index) category = &c;
            // Half a pixel of detail at the band's upper end is all that shows.
            const double tolerance = 50 / band.Max;
            for (const TLine& line : m_lines) {
                if (line.Overview != static_cast<int>(k)) continue;
                Simplify(line.Points, tolerance, simple);
                BeginObject(map, cLine, *category);
                for (size_t i = 0; i < simple.size(); ++i)
                    map.SetPoint(static_cast<int32_t>(i), simple[i].X, simple[i].Y);
                map.PostObject();
                ++counts.Lines;
            }
        }
    }
}

void TCartographer::WriteLabels(TDataMap& map, TCartographyCounts& counts) const {
    // Ways of one name and kind joined into chains.
    std::vector<TChain> chains;
    {
        std::map<std::tuple<int, int32_t, std::string>, std::vector<const std::vector<TMapPoint>*>> groups;
        for (const TLine& l : m_lines)
            if (!l.Name.empty()) groups[{l.Category == kWaterway ? 1 : 0, l.Category, l.Name}].push_back(&l.Points);
        for (auto& [key, ways] : groups) {
            const auto& [water, category, name] = key;
            for (auto& points : JoinWays(ways)) {
                TChain c;
                c.Kind = water ? TLabelKind::Water : TLabelKind::Street;
                c.Priority = water ? 5 : StreetPriority(category);
                c.Name = cp1251::FromUtf8(name);
                c.Points = std::move(points);
                c.Walked.resize(c.Points.size());
                for (size_t i = 1; i < c.Points.size(); ++i)
                    c.Walked[i] = c.Walked[i - 1] + std::hypot(c.Points[i].X - c.Points[i - 1].X,
                                                               c.Points[i].Y - c.Points[i - 1].Y);
                // A river is named from the smallest scales, a brook where its line shows.
                c.From = water ? (c.Length() > 2000 ? 0 : 34) : StreetLabelsFrom(category);
                chains.push_back(std::move(c));
            }
        }
    }
    std::vector<std::string> placeNames;
    placeNames.reserve(m_places.size());
    for (const TPlace& p : m_places) placeNames.push_back(cp1251::FromUtf8(p.Name));

    const auto& tiers = LabelTiers();
    std::vector<TChoice> choices;
    for (size_t t = 0; t < tiers.size(); ++t) {
        const TLabelTier& tier = tiers[t];
        if (tier.MaxScale < m_minScale || tier.MinScale > m_maxScale) continue;
        const double size = tier.TextSize;
        const double spacing = kLabelRepeatPixels * 100 / tier.MinScale;
        const double drawn = StreetNamePixels(tier.MinScale) * 100 / tier.MinScale;
        // A place's name: three places, one above the other.
        auto placeDrawnSize = [&](const TPlace& p) { return PlaceNamePixels(tier.MinScale, std::min(p.Rank, 2)) * 100 / tier.MinScale; };
        auto placeChoices = [&](const TPlace& p, std::vector<TChoice>& out) {
            out.clear();
            const double drawnSize = placeDrawnSize(p);
            for (double shift : {0.0, -1.3, 1.3}) out.push_back({{p.At.X, static_cast<float>(p.At.Y + shift * drawnSize)}, 0});
        };
        // The `part`-th of a chain's n names: up to five places about the middle of its stretch.
        auto chainParts = [&](const TChain& chain) {
            return std::max(1, static_cast<int>(chain.Length() / spacing));
        };
        auto chainChoices = [&](const TChain& chain, int part, std::vector<TChoice>& out) {
            out.clear();
            const double length = chain.Length();
            const double text = TextLength(chain.Name.size(), drawn);
            const double middle = length * (part + 0.5) / chainParts(chain);
            for (double shift : {0.0, 0.2, -0.2, 0.4, -0.4}) {
                const double at = std::clamp(middle + shift * std::min(spacing, length), text / 2, length - text / 2);
                const TMapPoint a = chain.At(at - text / 2), b = chain.At(at + text / 2);
                if (std::hypot(b.X - a.X, b.Y - a.Y) < text * 0.9) continue;  // a bend
                if (chain.Bend(at - text / 2, at + text / 2, a, b) > drawn * 0.6) continue;
                // Screen angles turn counter-clockwise; texts never read upside down.
                double angle = std::atan2(-(b.Y - a.Y), b.X - a.X) * 180 / M_PI;
                if (angle > 90) angle -= 180;
                if (angle < -90) angle += 180;
                out.push_back({{(a.X + b.X) / 2, (a.Y + b.Y) / 2}, angle});
            }
        };
        std::vector<TCandidate> candidates;
        for (size_t i = 0; i < m_places.size(); ++i) {
            const TPlace& p = m_places[i];
            const TPlaceRank& rank = kPlaceRanks[p.Rank];
            if (tier.MinScale < rank.From || tier.MinScale >= rank.To) continue;
            candidates.push_back({rank.Priority, 0, static_cast<uint32_t>(i), -1});
        }
        for (size_t i = 0; i < chains.size(); ++i) {
            const TChain& chain = chains[i];
            if (tier.MinScale < chain.From) continue;
            const double length = chain.Length();
            const double text = TextLength(chain.Name.size(), drawn);
            if (text * 1.1 > length) continue;  // the name would run past its street
            const int n = chainParts(chain);
            for (int part = 0; part < n; ++part) {
                chainChoices(chain, part, choices);
                if (!choices.empty()) candidates.push_back({chain.Priority, length, static_cast<uint32_t>(i), part});
            }
        }
        std::stable_sort(candidates.begin(), candidates.end(), [](const TCandidate& x, const TCandidate& y) {
            return x.Priority != y.Priority ? x.Priority < y.Priority : x.Weight > y.Weight;
        });
        TPlacedLabels placed(drawn * 12);
        for (const TCandidate& c : candidates) {
            const bool place = c.Part < 0;
            const TPlace* p = place ? &m_places[c.Source] : nullptr;
            const TChain* chain = place ? nullptr : &chains[c.Source];
            const std::string& name = place ? placeNames[c.Source] : chain->Name;
            const TLabelKind kind = place ? TLabelKind::District : chain->Kind;
            // The city's own name reads largest, its districts larger than streets.
            const double textSize = place ? size * (p->Rank == 0 ? 1.7 : p->Rank == 1 ? 1.25 : 1.0) : size;
            const double drawnSize = place ? placeDrawnSize(*p) : drawn;
            const uint8_t font = kLabelLooks[static_cast<int>(kind)].Font;
            if (place) placeChoices(*p, choices);
            else chainChoices(*chain, c.Part, choices);
            for (const TChoice& choice : choices) {
                // Each choice at the size the renderer draws it at the tier's
                // first scale, where it covers the most map: its box is what must stay clear.
                TLabelBox box = BoxOfText(CentredText(name, choice.Centre, choice.Angle, drawnSize, font));
                // A little air around each name.
                box.HalfW += drawnSize * 0.3;
                box.HalfH += drawnSize * 0.15;
                if (!placed.Fits(box, name, spacing * 0.6)) continue;
                placed.Add(box, name);
                const TMapCategory* category = nullptr;
                for (const auto& row : CartographyCategories())
                    if (row.Id == LabelCategory(t, kind)) category = &row;
                BeginObject(map, cText, *category);
                map.Buffer().Pen.Flags = 2;  // a halo in the brush colour
                map.SetText(CentredText(name, choice.Centre, choice.Angle, textSize, font));
                map.PostObject();
                ++counts.Texts;
                break;
            }
        }
    }
}

void TCartographer::WriteNotes(TDataMap& map, TCartographyCounts& counts) const {
    std::vector<const TNote*> order;
    for (const TNote& n : m_notes) order.push_back(&n);
    // Landmarks first, then the named, then the larger.
    std::stable_sort(order.begin(), order.end(), [](const TNote* a, const TNote* b) {
        if (a->What.Landmark != b->What.Landmark) return a->What.Landmark;
        if (a->Name.empty() != b->Name.empty()) return !a->Name.empty();
        return a->Area > b->Area;
    });
    // Icons are a fixed number of pixels: at the scale each category comes in
    // they keep apart, and further in they only move apart.
    std::vector<std::pair<TMapPoint, double>> placed;  // where, and the scale its icon shows from
    const std::string library = cp1251::FromUtf8(kNoteLibrary);
    for (const TNote* n : order) {
        const int32_t id = n->What.Landmark ? kLandmarkNotes : kPlaceNotes;
        const TMapCategory* category = nullptr;
        for (const auto& c : CartographyCategories())
            if (c.Id == id) category = &c;
        // Compared with the icons already kept, so an icon that was turned away doesn't block
        // later ones.
        bool free = true;
        for (const auto& [at, from] : placed) {
            // A landmark shows from 25 and a lesser place from 50, so the two are compared at 50:
            // 40 m apart is 40 * 50 / 100 = 20 pixels. Two landmarks the same distance apart are
            // compared at 25 and have 10.
            const double scale = std::max(from, category->MinScale);  // where both show
            if (std::hypot(at.X - n->At.X, at.Y - n->At.Y) * scale / 100 < kNotePixels + 4) {
                free = false;
                break;
            }
        }
        if (!free) continue;
        placed.push_back({n->At, category->MinScale});
        BeginObject(map, cZametka, *category);
        TMpxMapZametka note;
        note.X = n->At.X;
        note.Y = n->At.Y;
        note.NameLib = library;
        note.NamePic = cp1251::FromUtf8(n->What.Icon);
        note.Text = cp1251::FromUtf8(n->Name);
        map.SetZametka(note);
        map.PostObject();
        ++counts.Notes;
    }
}

}  // namespace urbis::citybuild
