// Pins on the buildings of a list's addresses: the firm list's and the
// real-estate list's markers are placed and removed the same way.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace urbis {
class TDataMap;
class TMapView;
}

namespace urbis::directory {

// The hints of a list's button that shows or hides its addresses on the map.
inline QString ShowMarkersHint() { return QCoreApplication::translate("urbis::directory::AddressMarkers", "Показать на карте адреса"); }
inline QString HideMarkersHint() { return QCoreApplication::translate("urbis::directory::AddressMarkers", "Скрыть адреса на карте"); }

// An address of a list, in the map's upper case, and the marker standing on
// it (-1: none yet).
struct TMarkerAddress {
    QString Street;  // at most 40 characters
    QString House;   // at most 15
    int32_t BuildingIndex = -1;
};

struct TMarkerStyle {
    int32_t Category = 0;
    std::string NamePic;         // in icon library "ZNAK"
    bool SecondAddress = false;  // a building's second address takes a waiting address too
};

// The markers of `category` appended at or after `firstIndex` are deleted;
// they are the program's own, so the map's lock does not keep them.
void RemoveAddressMarkers(TDataMap& map, int32_t category, int32_t firstIndex);

// One locked note object on the first building of each address (each
// building takes the first address still waiting for it); returns the new
// objects' indexes and sets the addresses' BuildingIndex.
std::vector<int32_t> PlaceAddressMarkers(TDataMap& map, std::vector<TMarkerAddress>& addresses, const TMarkerStyle& style);

// Where a list's markers are seen whole: the centre of their box, at the
// scale that shows the box (a little less, 0.9 of it), at most `findScale`
// and at least the scale that shows the whole city.
struct TMarkersFit {
    float X = 0, Y = 0;
    double Scale = 0;
};
TMarkersFit FitMarkers(const TDataMap& map, const TMapView& view, const std::vector<int32_t>& markers, double findScale);
// The same for a view of clientWidth x clientHeight pixels of the scale.
TMarkersFit FitMarkers(const TDataMap& map, int clientWidth, int clientHeight, const std::vector<int32_t>& markers,
                       double findScale);

// Markers whose pictures would cover one another, grouped: points (on the
// screen) nearer than `distance` to a group's first point join it. Groups in
// the order of their first points; each with its members (indexes into
// `points`) and their mean.
struct TMarkerCluster {
    float X = 0, Y = 0;
    std::vector<size_t> Members;
};
std::vector<TMarkerCluster> ClusterMarkers(const std::vector<std::pair<float, float>>& points, float distance);

// The scale that shows every marker, a little less (0.9 of it), at most `findScale`.
double MarkersFitScale(const TDataMap& map, const TMapView& view, const std::vector<int32_t>& markers, double findScale);

}  // namespace urbis::directory
