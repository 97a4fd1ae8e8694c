// Sea polygons from coastline ways closed along the extract's bounds.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>

#include "builder.h"
#include "classify.h"
#include "coastline.h"
#include "map/model/data_map.h"

namespace urbis::citybuild {
namespace {

const TLonLatBox kBox{0, 0, 10, 10};

bool Inside(const std::vector<TLonLat>& ring, double lon, double lat) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        if ((ring[i].Lat > lat) != (ring[j].Lat > lat) &&
            lon < (ring[j].Lon - ring[i].Lon) * (lat - ring[i].Lat) / (ring[j].Lat - ring[i].Lat) + ring[i].Lon)
            in = !in;
    return in;
}

// Whether a point is sea: inside a sea polygon and in no island.
bool IsSea(const TCoast& coast, double lon, double lat) {
    bool sea = false;
    for (const auto& r : coast.Sea) sea = sea || Inside(r, lon, lat);
    for (const auto& r : coast.Islands) sea = sea && !Inside(r, lon, lat);
    return sea;
}

struct TCase {
    const char* Name;
    std::vector<std::vector<TLonLat>> Ways;
    std::vector<TLonLat> Sea, Land;
    int LooseEnds;
};

TEST(Coastline, TheSeaLiesRightOfTheCoastClosedAlongTheBounds) {
    const std::vector<TCase> cases = {
        // West to east, land on the left: the sea is south.
        {"straight coast", {{{0, 5}, {10, 5}}}, {{5, 2}, {1, 1}, {9, 4}}, {{5, 8}, {1, 9}}, 0},
        // The same coast the other way: the sea is north.
        {"reversed", {{{10, 5}, {0, 5}}}, {{5, 8}}, {{5, 2}}, 0},
        // A coast in two ways, given out of order, around a bay in the south-east corner.
        {"two ways, a corner", {{{6, 6}, {10, 6}}, {{6, 0}, {6, 6}}}, {{8, 3}}, {{3, 3}, {8, 8}, {3, 8}}, 0},
        // A peninsula from the south edge: sea on both sides of it.
        {"peninsula", {{{7, 0}, {7, 6}, {3, 6}, {3, 0}}}, {{1, 5}, {9, 5}, {5, 9}}, {{5, 3}}, 0},
        // Two coasts: land west and east of a strait running north-south.
        {"strait", {{{4, 0}, {4, 10}}, {{6, 10}, {6, 0}}}, {{5, 5}}, {{2, 5}, {8, 5}}, 0},
        // A coast broken off inside the bounds is taken to the nearest edge.
        {"broken off", {{{0, 5}, {9, 5}}}, {{5, 2}}, {{5, 8}}, 1},
        // An island (counter-clockwise) with no open coast: sea all around it.
        {"island", {{{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}}, {{1, 1}, {9, 9}}, {{5, 5}}, 0},
    };
    for (const TCase& c : cases) {
        std::vector<const std::vector<TLonLat>*> ways;
        for (const auto& w : c.Ways) ways.push_back(&w);
        const TCoast coast = SeaFromCoastlines(ways, kBox);
        for (const auto& p : c.Sea) EXPECT_TRUE(IsSea(coast, p.Lon, p.Lat)) << c.Name << " at " << p.Lon << "," << p.Lat;
        for (const auto& p : c.Land) EXPECT_FALSE(IsSea(coast, p.Lon, p.Lat)) << c.Name << " at " << p.Lon << "," << p.Lat;
        EXPECT_EQ(coast.LooseEnds, c.LooseEnds) << c.Name;
    }
}

TEST(Coastline, NoCoastNoSea) {
    EXPECT_TRUE(SeaFromCoastlines({}, kBox).Sea.empty());
    const std::vector<TLonLat> point = {{5, 5}};
    EXPECT_TRUE(SeaFromCoastlines({&point}, kBox).Sea.empty());
    const std::vector<TLonLat> coast = {{0, 5}, {10, 5}};
    EXPECT_TRUE(SeaFromCoastlines({&coast}, TLonLatBox{3, 3, 3, 3}).Sea.empty());  // no bounds to close along
}

// A whole build of a coastal town: the coast runs west to east with the
// town north of it; the map's sea lies south of the coast, under the land.
TEST(Coastline, ACoastalTownGetsItsSea) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.filePath("coast.osm");
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
  <node id="1" lat="-34.900" lon="-56.200"/>
  <node id="2" lat="-34.905" lon="-56.190"/>
  <node id="3" lat="-34.900" lon="-56.180"/>
  <node id="10" lat="-34.890" lon="-56.192"/>
  <node id="11" lat="-34.890" lon="-56.188"/>
  <node id="12" lat="-34.886" lon="-56.188"/>
  <node id="13" lat="-34.886" lon="-56.192"/>
  <node id="20" lat="-34.910" lon="-56.200"><tag k="seamark:type" v="buoy_lateral"/></node>
  <way id="1"><nd ref="1"/><nd ref="2"/><tag k="natural" v="coastline"/></way>
  <way id="2"><nd ref="2"/><nd ref="3"/><tag k="natural" v="coastline"/></way>
  <way id="3"><nd ref="10"/><nd ref="11"/><nd ref="12"/><nd ref="13"/><nd ref="10"/><tag k="building" v="yes"/></way>
</osm>
)");
    }
    TBuildOptions options;
    options.OutDir = dir.filePath("out").toStdString();
    options.Town = "Монтевидео";
    const TBuildReport report = BuildCity(ReadOsm(input.toStdString(), [](const char*) {}), options);
    EXPECT_EQ(report.SeaPolygons, 1);
    QByteArray blob;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("coast"));
        db.setDatabaseName(dir.filePath("out/BASE/data.dat"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT DATA FROM Data") && q.next());
        blob = q.value(0).toByteArray();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("coast"));
    TDataMap map;
    ASSERT_TRUE(map.LoadMapBlob({reinterpret_cast<const uint8_t*>(blob.data()), static_cast<size_t>(blob.size())}).Ok);
    const TMpxMapObjectMem* sea = nullptr;
    const TMpxMapObjectMem* house = nullptr;
    for (const auto& rec : map.Objects()) {
        if (rec.Category == kSea) sea = &rec;
        if (rec.Category == kBuilding) house = &rec;
    }
    ASSERT_TRUE(sea && house);
    EXPECT_LT(sea->Layer, house->Layer);
    std::vector<TLonLat> ring;
    for (const auto& p : sea->Points()) ring.push_back({p.X, p.Y});
    // Map Y grows to the south: the house is north of the coast, the buoy south of it.
    EXPECT_FALSE(Inside(ring, house->CenterX, house->CenterY));
    const double southY = std::max(house->CenterY, sea->Box.MaxY) - 1;
    EXPECT_TRUE(Inside(ring, house->CenterX, southY));
}

}  // namespace
}  // namespace urbis::citybuild
