// Transit feeds read from folders and zip archives written here: the CSV
// details real feeds have, and damaged feeds refused with a message that
// names the file and the line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "classify.h"
#include "gtfs.h"

namespace urbis::citybuild {
namespace {

using TFiles = std::map<std::string, std::string>;

// A small network: two stops whose names hold a comma and a quote, one
// whose name runs over two lines, columns in an unusual order with some the
// reader does not know, a byte order mark, Windows line ends, no shapes.txt.
TFiles SmallFeed() {
    // Trip T1 is the longest on R10 with three calls, T2 adds S4, which T1 does not call at, and
    // no row of stop_times.txt names ST. R2 has no short name and no colour. The tests below count
    // on these facts, and the damaged-feed cases change one file of this feed at a time, so a
    // change here must keep the IDs in the files in step.
    return {
        {"agency.txt", "agency_id,agency_name,agency_url,agency_timezone\nA,Акимат,http://a.kz,Asia/Almaty\n"},
        {"stops.txt", "\xEF\xBB\xBFstop_lat,stop_id,stop_name,stop_lon,wheelchair_boarding\r\n"
                      "51.1291,S1,\"Запад, конечная\",71.4280,1\r\n"
                      "51.1291,S2,\"Центр \"\"Байтерек\"\"\",71.4340,\r\n"
                      "51.1291,S3,\"Восток\nплатформа 2\",71.4400,0\r\n"
                      "51.1292,S4,,71.4330,\r\n"
                      "51.1300,ST,Станция,71.4300,\r\n"},
        {"routes.txt", "route_id,agency_id,route_short_name,route_long_name,route_type,route_color\n"
                       "R10,A,10,\"Запад — Восток, через центр\",3,FF0000\n"
                       "R2,A,,Трамвайная,0,\n"},
        {"trips.txt", "route_id,service_id,trip_id,direction_id\n"
                      "R10,W,T1,0\nR10,W,T2,1\nR2,W,T3,0\n"},
        {"stop_times.txt", "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                           // listed out of order: the sequence numbers tell the order
                           "T1,08:10:00,08:10:00,S3,30\n"
                           "T1,08:00:00,08:00:00,S1,10\n"
                           "T1,08:05:00,08:05:00,S2,20\n"
                           "T2,09:00:00,09:00:00,S3,1\n"
                           "T2,09:04:00,09:04:00,S4,2\n"
                           "T3,10:00:00,10:00:00,S1,1\n"
                           "T3,10:10:00,10:10:00,S2,2\n"},
    };
}

// Writes a feed given as a map of file name to text, as a folder or as a zip archive, and returns
// the path to hand to ReadGtfs. Each test gets a fixture, and so a temporary directory, of its
// own. Within one test both writers use fixed names, so a second call replaces what the first one
// wrote, while a folder and an archive can stand side by side.
class Feed : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test writes to a directory
    // that was not created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string WriteFolder(const TFiles& files) {
        const QString dir = m_dir.filePath("feed");
        // Without this, files of an earlier call in the same test would stay in the folder, and a
        // feed meant to lack a file could still have it.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        for (const auto& [name, text] : files) {
            QFile f(QDir(dir).filePath(QString::fromStdString(name)));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            // The size is passed explicitly, so text after a zero byte is written too, and the
            // file is opened without the Text flag, so line ends reach the disk as given.
            f.write(text.data(), static_cast<qint64>(text.size()));
        }
        return dir.toStdString();
    }
    // The files in a folder of a zip archive, as feeds are often packed.
    std::string WriteZip(const TFiles& files) {
        const std::string path = m_dir.filePath("feed.zip").toStdString();
        QFile::remove(QString::fromStdString(path));
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(z, nullptr);
        if (!z) return path;
        for (const auto& [name, text] : files) {
            // The last argument 0 leaves the buffer with the caller: libzip neither copies nor
            // frees it and reads it only in zip_close. The text therefore has to outlive that
            // call, which holds because it is a reference into the caller's map and not a copy
            // local to the loop.
            zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
            EXPECT_GE(zip_file_add(z, ("gtfs/" + name).c_str(), src, ZIP_FL_ENC_UTF_8), 0);
        }
        // The archive is compressed and written to disk only here, so a write error shows in this
        // result and not in the calls that added the files.
        EXPECT_EQ(zip_close(z), 0);
        return path;
    }
    // Deletes the directory and all it holds when the fixture is destroyed, also after a failed
    // test.
    QTemporaryDir m_dir;
};

TEST_F(Feed, QuotedFieldsByteOrderMarkAndUnknownColumnsReadAlikeFromFolderAndZip) {
    const TFiles files = SmallFeed();
    // Both feeds are written before the first pass of the loop. They share the directory under
    // different names, so neither write disturbs the other.
    for (const std::string& path : {WriteFolder(files), WriteZip(files)}) {
        SCOPED_TRACE(path);
        const TGtfsFeed feed = ReadGtfs(path);
        // The station no trip calls at is no stop of the network.
        ASSERT_EQ(feed.Stops.size(), 4u);
        // Keyed by ID, so that the checks do not depend on the order in which the reader lists the
        // stops.
        std::map<std::string, TGtfsStop> stops;
        for (const auto& s : feed.Stops) stops[s.Id] = s;
        EXPECT_EQ(stops["S1"].Name, "Запад, конечная");
        EXPECT_EQ(stops["S2"].Name, "Центр \"Байтерек\"");
        EXPECT_EQ(stops["S3"].Name, "Восток\nплатформа 2");
        EXPECT_EQ(stops["S4"].Name, "");
        EXPECT_DOUBLE_EQ(stops["S2"].At.Lon, 71.434);
        EXPECT_DOUBLE_EQ(stops["S2"].At.Lat, 51.1291);

        ASSERT_EQ(feed.Routes.size(), 2u);
        const TGtfsRoute& bus = feed.Routes[0];
        // The short name 10 gets the sign № and is followed by the long name. R2 below has no
        // short name, so its name is the long name alone.
        EXPECT_EQ(bus.Name, "№10 Запад — Восток, через центр");
        EXPECT_EQ(bus.RouteType, 3);
        // The longest trip in stop_sequence order, then the stop only the way back calls at.
        std::vector<std::string> along;
        // A route holds its stops as indexes into feed.Stops, not as IDs.
        for (uint32_t s : bus.Stops) along.push_back(feed.Stops[s].Id);
        EXPECT_EQ(along, (std::vector<std::string>{"S1", "S2", "S3", "S4"}));
        // Counts T1's calls only: the first three entries of Stops are the longest trip, and S4
        // from T2 comes after them.
        EXPECT_EQ(bus.LongestTripStops, 3u);
        EXPECT_TRUE(bus.Shape.empty());
        EXPECT_EQ(feed.Routes[1].Name, "Трамвайная");
        EXPECT_EQ(feed.Routes[1].RouteType, 0);
    }
}

// T1 with three calls outweighs T2 with two, so R10 takes the shape LONG and none of SHORT's
// points. The number of calls decides, not the order of the trips.
TEST_F(Feed, TheLongestTripsShapeIsTheRoutesLineInSequenceOrder) {
    TFiles files = SmallFeed();
    // T3 leaves its shape_id empty, so R2 must end up without a line although shapes.txt is there.
    files["trips.txt"] = "route_id,trip_id,shape_id\nR10,T1,LONG\nR10,T2,SHORT\nR2,T3,\n";
    // The points of the two shapes are mixed, and LONG starts with its third point: the reader has
    // to group by shape_id and then sort by sequence.
    files["shapes.txt"] = "shape_id,shape_pt_sequence,shape_pt_lat,shape_pt_lon\n"
                          "LONG,3,51.3,71.3\nSHORT,1,50,70\nLONG,1,51.1,71.1\nLONG,2,51.2,71.2\nSHORT,2,50,70.5\n";
    const TGtfsFeed feed = ReadGtfs(WriteFolder(files));
    ASSERT_EQ(feed.Routes.size(), 2u);
    ASSERT_EQ(feed.Routes[0].Shape.size(), 3u);
    // Sequence numbers 1, 2, 3 carry the latitudes 51.1, 51.2, 51.3, so point i lies at 51.1 + 0.1
    // * i. The comparison allows for the rounding in that sum.
    for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(feed.Routes[0].Shape[i].Lat, 51.1 + 0.1 * static_cast<double>(i));
    EXPECT_TRUE(feed.Routes[1].Shape.empty());
}

// A station of two platforms and a stop of its own; trips with a time left
// out between two given ones, past midnight, on a weekday service with a
// date removed and a date-only service; a transfer between the platforms.
TFiles TimetableFeed() {
    // Service NONE of trip B2 appears in neither calendar file, and HOL appears only in
    // calendar_dates.txt. The second transfer names the station ST, not a platform, so the reader
    // has to spread it over P1 and P2.
    return {
        {"stops.txt", "stop_id,stop_name,stop_lat,stop_lon,location_type,parent_station\n"
                      "ST,Вокзал,51.1300,71.4300,1,\n"
                      "P1,Вокзал путь 1,51.1301,71.4301,0,ST\n"
                      "P2,Вокзал путь 2,51.1302,71.4302,0,ST\n"
                      "Q,Рынок,51.1400,71.4400,,\n"
                      "R,Парк,51.1500,71.4500,0,\n"},
        {"routes.txt", "route_id,route_short_name,route_long_name,route_type,route_color\n"
                       "A,1,,3,e31837\nB,2,,3,not-a-colour\n"},
        {"trips.txt", "route_id,service_id,trip_id\nA,WK,A1\nA,WK,A2\nB,HOL,B1\nB,NONE,B2\n"},
        {"stop_times.txt", "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                           "A1,8:00:00,8:00:00,P1,1\nA1,,,Q,2\nA1,08:20:00,08:21:00,R,3\n"
                           "A2,23:50:00,23:50:00,P1,1\nA2,24:10:00,,R,2\n"
                           "B1,09:00:00,09:00:00,P2,1\nB1,09:10:00,09:10:00,Q,2\n"
                           "B2,09:00:00,09:00:00,P2,1\nB2,09:10:00,09:10:00,Q,2\n"},
        {"calendar.txt", "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
                         "WK,1,1,1,1,1,0,0,20160101,20161231\n"},
        {"calendar_dates.txt", "service_id,date,exception_type\nWK,20160530,2\nHOL,20160530,1\n"},
        {"transfers.txt", "from_stop_id,to_stop_id,transfer_type,min_transfer_time\nP1,P2,2,300\nST,Q,3,\n"},
    };
}

TEST_F(Feed, StationsTimesServicesAndTransfersMakeTheTimetable) {
    const TGtfsFeed feed = ReadGtfs(WriteFolder(TimetableFeed()));
    std::map<std::string, uint32_t> index;
    // Later checks look stops up by ID through this map, because calls and transfers refer to them
    // by their index in feed.Stops.
    for (uint32_t i = 0; i < feed.Stops.size(); ++i) index[feed.Stops[i].Id] = i;
    ASSERT_EQ(feed.Stops.size(), 4u);  // the station itself is no stop any trip calls at
    const TGtfsStop& p2 = feed.Stops[index["P2"]];
    // A platform carries the ID, name and position of its parent station beside its own, since the
    // station is not in feed.Stops to be looked up.
    EXPECT_EQ(p2.Station, "ST");
    EXPECT_EQ(p2.StationName, "Вокзал");
    EXPECT_DOUBLE_EQ(p2.StationAt.Lat, 51.13);
    EXPECT_EQ(feed.Stops[index["Q"]].Station, "");
    EXPECT_EQ(feed.Routes[0].Color, 0xE31837);
    // A colour that is not six hex digits becomes -1 and the feed is still read, unlike a bad time
    // or date, which refuses it.
    EXPECT_EQ(feed.Routes[1].Color, -1);

    ASSERT_EQ(feed.Services.size(), 2u);
    EXPECT_EQ(feed.Services[0].Id, "WK");
    // One bit a day with Monday lowest: Monday to Friday give 1 + 2 + 4 + 8 + 16 = 31, or 0x1F.
    EXPECT_EQ(feed.Services[0].Days, 0x1F);
    EXPECT_EQ(feed.Services[0].StartDate, 20160101);
    EXPECT_EQ(feed.Services[0].Exceptions, (std::vector<std::pair<int32_t, int8_t>>{{20160530, 2}}));
    EXPECT_EQ(feed.Services[1].Id, "HOL");
    // A service known only from its dates has no weekdays, so it runs on its added dates alone. It
    // is listed after the one from calendar.txt.
    EXPECT_EQ(feed.Services[1].Days, 0);
    // B2's service is named nowhere: it has no timetable.
    ASSERT_EQ(feed.Trips.size(), 3u);
    const TGtfsTrip& a1 = feed.Trips[0];
    EXPECT_EQ(a1.Id, "A1");
    ASSERT_EQ(a1.Calls.size(), 3u);
    EXPECT_EQ(a1.Calls[1].Stop, index["Q"]);
    // Q has no times of its own. R leaves at 8:00 no one but P1 does, and R is reached at 8:20, so
    // Q gets 8:00 plus half of 20 minutes: 28800 + 600 = 29400 seconds.
    EXPECT_EQ(a1.Calls[1].Arrival, 8 * 3600 + 10 * 60);  // halfway between the times given
    EXPECT_EQ(a1.Calls[2].Departure, 8 * 3600 + 21 * 60);
    // Times count on from the start of the service day and do not wrap at midnight: 24:10:00 is
    // 87000 seconds, not 600.
    EXPECT_EQ(feed.Trips[1].Calls[1].Arrival, 24 * 3600 + 10 * 60);
    // The feed leaves this departure empty, and it takes the arrival's value.
    EXPECT_EQ(feed.Trips[1].Calls[1].Departure, 24 * 3600 + 10 * 60);
    // An index into feed.Services, where 1 is HOL.
    EXPECT_EQ(feed.Trips[2].Service, 1u);

    // P1 → P2 in five minutes; nothing from the station's platforms to Q.
    std::vector<std::tuple<std::string, std::string, int32_t>> transfers;
    for (const auto& t : feed.Transfers) transfers.emplace_back(feed.Stops[t.From].Id, feed.Stops[t.To].Id, t.Seconds);
    // Sorted so that the order in which the reader emits transfers does not matter.
    std::sort(transfers.begin(), transfers.end());
    // Type 3 forbids the change and is kept as -1 seconds, one entry for each platform of ST.
    // Transfers hold in the direction given only: there is no entry from P2 to P1.
    EXPECT_EQ(transfers, (std::vector<std::tuple<std::string, std::string, int32_t>>{
                             {"P1", "P2", 300}, {"P1", "Q", -1}, {"P2", "Q", -1}}));
}

// One change to SmallFeed and the complaint it must cause. File may also name a file SmallFeed
// does not have, such as shapes.txt, which is then added. An empty Text is not the same as a null
// one: the file stays, with nothing in it.
struct TDamage {
    const char* File;
    const char* Text;  // the file's new text; null: the file is removed
    // Looked for anywhere in the exception's text, so it may be just a part of the full message.
    const char* Message;
};

// Joins the fixture's two writers with GetParam, so that each TDamage runs as a test of its own.
class DamagedFeed : public Feed, public ::testing::WithParamInterface<TDamage> {};

TEST_P(DamagedFeed, IsRefusedWithAMessageNamingFileAndLine) {
    const TDamage& d = GetParam();
    TFiles files = SmallFeed();
    if (d.Text) files[d.File] = d.Text;
    else files.erase(d.File);
    for (const std::string& path : {WriteFolder(files), WriteZip(files)}) {
        // ReadGtfs has to throw. ADD_FAILURE does not end the test, so the archive is still tried
        // when the folder was wrongly accepted.
        try {
            ReadGtfs(path);
            ADD_FAILURE() << "read without complaint: " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(d.Message), std::string::npos) << e.what();
            // The message also has to name the feed itself, not just the file inside it.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFeed,
    ::testing::Values(
        TDamage{"stop_times.txt", nullptr, "the feed lacks stop_times.txt"},
        TDamage{"stop_times.txt", "trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,\"S2,2\n",
                "stop_times.txt, line 3: a quoted field never closed"},
        TDamage{"stop_times.txt", "trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,S\"2\",2\n",
                "stop_times.txt, line 3: a quote out of place"},
        TDamage{"stop_times.txt", "trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,S2\nT1,S3,3\n",
                "stop_times.txt, line 3: 2 fields where the header has 3"},
        TDamage{"stop_times.txt", "trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,S2,second\n",
                "stop_times.txt, line 3: stop_sequence is \"second\", not a whole number"},
        TDamage{"stop_times.txt", "trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,S9,2\n",
                "stop_times.txt, line 3: stop S9 is not in stops.txt"},
        TDamage{"stop_times.txt", "trip_id,stop_id,stop_sequence\nT7,S1,1\n",
                "stop_times.txt, line 2: trip T7 is not in trips.txt"},
        TDamage{"stop_times.txt", "trip_id,stop_id,arrival_time\nT1,S1,08:00:00\n",
                "stop_times.txt: the required column stop_sequence is missing"},
        TDamage{"stop_times.txt", "trip_id,stop_id,stop_sequence\nT1,S1,1\nT1,S2,1\n",
                "trip T1 has stop_sequence 1 twice"},
        TDamage{"stop_times.txt", "", "stop_times.txt: the file is empty"},
        TDamage{"stops.txt", "stop_id,stop_name,stop_lat,stop_lon\nS1,A,151.1,71.4\n",
                "stops.txt, line 2: stop_lat is \"151.1\", not a number of degrees"},
        TDamage{"stops.txt", "stop_id,stop_name,stop_lat,stop_lon\nS1,A,51.1,71.4\nS1,B,51.1,71.4\n",
                "stops.txt, line 3: stop S1 is listed twice"},
        TDamage{"trips.txt", "route_id,trip_id\nR10,T1\nR99,T2\nR2,T3\n",
                "trips.txt, line 3: trip T2 runs on route R99, which routes.txt lacks"},
        TDamage{"routes.txt", "route_id,route_short_name,route_type\nR10,10,bus\nR2,2,0\n",
                "routes.txt, line 2: route_type is \"bus\""},
        TDamage{"shapes.txt", "shape_id,shape_pt_lat,shape_pt_lon,shape_pt_sequence\nX,51.1,71.4\n",
                "shapes.txt, line 2: 3 fields where the header has 4"},
        TDamage{"stop_times.txt", "trip_id,stop_id,stop_sequence,arrival_time\nT1,S1,1,8:00\n",
                "stop_times.txt, line 2: arrival_time is \"8:00\", not a time as H:MM:SS"},
        TDamage{"stop_times.txt", "trip_id,stop_id,stop_sequence,departure_time\nT1,S1,1,08:61:00\n",
                "stop_times.txt, line 2: departure_time is \"08:61:00\""},
        TDamage{"calendar.txt", "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
                                "W,1,1,1,1,1,0,0,20161301,20161231\n",
                "calendar.txt, line 2: start_date is \"20161301\", not a date as YYYYMMDD"},
        TDamage{"calendar.txt", "service_id,monday,start_date,end_date\nW,1,20160101,20161231\n",
                "calendar.txt: the required column tuesday is missing"},
        TDamage{"calendar_dates.txt", "service_id,date,exception_type\nW,20160101,3\n",
                "calendar_dates.txt, line 2: exception_type is 3, not 1 or 2"},
        TDamage{"transfers.txt", "from_stop_id,to_stop_id,transfer_type\nS1,S9,0\n",
                "transfers.txt, line 2: stop S9 is not in stops.txt"}));

// One exception lists both files, so the reader must look for all required files before it gives
// up.
TEST_F(Feed, SeveralMissingFilesAreNamedTogether) {
    TFiles files = SmallFeed();
    files.erase("stops.txt");
    files.erase("trips.txt");
    try {
        ReadGtfs(WriteFolder(files));
        ADD_FAILURE() << "read without complaint";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("the feed lacks stops.txt, trips.txt"), std::string::npos) << e.what();
    }
    // A path where nothing exists is reported with the same exception type as a damaged feed.
    EXPECT_THROW(ReadGtfs(m_dir.filePath("nothing-here").toStdString()), std::runtime_error);
}

TEST_F(Feed, AnArchiveWhoseFileFailsItsChecksumIsRefused) {
    const std::string path = WriteZip(SmallFeed());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The file's local header comes first: its name and extra field
    // lengths tell where its data begins; change a byte there.
    const QByteArray name = "gtfs/stop_times.txt";
    // Local headers come before the central directory, so the first match is the name in the local
    // header, which follows 30 fixed bytes. If the name is not found, indexOf gives -1 and the
    // result is -31, which the next check stops.
    const qsizetype header = bytes.indexOf(name) - 30;
    ASSERT_GE(header, 0);
    ASSERT_EQ(bytes.mid(header, 4), QByteArray("PK\x03\x04"));
    // Reads a little-endian 16-bit number. The casts to uint8_t keep bytes above 127 from being
    // sign-extended. For the name's length the bytes 13 00 in hex give 19, the length of
    // gtfs/stop_times.txt.
    auto u16 = [&](qsizetype at) { return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8; };
    // The lengths of the name and of the extra field stand at offsets 26 and 28, and the data
    // starts after both. With a name of 19 bytes and no extra field that is header + 49.
    const qsizetype data = header + 30 + u16(header + 26) + u16(header + 28);
    ASSERT_LT(data + 2, bytes.size());
    // XOR with a value other than zero is sure to change the byte, and the file's length and all
    // its offsets stay as they were.
    bytes[data + 2] = static_cast<char>(bytes[data + 2] ^ 0x55);
    // readAll left the position at the end. Writing from the start replaces the archive in place,
    // as the length is the same.
    f.seek(0);
    f.write(bytes);
    f.close();
    try {
        ReadGtfs(path);
        ADD_FAILURE() << "read without complaint";
    } catch (const std::runtime_error& e) {
        // The changed byte may upset the inflating itself or only the checksum, so the test asks
        // for the file's name and not for a certain wording.
        EXPECT_NE(std::string(e.what()).find("stop_times.txt"), std::string::npos) << e.what();
    }
}

// A FIFO, in the folder or as the archive, is refused at once: reading it
// would wait for a writer for ever.
TEST_F(Feed, WhatIsNotARegularFileIsRefusedAtOnce) {
    const std::string folder = WriteFolder(SmallFeed());
    const std::string fifo = folder + "/stop_times.txt";
    // mkfifo fails when the name is taken, so the regular file has to go first.
    ASSERT_EQ(unlink(fifo.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zipFifo = m_dir.filePath("feed-fifo.zip").toStdString();
    ASSERT_EQ(mkfifo(zipFifo.c_str(), 0600), 0);
    for (const std::string& path : {folder, zipFifo}) {
        SCOPED_TRACE(path);
        // The read runs on its own thread so that the test can time it. The explicit launch policy
        // matters: a deferred task would not start until get, and wait_for would report it as
        // deferred instead of ready.
        auto reading = std::async(std::launch::async, [&] {
            try {
                ReadGtfs(path);
                return std::string("read without complaint");
            } catch (const std::runtime_error& e) {
                return std::string(e.what());
            }
        });
        // A future from std::async waits for its task when destroyed, so a reader still blocked
        // has to be released here or the test would hang with it.
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "still waiting for a writer";
            // Lets the reader go: a writer comes and goes.
            close(open(path == folder ? fifo.c_str() : zipFifo.c_str(), O_WRONLY));
        }
        // The task returns text in both outcomes. A feed read without complaint gives text that
        // lacks this phrase, so it fails here too.
        EXPECT_NE(reading.get().find("not a regular file"), std::string::npos);
    }
}

// An archive's entry is refused by the size it declares, before anything is
// inflated: a small archive may hold gigabytes of stop times.
TEST_F(Feed, AnArchiveEntryDeclaredLargerThanAFeedFileMayBeIsRefusedBeforeInflating) {
    const std::string path = WriteZip(SmallFeed());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The uncompressed size of stop_times.txt in its local header (at 22)
    // and in the central directory (at 24), as a deflate bomb declares it.
    const QByteArray name = "gtfs/stop_times.txt";
    // One byte over the limit, the smallest size that must be refused. It has to fit the 32-bit
    // size fields of the zip headers.
    const uint32_t declared = static_cast<uint32_t>(kMaxGtfsFileBytes + 1);
    // Writes the size little-endian, as zip headers store it. With a limit of 256 MiB the size is
    // 0x10000001, stored as the bytes 01 00 00 10.
    auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
    };
    // The central directory follows all entries, so the last match is its copy of the name, which
    // stands after 46 fixed bytes. The signature checks below confirm both offsets before anything
    // is overwritten.
    const qsizetype local = bytes.indexOf(name) - 30, central = bytes.lastIndexOf(name) - 46;
    ASSERT_EQ(bytes.mid(local, 4), QByteArray("PK\x03\x04"));
    ASSERT_EQ(bytes.mid(central, 4), QByteArray("PK\x01\x02"));
    // Both headers get the same size, so that they agree with each other. The compressed data is
    // left alone and is still that of the small file.
    put(local + 22);
    put(central + 24);
    f.seek(0);
    f.write(bytes);
    f.close();
    try {
        ReadGtfs(path);
        ADD_FAILURE() << "read without complaint";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("stop_times.txt: " + std::to_string(declared) + " bytes once inflated, more than 256 MiB"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(Feed, AnArchiveEntryThatInflatesFarBeyondItsStoredSizeIsRefused) {
    TFiles files = SmallFeed();
    // A reference into the map, so the rows added below reach WriteZip. The same 27-byte row fills
    // 4 MiB: far below the limit on a file's size, yet it deflates to less than a hundredth.
    std::string& times = files["stop_times.txt"];
    while (times.size() < (4u << 20)) times += "T1,08:00:00,08:00:00,S1,10\n";
    try {
        ReadGtfs(WriteZip(files));
        ADD_FAILURE() << "read without complaint";
    } catch (const std::runtime_error& e) {
        // The repeated rows also give T1 the sequence number 10 many times over, which is refused
        // with another message. This wording shows that the ratio is checked before the rows are.
        EXPECT_NE(std::string(e.what()).find("more than 100 times over"), std::string::npos) << e.what();
    }
}

TEST_F(Feed, ZeroBytesInFieldsAreLeftOut) {
    using namespace std::string_literals;
    TFiles files = SmallFeed();
    // The s suffix makes a std::string of the whole joined literal with its length known; as a
    // plain C string it would end at the first zero. S1 has the zero byte inside quotes and S2
    // outside them, so both ways of reading a field are covered.
    files["stops.txt"] = "stop_id,stop_name,stop_lat,stop_lon\nS1,\"За\0пад\",51.1,71.4\nS2,Це\0нтр,51.1,71.5\n"
                         "S3,Восток,51.1,71.6\nS4,,51.1,71.7\nST,Станция,51.1,71.3\n"s;
    for (const std::string& path : {WriteFolder(files), WriteZip(files)}) {
        SCOPED_TRACE(path);
        std::map<std::string, std::string> names;
        for (const auto& stop : ReadGtfs(path).Stops) names[stop.Id] = stop.Name;
        EXPECT_EQ(names["S1"], "Запад");
        EXPECT_EQ(names["S2"], "Центр");
    }
}

// The Russian name every kind of public transport is listed under, from an
// OpenStreetMap route's tag and from a feed's route_type alike; the first
// four kinds keep the IDs cities built before had.
TEST(TransportKinds, EveryKindHasItsRowAndName) {
    struct Case {
        const char* Osm;
        // Empty where no route_type is tested for the kind, as for light_rail.
        std::vector<int> Gtfs;
        int Id;
        const char* Name;
    };
    const Case cases[] = {
        {"bus", {3, 700, 702, 200}, 1, "Автобус"},
        {"trolleybus", {11, 800}, 2, "Троллейбус"},
        {"tram", {0, 5, 900}, 3, "Трамвай"},
        {"share_taxi", {717, 1501}, 4, "Маршрутное такси"},
        {"subway", {1, 401, 402, 500}, 5, "Метро"},
        {"light_rail", {}, 6, "Лёгкое метро"},
        {"train", {2, 100, 106, 109}, 7, "Электричка"},
        {"monorail", {12, 405}, 8, "Монорельс"},
        {"ferry", {4, 1000, 1200}, 9, "Паром"},
        {"funicular", {7, 1400}, 10, "Фуникулёр"},
        {"aerialway", {6, 1300}, 11, "Канатная дорога"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OsmTransportKind(c.Osm), c.Id) << c.Osm;
        // Compares the text, not the pointers.
        EXPECT_STREQ(TransportKindName(c.Id), c.Name);
        for (int type : c.Gtfs) EXPECT_EQ(GtfsTransportKind(type), c.Id) << type;
    }
    for (const char* other : {"hiking", "bicycle", "road", "power", "railway", ""})
        EXPECT_EQ(OsmTransportKind(other), kNoTransport) << other;
    // Numbers just beside known ones are included: 8 follows the funicular's 7, 13 the monorail's
    // 12, and 1500 comes right before the share taxi's 1501. A kind must not claim a whole range
    // around its numbers.
    for (int other : {8, 13, 1100, 1500, 1700, 99999})
        EXPECT_EQ(GtfsTransportKind(other), kNoTransport) << other;
}

}  // namespace
}  // namespace urbis::citybuild
