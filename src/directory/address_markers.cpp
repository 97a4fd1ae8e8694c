/*
 * Puts markers on the map objects that carry given addresses, takes them away again, works out a
 * view showing them all, and merges points that lie close together. Placing fills in each
 * address's BuildingIndex and returns the new markers' object indexes, which the fit functions
 * then read from the same map. Those indexes are positions in the map's object list, so they hold
 * only until objects are deleted. Clustering works on plain coordinates and needs no map.
 */
#include "directory/address_markers.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/view/map_view.h"

namespace urbis::directory {

namespace {

// The key of an address: street and house upper-cased, with a line break between them so that the
// two parts cannot run together. "A" with "12" and "A1" with "2" stay different.
QString Joined(const std::string& street, const std::string& house) {
    return QString::fromStdString(cp1251::ToUtf8(cp1251::Upper(street))) + QLatin1Char('\n') +
           QString::fromStdString(cp1251::ToUtf8(cp1251::Upper(house)));
}

}  // namespace

// Goes from the last object down to firstIndex, so a deletion shifts only objects already visited.
// A negative firstIndex counts as 0.
void RemoveAddressMarkers(TDataMap& map, int32_t category, int32_t firstIndex) {
    // The map's lock is lifted for the deletions and then put back as it was.
    const bool locked = map.Options.mpLocked;
    map.Options.mpLocked = false;
    for (int32_t i = map.ObjectCount() - 1; i >= std::max(0, firstIndex); --i)
        if (map.Object(i).Category == category) map.DeleteObject(i, false);
    map.Options.mpLocked = locked;
}

// Makes one pass over the objects, looking each one's address up among those still waiting. An
// address that finds no building keeps BuildingIndex -1; otherwise it gets the index of its new
// marker, not of the building.
std::vector<int32_t> PlaceAddressMarkers(TDataMap& map, std::vector<TMarkerAddress>& addresses, const TMarkerStyle& style) {
    std::unordered_map<QString, std::deque<size_t>> waiting;
    for (size_t i = 0; i < addresses.size(); ++i) {
        addresses[i].BuildingIndex = -1;
        // The texts are used as given while Joined upper-cases the map's side, so the caller must
        // pass upper case. Equal addresses queue up under one key and take successive matching
        // buildings in their original order.
        waiting[addresses[i].Street + QLatin1Char('\n') + addresses[i].House].push_back(i);
    }
    std::vector<int32_t> markers;
    // The count is taken before any marker is appended, so the loop does not visit its own
    // markers.
    const int32_t count = map.ObjectCount();
    for (int32_t i = 0; i < count && !waiting.empty(); ++i) {
        const TMpxMapObjectMem& rec = map.Object(i);
        // Markers stand on the city's own objects, not on notes or other markers.
        if (!rec.HasAddress || rec.Kind == cZametka) continue;
        const TAdres a = map.DecodeAddress(rec);
        bool second = false;
        auto it = waiting.find(Joined(a.Street, a.House));
        // The second address is tried only when nobody waits for the first, so an object gets at
        // most one marker.
        if (it == waiting.end() && style.SecondAddress && !a.Street1.empty()) {
            it = waiting.find(Joined(a.Street1, a.House1));
            second = true;
        }
        if (it == waiting.end()) continue;
        TMarkerAddress& ref = addresses[it->second.front()];
        it->second.pop_front();
        if (it->second.empty()) waiting.erase(it);
        // Position and ID are copied out before AppendObject, because growing the object list may
        // leave rec dangling.
        const float x = (rec.Box.MinX + rec.Box.MaxX) / 2, y = (rec.Box.MinY + rec.Box.MaxY) / 2;
        const int32_t buildingId = rec.ID;
        map.AppendObject();
        TMpxMapObjectMem& b = map.Buffer();
        b.ID = buildingId;
        b.Kind = cZametka;
        b.Category = style.Category;
        b.Layer = 30;
        b.Locked = true;
        TMpxMapZametka note;
        note.X = x;
        note.Y = y;
        note.NameLib = "ZNAK";
        note.NamePic = style.NamePic;
        map.SetZametka(note);
        // The marker carries whichever of the building's addresses matched, in the map's own
        // spelling.
        map.BufferAddress().Street = second ? a.Street1 : a.Street;
        map.BufferAddress().House = second ? a.House1 : a.House;
        map.PostObject();
        ref.BuildingIndex = map.ObjectCount() - 1;
        markers.push_back(ref.BuildingIndex);
    }
    return markers;
}

// The scale at which the markers' common bounds fill nine tenths of the view, but no more than
// findScale. Extents under 1 count as 1, so a single point does not divide by zero.
double MarkersFitScale(const TDataMap& map, const TMapView& view, const std::vector<int32_t>& markers, double findScale) {
    if (markers.empty()) return findScale;
    float minX = map.Object(markers[0]).Box.MinX, maxX = minX, minY = map.Object(markers[0]).Box.MinY, maxY = minY;
    for (int32_t m : markers) {
        const auto b = BoundsCorners(map.Object(m));
        minX = std::min(minX, b[0].X), maxX = std::max(maxX, b[2].X);
        minY = std::min(minY, b[0].Y), maxY = std::max(maxY, b[2].Y);
    }
    const double w = std::max(1.0, static_cast<double>(maxX) - minX), h = std::max(1.0, static_cast<double>(maxY) - minY);
    return std::min(view.FitScale(w, h) * 0.9, findScale);
}

namespace {

// `scaleShowing(w, h)`: the scale at which w x h map units fill the view.
template <class F>
TMarkersFit FitMarkersWith(const TDataMap& map, F&& scaleShowingBox, const std::vector<int32_t>& markers, double findScale) {
    // Without markers only Scale is set here, to findScale.
    TMarkersFit fit;
    fit.Scale = findScale;
    if (markers.empty()) return fit;
    TMapBox box = BoundsBox(map.Object(markers[0]));
    for (int32_t m : markers) {
        const TMapBox b = BoundsBox(map.Object(m));
        box = {std::min(box.MinX, b.MinX), std::min(box.MinY, b.MinY), std::max(box.MaxX, b.MaxX), std::max(box.MaxY, b.MaxY)};
    }
    fit.X = (box.MinX + box.MaxX) / 2;
    fit.Y = (box.MinY + box.MaxY) / 2;
    auto scaleShowing = [&](double w, double h) { return scaleShowingBox(std::max(1.0, w), std::max(1.0, h)); };
    const double markersScale = 0.9 * scaleShowing(static_cast<double>(box.MaxX) - box.MinX, static_cast<double>(box.MaxY) - box.MinY);
    const double cityScale = 0.9 * scaleShowing(static_cast<double>(map.MaxX()) - map.MinX(), static_cast<double>(map.MaxY()) - map.MinY());
    // Keeps the scale between the one showing the whole city and findScale. With findScale 50 and
    // cityScale 20, a markersScale of 5 gives 20, 30 stays 30, and 80 gives 50.
    fit.Scale = std::min(findScale, std::max(markersScale, std::min(cityScale, findScale)));
    return fit;
}

}  // namespace

TMarkersFit FitMarkers(const TDataMap& map, const TMapView& view, const std::vector<int32_t>& markers, double findScale) {
    if (view.ClientWidth() <= 0 || view.ClientHeight() <= 0) return {0, 0, findScale};
    return FitMarkersWith(map, [&](double w, double h) { return view.FitScale(w, h); }, markers, findScale);
}

TMarkersFit FitMarkers(const TDataMap& map, int clientWidth, int clientHeight, const std::vector<int32_t>& markers,
                       double findScale) {
    if (clientWidth <= 0 || clientHeight <= 0) return {0, 0, findScale};
    // The tighter side decides: an 800 x 600 view of 1600 x 600 units gives min(50, 100) = 50.
    auto scaleShowing = [&](double w, double h) { return std::min(clientWidth * 100.0 / w, clientHeight * 100.0 / h); };
    return FitMarkersWith(map, scaleShowing, markers, findScale);
}

// Greedy and dependent on order: a point joins the group whose first point is nearest and strictly
// closer than distance, or else opens a new one. With distance 10, points at x = 0, 8, 16 on one
// line give {0, 8} and {16}, since 16 is measured from 0, not from 8.
std::vector<TMarkerCluster> ClusterMarkers(const std::vector<std::pair<float, float>>& points, float distance) {
    std::vector<TMarkerCluster> clusters;
    if (distance <= 0) {
        for (size_t i = 0; i < points.size(); ++i) clusters.push_back({points[i].first, points[i].second, {i}});
        return clusters;
    }
    // Groups by the grid cell of their first point: a point looks only in
    // its own cell and the eight around it.
    std::unordered_map<int64_t, std::vector<size_t>> cells;
    // Cells are as wide as distance, so a first point within reach is at most one cell away.
    // Rounding down keeps cells even across zero, where truncation would put -0.5 and 0.5 in one
    // cell.
    auto cellOf = [distance](float x, float y) {
        return std::pair{static_cast<int64_t>(std::floor(x / distance)), static_cast<int64_t>(std::floor(y / distance))};
    };
    // The mask keeps the sign bits of a negative cy out of the half that holds cx.
    auto key = [](int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xffffffff); };
    std::vector<std::pair<float, float>> firsts;
    std::vector<std::pair<double, double>> sums;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [x, y] = points[i];
        const auto [cx, cy] = cellOf(x, y);
        size_t joined = SIZE_MAX;
        // Squared distances are compared, which saves the root.
        float nearest = distance * distance;
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = cells.find(key(cx + dx, cy + dy));
                if (it == cells.end()) continue;
                for (size_t c : it->second) {
                    const float ex = firsts[c].first - x, ey = firsts[c].second - y;
                    if (const float d = ex * ex + ey * ey; d < nearest) nearest = d, joined = c;
                }
            }
        if (joined == SIZE_MAX) {
            joined = clusters.size();
            clusters.push_back({});
            firsts.push_back({x, y});
            sums.push_back({0, 0});
            // Only the first point is filed in the grid; later members neither move the group nor
            // widen its reach.
            cells[key(cx, cy)].push_back(joined);
        }
        clusters[joined].Members.push_back(i);
        sums[joined].first += x;
        sums[joined].second += y;
    }
    // A cluster's position is the mean of its members, summed in double to limit rounding. Every
    // cluster has at least the point that opened it, so n is never 0.
    for (size_t c = 0; c < clusters.size(); ++c) {
        const auto n = static_cast<double>(clusters[c].Members.size());
        clusters[c].X = static_cast<float>(sums[c].first / n);
        clusters[c].Y = static_cast<float>(sums[c].second / n);
    }
    return clusters;
}

}  // namespace urbis::directory
