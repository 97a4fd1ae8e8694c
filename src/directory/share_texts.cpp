/*
 * Turns firms, addresses and map places into text, links and pictures, and puts them on the
 * clipboard. The texts come from the data module's tables and the firm card; a place comes from
 * the map's address search and becomes a link through the city's geographic reference. Missing
 * data gives an empty or absent result, so a caller can tell that there is nothing to copy. Some
 * functions move the current row of the shared "MainTable" or use the map's shared found list, so
 * they are not plain reads.
 */
#include "directory/share_texts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSqlQuery>
#include <QTextDocumentFragment>
#include <QUrl>

#include "data/data_module.h"
#include "directory/firm_texts.h"
#include "map/interact/map_widget.h"
#include "map/model/cp1251.h"

namespace urbis::directory {

// Whitespace is trimmed and collapsed, and empty parts add no comma. Town "Тверь", street " Мира
// ", house "5" and no office give "Тверь, Мира, 5".
QString AddressPlainText(const TPlaceAddress& address) {
    QStringList parts;
    auto add = [&parts](const QString& s) {
        if (const QString t = s.simplified(); !t.isEmpty()) parts << t;
    };
    add(address.Town);
    const QString street = address.Street.simplified(), house = address.House.simplified();
    if (!street.isEmpty() && !house.isEmpty()) parts << street + QStringLiteral(", ") + house;
    else add(street), add(house);
    add(address.Office);
    return parts.join(QStringLiteral(", "));
}

std::vector<TPlaceAddress> FirmAddresses(data::TDM& dm, int32_t firmId) {
    std::vector<TPlaceAddress> addresses;
    // Locating the firm comes first because the address table is read below with no condition of
    // its own. "MainTable" is left standing on that firm.
    if (!dm[QStringLiteral("MainTable")].Locate(QStringLiteral("ID"), firmId)) return addresses;
    data::TTableView& a = dm[QStringLiteral("AddressTable")];
    for (a.First(); !a.Eof(); a.Next())
        addresses.push_back({a.Text(QStringLiteral("TownStr")), a.Text(QStringLiteral("StreetStr")),
                             a.Text(QStringLiteral("HOUSE")), a.Text(QStringLiteral("OFFICE"))});
    return addresses;
}

QString FirmCardPlainText(data::TDM& dm, int32_t firmId) {
    const QStringList card = FirmCard(dm, firmId);
    if (card.isEmpty()) return {};
    // The card's commands are links the text cannot follow: they are left out.
    // They are matched as the card shows them, in the language it is shown in.
    const char* const kCommands[] = {QT_TRANSLATE_NOOP("urbis::directory::FirmTexts", "Показать статью"),
                                     QT_TRANSLATE_NOOP("urbis::directory::FirmTexts", "Показать на карте"),
                                     QT_TRANSLATE_NOOP("urbis::directory::FirmTexts", "Ближайшая остановка"),
                                     QT_TRANSLATE_NOOP("urbis::directory::FirmTexts", "Сообщить об ошибке")};
    // Nothing here locates the firm, so the name relies on the row "MainTable" stands on after
    // FirmCard has run.
    QStringList lines{dm[QStringLiteral("MainTable")].Text(QStringLiteral("Name")).simplified()};
    for (const QString& row : card) {
        // The card's pictures (phone, fax, comment) say nothing as text.
        const QString text = QTextDocumentFragment::fromHtml(row).toPlainText();
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            // An image turns into an object replacement character in plain text. It is removed,
            // and the second trim takes the space that stood next to it.
            QString l = line.simplified().remove(QChar::ObjectReplacementCharacter).trimmed();
            for (const char* command : kCommands) {
                const QString shown = QCoreApplication::translate("urbis::directory::FirmTexts", command);
                // Only the end of the line is cut, so text in front of a command survives: "Мира,
                // 5 Показать на карте" becomes "Мира, 5". A line that held just the command ends
                // up empty and is dropped.
                if (l.endsWith(shown)) l = l.chopped(shown.size()).trimmed();
            }
            if (!l.isEmpty()) lines << l;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString DirectoryName(data::TDM& dm, TNameTable table, const QString& mapName) {
    const QString wanted = mapName.simplified();
    data::TDatabase* db = dm.Database(data::TDatabaseId::Main);
    if (wanted.isEmpty() || !db) return mapName;
    // SQLite's own comparisons fold only Latin letters; Qt folds Cyrillic too.
    QSqlQuery q(db->Sql());
    if (!q.exec(table == TNameTable::Town ? QStringLiteral("SELECT NAME FROM Town") : QStringLiteral("SELECT NAME FROM Street")))
        return mapName;
    while (q.next()) {
        const QString name = q.value(0).toString().simplified();
        // The second test catches names that match only in capitals, such as "ß" against "SS",
        // which case folding keeps apart. The first matching row wins.
        if (name.compare(wanted, Qt::CaseInsensitive) == 0 || name.toUpper() == wanted.toUpper()) return name;
    }
    return mapName;
}

std::optional<TMapPoint> BuildingPoint(TMapWidget& karta, const QString& street, const QString& house) {
    if (street.trimmed().isEmpty()) return std::nullopt;
    TDataMap& map = karta.Map();
    // The search fills the view's found list, which the window's card reads: it is put back.
    const std::vector<int32_t> found = karta.Search().FoundList();
    const int32_t first = karta.Search().FindAddress(-1, {}, cp1251::FromUtf8(street.trimmed().toStdString()),
                                                     cp1251::FromUtf8(house.trimmed().toStdString()));
    // Restored before any return below, so a failed search leaves the found list unchanged too.
    karta.Search().FoundList() = found;
    if (first < 0 || !map.InList(first)) return std::nullopt;
    const auto b = BoundsCorners(map.Object(first));
    // Corners 0 and 2 lie opposite each other, so their mean is the centre: (100, 200) and (140,
    // 260) give (120, 230).
    return TMapPoint{(b[0].X + b[2].X) / 2, (b[0].Y + b[2].Y) / 2};
}

QString GeoLinkAt(const std::optional<data::TGeoReference>& reference, const std::optional<TMapPoint>& at) {
    if (!reference || !at) return {};
    return data::GeoLink(reference->ToGeo(at->X, at->Y));
}

std::optional<data::TGeoReference> CityGeoReference(data::TDM& dm) {
    data::TDatabase* db = dm.Database(data::TDatabaseId::Main);
    return db ? data::ReadGeoReference(db->Sql()) : std::nullopt;
}

void CopyPlainText(const QString& text) {
    QApplication::clipboard()->setText(text);
}

void CopyLink(const QString& link) {
    auto* mime = new QMimeData;
    mime->setText(link);
    mime->setUrls({QUrl(link)});
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(mime);
}

QImage MapViewPicture(TMapWidget& karta) {
    TMapPainter& painter = karta.Painter();
    // The redraw has to come before Compose, which builds the returned image.
    painter.RedrawMap();
    return painter.Compose();
}

void CopyMapPicture(TMapWidget& karta) {
    QApplication::clipboard()->setImage(MapViewPicture(karta));
}

}  // namespace urbis::directory
