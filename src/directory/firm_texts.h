// The firm list's texts: a row per firm, the card opened under it, the
// "more" row of a first-show list and the addresses the list marks on the
// map. The panel and `urbis-cli firm-card` both take their HTML from here,
// so what a script reads is what a user sees.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "directory/open_hours.h"

namespace urbis::data {
class TDM;
}

namespace urbis::directory {

// What one row of a firm list shows, read for a whole list at once.
struct TFirmSummary {
    int32_t ID = 0;
    QString Name;
    bool Favorite = false;
    int32_t FavoriteColor = 0;
    int32_t BannerAdvertID = 0;  // the first advert's ID when it carries a banner; 0: none
    bool HasComment = false;     // the user wrote a comment on the firm
    bool HasArticle = false;     // the first advert carries an article
    std::optional<TOpenState> Open;  // open now, of all its addresses; unset: not asked
    int OpenDay = 1;                 // the day of the week it was asked on, Monday 1
};

// One address of a listed firm, in upper case, and the map object marking
// it once markers are shown (-1: none yet).
struct TFirmAddressRef {
    int32_t FirmID = 0;
    int BuildingIndex = -1;
    QString Town;    // at most 30 characters
    QString Street;  // at most 40
    QString House;   // at most 15
    TWorkHours Hours;
};

inline QString NothingFoundText() { return QCoreApplication::translate("urbis::directory::FirmTexts", "По данному запросу ничего не найдено. "); }
inline QString FirmCountText() { return QCoreApplication::translate("urbis::directory::FirmTexts", "Количество организаций в списке: "); }

// The firms a firm view ("MainTable" or "MainTable1stShow") shows, in its
// order, each once.
std::vector<TFirmSummary> ReadFirmSummaries(data::TDM& dm, const QString& viewName);
// Every address of the given firms, in firm order and then address order.
std::vector<TFirmAddressRef> ReadFirmAddresses(data::TDM& dm, const std::vector<int32_t>& firmIds);

// An advert memo without the lines that only list the words of one of the
// firm's categories ("Кафе: кафе, кофейня", "Аптека"), which some cities'
// data carry for the word search: a card shows the firm's own details.
QString WithoutCategoryWords(const QString& memo, const QStringList& categoryNames);

// Each firm's state at the moment, the soonest of its addresses'.
void SetOpenStates(std::vector<TFirmSummary>& firms, const std::vector<TFirmAddressRef>& addresses, const QDateTime& now);
// The firms of `ids` with an address open at the moment, in their order.
std::vector<int32_t> OpenFirms(data::TDM& dm, const std::vector<int32_t>& ids, const QDateTime& now);

QString FirmRowHtml(const TFirmSummary& firm);
QString FirstShowRowHtml(const TFirmSummary& firm);
QString MoreRowHtml(int32_t category);

// The card of the firm "MainTable" stands on: one text per card row, parts
// with nothing to show left out (the last part is always there).
QStringList FirmCardParts(data::TDM& dm);
// Moves "MainTable" to the firm and makes its card; empty when the firm is
// not in the list.
QStringList FirmCard(data::TDM& dm, int32_t firmId);

// A web address as a link target: one typed without a scheme is a web page.
QString WebLinkTarget(const QString& www);

}  // namespace urbis::directory
