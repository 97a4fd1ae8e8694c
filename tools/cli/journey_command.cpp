// Journeys on the city's timetable, as the transport tab plans them: from a
// stop, a feed's stop or an address to another, leaving at a date and time.
#include <QDateTime>

#include <cmath>
#include <cstdio>
#include <string>

#include "cli.h"
#include "data/data_module.h"
#include "directory/journeys.h"
#include "json_writer.h"
#include "map/model/data_map.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"

namespace urbis::cli {

int LoadMapFromArgs(const MapSourceArgs& src, TDataMap& map);

namespace {

constexpr const char* kUsage =
    "usage: urbis-cli journey DIR --from STOP|feed:ID|\"STREET,HOUSE\" --to STOP|feed:ID|\"STREET,HOUSE\" "
    "[--depart \"YYYY-MM-DD HH:MM\"] [--max-rides N]";

}  // namespace

int Journey(const Args& args) {
    if (args.empty() || args[0].rfind("--", 0) == 0) return Fail(kUsage, 2);
    std::string fromText, toText, departText;
    int maxRides = 3;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) return Fail(kUsage, 2);
        if (a == "--from") fromText = args[++i];
        else if (a == "--to") toText = args[++i];
        else if (a == "--depart") departText = args[++i];
        else if (a == "--max-rides") {
            const std::optional<int32_t> n = ParseInt32(args[++i]);
            if (!n || *n < 1 || *n > 8) return Fail("--max-rides takes 1 to 8", 2);
            maxRides = *n;
        } else {
            return Fail("unexpected argument '" + a + "'\n" + kUsage, 2);
        }
    }
    if (fromText.empty() || toText.empty()) return Fail(kUsage, 2);
    QDateTime depart = QDateTime::currentDateTime();
    if (!departText.empty()) {
        depart = QDateTime::fromString(QString::fromStdString(departText), QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!depart.isValid()) return Fail("--depart wants \"YYYY-MM-DD HH:MM\", not \"" + departText + "\"", 2);
    }
    const QDate day = depart.date();
    const int32_t date = day.year() * 10000 + day.month() * 100 + day.day();
    const int32_t seconds = depart.time().msecsSinceStartOfDay() / 1000;

    data::TDM dm;
    if (!OpenDataFolder(dm, args[0])) return 1;
    MapSourceArgs src;
    src.data = args[0];
    TDataMap map;
    TMapView view(map);
    TMapSearch search(map, view);
    if (int status = LoadMapFromArgs(src, map)) return status;
    directory::TCityJourneys journeys;
    if (!journeys.Load(*dm.Database(data::TDatabaseId::Main), map)) return Fail("cannot read the transport of " + args[0]);
    std::string why;
    const auto from = journeys.Resolve(fromText, search, &why);
    if (!from) return Fail("--from: " + why);
    const auto to = journeys.Resolve(toText, search, &why);
    if (!to) return Fail("--to: " + why);
    const transit::TJourneyPlanner& planner = *journeys.Planner();
    const std::vector<transit::TJourney> found = planner.Plan(*from, *to, date, seconds, maxRides);

    const transit::TTimetable& t = planner.Timetable();
    JsonWriter j;
    // A leg's end: a platform as its stop and feed ID, else where the journey starts or ends.
    auto end = [&](int32_t platform, const transit::TPlace& place, const std::string& typed) {
        j.BeginObject();
        if (platform >= 0) {
            const transit::TPlatform& p = t.Platforms[static_cast<size_t>(platform)];
            j.Key("stop").Int(p.Stop);
            if (!p.FeedId.empty()) j.Key("feed").String(p.FeedId);
        } else if (place.IsStop()) {
            j.Key("stop").Int(place.Stop);
            if (const std::string feed = journeys.FeedIdOfStop(place.Stop); !feed.empty()) j.Key("feed").String(feed);
        } else {
            if (typed.find(',') != std::string::npos) j.Key("address").String(typed);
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
                const transit::TTrip& trip = t.Trips[static_cast<size_t>(leg.Trip)];
                j.Key("ride").BeginObject().Key("route").Int(leg.Route).Key("trip");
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
