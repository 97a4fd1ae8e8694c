// What the user copies to share a place: a firm's card or an address as
// plain text, a building's place as a "geo:" link, and the map view as a
// picture.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "data/geo_reference.h"
#include "map/model/map_types.h"

namespace urbis {
class TMapWidget;
}
namespace urbis::data {
class TDM;
}

namespace urbis::directory {

struct TPlaceAddress {
    QString Town, Street, House, Office;
};

// "Town, street house, office", the parts there are; empty when none is.
QString AddressPlainText(const TPlaceAddress& address);
// The firm's addresses in the card's order (the firm located in "MainTable").
std::vector<TPlaceAddress> FirmAddresses(data::TDM& dm, int32_t firmId);
// The firm's name, then its card row by row as plain text; empty for a firm
// the list does not hold.
QString FirmCardPlainText(data::TDM& dm, int32_t firmId);

// Which name tables a map address is spelt from.
enum class TNameTable { Town, Street };
// The directory's spelling of a name the map keeps (the map's names may be
// in capitals): the row of the table equal to it regardless of letter case,
// else the map's name as it stands.
QString DirectoryName(data::TDM& dm, TNameTable table, const QString& mapName);

// The centre of the building at the street and house (the map's address
// search, as a card's address finds it); none when it is not on the map.
std::optional<TMapPoint> BuildingPoint(TMapWidget& karta, const QString& street, const QString& house);
// The map point's "geo:" link; empty when the city keeps no geographic
// reference or there is no point.
QString GeoLinkAt(const std::optional<data::TGeoReference>& reference, const std::optional<TMapPoint>& at);
// The city's geographic reference, from its main database.
std::optional<data::TGeoReference> CityGeoReference(data::TDM& dm);

// The clipboard: plain text; a link as text and as a URL, for programs that
// take either.
void CopyPlainText(const QString& text);
void CopyLink(const QString& link);

// What the map view shows, from the window's own picture (redrawn when
// stale), at the view's size.
QImage MapViewPicture(TMapWidget& karta);
void CopyMapPicture(TMapWidget& karta);

}  // namespace urbis::directory
