// Real-estate offers and photos as a script reads them, by the panel's own code.
#include <cstdio>
#include <string>

#include "cli.h"
#include "data/data_module.h"
#include "directory/estate.h"
#include "directory/photos.h"
#include "json_writer.h"
#include "map/model/data_map.h"

namespace urbis::cli {

int LoadMapFromArgs(const MapSourceArgs& src, TDataMap& map);

namespace {

const char* const kOffersUsage =
    "usage: urbis-cli offers DIR [--kind N] [--district N] [--street TEXT] [--rooms N|more4] [--price-from N]\n"
    "       [--price-to N] [--area-from N] [--area-to N] [--new] [--sort 0..4]";

}  // namespace

int Offers(const Args& args) {
    if (args.empty()) return Fail(kOffersUsage, 2);
    directory::TEstateFilter filter;
    std::string street;
    bool streetGiven = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--new") {
            filter.NewOnly = true;
            continue;
        }
        if (i + 1 >= args.size()) return Fail(kOffersUsage, 2);
        const std::string& v = args[++i];
        if (a == "--street") {
            street = v;
            streetGiven = true;
            continue;
        }
        if (a == "--rooms" && (v == "more4" || QString::fromStdString(v) == directory::MoreThanFourText())) {
            filter.Rooms = directory::kMoreThanFourRooms;
            continue;
        }
        const std::optional<int32_t> n = ParseInt32(v);
        if (!n || *n < 0) return Fail("not a number: " + v, 2);
        if (a == "--kind") filter.Kind = *n;
        else if (a == "--district") filter.District = *n;
        else if (a == "--rooms") filter.Rooms = *n;
        else if (a == "--price-from") filter.PriceFrom = *n;
        else if (a == "--price-to") filter.PriceTo = *n;
        else if (a == "--area-from") filter.AreaFrom = *n;
        else if (a == "--area-to") filter.AreaTo = *n;
        else if (a == "--sort" && *n < directory::kEstateSortCount) filter.Sort = *n;
        else return Fail(kOffersUsage, 2);
    }
    data::TDM dm;
    if (!OpenDataFolder(dm, args[0])) return 1;
    if (streetGiven) {
        // The typed street, as the panel reads it: the first street holding the text.
        const auto streets = directory::StreetChoices(dm, filter.District);
        const int at = directory::TypedChoice(streets, QString::fromStdString(street));
        filter.Street = at < 0 ? directory::kNoSuchStreet : streets[static_cast<size_t>(at)].Value;
    }
    const std::vector<directory::TOfferSummary> offers = directory::SearchOffers(dm, filter);
    TDataMap map;
    MapSourceArgs src;
    src.data = args[0];
    if (const int status = LoadMapFromArgs(src, map); status != 0) return status;
    std::vector<directory::TMarkerAddress> addresses = directory::OfferMarkerAddresses(offers);
    const std::vector<int32_t> markers = directory::RenewEstateMarkers(map, addresses, map.ObjectCount(), true);
    JsonWriter j;
    j.BeginObject().Key("offers").BeginArray();
    for (const auto& o : offers) j.Int(o.ID);
    j.EndArray().Key("markers").Int(static_cast<int64_t>(markers.size())).EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

int Photos(const Args& args) {
    const char* usage = "usage: urbis-cli photos DIR (--building OBJECT_ID | --offer ID)";
    if (args.size() != 3 || (args[1] != "--building" && args[1] != "--offer")) return Fail(usage, 2);
    const std::optional<int32_t> id = ParseInt32(args[2]);
    if (!id) return Fail("not an ID: " + args[2], 2);
    data::TDM dm;
    if (!OpenDataFolder(dm, args[0])) return 1;
    const bool building = args[1] == "--building";
    data::TTableView& photos = dm[building ? QStringLiteral("PhotoTable") : QStringLiteral("KvartPhoto1")];
    photos.SetFilter(building ? QStringLiteral("ID=?") : QStringLiteral("Link=?"), {*id});
    photos.SetFiltered(true);
    JsonWriter j;
    j.BeginObject().Key("photos").BeginArray();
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
