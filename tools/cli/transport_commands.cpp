// City transport as a script reads it: the trip search, a stop's routes and
// the stop nearest to an address, by the panel's own code.
#include <QSqlQuery>

#include <cstdio>
#include <string>

#include <QCoreApplication>

#include "cli.h"
#include "data/data_module.h"
#include "directory/transport_trips.h"
#include "json_writer.h"
#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"

namespace urbis::cli {

// Declared by hand, so it must keep matching the definition, or linking fails. NearestStop passes
// a nonzero result on as its own exit status.
int LoadMapFromArgs(const MapSourceArgs& src, TDataMap& map);

namespace {

// The data folder's route index; false after telling stderr why.
bool LoadIndex(data::TDM& dm, const std::string& folder, directory::TRouteIndex& index) {
    if (!OpenDataFolder(dm, folder)) return false;
    data::TDatabase* db = dm.Database(data::TDatabaseId::Main);
    // The null test has to come first, as Load takes the database by reference. Both failures
    // share one message.
    if (!db || !index.Load(*db)) {
        Fail(QCoreApplication::translate("Cli", "не удаётся прочитать остановки и маршруты %1").arg(QString::fromStdString(folder)).toStdString());
        return false;
    }
    return true;
}

void PrintIds(JsonWriter& j, const std::vector<int32_t>& ids) {
    j.BeginArray();
    for (int32_t id : ids) j.Int(id);
    j.EndArray();
}

}  // namespace

// Prints the direct routes as a flat list and the trips with one change as triples. Finding no
// trip is not an error: both arrays are then empty and the status is 0.
int Trips(const Args& args) {
    TCommandLine commandLine = CommandLine();
    if (const int status = ParseCommand(commandLine, args, 3, 3); status != kGoOn) return status;
    int32_t from = 0, to = 0;
    if (!Int32Of(commandLine, QStringLiteral("FROM_STOP_ID"), PositionalArg(commandLine, 1), from) ||
        !Int32Of(commandLine, QStringLiteral("TO_STOP_ID"), PositionalArg(commandLine, 2), to))
        return commandLine.Mistaken();
    data::TDM dm;
    directory::TRouteIndex index;
    if (!LoadIndex(dm, PositionalArg(commandLine, 0), index)) return 1;
    const directory::TTrips trips = index.FindTrips(from, to);
    JsonWriter j;
    j.BeginObject().Key("direct");
    PrintIds(j, trips.DirectRoutes);
    j.Key("transfers").BeginArray();
    // The order inside a triple is part of the output format: route 5, a change at stop 120, then
    // route 9 comes out as [5,120,9].
    for (const auto& v : trips.Transfers) PrintIds(j, {v.FirstRoute, v.Stop, v.SecondRoute});
    j.EndArray().EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

int StopRoutes(const Args& args) {
    TCommandLine commandLine = CommandLine();
    if (const int status = ParseCommand(commandLine, args, 2, 2); status != kGoOn) return status;
    const std::string idText = PositionalArg(commandLine, 1);
    int32_t stopId = 0;
    if (!Int32Of(commandLine, QStringLiteral("STOP_ID"), idText, stopId)) return commandLine.Mistaken();
    const std::optional<int32_t> stop = stopId;
    data::TDM dm;
    directory::TRouteIndex index;
    if (!LoadIndex(dm, PositionalArg(commandLine, 0), index)) return 1;
    // A place is a position in Stops(), not an ID, and is negative for an unknown stop. The check
    // must stay ahead of the cast to size_t below, which would turn -1 into a huge index.
    const int32_t place = index.StopPlace(*stop);
    if (place < 0) return Fail(QCoreApplication::translate("Cli", "нет остановки %1").arg(QString::fromStdString(idText)).toStdString());
    // No null check is needed here: LoadIndex returns true only when this database was there.
    QSqlQuery q(dm.Database(data::TDatabaseId::Main)->Sql());
    q.prepare(QStringLiteral("SELECT \"Name\" FROM \"Stop\" WHERE \"ID\" = ?"));
    q.addBindValue(*stop);
    // The name is a courtesy: if the query fails or finds no row it is empty, and the routes are
    // printed all the same.
    const QString name = q.exec() && q.next() ? q.value(0).toString() : QString();
    JsonWriter j;
    j.BeginObject().Key("stop").String(name.toStdString()).Key("routes");
    PrintIds(j, index.Stops()[static_cast<size_t>(place)].Routes);
    j.EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

// Needs both the route index and the map from the same folder: the index says which stops count,
// the map says where they and the address lie.
int NearestStop(const Args& args) {
    TCommandLine commandLine = CommandLine();
    if (const int status = ParseCommand(commandLine, args, 3, 3); status != kGoOn) return status;
    const Args positional = {PositionalArg(commandLine, 0), PositionalArg(commandLine, 1), PositionalArg(commandLine, 2)};
    data::TDM dm;
    directory::TRouteIndex index;
    if (!LoadIndex(dm, positional[0], index)) return 1;
    MapSourceArgs src;
    src.data = positional[0];
    TDataMap map;
    // view and search refer to map, so map is declared first and outlives them. They are set up
    // while it is still empty, and the search runs only after the load has succeeded.
    TMapView view(map);
    TMapSearch search(map, view);
    if (int status = LoadMapFromArgs(src, map)) return status;
    // Only the stops of the stop table, as the address buttons choose.
    std::vector<int32_t> known;
    for (const auto& s : index.Stops()) known.push_back(s.ID);
    // The arguments arrive as UTF-8 and are converted, since the map's texts are in cp1251.
    const auto near = directory::NearestStopToAddress(search, cp1251::FromUtf8(positional[1]), cp1251::FromUtf8(positional[2]), &known);
    JsonWriter j;
    // near.Stop is an object's index in the map and is turned into its ID for the output. No stop
    // found gives -1, still with status 0.
    j.BeginObject().Key("stop").Int(near.Stop < 0 ? -1 : map.Object(near.Stop).ID).EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

}  // namespace urbis::cli
