// Real-estate offers and photos as a script reads them, by the panel's own code.
#include <cstdio>
#include <string>

#include <QCoreApplication>

#include "cli.h"
#include "data/data_module.h"
#include "directory/estate.h"
#include "directory/photos.h"
#include "json_writer.h"
#include "map/model/data_map.h"

namespace urbis::cli {

// Prints the real-estate offers that match a filter, or the properties of stored photos, as JSON.
// Offers turns its options into a TEstateFilter, searches the data folder, then loads the map of
// the same folder to place and count the markers. A nonzero result of LoadMapFromArgs becomes the
// exit status. Photos reads one of two tables, chosen by its option, and reports each picture's
// format and size.
int LoadMapFromArgs(const MapSourceArgs& src, TDataMap& map);

// The numeric options are checked before the folder is opened. The street has to wait, because
// turning its text into a value needs the list of streets from the database.
int Offers(const Args& args) {
    TCommandLine commandLine = CommandLine();
    const QString n = QStringLiteral("N");
    commandLine.Value({QStringLiteral("kind")}, n, QCoreApplication::translate("Cli", "вид недвижимости"))
        .Value({QStringLiteral("district")}, n, QCoreApplication::translate("Cli", "район"))
        .Value({QStringLiteral("street")}, QStringLiteral("TEXT"), QCoreApplication::translate("Cli", "улица, как её набирают в панели"))
        .Value({QStringLiteral("rooms")}, QStringLiteral("N|more4"), QCoreApplication::translate("Cli", "комнат"))
        .Value({QStringLiteral("price-from")}, n, QCoreApplication::translate("Cli", "цена от"))
        .Value({QStringLiteral("price-to")}, n, QCoreApplication::translate("Cli", "цена до"))
        .Value({QStringLiteral("area-from")}, n, QCoreApplication::translate("Cli", "площадь от"))
        .Value({QStringLiteral("area-to")}, n, QCoreApplication::translate("Cli", "площадь до"))
        .Flag({QStringLiteral("new")}, QCoreApplication::translate("Cli", "только новые"))
        .Value({QStringLiteral("sort")}, QStringLiteral("0..4"), QCoreApplication::translate("Cli", "порядок списка"));
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    directory::TEstateFilter filter;
    filter.NewOnly = commandLine.Has(QStringLiteral("new"));
    const bool streetGiven = commandLine.Has(QStringLiteral("street"));
    const std::string street = commandLine.Utf8(QStringLiteral("street"));
    const QString rooms = commandLine.Text(QStringLiteral("rooms"));
    // The word forms are tried first because Integer would refuse them. "--rooms more4" stores
    // kMoreThanFourRooms, while "--rooms 3" falls through to Integer and stores 3.
    if (rooms == QLatin1String("more4") || (!rooms.isEmpty() && rooms == directory::MoreThanFourText()))
        filter.Rooms = directory::kMoreThanFourRooms;
    else if (!commandLine.Integer(QStringLiteral("rooms"), filter.Rooms, 0))
        return commandLine.Mistaken();
    // Integer fills an int, so the bounds are read into locals and copied to the filter
    // afterwards. A bound that is not given stays 0.
    int priceFrom = 0, priceTo = 0, areaFrom = 0, areaTo = 0;
    // Evaluation stops at the first refused option, so later ones are not examined. The limit for
    // sort follows kEstateSortCount, and the highest order accepted is one below it.
    if (!commandLine.Integer(QStringLiteral("kind"), filter.Kind, 0) ||
        !commandLine.Integer(QStringLiteral("district"), filter.District, 0) ||
        !commandLine.Integer(QStringLiteral("price-from"), priceFrom, 0) ||
        !commandLine.Integer(QStringLiteral("price-to"), priceTo, 0) ||
        !commandLine.Integer(QStringLiteral("area-from"), areaFrom, 0) ||
        !commandLine.Integer(QStringLiteral("area-to"), areaTo, 0) ||
        !commandLine.Integer(QStringLiteral("sort"), filter.Sort, 0, directory::kEstateSortCount - 1))
        return commandLine.Mistaken();
    filter.PriceFrom = priceFrom;
    filter.PriceTo = priceTo;
    filter.AreaFrom = areaFrom;
    filter.AreaTo = areaTo;
    const Args positional = {PositionalArg(commandLine, 0)};
    data::TDM dm;
    if (!OpenDataFolder(dm, positional[0])) return 1;
    if (streetGiven) {
        // The typed street, as the panel reads it: the first street holding the text.
        const auto streets = directory::StreetChoices(dm, filter.District);
        const int at = directory::TypedChoice(streets, QString::fromStdString(street));
        // A negative index means that no street matched. Storing kNoSuchStreet keeps that case
        // apart from a command without --street, where the field keeps its default; otherwise a
        // mistyped street would search as if none had been asked for.
        filter.Street = at < 0 ? directory::kNoSuchStreet : streets[static_cast<size_t>(at)].Value;
    }
    const std::vector<directory::TOfferSummary> offers = directory::SearchOffers(dm, filter);
    TDataMap map;
    MapSourceArgs src;
    src.data = positional[0];
    if (const int status = LoadMapFromArgs(src, map); status != 0) return status;
    std::vector<directory::TMarkerAddress> addresses = directory::OfferMarkerAddresses(offers);
    // The object count is taken before the call runs, so it is the size of the map as loaded. The
    // markers go onto this local map, which ends with the command.
    const std::vector<int32_t> markers = directory::RenewEstateMarkers(map, addresses, map.ObjectCount(), true);
    JsonWriter j;
    j.BeginObject().Key("offers").BeginArray();
    for (const auto& o : offers) j.Int(o.ID);
    j.EndArray().Key("markers").Int(static_cast<int64_t>(markers.size())).EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

int Photos(const Args& args) {
    TCommandLine commandLine = CommandLine();
    commandLine.Value({QStringLiteral("building")}, QStringLiteral("OBJECT_ID"), QCoreApplication::translate("Cli", "фотографии здания"))
        .Value({QStringLiteral("offer")}, QStringLiteral("ID"), QCoreApplication::translate("Cli", "фотографии предложения"));
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    const bool building = commandLine.Has(QStringLiteral("building"));
    // Equality catches both wrong cases at once: neither option given (false and false) and both
    // given (true and true).
    if (building == commandLine.Has(QStringLiteral("offer")))
        return commandLine.Mistake(QCoreApplication::translate("Cli", "нужен --building OBJECT_ID или --offer ID"));
    int number = 0;
    if (!commandLine.Integer(building ? QStringLiteral("building") : QStringLiteral("offer"), number)) return commandLine.Mistaken();
    const std::optional<int32_t> id = number;
    data::TDM dm;
    if (!OpenDataFolder(dm, PositionalArg(commandLine, 0))) return 1;
    data::TTableView& photos = dm[building ? QStringLiteral("PhotoTable") : QStringLiteral("KvartPhoto1")];
    // The column must suit the table chosen above. With --building 12 the match is on ID, so the
    // entries printed carry id 12; with --offer 12 the match is on Link, and the id printed is the
    // row's own.
    photos.SetFilter(building ? QStringLiteral("ID=?") : QStringLiteral("Link=?"), {*id});
    photos.SetFiltered(true);
    JsonWriter j;
    j.BeginObject().Key("photos").BeginArray();
    // The order of the column list fixes the indexes in the callback: v[0] is ID and v[1] is
    // Photo. When no row matches, the array stays empty and the status is still 0.
    photos.ForEach({QStringLiteral("ID"), QStringLiteral("Photo")}, [&](const std::vector<QVariant>& v) {
        const directory::TPictureInfo info = directory::PictureInfo(v[1].toByteArray());
        j.BeginObject().Key("id").Int(v[0].toInt()).Key("format").String(directory::PictureFormatName(info.Format));
        j.Key("width").Int(info.Width).Key("height").Int(info.Height).EndObject();
    });
    j.EndArray().EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

}  // namespace urbis::cli
