// Real-estate offers: the filter the panel's choices make, the offers it
// lists in a chosen order, their rows and cards as HTML, and the rule for
// marking them on the map. The panel and urbis-cli share all of it.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace urbis::data {
class TDM;
}

namespace urbis::directory {

// The panel's choices as values: 0 (or none) means "not chosen".
struct TEstateFilter {
    int32_t Kind = 0;
    int32_t District = 0;
    int32_t Street = 0;          // kNoSuchStreet: a typed street the directory lacks
    int Rooms = 0;               // 0: any; kMoreThanFourRooms: "больше 4"
    int64_t PriceFrom = 0, PriceTo = 0;
    int64_t AreaFrom = 0, AreaTo = 0;
    bool NewOnly = false;
    int Sort = 0;                // 0 rooms, 1 price, 2 area, 3 agent, 4 floor
};
inline constexpr int kMoreThanFourRooms = -1;
inline constexpr int32_t kNoSuchStreet = -1;  // finds no offer
inline QString MoreThanFourText() { return QCoreApplication::translate("urbis::directory::OfferTexts", "больше 4"); }
// Above this many offers the list puts no marker on the map.
inline constexpr int kMaxEstateMarkers = 500;
inline constexpr int kEstateSortCount = 5;

// A typed number ("1 500", "1500"): digits only, at most 12 of them; anything
// else counts as not chosen (0).
int64_t ParseAmount(const QString& text);
// A rooms choice as its text shows it: "" or "Все" any, "больше 4", or a count.
int ParseRooms(const QString& text);

// The filter's text for the offers view, every value a bound parameter.
struct TEstateCondition {
    QString Text;
    QVariantList Params;
};
TEstateCondition EstateCondition(const TEstateFilter& filter);
// The offers view's order for a sort choice (out of range: the first).
QString EstateSortIndex(int sort);

// One listed offer with what its row and its marker need.
struct TOfferSummary {
    int32_t ID = 0;
    int32_t StreetCode = 0;
    QString Street;  // the street's name
    QString House;
    QVariant Level, Komnat, Cena;
    bool HousePhoto = false;
    int32_t FirstFlatPhoto = 0;  // 0: the offer has no flat photo
};

// Applies the filter and order to the offers view "Nedvigimost" and reads the
// offers it then shows, in its order.
std::vector<TOfferSummary> SearchOffers(data::TDM& dm, const TEstateFilter& filter);
// The offers of one street and house, or of one agent, in the view's order.
// Nullopt when the street name is not a street of the directory.
std::optional<std::vector<TOfferSummary>> OffersAtAddress(data::TDM& dm, const QString& streetName, const QString& house);
std::vector<TOfferSummary> OffersOfAgent(data::TDM& dm, int32_t agentId);

QString OfferRowHtml(const TOfferSummary& offer);
inline QString OfferCountText() { return QCoreApplication::translate("urbis::directory::OfferTexts", "Найдено:"); }

// The card of the offer with this ID (the offers view and its detail views
// moved to it); empty when the offer is not there.
QString OfferCardHtml(data::TDM& dm, int32_t offerId);

// How many offers get markers: none above kMaxEstateMarkers.
inline bool EstateMarkersAllowed(int offers) { return offers <= kMaxEstateMarkers; }

// The street names and districts for the choice lists.
struct TChoice {
    QString Text;
    int32_t Value = 0;
};
// "Все" first, then the rows of a value list (ID, name); streets of one
// district when `district` > 0.
std::vector<TChoice> DistrictChoices(data::TDM& dm);
std::vector<TChoice> StreetChoices(data::TDM& dm, int32_t district);
std::vector<TChoice> ValueChoices(data::TDM& dm, const QString& table, bool withAll);
// The first choice whose upper-case text holds the typed text (upper-cased);
// the index; 0 ("Все") when nothing is typed, -1 when no choice holds it.
int TypedChoice(const std::vector<TChoice>& choices, const QString& typed);

}  // namespace urbis::directory

namespace urbis {
class TDataMap;
}

#include "directory/address_markers.h"

namespace urbis::directory {

// The marker addresses of listed offers: street (40 characters) and house
// (15), in the map's upper case.
std::vector<TMarkerAddress> OfferMarkerAddresses(const std::vector<TOfferSummary>& offers);
// Removes the real-estate markers appended at or after `firstIndex` (also on
// a locked map) and, when `place` and the list is short enough, places them
// anew; the new markers' indexes.
std::vector<int32_t> RenewEstateMarkers(TDataMap& map, std::vector<TMarkerAddress>& addresses, int32_t firstIndex, bool place);

}  // namespace urbis::directory
