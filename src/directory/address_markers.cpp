/*
 * Puts marker objects on the map at requested addresses, takes them off again, and works out a
 * scale that shows them all. Placing matches each map object's decoded address against the waiting
 * requests and appends a note object at the centre of the matching one. The category given in the
 * style is what removal later goes by, and the indexes returned by placing are what the scale
 * calculation reads.
 */
#include "directory/address_markers.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/view/map_view.h"

namespace urbis::directory {

namespace {

// The key is upper-cased here, while the requests' street and house are joined as given, so they
// must arrive upper-cased to match.
QString Joined(const std::string& street, const std::string& house) {
    return QString::fromStdString(cp1251::ToUtf8(cp1251::Upper(street))) + QLatin1Char('\n') +
           QString::fromStdString(cp1251::ToUtf8(cp1251::Upper(house)));
}

}  // namespace

void RemoveAddressMarkers(TDataMap& map, int32_t category, int32_t firstIndex) {
    const bool locked = map.Options.mpLocked;
    map.Options.mpLocked = false;
    // Going from the end down, a deletion leaves the indexes still to be visited unchanged.
    for (int32_t i = map.ObjectCount() - 1; i >= std::max(0, firstIndex); --i)
        if (map.Object(i).Category == category) map.DeleteObject(i, false);
    map.Options.mpLocked = locked;
}

std::vector<int32_t> PlaceAddressMarkers(TDataMap& map, std::vector<TMarkerAddress>& addresses, const TMarkerStyle& style) {
    // Requests for one address queue up and each matching object serves one: with two requests and
    // a single such object, the second keeps BuildingIndex -1.
    std::unordered_map<QString, std::deque<size_t>> waiting;
    for (size_t i = 0; i < addresses.size(); ++i) {
        addresses[i].BuildingIndex = -1;
        waiting[addresses[i].Street + QLatin1Char('\n') + addresses[i].House].push_back(i);
    }
    std::vector<int32_t> markers;
    // Counted before anything is appended, so the loop does not visit its own markers.
    const int32_t count = map.ObjectCount();
    for (int32_t i = 0; i < count && !waiting.empty(); ++i) {
        const TMpxMapObjectMem& rec = map.Object(i);
        // Markers stand on the city's own objects, not on notes or other markers.
        if (!rec.HasAddress || rec.Kind == cZametka) continue;
        const TAdres a = map.DecodeAddress(rec);
        bool second = false;
        auto it = waiting.find(Joined(a.Street, a.House));
        // The second address is tried only when nobody waits for the first, so an object gets at
        // most one marker per call.
        if (it == waiting.end() && style.SecondAddress && !a.Street1.empty()) {
            it = waiting.find(Joined(a.Street1, a.House1));
            second = true;
        }
        if (it == waiting.end()) continue;
        TMarkerAddress& ref = addresses[it->second.front()];
        it->second.pop_front();
        if (it->second.empty()) waiting.erase(it);
        // Position and ID are taken before AppendObject, since growing the map's objects may leave
        // `rec` dangling.
        const float x = (rec.Bounds[0].X + rec.Bounds[2].X) / 2, y = (rec.Bounds[0].Y + rec.Bounds[2].Y) / 2;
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
        map.BufferAddress().Street = second ? a.Street1 : a.Street;
        map.BufferAddress().House = second ? a.House1 : a.House;
        map.PostObject();
        // The posted marker is the last object; BuildingIndex therefore points to the marker, not
        // to the building it stands on.
        ref.BuildingIndex = map.ObjectCount() - 1;
        markers.push_back(ref.BuildingIndex);
    }
    return markers;
}

double MarkersFitScale(const TDataMap& map, const TMapView& view, const std::vector<int32_t>& markers, double findScale) {
    if (markers.empty()) return findScale;
    float minX = map.Object(markers[0]).Bounds[0].X, maxX = minX, minY = map.Object(markers[0]).Bounds[0].Y, maxY = minY;
    for (int32_t m : markers) {
        const auto& b = map.Object(m).Bounds;
        minX = std::min(minX, b[0].X), maxX = std::max(maxX, b[2].X);
        minY = std::min(minY, b[0].Y), maxY = std::max(maxY, b[2].Y);
    }
    // At least 1 each way, so a lone marker or a straight row does not divide by zero.
    const double w = std::max(1.0, static_cast<double>(maxX) - minX), h = std::max(1.0, static_cast<double>(maxY) - minY);
    const double fit = std::min(view.ClientWidth() * 100.0 / w, view.ClientHeight() * 100.0 / h);
    // A tenth is left as margin: an 800 by 600 view over a 400 by 400 spread gives min(200, 150) *
    // 0.9 = 135, capped at findScale.
    return std::min(fit * 0.9, findScale);
}

}  // namespace urbis::directory
