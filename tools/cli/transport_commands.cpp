// City transport as a script reads it: the trip search, a stop's routes and
// the stop nearest to an address, by the panel's own code.
#include <QSqlQuery>

#include <cstdio>
#include <string>

#include "cli.h"
#include "data/data_module.h"
#include "directory/transport_trips.h"
#include "json_writer.h"
#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"

namespace urbis::cli {

// NearestStop relies on 0 meaning that the map is loaded; it returns any other value as its own
// exit status.
int LoadMapFromArgs(const MapSourceArgs& src, TDataMap& map);

namespace {

// The data folder's route index; false after telling stderr why.
bool LoadIndex(data::TDM& dm, const std::string& folder, directory::TRouteIndex& index) {
    if (!OpenDataFolder(dm, folder)) return false;
    data::TDatabase* db = dm.Database(data::TDatabaseId::Main);
    // A missing main database and a failed load end in the same message. Callers may use the Main
    // database without a null check once LoadIndex has returned true.
    if (!db || !index.Load(*db)) {
        Fail("cannot read the stops and routes of " + folder);
        return false;
    }
    return true;
}

// Writes a bare array, so the caller must have written a key or be inside an open array.
void PrintIds(JsonWriter& j, const std::vector<int32_t>& ids) {
    j.BeginArray();
    for (int32_t id : ids) j.Int(id);
    j.EndArray();
}

}  // namespace

// Prints the direct routes as a flat list and each transfer as a triple, for example
// {"direct":[5],"transfers":[[5,120,9]]}: route 5 to stop 120, then route 9.
int Trips(const Args& args) {
    if (args.size() != 3) return Fail("usage: urbis-cli trips DIR FROM_STOP_ID TO_STOP_ID", 2);
    const std::optional<int32_t> from = ParseInt32(args[1]), to = ParseInt32(args[2]);
    // When both IDs are bad, the first one is named.
    if (!from || !to) return Fail("not a stop ID: " + (from ? args[2] : args[1]), 2);
    data::TDM dm;
    directory::TRouteIndex index;
    if (!LoadIndex(dm, args[0], index)) return 1;
    const directory::TTrips trips = index.FindTrips(*from, *to);
    JsonWriter j;
    j.BeginObject().Key("direct");
    PrintIds(j, trips.DirectRoutes);
    j.Key("transfers").BeginArray();
    for (const auto& v : trips.Transfers) PrintIds(j, {v.FirstRoute, v.Stop, v.SecondRoute});
    j.EndArray().EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

int StopRoutes(const Args& args) {
    if (args.size() != 2) return Fail("usage: urbis-cli stop-routes DIR STOP_ID", 2);
    const std::optional<int32_t> stop = ParseInt32(args[1]);
    if (!stop) return Fail("not a stop ID: " + args[1], 2);
    data::TDM dm;
    directory::TRouteIndex index;
    if (!LoadIndex(dm, args[0], index)) return 1;
    // StopPlace gives a position in Stops(), not an ID. The sign has to be tested before the cast
    // below, which would turn a negative place into a huge index.
    const int32_t place = index.StopPlace(*stop);
    if (place < 0) return Fail("no stop " + args[1]);
    QSqlQuery q(dm.Database(data::TDatabaseId::Main)->Sql());
    q.prepare(QStringLiteral("SELECT \"Name\" FROM \"Stop\" WHERE \"ID\" = ?"));
    q.addBindValue(*stop);
    // If the query fails or finds no row, the name stays empty and the routes are still printed,
    // since they come from the index and not from this query.
    const QString name = q.exec() && q.next() ? q.value(0).toString() : QString();
    JsonWriter j;
    j.BeginObject().Key("stop").String(name.toStdString()).Key("routes");
    PrintIds(j, index.Stops()[static_cast<size_t>(place)].Routes);
    j.EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

int NearestStop(const Args& args) {
    if (args.size() != 3) return Fail("usage: urbis-cli nearest-stop DIR STREET HOUSE", 2);
    data::TDM dm;
    directory::TRouteIndex index;
    if (!LoadIndex(dm, args[0], index)) return 1;
    MapSourceArgs src;
    src.data = args[0];
    TDataMap map;
    // The view and the search are tied to the map while it is still empty; LoadMapFromArgs has to
    // fill it before the search is used.
    TMapView view(map);
    TMapSearch search(map, view);
    if (int status = LoadMapFromArgs(src, map)) return status;
    // Only the stops of the stop table, as the address buttons choose.
    std::vector<int32_t> known;
    for (const auto& s : index.Stops()) known.push_back(s.ID);
    // The street and house arrive as UTF-8 and are converted to the map's cp1251 text before they
    // are compared.
    const auto near = directory::NearestStopToAddress(search, cp1251::FromUtf8(args[1]), cp1251::FromUtf8(args[2]), &known);
    JsonWriter j;
    // near.Stop is the object's place in the map, so it is turned into the object's ID for output.
    // No stop found gives {"stop":-1} with status 0.
    j.BeginObject().Key("stop").Int(near.Stop < 0 ? -1 : map.Object(near.Stop).ID).EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

}  // namespace urbis::cli
