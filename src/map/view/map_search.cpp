/*
 * Finds map objects under a point or by address, brings a set of them into view and drives their
 * blinking. A point search takes candidates from the grid index when it is active, otherwise from
 * the whole map, passes each through HitTest and the filter, and orders the survivors from bottom
 * to top. Point and address searches share one result list, so a new search replaces the previous
 * one. That list and the blink list hold object indexes rather than pointers, so the position
 * hooks must run on every insertion, removal or move in the map.
 */
#include "map/view/map_search.h"

#include <algorithm>
#include <cmath>

#include "map/model/cp1251.h"
#include "map/view/geometry.h"

namespace urbis {

// The map is given raw pointers to this object and its index, so both must stay at a fixed address
// while registered, and the map must outlive them.
TMapSearch::TMapSearch(TDataMap& map, TMapView& view) : m_map(map), m_view(view), m_index(map) {
    m_map.SetIndexHooks(&m_index);
    m_map.AddPositionHooks(this);
}

// Undoes both registrations before the members are destroyed, so the map is never left calling a
// dead index or hook.
TMapSearch::~TMapSearch() {
    m_map.RemovePositionHooks(this);
    m_map.SetIndexHooks(nullptr);
}

// Erasing has to come before shifting: otherwise the object after the removed one would take its
// index and be erased with it. Removing 5 from {2, 5, 7} gives {2, 6}.
void TMapSearch::Removed(int32_t index) {
    for (auto* list : {&m_found, &m_blink}) {
        std::erase(*list, index);
        for (auto& i : *list)
            if (i > index) --i;
    }
}

// The newcomer takes the given index, so the object that held it shifts too: inserting at 5 turns
// {2, 5} into {2, 6}.
void TMapSearch::Inserted(int32_t index) {
    for (auto* list : {&m_found, &m_blink})
        for (auto& i : *list)
            if (i >= index) ++i;
}

// Only indexes between the two positions change. Moving 2 to 5 turns 2 into 5 and 3, 4, 5 into 2,
// 3, 4; moving 5 to 2 turns 5 into 2 and 2, 3, 4 into 3, 4, 5.
void TMapSearch::Moved(int32_t from, int32_t to) {
    for (auto* list : {&m_found, &m_blink})
        for (auto& i : *list) {
            // The branches are exclusive, so an index that has just been given its new value is
            // not shifted a second time.
            if (i == from) i = to;
            else if (from < to && i > from && i <= to) --i;
            else if (from > to && i >= to && i < from) ++i;
        }
}

void TMapSearch::Cleared() {
    m_found.clear();
    m_blink.clear();
}

bool TMapSearch::View3DActive() const { return m_map.Options.View3D && m_view.Scale() >= m_map.Options.MinScale3D; }

// Starts from the stored height; the host's callback can replace it, but only while the 3-D view
// is in effect.
float TMapSearch::EffectiveHeight(const TMpxMapObjectMem& rec) const {
    float h = rec.Height();
    if (View3DActive() && m_map.OnHeightObject) m_map.OnHeightObject(rec, h);
    return h;
}

// The category decides first and the host's callback has the last word: it can hide a visible
// object or show one of a hidden category.
bool TMapSearch::PassesFilter(const TMpxMapObjectMem& rec) const {
    bool visible = m_map.IsCategoryVisible(rec.Category);
    if (m_map.OnFilteredObject) m_map.OnFilteredObject(rec, visible);
    return visible;
}

// Besides returning this note's size, it raises the running maximum that FindAt uses to widen its
// index query. The maximum never shrinks here. Without an IconSize callback the default size
// stands.
TIconSize TMapSearch::NoteIcon(const TMpxMapObjectMem& rec) {
    TIconSize size;
    if (IconSize) {
        auto block = rec.BlockData();
        TMpxMapZametka z = block ? DecodeZametka(block->Bytes) : TMpxMapZametka{};
        size = IconSize(z.NameLib, z.NamePic);
    }
    m_largestIcon.Width = std::max(m_largestIcon.Width, size.Width);
    m_largestIcon.Height = std::max(m_largestIcon.Height, size.Height);
    return size;
}

double TMapSearch::Depth3D(float x, float y) const {
    const TMapPoint c = const_cast<TMapView&>(m_view).ViewCentre();
    return urbis::Depth3D(c.X, c.Y, m_map.Options.View3DAngle, x, y);
}

// Returns the index itself on a hit and -1 otherwise, including for an index outside the list or a
// category that is not clickable. The list is a parameter so that a group's children can go
// through the same test.
int32_t TMapSearch::HitTest(float x, float y, int32_t i, const TMpxMapList& list) {
    if (i < 0 || static_cast<size_t>(i) >= list.size()) return -1;
    const TMpxMapObjectMem& rec = list[static_cast<size_t>(i)];
    const float h = EffectiveHeight(rec);
    if (!m_map.IsCategoryClickable(rec.Category)) return -1;

    // A cheap rejection before the exact shape tests. The box is widened by the height because a
    // roof is displaced by that distance in some direction. Notes skip it since their icon's
    // extent depends on the scale, and texts go straight to their corners.
    if (rec.Kind != cText && rec.Kind != cZametka) {
        const TMapBox box = HitBox(rec);
        if (x < box.MinX - h || x > box.MaxX + h || y < box.MinY - h || y > box.MaxY + h) return -1;
    }

    const double scale = m_view.Scale();
    auto nearLine = [&](std::span<const TMapPoint> pts) {
        // The scale is in pixels per 100 map units, so the tolerance stays constant on screen: 3
        // pixels at scale 50 make 6 map units, to which the pen width is added.
        const double tol = m_map.Options.ZoneFindLine * 100.0 / scale + rec.Pen.Width;
        for (size_t k = 0; k + 1 < pts.size(); ++k)
            if (NearSegment(tol, pts[k].X, pts[k].Y, pts[k + 1].X, pts[k + 1].Y, x, y)) return true;
        return false;
    };

    bool hit = false;
    switch (rec.Kind) {
        case cPolygon: {
            auto pts = rec.Points();
            hit = InPolygon(pts, x, y);
            if (!hit && View3DActive()) {
                // A flat polygon has no roof or walls beyond its base, which was already missed;
                // polygons of more than 500 points are not tested for them, sparing the point test
                // per wall.
                if (h < 1e-6f || pts.size() > 500) return -1;
                // The roof is the base shifted by a vector as long as the height, turned to the
                // view angle. Each wall is the quadrilateral between a base side and the same side
                // of the roof.
                float dx = h, dy = 0;
                RotatePoint(dx, dy, m_map.Options.View3DAngle, 0, 0);
                std::vector<TMapPoint> roof(pts.begin(), pts.end());
                for (auto& p : roof) {
                    p.X += dx;
                    p.Y += dy;
                }
                hit = InPolygon(roof, x, y);
                for (size_t j = 0; !hit && j < pts.size(); ++j) {
                    // The modulo joins the last point to the first, so the closing side gets its
                    // wall as well.
                    size_t k = (j + 1) % pts.size();
                    std::array<TMapPoint, 4> wall = {roof[j], roof[k], pts[k], pts[j]};
                    hit = InPolygon(wall, x, y);
                }
            }
            break;
        }
        case cLine: hit = rec.Points().size() >= 2 && nearLine(rec.Points()); break;
        case cBezier: hit = nearLine(FlattenBezier(rec.Points())); break;
        case cBezierFill: hit = InPolygon(FlattenBezier(rec.Points()), x, y); break;
        case cEllipse: {
            auto pts = rec.Points();
            // The curve is built from exactly four points; with fewer there is nothing to test and
            // the ellipse is not hit.
            if (pts.size() >= 4) {
                auto curve = EllipseBezier(std::span<const TMapPoint, 4>(pts.data(), 4));
                hit = InPolygon(FlattenBezier(curve, kFlattenStep), x, y);
            }
            break;
        }
        case cText: hit = InPolygon(BoundsCorners(rec), x, y); break;
        case cBitmap: {
            auto bmp = rec.BitmapData();
            hit = bmp && InPolygon(bmp->Corners, x, y);
            break;
        }
        case cZametka: {
            auto block = rec.BlockData();
            // The anchor is read from the first 8 bytes as two floats, so a shorter block cannot
            // be hit.
            if (!block || block->Bytes.size() < 8) return -1;
            TMapPoint anchor;
            std::memcpy(&anchor, block->Bytes.data(), 8);
            TIconSize icon = NoteIcon(rec);
            // Half the icon's size in map units: an icon 16 pixels wide at scale 50 reaches 16
            // from its anchor on either side.
            const double w = icon.Width * 100.0 / scale / 2, v = icon.Height * 100.0 / scale / 2;
            hit = x >= anchor.X - w && x <= anchor.X + w && y >= anchor.Y - v && y <= anchor.Y + v;
            break;
        }
        case cGroup: {
            auto children = rec.Children();
            // One child hit is enough, and the group's own index is what gets reported. Children
            // are checked for their own category and height, and nested groups recurse.
            for (size_t k = 0; children && !hit && k < children->size(); ++k)
                hit = HitTest(x, y, static_cast<int32_t>(k), *children) >= 0;
            break;
        }
        default:  // point marks and unknown kinds: the box decides
            hit = true;
    }
    return hit ? i : -1;
}

// Leaves the hits in m_found, lowest first and topmost last, an order Locate relies on.
// OnAfterFind is told the outcome even when the map is empty.
bool TMapSearch::FindAt(float x, float y) {
    std::vector<int32_t>& found = m_found;
    found.clear();
    const int32_t n = m_map.ObjectCount();
    if (n > 0) {
        const double scale = m_view.Scale();
        auto consider = [&](int32_t i) {
            const TMpxMapObjectMem& rec = m_map.Object(i);
            if (rec.Kind == cZametka && scale < m_map.Options.MinScaleIcon) return;
            if (HitTest(x, y, i, m_map.Objects()) < 0) return;
            if (m_map.Filter() && !PassesFilter(rec)) return;
            found.push_back(i);
        };
        if (m_index.IsActive()) {
            // Wide enough for the largest note icon met so far, whose catch
            // area grows as the scale shrinks.
            const float a = static_cast<float>(m_largestIcon.Width * 100.0 / scale / 2);
            const float b = static_cast<float>(m_largestIcon.Height * 100.0 / scale / 2);
            // Each object once, in any order: the found list is ordered below.
            if (m_seen.size() < static_cast<size_t>(n)) m_seen.resize(static_cast<size_t>(n), 0);
            // Stamping objects with the visit number saves clearing the array for each search.
            // Zero means never seen, so when the counter wraps round to 0 the old stamps are wiped
            // and counting restarts at 1.
            if (++m_visit == 0) {
                std::fill(m_seen.begin(), m_seen.end(), 0);
                m_visit = 1;
            }
            m_index.ForEachCandidateAt(x, y, a, b, std::max(a, b), View3DActive(), [&](int32_t i) {
                if (i < 0 || i >= n || m_seen[static_cast<size_t>(i)] == m_visit) return;
                m_seen[static_cast<size_t>(i)] = m_visit;
                consider(i);
            });
        } else {
            for (int32_t i = 0; i < n; ++i) consider(i);
        }

        if (found.size() > 1) {
            // Multiplying the layer by more than the largest index makes the layer outrank the
            // index. With 9 objects the factor is 10: object 7 in layer 2 gets 27, object 3 in
            // layer 3 gets 33. The 64-bit type keeps the product from overflowing.
            const int64_t planes = static_cast<int64_t>(n) + 1;
            auto key = [&](int32_t i) { return i + static_cast<int64_t>(m_map.Object(i).Layer) * planes; };
            std::sort(found.begin(), found.end(), [&](int32_t a, int32_t b) { return key(a) < key(b); });
            if (View3DActive()) {
                auto depthKey = [&](int32_t i) {
                    const TMpxMapObjectMem& rec = m_map.Object(i);
                    if (rec.Kind != cPolygon || EffectiveHeight(rec) <= 0) return static_cast<double>(i);
                    const auto corners = BoundsCorners(rec);
                    double d = Depth3D(corners[0].X, corners[0].Y);
                    for (int k = 1; k < 4; ++k) d = std::min(d, Depth3D(corners[k].X, corners[k].Y));
                    return d;
                };
                // Depth reorders only within a run of equal layers, so layers keep their
                // precedence; the stable sort leaves equal depths in index order.
                for (size_t s = 0; s < found.size();) {
                    size_t e = s;
                    const int32_t layer = m_map.Object(found[s]).Layer;
                    while (e < found.size() && m_map.Object(found[e]).Layer == layer) ++e;
                    std::stable_sort(found.begin() + static_cast<ptrdiff_t>(s), found.begin() + static_cast<ptrdiff_t>(e),
                                     [&](int32_t a, int32_t b) { return depthKey(a) < depthKey(b); });
                    s = e;
                }
            }
        }
    }
    const bool any = !found.empty();
    if (m_map.OnAfterFind) m_map.OnAfterFind(any);
    return any;
}

// ---------------------------------------------------------------- addresses

int32_t FindByWords(const TNameDictionary& dict, std::string_view query) {
    // An exact match of the trimmed, upper-cased query wins. Failing that, the first name in
    // dictionary order that contains the words in sequence is taken; they may be mere fragments,
    // so "LO MA" finds "LONG MAIN".
    const std::string q = cp1251::Upper(cp1251::Trim(query));
    if (q.empty()) return -1;
    if (auto it = dict.All().find(q); it != dict.All().end()) return it->second.Code;
    // Every blank ends a word, so two blanks in a row make an empty word,
    // which is never found.
    std::vector<std::string_view> words;
    size_t start = 0;
    for (size_t i = 0; i < q.size(); ++i) {
        if (q[i] == ' ') {
            words.push_back(std::string_view(q).substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < q.size()) words.push_back(std::string_view(q).substr(start));
    if (std::any_of(words.begin(), words.end(), [](std::string_view w) { return w.empty(); })) return -1;
    for (const auto& [key, entry] : dict.All()) {
        size_t from = 0;
        bool all = true;
        for (std::string_view w : words) {
            size_t at = key.find(w, from);
            if (at == std::string::npos) {
                all = false;
                break;
            }
            // The next word is sought after the end of this one, which enforces the order and
            // keeps matches from overlapping.
            from = at + w.size();
        }
        if (all) return entry.Code;
    }
    return -1;
}

int32_t TMapSearch::FindStreetCode(std::string_view name) const { return FindByWords(m_map.Streets(), name); }
int32_t TMapSearch::FindTownCode(std::string_view name) const { return FindByWords(m_map.Towns(), name); }

int32_t TMapSearch::FindAddress(int32_t category, std::string_view town, std::string_view street, std::string_view house) {
    return FindAddressWith(&TMapSearch::ExactTown, &TMapSearch::ExactStreet, category, town, street, house);
}

int32_t TMapSearch::FindAddressWords(int32_t category, std::string_view town, std::string_view street,
                                     std::string_view house) {
    return FindAddressWith(&TMapSearch::FindTownCode, &TMapSearch::FindStreetCode, category, town, street, house);
}

// Returns the lowest matching index and leaves all matches in m_found; an unknown town or street
// gives -1 and an empty list. A negative category or an empty town matches any. A town without a
// street lists every matching object in that town, and the house is then ignored.
int32_t TMapSearch::FindAddressWith(Lookup townLookup, Lookup streetLookup, int32_t category, std::string_view town,
                                    std::string_view street, std::string_view house) {
    std::vector<int32_t>& found = m_found;
    found.clear();
    int32_t t = -1;
    const bool byTown = !town.empty();
    if (byTown) {
        t = (this->*townLookup)(town);
        if (t == -1) return -1;
    }
    auto matches = [&](const TMpxMapObjectMem& rec) {
        return rec.HasAddress && (category < 0 || rec.Category == category) && (!byTown || rec.Address().Town == t);
    };
    const TMpxMapList& objects = m_map.Objects();
    if (!byTown || !street.empty()) {
        const int32_t s = (this->*streetLookup)(street);
        if (s == -1) return -1;
        const std::string h = cp1251::Upper(cp1251::Trim(house));
        for (size_t i = 0; i < objects.size(); ++i) {
            const TMpxMapObjectMem& rec = objects[i];
            if (!matches(rec)) continue;
            const TStoredAddress& a = rec.Address();
            // An object may carry two street and house pairs; a house counts only with its own
            // street. An empty house matches only an empty stored one.
            if ((a.Street == s && cp1251::Upper(a.House.Str()) == h) ||
                (a.Street1 == s && cp1251::Upper(a.House1.Str()) == h))
                found.push_back(static_cast<int32_t>(i));
        }
    } else {
        for (size_t i = 0; i < objects.size(); ++i)
            if (matches(objects[i])) found.push_back(static_cast<int32_t>(i));
    }
    return found.empty() ? -1 : found.front();
}

// ---------------------------------------------------------------- show, blink, locate

void TMapSearch::ShowFound(const std::vector<int32_t>& indexes, double newScale) {
    // Stale indexes are dropped first; if none remain the view is left as it was.
    std::vector<int32_t> valid;
    for (int32_t i : indexes)
        if (m_map.InList(i)) valid.push_back(i);
    if (valid.empty()) return;
    const auto first = BoundsCorners(m_map.Object(valid[0]));
    float minX = first[0].X, minY = first[0].Y, maxX = first[2].X, maxY = first[2].Y;
    for (size_t k = 1; k < valid.size(); ++k) {
        const auto b = BoundsCorners(m_map.Object(valid[k]));
        minX = std::min(minX, b[0].X);
        minY = std::min(minY, b[0].Y);
        maxX = std::max(maxX, b[2].X);
        maxY = std::max(maxY, b[2].Y);
    }
    const double w = static_cast<double>(maxX) - minX, h = static_cast<double>(maxY) - minY;
    const double cx = minX + w / 2, cy = minY + h / 2;
    // The origin lies half a window before the centre of the joint box: with the centre at 500 and
    // a window of 400 map units it is 300.
    m_view.SetOrigin(static_cast<float>(cx - m_view.MapUnits(m_view.ClientWidth()) / 2),
                     static_cast<float>(cy - m_view.MapUnits(m_view.ClientHeight()) / 2));
    // A single point or a straight axis-parallel line has no extent on some axis; 0.1 stands in so
    // that the fit is not computed from zero. The fitted scale is capped at ScaleFind, while a
    // newScale of 0 or more is used as given.
    const double fw = w == 0 ? 0.1 : w, fh = h == 0 ? 0.1 : h;
    const double fit = std::min(m_view.FitScale(fw, fh), static_cast<double>(ScaleFind));
    m_view.SetScale(newScale >= 0 ? newScale : fit);
}

void TMapSearch::SetBlink(const std::vector<int32_t>& indexes) { m_blink = indexes; }

void TMapSearch::ClearBlink() {
    if (m_blink.empty()) return;
    // The list is emptied before the listeners redraw, so they find nothing blinking; the copy
    // still tells them which objects to repaint.
    const std::vector<int32_t> was = std::move(m_blink);
    m_blink.clear();
    m_map.ForEachRedrawListener([&was](TMapRedrawHooks& l) { l.RedrawObjects(was); });
}

void TMapSearch::BlinkTick() {
    if (m_map.ObjectCount() == 0) {
        m_blink.clear();
        return;
    }
    if (m_blink.empty()) return;
    m_blinkPhase = !m_blinkPhase;
    // Only the blinking objects change: the pictures redraw their rectangles, not the map.
    const std::vector<int32_t>& blink = m_blink;
    m_map.ForEachRedrawListener([&blink](TMapRedrawHooks& l) { l.RedrawObjects(blink); });
}

// Picks the topmost hit that is visible and opens it through EditObject; a miss invalidates the
// buffer instead. OnAfterLocate comes last, in both cases.
int32_t TMapSearch::Locate(float x, float y) {
    int32_t result = -1;
    if (FindAt(x, y)) {
        const auto& found = m_found;
        if (!m_map.Filter()) {
            result = found.back();
        } else {
            for (auto it = found.rbegin(); it != found.rend(); ++it) {
                const TMpxMapObjectMem& rec = m_map.Object(*it);
                bool visible = m_map.IsCategoryVisible(rec.Category);
                if (visible && m_map.OnFilteredObject) m_map.OnFilteredObject(rec, visible);
                if (visible) {
                    result = *it;
                    break;
                }
            }
        }
    }
    if (result >= 0)
        m_map.EditObject(result);
    else
        m_map.InvalidateBuffer();
    if (OnAfterLocate) OnAfterLocate(result >= 0);
    return result;
}

}  // namespace urbis
