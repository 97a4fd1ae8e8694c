// Journeys on the city's timetable, as the transport tab plans them: from a
// stop, a feed's stop or an address to another, leaving at a date and time.
#include <QCoreApplication>
#include <QDateTime>

#include <cmath>
#include <cstdio>
#include <string>

#include "cli.h"
#include "common/command_line.h"
#include "data/data_module.h"
#include "directory/journeys.h"
#include "json_writer.h"
#include "map/model/data_map.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"

namespace urbis::cli {

// Plans journeys between two typed places and prints them as JSON, each with its rides and walks.
// The order of the steps matters: the options are checked, the data folder is opened, the map is
// loaded, the transport is loaded from both, and only then are the places resolved and the planner
// asked. Trips and platforms in the result are indexes into the planner's own timetable, so the
// printing reads from that same timetable.
int LoadMapFromArgs(const MapSourceArgs& src, TDataMap& map);

int Journey(const Args& args) {
    TCommandLine commandLine = CommandLine();
    const QString place = QStringLiteral("STOP|feed:ID|\"STREET,HOUSE\"");
    commandLine.Value({QStringLiteral("from")}, place, QCoreApplication::translate("Cli", "откуда"))
        .Value({QStringLiteral("to")}, place, QCoreApplication::translate("Cli", "куда"))
        .Value({QStringLiteral("depart")}, QStringLiteral("\"YYYY-MM-DD HH:MM\""),
               QCoreApplication::translate("Cli", "когда отправляться (по умолчанию сейчас)"))
        .Value({QStringLiteral("max-rides")}, QStringLiteral("N"), QCoreApplication::translate("Cli", "поездок не больше (3)"));
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    const std::string fromText = commandLine.Utf8(QStringLiteral("from")), toText = commandLine.Utf8(QStringLiteral("to"));
    // An option left out and one given an empty text are refused alike.
    if (fromText.empty() || toText.empty()) return commandLine.UsageMistake(QStringLiteral("--from and --to are needed"));
    int maxRides = 3;
    // Accepts 1 to 8; without the option the 3 set above stands.
    if (!commandLine.Integer(QStringLiteral("max-rides"), maxRides, 1, 8)) return commandLine.Mistaken();
    QDateTime depart = QDateTime::currentDateTime();
    if (commandLine.Has(QStringLiteral("depart"))) {
        const QString text = commandLine.Text(QStringLiteral("depart"));
        depart = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
        // A text that does not fit the pattern or names no real day, such as "2024-02-30 10:00",
        // gives an invalid QDateTime and ends here.
        if (!depart.isValid()) return commandLine.Mistake(QStringLiteral("--depart wants \"YYYY-MM-DD HH:MM\", not \"%1\"").arg(text));
    }
    const QDate day = depart.date();
    // The date as one number, year first: 5 March 2024 becomes 20240000 + 300 + 5 = 20240305.
    const int32_t date = day.year() * 10000 + day.month() * 100 + day.day();
    // Seconds since the start of the day: 08:30 is 30600000 ms, so 30600.
    const int32_t seconds = depart.time().msecsSinceStartOfDay() / 1000;
    const std::string folder = PositionalArg(commandLine, 0);

    data::TDM dm;
    if (!OpenDataFolder(dm, folder)) return 1;
    MapSourceArgs src;
    src.data = folder;
    // The view and the search are built on this map while it is still empty. It is declared before
    // them, so it is destroyed after them.
    TDataMap map;
    TMapView view(map);
    TMapSearch search(map, view);
    // Must come before journeys.Load, which takes the filled map.
    if (int status = LoadMapFromArgs(src, map)) return status;
    directory::TCityJourneys journeys;
    if (!journeys.Load(*dm.Database(data::TDatabaseId::Main), map)) return Fail("cannot read the transport of " + folder);
    std::string why;
    const auto from = journeys.Resolve(fromText, search, &why);
    if (!from) return Fail("--from: " + why);
    const auto to = journeys.Resolve(toText, search, &why);
    if (!to) return Fail("--to: " + why);
    const transit::TJourneyPlanner& planner = *journeys.Planner();
    // Finding no journey is not an error: the array is then empty and the status 0.
    const std::vector<transit::TJourney> found = planner.Plan(*from, *to, date, seconds, maxRides);

    const transit::TTimetable& t = planner.Timetable();
    JsonWriter j;
    // A leg's end: a platform as its stop and feed ID, else where the journey starts or ends.
    auto end = [&](int32_t platform, const transit::TPlace& place, const std::string& typed) {
        j.BeginObject();
        // A negative platform means that the leg ends at a typed place, so the place and text
        // handed in by the caller are used instead.
        if (platform >= 0) {
            const transit::TPlatform& p = t.Platforms[static_cast<size_t>(platform)];
            j.Key("stop").Int(p.Stop);
            if (!p.FeedId.empty()) j.Key("feed").String(p.FeedId);
        } else if (place.IsStop()) {
            j.Key("stop").Int(place.Stop);
            if (const std::string feed = journeys.FeedIdOfStop(place.Stop); !feed.empty()) j.Key("feed").String(feed);
        } else {
            // A comma marks the "STREET,HOUSE" form, which is echoed as typed; the point is
            // written with or without it.
            if (typed.find(',') != std::string::npos) j.Key("address").String(typed);
            // Coordinates are rounded to tenths: 123.456 becomes 1234.56, then 1235, then 123.5.
            j.Key("point").BeginArray().Double(std::round(place.X * 10) / 10).Double(std::round(place.Y * 10) / 10).EndArray();
        }
        j.EndObject();
    };
    j.BeginObject().Key("journeys").BeginArray();
    for (const transit::TJourney& journey : found) {
        j.BeginObject()
            .Key("depart").String(transit::TimeText(journey.Depart))
            .Key("arrive").String(transit::TimeText(journey.Arrive))
            .Key("rides").Int(journey.Rides)
            .Key("legs").BeginArray();
        for (const transit::TLeg& leg : journey.Legs) {
            j.BeginObject();
            if (leg.Ride) {
                // Looked up only for a ride, because the walk branch uses no trip index.
                const transit::TTrip& trip = t.Trips[static_cast<size_t>(leg.Trip)];
                j.Key("ride").BeginObject().Key("route").Int(leg.Route).Key("trip");
                // The value is a string when the feed names the trip and otherwise the number of
                // its place in the timetable, so a reader must accept both types.
                if (!trip.FeedId.empty()) j.String(trip.FeedId);
                else j.Int(leg.Trip);
                j.Key("from");
                end(leg.From, *from, fromText);
                j.Key("to");
                end(leg.To, *to, toText);
                j.Key("depart").String(transit::TimeText(leg.Depart)).Key("arrive").String(transit::TimeText(leg.Arrive));
                j.EndObject();
            } else {
                j.Key("walk").BeginObject().Key("from");
                end(leg.From, *from, fromText);
                j.Key("to");
                end(leg.To, *to, toText);
                // Walking time is rounded up to whole minutes: 60 seconds give 119 / 60 = 1, 61
                // seconds give 120 / 60 = 2, and 0 stays 0.
                j.Key("minutes").Int((leg.Arrive - leg.Depart + 59) / 60).EndObject();
            }
            j.EndObject();
        }
        j.EndArray().EndObject();
    }
    j.EndArray().EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

}  // namespace urbis::cli
