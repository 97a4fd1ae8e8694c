// Whole builds of small OpenStreetMap files written here, read back as the
// program reads them: the map, the directory, the transport tables.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#include <protozero/pbf_writer.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <iterator>

#include "builder.h"
#include "data/data_module.h"
#include "data/geo_reference.h"
#include "data/transit_tables.h"
#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/render/icon_file.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"
#include "osm_input.h"
#include "osm_tiler.h"

namespace urbis::citybuild {
namespace {

// A few blocks near 51.13 N, 71.43 E: one building with an address and a
// pharmacy inside it without one, a cafe with its own address, a street, and
// a bus route whose relation lists its stops out of their id order.
const char* const kCity = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
  <node id="1" lat="51.1300" lon="71.4300"/>
  <node id="2" lat="51.1300" lon="71.4310"/>
  <node id="3" lat="51.1306" lon="71.4310"/>
  <node id="4" lat="51.1306" lon="71.4300"/>
  <node id="10" lat="51.1303" lon="71.4305">
    <tag k="amenity" v="pharmacy"/><tag k="name" v="Дәріхана"/>
    <tag k="phone" v="+7-7172-55-12-34"/><tag k="opening_hours" v="Mo-Fr 09:00-18:00"/>
  </node>
  <node id="11" lat="51.1320" lon="71.4400">
    <tag k="amenity" v="cafe"/><tag k="name" v="Café Zürich"/>
    <tag k="addr:street" v="улица Кенесары"/><tag k="addr:housenumber" v="40"/>
  </node>
  <node id="20" lat="51.1290" lon="71.4280"/>
  <node id="21" lat="51.1290" lon="71.4340"/>
  <node id="22" lat="51.1290" lon="71.4400"/>
  <node id="31" lat="51.1291" lon="71.4400"><tag k="highway" v="bus_stop"/><tag k="name" v="Восток"/></node>
  <node id="32" lat="51.1291" lon="71.4280"><tag k="highway" v="bus_stop"/><tag k="name" v="Запад"/></node>
  <node id="33" lat="51.1291" lon="71.4340"><tag k="highway" v="bus_stop"/><tag k="name" v="Центр"/></node>
  <way id="100">
    <nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
    <tag k="building" v="apartments"/><tag k="building:levels" v="9"/>
    <tag k="addr:street" v="улица Әбая"/><tag k="addr:housenumber" v="5"/>
  </way>
  <way id="200">
    <nd ref="20"/><nd ref="21"/>
    <tag k="highway" v="secondary"/><tag k="name" v="улица Әбая"/>
  </way>
  <way id="201">
    <nd ref="22"/><nd ref="21"/>
    <tag k="highway" v="secondary"/><tag k="name" v="улица Әбая"/>
  </way>
  <relation id="500">
    <member type="node" ref="32" role="stop"/>
    <member type="node" ref="33" role="stop"/>
    <member type="node" ref="31" role="stop"/>
    <member type="way" ref="200" role=""/>
    <member type="way" ref="201" role=""/>
    <tag k="type" v="route"/><tag k="route" v="bus"/><tag k="ref" v="10"/><tag k="name" v="Запад — Восток"/>
  </relation>
</osm>
)";

class Build : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_input = m_dir.filePath("city.osm");
        QFile f(m_input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kCity);
    }
    // Replaces the input with another city.
    void WriteInput(const QByteArray& osm) {
        QFile f(m_input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(osm);
    }
    TBuildReport Run(TBuildOptions options = {}) {
        options.OutDir = m_dir.filePath("out").toStdString();
        if (options.Town.empty()) options.Town = "Астана";
        return BuildCity(ReadOsm(m_input.toStdString(), [](const char*) {}), options);
    }
    QString Out() const { return m_dir.filePath("out"); }
    // Opens the built city as the program does.
    void OpenOut(data::TDM& dm) {
        dm.SetLocation(Out(), m_dir.filePath("home"));
        ASSERT_TRUE(dm.OpenDatabases()) << dm.LastError().toStdString();
    }

    QTemporaryDir m_dir;
    QString m_input;
};

TEST_F(Build, AddressesFirmsAndMapAgree) {
    const TBuildReport report = Run();
    EXPECT_EQ(report.Buildings, 1);
    EXPECT_EQ(report.BuildingsWithAddress, 1);
    EXPECT_EQ(report.Firms, 2);
    EXPECT_EQ(report.FirmsWithPhones, 1);
    for (const char* f : {"BASE/data.dat", "BASE/user.dat", "BASE/photo.dat", "Default.lib", "Znaki.lib"})
        EXPECT_TRUE(QFile::exists(QDir(Out()).filePath(f))) << f;
    // The firm markers the firm list places come from library "ZNAK".
    QFile signs(QDir(Out()).filePath("Znaki.lib"));
    ASSERT_TRUE(signs.open(QIODevice::ReadOnly));
    const QByteArray bytes = signs.readAll();
    const TIconLibraryFile library =
        ReadIconLibrary(data::AsBytes(bytes));
    EXPECT_EQ(library.Name, "ZNAK");
    ASSERT_GE(library.Entries.size(), 2u);
    EXPECT_EQ(library.Entries[0].Name, "1");
    EXPECT_EQ(library.Entries[1].Name, "0");
    EXPECT_FALSE(QImage::fromData(QByteArray(reinterpret_cast<const char*>(library.Entries[0].Image.data()),
                                             static_cast<qsizetype>(library.Entries[0].Image.size())))
                     .isNull());

    TDataMap map;
    data::TDM dm(&map);
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    EXPECT_TRUE(dm.Warnings().isEmpty());
    ASSERT_TRUE(map.LoadMapBlob(data::AsBytes(dm.MapBlob())).Ok);
    EXPECT_EQ(cp1251::ToUtf8(map.Header().CreatedBy), "© OpenStreetMap contributors (ODbL)");

    // The pharmacy has no address of its own: it takes its building's,
    // with the Kazakh letter replaced in the map and the database alike.
    data::TTableView& firms = dm["MainTable"];
    data::TTableView& addresses = dm["AddressTable"];
    ASSERT_TRUE(firms.Locate("Name", "Дарихана"));
    EXPECT_EQ(addresses.Text("StreetStr"), QStringLiteral("улица Абая"));
    EXPECT_EQ(addresses.Text("House"), QStringLiteral("5"));
    EXPECT_EQ(addresses.Text("Phone"), QStringLiteral("+7-7172-55-12-34"));
    EXPECT_EQ(addresses.Value("StartWorkTime").toTime(), QTime(9, 0));
    EXPECT_TRUE(addresses.Bool("1"));
    EXPECT_FALSE(addresses.Bool("7"));
    EXPECT_EQ(dm["TovarTable"].Text("KATEGSTR"), QStringLiteral("Аптека"));  // no schema given: our own name for the tag
    ASSERT_TRUE(firms.Locate("Name", "Cafe Zurich"));
    EXPECT_EQ(addresses.Text("StreetStr"), QStringLiteral("улица Кенесары"));
    EXPECT_EQ(addresses.Text("House"), QStringLiteral("40"));
    // Phones are in the search cache without their dashes.
    bool found = false;
    for (const auto& f : dm.FirmCache()) found |= f.Phones.contains("77172551234");
    EXPECT_TRUE(found);

    TMapView view(map);
    TMapSearch search(map, view);
    const int32_t building = search.FindAddress(-1, cp1251::FromUtf8("Астана"), cp1251::FromUtf8("улица Абая"), "5");
    ASSERT_GE(building, 0);
    const TMpxMapObjectMem& rec = map.Object(building);
    EXPECT_EQ(rec.Category, kFirmBuilding);  // it houses a firm
    EXPECT_NEAR(rec.Height(), 27, 0.01);
    data::TTableView& addon = dm["AddonTable"];
    dm.SelectAddonInfo(rec.ID);
    EXPECT_EQ(addon.Int("Level"), 9);
    // Every map category has its row, the host's own codes included.
    for (int32_t code : {49, 68, 69, 400000, 400001, 400002, 400003})
        EXPECT_TRUE(dm["MapKategTable"].Locate("ID", code)) << code;
    const data::TProjectRecord p = dm.Project();
    EXPECT_GT(p.MaxScale, p.MinScale);
    EXPECT_GE(p.Scale, p.MinScale);
}

// The map keeps where it lies: the building Абая 5 (nodes 1-4) is named
// by its corners' latitude and longitude again, to a few centimetres.
TEST_F(Build, TheGeographicReferenceNamesMapPointsByTheirLatitudeAndLongitude) {
    Run();
    TDataMap map;
    data::TDM dm(&map);
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    const std::optional<data::TGeoReference> geo = data::ReadGeoReference(dm.Database(data::TDatabaseId::Main)->Sql());
    ASSERT_TRUE(geo.has_value());
    ASSERT_TRUE(map.LoadMapBlob(data::AsBytes(dm.MapBlob())).Ok);
    TMapView view(map);
    TMapSearch search(map, view);
    const int32_t building = search.FindAddress(-1, {}, cp1251::FromUtf8("улица Абая"), "5");
    ASSERT_GE(building, 0);
    const auto& b = BoundsCorners(map.Object(building));
    const data::TGeoPoint northWest = geo->ToGeo(std::min(b[0].X, b[2].X), std::min(b[0].Y, b[2].Y));
    const data::TGeoPoint southEast = geo->ToGeo(std::max(b[0].X, b[2].X), std::max(b[0].Y, b[2].Y));
    EXPECT_NEAR(northWest.Lat, 51.1306, 1e-6);
    EXPECT_NEAR(northWest.Lon, 71.4300, 1e-6);
    EXPECT_NEAR(southEast.Lat, 51.1300, 1e-6);
    EXPECT_NEAR(southEast.Lon, 71.4310, 1e-6);
}

TEST_F(Build, RouteStopsFollowTheRelationsOrder) {
    const TBuildReport report = Run();
    EXPECT_EQ(report.Routes, 1);
    EXPECT_EQ(report.Stops, 3);
    data::TDM dm;
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    data::TTableView& routes = dm["TransportTable"];
    ASSERT_EQ(routes.RecordCount(), 1);
    EXPECT_EQ(routes.Text("TypeStr"), QStringLiteral("Автобус"));
    EXPECT_TRUE(routes.Text("Name").contains("10"));
    data::TTableView& stops = dm["StopTable1"];
    auto stopName = [&](int id) {
        return stops.Locate("ID", id) ? stops.Text("Name") : QString();
    };
    EXPECT_EQ(stopName(routes.Int("Stop_Start")), QStringLiteral("Запад"));
    EXPECT_EQ(stopName(routes.Int("Stop_End")), QStringLiteral("Восток"));
    // One row per stop of the route, numbered along it.
    QStringList order;
    QSqlQuery q(dm.Database(data::TDatabaseId::Main)->Sql());
    ASSERT_TRUE(q.exec("SELECT LinkStop FROM StopMarch ORDER BY ID"));
    std::vector<int> along;
    while (q.next()) along.push_back(q.value(0).toInt());
    q = QSqlQuery();
    for (int id : along) order << stopName(id);
    EXPECT_EQ(order, (QStringList{"Запад", "Центр", "Восток"}));
    // The route's map line runs through the stops' street from west to east.
    TDataMap map;
    ASSERT_TRUE(map.LoadMapBlob(data::AsBytes(dm.MapBlob())).Ok);
    const int32_t line = map.FindByID(routes.Int("IdMap"), false);
    ASSERT_GE(line, 0);
    const TMpxMapObjectMem& rec = map.Object(line);
    EXPECT_EQ(rec.Category, 69);
    ASSERT_GE(rec.Count, 3);
    EXPECT_LT(rec.Points().front().X, rec.Points().back().X);
}

TEST_F(Build, SamplesAreMarkedAndBannersAdvertiseNoRealFirm) {
    TBuildOptions options;
    options.SampleOffers = 3;
    const TBuildReport report = Run(options);
    EXPECT_EQ(report.Offers, 3);
    data::TDM dm;
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    data::TTableView& offers = dm["Nedvigimost"];
    ASSERT_EQ(offers.RecordCount(), 3);
    EXPECT_TRUE(offers.Text("Agent").startsWith("Пример"));
    EXPECT_EQ(offers.Text("StreetStr"), QStringLiteral("улица Абая"));
    EXPECT_TRUE(offers.Text("RijeltorStr").startsWith("Пример"));
    data::TTableView& banners = dm["VIPBANNER"];
    ASSERT_EQ(banners.RecordCount(), 3) << "several, so that their rotation shows";
    EXPECT_FALSE(data::DecodePicture(banners.Bytes("VipBanner")).isNull());
    data::TTableView& owner = dm["MainSearsh"];
    ASSERT_TRUE(owner.Locate("ID", banners.Int("Link")));
    EXPECT_EQ(owner.Text("Name"), QStringLiteral("Здесь может быть ваша реклама"));
    ASSERT_TRUE(dm["ReklamaTable1"].Locate("fBanner", 1));
    EXPECT_EQ(dm.ListPictures.count(QStringLiteral("#%1").arg(dm["ReklamaTable1"].Int("ID"))), 1u);
}

TEST_F(Build, SampleOffersGetPhotosOfTheirKind) {
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    QImage house(64, 48, QImage::Format_RGB32), flat(64, 48, QImage::Format_RGB32);
    house.fill(Qt::blue);
    flat.fill(Qt::green);
    ASSERT_TRUE(house.save(pictures.filePath("house-01.jpg"), "JPEG"));
    ASSERT_TRUE(flat.save(pictures.filePath("flat-01.bmp"), "BMP"));
    TBuildOptions options;
    options.SampleOffers = 3;
    options.OfferPhotosDir = pictures.path().toStdString();
    Run(options);
    data::TDM dm;
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    // The first offer's house has facades; the offers have 0, 1 and 2 flat plans.
    data::TTableView& houses = dm["Photo"];
    ASSERT_GE(houses.RecordCount(), 2);
    EXPECT_TRUE(houses.Bytes("Photo").startsWith("\xFF\xD8\xFF"));
    data::TTableView& flats = dm["KvartPhoto1"];
    ASSERT_EQ(flats.RecordCount(), 3);
    EXPECT_TRUE(flats.Bytes("Photo").startsWith("BM"));
    // The first offer's building has photos of its own for the building card.
    data::TTableView& buildings = dm["PhotoTable"];
    EXPECT_EQ(buildings.RecordCount(), 3);
    EXPECT_FALSE(data::DecodePicture(buildings.Bytes("Photo")).isNull());
}

// The help file and the sample article are stored as given, the article on every banner row.
TEST_F(Build, HelpAndArticleFilesAreStoredWhenGiven) {
    const QByteArray help("ITSF help bytes\0\1", 17), article("ITSF article", 12);
    for (const auto& [name, bytes] : {std::pair{"help.chm", help}, std::pair{"article.chm", article}}) {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TBuildOptions options;
    options.HelpFile = m_dir.filePath("help.chm").toStdString();
    options.ArticleFile = m_dir.filePath("article.chm").toStdString();
    Run(options);
    {
        data::TDM dm;
        ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
        EXPECT_EQ(dm.ProjectRecord()->Bytes("Spravka"), help);
        data::TTableView& adverts = dm["EXITBANNER"];
        ASSERT_EQ(adverts.RecordCount(), 1);
        EXPECT_EQ(adverts.Bytes("Statja"), article);
        EXPECT_EQ(adverts.Int("fStatja"), 1);
    }
    // Without them the city has neither; a file that cannot be read stops the build.
    QDir(Out()).removeRecursively();
    Run();
    {
        data::TDM dm;
        ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
        EXPECT_TRUE(dm.ProjectRecord()->Bytes("Spravka").isEmpty());
        EXPECT_TRUE(dm["EXITBANNER"].Bytes("Statja").isEmpty());
    }
    QDir(Out()).removeRecursively();
    options.HelpFile = m_dir.filePath("missing.chm").toStdString();
    EXPECT_THROW(Run(options), std::runtime_error);
}

TEST_F(Build, ABuildingCrossingItselfKeepsItsAddressAndTheRestAreCounted) {
    ASSERT_NO_FATAL_FAILURE(WriteInput(R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="51.1300" lon="71.4300"/>
  <node id="2" lat="51.1306" lon="71.4310"/>
  <node id="3" lat="51.1300" lon="71.4310"/>
  <node id="4" lat="51.1306" lon="71.4300"/>
  <node id="5" lat="51.1320" lon="71.4400"/>
  <node id="6" lat="51.1322" lon="71.4402"/>
  <node id="7" lat="51.1320" lon="71.4404"/>
  <way id="10">
    <nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
    <tag k="building" v="yes"/><tag k="addr:street" v="улица Абая"/><tag k="addr:housenumber" v="7"/>
  </way>
  <way id="11"><nd ref="5"/><nd ref="6"/><nd ref="5"/><tag k="building" v="yes"/></way>
  <way id="12"><nd ref="5"/><nd ref="6"/><nd ref="7"/><tag k="building" v="yes"/></way>
  <way id="13"><nd ref="5"/><nd ref="6"/><nd ref="7"/></way>
  <relation id="20">
    <member type="way" ref="13" role="outer"/>
    <tag k="type" v="multipolygon"/><tag k="building" v="yes"/>
  </relation>
</osm>
)"));
    const TBuildReport report = Run();
    EXPECT_EQ(report.Buildings, 1);
    EXPECT_EQ(report.BuildingsWithAddress, 1);
    EXPECT_EQ(report.RingsKeptAsDrawn, 1);
    EXPECT_EQ(report.DroppedRings.TooFewPoints, 1);
    EXPECT_EQ(report.DroppedRings.Unclosed, 1);
    EXPECT_EQ(report.DroppedRings.BrokenMultipolygon, 1);
    TDataMap map;
    data::TDM dm(&map);
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    ASSERT_TRUE(map.LoadMapBlob(data::AsBytes(dm.MapBlob())).Ok);
    TMapView view(map);
    TMapSearch search(map, view);
    EXPECT_GE(search.FindAddress(-1, cp1251::FromUtf8("Астана"), cp1251::FromUtf8("улица Абая"), "7"), 0);
}

// Three spellings of one street that the map's dictionary takes for one name:
// on a building's address, on a road, on a shop's address.
struct SameStreetCase {
    const char* building;
    const char* road;
    const char* shop;
    const char* row;  // the Street table's name: the first met, transliterated
};

void PrintTo(const SameStreetCase& c, std::ostream* os) { *os << c.building << " / " << c.road << " / " << c.shop; }

class SameStreet : public Build, public ::testing::WithParamInterface<SameStreetCase> {};

TEST_P(SameStreet, GetsOneCodeAndOneRow) {
    const SameStreetCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(WriteInput(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
  <node id="1" lat="51.1300" lon="71.4300"/>
  <node id="2" lat="51.1300" lon="71.4310"/>
  <node id="3" lat="51.1306" lon="71.4310"/>
  <node id="4" lat="51.1306" lon="71.4300"/>
  <node id="5" lat="51.1290" lon="71.4280"/>
  <node id="6" lat="51.1290" lon="71.4340"/>
  <node id="7" lat="51.1320" lon="71.4400">
    <tag k="shop" v="bakery"/><tag k="name" v="Bäckerei"/>
    <tag k="addr:street" v="%3"/><tag k="addr:housenumber" v="2"/>
  </node>
  <way id="10">
    <nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
    <tag k="building" v="yes"/><tag k="addr:street" v="%1"/><tag k="addr:housenumber" v="1"/>
  </way>
  <way id="11">
    <nd ref="5"/><nd ref="6"/><tag k="highway" v="residential"/><tag k="name" v="%2"/>
  </way>
</osm>
)")
                                          .arg(QString::fromUtf8(c.building), QString::fromUtf8(c.road),
                                               QString::fromUtf8(c.shop))
                                          .toUtf8()));
    ASSERT_NO_THROW(Run());
    data::TDM dm;
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    QSqlQuery q(dm.Database(data::TDatabaseId::Main)->Sql());
    ASSERT_TRUE(q.exec("SELECT ID, NAME FROM Street"));
    ASSERT_TRUE(q.next());
    const int code = q.value(0).toInt();
    EXPECT_EQ(q.value(1).toString(), QString::fromUtf8(c.row));
    EXPECT_FALSE(q.next()) << "a second row: " << q.value(1).toString().toStdString();
    ASSERT_TRUE(q.exec("SELECT Street FROM Address"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), code);
    q = QSqlQuery();

    TDataMap map;
    ASSERT_TRUE(map.LoadMapBlob(data::AsBytes(dm.MapBlob())).Ok);
    EXPECT_EQ(map.Streets().Size(), 1u);
    int addressed = 0;
    for (int32_t i = 0; i < map.ObjectCount(); ++i)
        if (map.Object(i).HasAddress) {
            ++addressed;
            EXPECT_EQ(map.Object(i).Address().Street, code);
        }
    EXPECT_EQ(addressed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SameStreet,
    ::testing::Values(SameStreetCase{"улица Абая", "УЛИЦА АБАЯ", " улица абая ", "улица Абая"},
                      SameStreetCase{"Әбай көшесі", "Абай кошеси", "АБАЙ КӨШЕСІ", "Абай кошеси"},
                      SameStreetCase{"Rue de l'Église", "rue de l'Eglise", "RUE DE L'ÉGLISE", "Rue de l'Eglise"},
                      SameStreetCase{"Goethestraße", "GOETHESTRASSE", "Goethestrasse", "Goethestrasse"},
                      SameStreetCase{"Οδός Ερμού", "Odos Ermou", "ΟΔΟΣ ΕΡΜΟΥ", "Odos Ermou"}));

// What the parent folder holds besides the input, names joined by blanks.
std::string Siblings(const QTemporaryDir& dir) {
    QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.removeAll(QStringLiteral("city.osm"));
    return names.join(' ').toStdString();
}

TEST_F(Build, AFailedBuildLeavesNoFolderBehind) {
    TBuildOptions broken;
    broken.PhotosDir = m_dir.filePath("no-photos").toStdString();  // fails once the database is half written
    EXPECT_THROW(Run(broken), std::runtime_error);
    EXPECT_EQ(Siblings(m_dir), "");

    // Nor does it stand in the way of the next build, which leaves the city alone.
    ASSERT_NO_THROW(Run());
    EXPECT_EQ(Siblings(m_dir), "out");
    EXPECT_TRUE(QFile::exists(QDir(Out()).filePath("BASE/data.dat")));
}

// The test city's objects (each a node, way or relation element) in another order.
QByteArray Reordered(const char* osm, bool negativeIds, int repeatFirst) {
    const QString text = QString::fromUtf8(osm);
    const qsizetype begin = text.indexOf(QStringLiteral("  <node")), end = text.indexOf(QStringLiteral("</osm>"));
    QStringList elements;
    for (const QString& line : text.mid(begin, end - begin).split('\n', Qt::SkipEmptyParts)) {
        const bool starts = line.startsWith(QStringLiteral("  <node")) || line.startsWith(QStringLiteral("  <way")) ||
                            line.startsWith(QStringLiteral("  <relation"));
        if (starts || elements.isEmpty()) elements << line;
        else elements.back() += '\n' + line;
    }
    std::reverse(elements.begin(), elements.end());  // relations first, nodes last, IDs falling
    for (int k = 0; k < repeatFirst; ++k) elements.insert(elements.size() / 2, elements.back());
    QString body = elements.join('\n');
    if (negativeIds) body.replace(QRegularExpression(QStringLiteral("(id|ref)=\"(\\d)")), QStringLiteral("\\1=\"-\\2"));
    return (text.left(begin) + body + QStringLiteral("\n</osm>\n")).toUtf8();
}

// Overpass downloads list objects in any order, editors save new objects
// with negative IDs: both build the same city as the sorted file, and the
// report says how much had to be put in order.
TEST_F(Build, InputInAnyOrderAndWithNegativeIdsBuildsTheSameCity) {
    const struct {
        const char* name;
        bool negative;
        int repeated;
    } cases[] = {{"reversed", false, 0}, {"negative IDs", true, 0}, {"a node listed twice", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("city.osm");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Reordered(kCity, c.negative, c.repeated));
        f.close();
        const TOsmData data = ReadOsm(path.toStdString(), [](const char*) {});
        EXPECT_GT(data.Order.OutOfPlace, 0u);
        EXPECT_EQ(data.Order.Duplicates, static_cast<size_t>(c.repeated));
        EXPECT_EQ(data.Order.Sorted + data.Order.Duplicates, data.Order.Objects);
        EXPECT_EQ(data.Order.Sorted, 16u);  // every object of the city
        TBuildOptions options;
        options.OutDir = dir.filePath("out").toStdString();
        options.Town = "Астана";
        const TBuildReport report = BuildCity(data, options);
        EXPECT_EQ(report.Buildings, 1);
        EXPECT_EQ(report.BuildingsWithAddress, 1);
        EXPECT_EQ(report.Firms, 2);
        EXPECT_EQ(report.Routes, 1);
        EXPECT_EQ(report.Stops, 3);
    }
    // A file in order is read as it is.
    const TOsmData sorted = ReadOsm(m_input.toStdString(), [](const char*) {});
    EXPECT_EQ(sorted.Order.OutOfPlace, 0u);
    EXPECT_EQ(sorted.Order.Sorted, 0u);
    EXPECT_EQ(sorted.Order.Objects, 16u);
}

// A way longer than OpenStreetMap keeps in one way: a street comes as
// pieces no longer than a way may be, joined end to end; an area's way is
// left out and counted, never handed whole to the area assembler.
TEST_F(Build, WaysLongerThanAWayMayBeAreSplitOrLeftOut) {
    QByteArray osm = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n";
    const int street = 5000, forest = 3000;
    for (int i = 1; i <= street + forest; ++i)
        osm += QStringLiteral("<node id=\"%1\" lat=\"%2\" lon=\"%3\"/>\n")
                   .arg(i)
                   .arg(51.13 + (i % 7) * 1e-4, 0, 'f', 7)
                   .arg(71.43 + i * 1e-6, 0, 'f', 7)
                   .toUtf8();
    osm += "<node id=\"9000\" lat=\"51.13\" lon=\"71.43\"><tag k=\"amenity\" v=\"cafe\"/></node>\n<way id=\"1\">";
    for (int i = 1; i <= street; ++i) osm += QStringLiteral("<nd ref=\"%1\"/>").arg(i).toUtf8();
    osm += "<tag k=\"highway\" v=\"residential\"/><tag k=\"name\" v=\"Long\"/></way>\n<way id=\"2\">";
    for (int i = street + 1; i <= street + forest; ++i) osm += QStringLiteral("<nd ref=\"%1\"/>").arg(i).toUtf8();
    osm += QStringLiteral("<nd ref=\"%1\"/>").arg(street + 1).toUtf8();
    osm += "<tag k=\"landuse\" v=\"forest\"/></way>\n</osm>\n";
    WriteInput(osm);
    const TOsmData data = ReadOsm(m_input.toStdString(), [](const char*) {});
    EXPECT_EQ(data.Order.SplitWays, 1u);
    ASSERT_EQ(data.Lines.size(), 3u);  // 2000 + 2000 + 1002 nodes, each piece starting where the last ended
    size_t points = 0;
    for (size_t k = 0; k < data.Lines.size(); ++k) {
        EXPECT_LE(data.Lines[k].Points.size(), kMaxWayNodes);
        if (k > 0) {
            EXPECT_EQ(data.Lines[k].Points.front().Lon, data.Lines[k - 1].Points.back().Lon);
            EXPECT_EQ(data.Lines[k].Points.front().Lat, data.Lines[k - 1].Points.back().Lat);
        }
        points += data.Lines[k].Points.size();
    }
    EXPECT_EQ(points, static_cast<size_t>(street) + 2);
    EXPECT_TRUE(data.Areas.empty());
    EXPECT_EQ(data.DroppedRings.TooLong, 1);
    EXPECT_EQ(data.LineIndex.at(1), 0u);
}

// Address points (an import may bring one per house) and the mappers'
// bookkeeping are nothing a city shows: they are not kept, while a node a
// route names is, whatever its tags.
TEST_F(Build, NodesOfNoUseAndBookkeepingTagsAreNotKept) {
    WriteInput(R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
  <node id="1" lat="51.13" lon="71.43"><tag k="addr:street" v="A"/><tag k="addr:housenumber" v="1"/><tag k="addr:country" v="KZ"/></node>
  <node id="2" lat="51.14" lon="71.44"><tag k="created_by" v="JOSM"/></node>
  <node id="3" lat="51.13" lon="71.43"><tag k="amenity" v="cafe"/><tag k="name" v="Кафе"/><tag k="source" v="survey"/><tag k="mvdgis:padron" v="7"/></node>
  <node id="4" lat="51.13" lon="71.43"><tag k="ref" v="7"/></node>
  <relation id="9"><member type="node" ref="4" role="stop"/><tag k="type" v="route"/><tag k="route" v="bus"/></relation>
</osm>
)");
    const TOsmData data = ReadOsm(m_input.toStdString(), [](const char*) {});
    EXPECT_EQ(data.NodesLeftOut, 1u);
    // An address point keeps its place and street for the firms near it.
    ASSERT_EQ(data.AddressPoints.size(), 1u);
    EXPECT_EQ(data.AddressStreets.at(data.AddressPoints[0].Street), "A");
    EXPECT_DOUBLE_EQ(data.AddressPoints[0].At.Lat, 51.13);
    ASSERT_EQ(data.Nodes.size(), 2u);
    EXPECT_EQ(data.Nodes[0].Id, 3);
    EXPECT_EQ(data.Nodes[0].Tags, (TTags{{"amenity", "cafe"}, {"name", "Кафе"}}));
    EXPECT_EQ(data.Nodes[1].Id, 4);
    // The map still covers where they lie.
    EXPECT_DOUBLE_EQ(data.LeftOutNorth, 51.14);
}

// The tiler behind the builder's figures: four shifted copies of the test
// city, each with IDs of its own, build four times the city, in order.
TEST_F(Build, TiledCopiesBuildTheCityOverAgain) {
    const QString tiled = m_dir.filePath("tiled.osm.pbf");
    const TTileReport tiles = TileOsm(m_input.toStdString(), tiled.toStdString(), {4, 2, 0.15});
    EXPECT_EQ(tiles.Nodes, 4u * 12);
    EXPECT_EQ(tiles.Ways, 4u * 3);
    EXPECT_EQ(tiles.Relations, 4u);
    const TOsmData data = ReadOsm(tiled.toStdString(), [](const char*) {});
    EXPECT_EQ(data.Order.OutOfPlace, 0u);
    EXPECT_EQ(data.Order.Objects, 4u * 16);
    TBuildOptions options;
    options.OutDir = Out().toStdString();
    options.Town = "Астана";
    const TBuildReport report = BuildCity(data, options);
    EXPECT_EQ(report.Buildings, 4);
    EXPECT_EQ(report.BuildingsWithAddress, 4);
    EXPECT_EQ(report.Firms, 8);
    EXPECT_EQ(report.Routes, 4);
    EXPECT_EQ(report.Stops, 12);
    // A second tiling into the same file is refused, not written over.
    EXPECT_THROW(TileOsm(m_input.toStdString(), tiled.toStdString(), {}), std::exception);
}

// The builder opens what it wrote as the program would: a city the program
// could not open (here, on a machine with too little memory for its map)
// fails the build, says why, and leaves nothing behind.
TEST_F(Build, ACityTheProgramCouldNotOpenFailsTheBuild) {
    TBuildOptions tight;
    tight.CheckMemory = 4 << 10;
    try {
        Run(tight);
        ADD_FAILURE() << "the build went through";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("too large for this machine"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Siblings(m_dir), "");
    ASSERT_NO_THROW(Run());
    EXPECT_EQ(Siblings(m_dir), "out");
}

TEST_F(Build, AFolderThereAlreadyKeepsItsOtherFilesAndGetsTheCity) {
    ASSERT_TRUE(QDir().mkpath(QDir(Out()).filePath("base")));
    for (const char* name : {"readme.txt", "base/data.dat"}) {
        QFile f(QDir(Out()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stale");
    }
    ASSERT_NO_THROW(Run());
    EXPECT_EQ(Siblings(m_dir), "out");
    EXPECT_TRUE(QFile::exists(QDir(Out()).filePath("readme.txt")));
    // The program finds BASE in any letter case: the city goes where the old base was.
    EXPECT_FALSE(QFile::exists(QDir(Out()).filePath("BASE")));
    data::TDM dm;
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    EXPECT_FALSE(dm.MapBlob().isEmpty());
}

TEST_F(Build, RefusesTheUsersFolderAndUnreadableInput) {
    Run();
    // A second build would overwrite user.dat, where the user's notes live.
    EXPECT_THROW(Run(), std::runtime_error);
    EXPECT_THROW(ReadOsm(m_dir.filePath("missing.osm").toStdString(), [](const char*) {}), std::runtime_error);
    QFile junk(m_dir.filePath("junk.osm"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("<osm><node id=");
    junk.close();
    EXPECT_THROW(ReadOsm(junk.fileName().toStdString(), [](const char*) {}), std::runtime_error);
}

TEST_F(Build, ObjectsWhoseTagsHoldAZeroByteAreLeftOut) {
    // The city as an uncompressed .osm.pbf, its string table's "phone" made
    // "ph\0ne": the pharmacy's tags no longer pair up into keys and values.
    const std::string pbf = m_dir.filePath("city.osm.pbf").toStdString();
    {
        osmium::io::Reader reader(m_input.toStdString());
        osmium::io::Writer writer(osmium::io::File(pbf, "pbf,pbf_compression=none"), reader.header());
        while (osmium::memory::Buffer buffer = reader.read()) writer(std::move(buffer));
        writer.close();
        reader.close();
    }
    std::string bytes;
    {
        std::ifstream in(pbf, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = bytes.find("phone");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2] = '\0';
    std::ofstream(pbf, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const TOsmData data = ReadOsm(pbf, [](const char*) {});
    EXPECT_EQ(data.DroppedForBrokenTags, 1u);
    EXPECT_EQ(data.NodeIndex.count(10), 0u);  // the pharmacy
    EXPECT_EQ(data.NodeIndex.count(11), 1u);  // the cafe, untouched
    EXPECT_EQ(data.Routes.size(), 1u);
    EXPECT_EQ(data.Areas.size(), 1u);
}

// The transport tables as the program reads them: per route its kind,
// name, ends, stops in StopMarch order and map line.
struct TBuiltRoute {
    QString Kind, Name, First, Last;
    QStringList Stops;
    std::vector<TMapPoint> Line;
    int32_t LineCategory = 0;
};

std::map<QString, TBuiltRoute> BuiltRoutes(data::TDM& dm, TDataMap& map) {
    EXPECT_TRUE(map.LoadMapBlob(data::AsBytes(dm.MapBlob())).Ok);
    QSqlQuery q(dm.Database(data::TDatabaseId::Main)->Sql());
    std::map<int, QString> stopNames;
    EXPECT_TRUE(q.exec("SELECT ID, Name FROM Stop"));
    while (q.next()) {
        stopNames[q.value(0).toInt()] = q.value(1).toString();
        // A stop is the map object of the same ID.
        const int32_t at = map.FindByID(q.value(0).toInt(), false);
        EXPECT_GE(at, 0) << q.value(1).toString().toStdString();
        if (at >= 0) {
            EXPECT_EQ(map.Object(at).Category, 68);
        }
    }
    std::map<QString, TBuiltRoute> out;
    EXPECT_TRUE(q.exec("SELECT t.ID, k.Name, t.Name, t.Stop_Start, t.Stop_End, t.IdMap FROM Transport t "
                       "LEFT JOIN TypeTransport k ON k.ID = t.Typ ORDER BY t.ID"));
    std::vector<std::pair<int, TBuiltRoute>> rows;
    while (q.next()) {
        TBuiltRoute r{q.value(1).toString(), q.value(2).toString(), stopNames[q.value(3).toInt()],
                      stopNames[q.value(4).toInt()], {}, {}, 0};
        const int32_t line = map.FindByID(q.value(5).toInt(), false);
        if (line >= 0) {
            r.LineCategory = map.Object(line).Category;
            const auto points = map.Object(line).Points();
            r.Line.assign(points.begin(), points.end());
        }
        rows.emplace_back(q.value(0).toInt(), r);
    }
    for (auto& [id, r] : rows) {
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT LinkStop FROM StopMarch WHERE March_ID=%1 ORDER BY ID").arg(id)));
        while (q.next()) r.Stops << stopNames[q.value(0).toInt()];
        out[r.Name] = r;
    }
    return out;
}

// A network around the test city: three stops on it, two beyond its edge.
// The bus's shape starts west of the map, swings north out of it and back,
// and ends east of it; the metro has one station on the map; one route
// calls only beyond the map, another is a flight.
const std::map<QString, QByteArray> kFeed = {
    {"stops.txt", "\xEF\xBB\xBFstop_id,stop_name,stop_lat,stop_lon\n"
                  "G1,\"Запад, конечная\",51.1295,71.4290\n"
                  "G2,Центр,51.1295,71.4340\n"
                  "G3,\"Восток\r\nплатформа\",51.1295,71.4395\n"
                  "GX,Далеко,51.2000,71.5000\n"
                  "GY,Ещё дальше,51.3000,71.6000\n"},
    {"routes.txt", "route_id,route_short_name,route_long_name,route_type\n"
                   "B,5,\"Запад, Восток\",3\nM,,Первая линия,1\nO,,Пригород,3\nF,,Рейс,1100\n"},
    {"trips.txt", "route_id,trip_id,shape_id\nB,T1,S\nM,T2,\nO,T3,\nF,T4,\n"},
    {"stop_times.txt", "trip_id,stop_id,stop_sequence\n"
                       "T1,G1,1\nT1,G2,2\nT1,G3,3\nT1,GX,4\n"
                       "T2,GX,1\nT2,G2,2\nT2,GY,3\n"
                       "T3,GX,1\nT3,GY,2\n"
                       "T4,G1,1\nT4,G3,2\n"},
    {"shapes.txt", "shape_id,shape_pt_lat,shape_pt_lon,shape_pt_sequence\n"
                   "S,51.1295,71.4000,1\nS,51.1295,71.4340,2\nS,51.1400,71.4360,3\n"
                   "S,51.1295,71.4380,4\nS,51.1295,71.4600,5\n"},
};

// PBF blocks whose coordinates, offsets or delta-coded numbers would
// overflow the decoder's arithmetic are refused before it runs; the same
// city as PBF reads as before.
TEST_F(Build, HostilePbfNumbersAreRefusedAndRealOnesRead) {
    const QDir seeds(QStringLiteral(URBIS_OSM_SEEDS));
    const QStringList hostile = seeds.entryList({"overflow-*"}, QDir::Files, QDir::Name);
    EXPECT_GE(hostile.size(), 6);
    const QString pbf = m_dir.filePath("hostile.osm.pbf");
    for (const QString& name : hostile) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(pbf);
        ASSERT_TRUE(QFile::copy(seeds.filePath(name), pbf));
        try {
            ReadOsm(pbf.toStdString(), [](const char*) {});
            ADD_FAILURE() << "read without complaint";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("out of range"), std::string::npos) << e.what();
        }
    }
    // Inputs that once made libosmium read past a tag list or overflow its
    // XML coordinate parser (UBSan and ASan builds tell): refused or read.
    // The builder itself reads them: its one copy of the XML parser is the
    // one compiled to wrap (this test program holds other copies).
    for (const QString& name : seeds.entryList({"unsorted-*", "xml-*"}, QDir::Files, QDir::Name)) {
        SCOPED_TRACE(name.toStdString());
        const QString copy = m_dir.filePath(name.startsWith("xml") ? "once.osm" : "once.osm.pbf");
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(seeds.filePath(name), copy));
        QProcess builder;
        builder.start(QStringLiteral(URBIS_CITYBUILD), {copy, m_dir.filePath("once-out")});
        ASSERT_TRUE(builder.waitForFinished(60000));
        EXPECT_EQ(builder.exitStatus(), QProcess::NormalExit) << builder.readAllStandardError().toStdString();
    }
    const std::string real = m_dir.filePath("city.osm.pbf").toStdString();
    {
        osmium::io::Reader reader(m_input.toStdString());
        osmium::io::Writer writer(real, osmium::io::overwrite::allow);
        while (osmium::memory::Buffer buffer = reader.read()) writer(std::move(buffer));
        writer.close();
        reader.close();
    }
    const TOsmData fromPbf = ReadOsm(real, [](const char*) {});
    const TOsmData fromXml = ReadOsm(m_input.toStdString(), [](const char*) {});
    EXPECT_FALSE(fromXml.Areas.empty());
    EXPECT_EQ(fromPbf.Nodes.size(), fromXml.Nodes.size());
    EXPECT_EQ(fromPbf.Lines.size(), fromXml.Lines.size());
    EXPECT_EQ(fromPbf.Areas.size(), fromXml.Areas.size());
}

// A FIFO in the feed's folder is refused at once, and the half-built
// folder goes with the build.
TEST_F(Build, AFeedFileThatIsNoRegularFileStopsTheBuildAndLeavesNothing) {
    const QString feed = m_dir.filePath("feed");
    ASSERT_TRUE(QDir().mkpath(feed));
    for (const auto& [name, text] : kFeed) {
        if (name == QStringLiteral("stop_times.txt")) {
            ASSERT_EQ(mkfifo(QDir(feed).filePath(name).toLocal8Bit().constData(), 0600), 0);
            continue;
        }
        QFile f(QDir(feed).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    TBuildOptions options;
    options.GtfsPath = feed.toStdString();
    try {
        Run(options);
        ADD_FAILURE() << "built";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("stop_times.txt: not a regular file"), std::string::npos) << e.what();
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList({"out*"}, QDir::AllEntries | QDir::Hidden), QStringList());
}

TEST_F(Build, ATransitFeedsStopsAndRoutesOnTheMapJoinTheCity) {
    const QString feed = m_dir.filePath("feed");
    ASSERT_TRUE(QDir().mkpath(feed));
    for (const auto& [name, text] : kFeed) {
        QFile f(QDir(feed).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    TBuildOptions options;
    options.GtfsPath = feed.toStdString();
    options.SampleTransport = 5;  // not wanted: the city has real routes
    const TBuildReport report = Run(options);
    EXPECT_EQ(report.StopsOutside, 2);
    EXPECT_EQ(report.RoutesOutside, 1);
    EXPECT_EQ(report.RoutesOfOtherKinds, 1);
    EXPECT_EQ(report.Stops, 6);
    EXPECT_EQ(report.Routes, 3);

    data::TDM dm;
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    TDataMap map;
    std::map<QString, TBuiltRoute> routes = BuiltRoutes(dm, map);
    ASSERT_EQ(routes.size(), 3u);
    ASSERT_EQ(routes.count("№10 Запад — Восток"), 1u);
    const TBuiltRoute& street = routes["№10 Запад — Восток"];  // the relation along the street, at the map's south edge
    ASSERT_EQ(street.Stops, (QStringList{"Запад", "Центр", "Восток"}));
    float west = 1e9f, east = -1e9f;
    for (const auto& p : street.Line) west = std::min(west, p.X), east = std::max(east, p.X);
    const float south = street.Line.front().Y, north = -south;  // the map's centre is its middle
    ASSERT_GT(south, 0);

    ASSERT_EQ(routes.count("№5 Запад, Восток"), 1u);
    const TBuiltRoute& bus = routes["№5 Запад, Восток"];
    EXPECT_EQ(bus.Kind, "Автобус");
    // A name on two lines in the feed is one line in the city.
    EXPECT_EQ(bus.Stops, (QStringList{"Запад, конечная", "Центр", "Восток платформа"}));
    EXPECT_EQ(bus.First, "Запад, конечная");
    EXPECT_EQ(bus.Last, "Восток платформа");
    // The shape cut at the map's edges: in from the west, up to the north
    // edge and back, out to the east.
    EXPECT_EQ(bus.LineCategory, 69);
    ASSERT_GE(bus.Line.size(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f;
    for (const auto& p : bus.Line) {
        EXPECT_GE(p.X, west - 0.5f);
        EXPECT_LE(p.X, east + 0.5f);
        EXPECT_GE(p.Y, north - 0.5f);
        EXPECT_LE(p.Y, south + 0.5f);
        minX = std::min(minX, p.X), maxX = std::max(maxX, p.X), minY = std::min(minY, p.Y);
    }
    EXPECT_NEAR(minX, west, 0.5);
    EXPECT_NEAR(maxX, east, 0.5);
    EXPECT_NEAR(minY, north, 0.5);

    // One station on the map is enough for the metro; its line is that point.
    ASSERT_EQ(routes.count("Первая линия"), 1u);
    const TBuiltRoute& metro = routes["Первая линия"];
    EXPECT_EQ(metro.Kind, "Метро");
    EXPECT_EQ(metro.Stops, (QStringList{"Центр"}));
    EXPECT_EQ(metro.First, "Центр");
    EXPECT_EQ(metro.Last, "Центр");
    EXPECT_EQ(metro.LineCategory, 69);
    ASSERT_EQ(metro.Line.size(), 2u);
    EXPECT_EQ(metro.Line[0].X, metro.Line[1].X);

    // A damaged feed stops the build before anything is written.
    QFile times(QDir(feed).filePath("stop_times.txt"));
    ASSERT_TRUE(times.open(QIODevice::WriteOnly | QIODevice::Truncate));
    times.write("trip_id,stop_id,stop_sequence\nT1,\"G1,1\n");
    times.close();
    QDir(Out()).removeRecursively();
    try {
        Run(options);
        ADD_FAILURE() << "built from a damaged feed";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("stop_times.txt, line 2"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QFile::exists(Out()));
}

// A station's platforms are one stop of the directory, named and placed as
// the station; the planner keeps the platforms, the feed's stop IDs and its
// timetable beside the directory.
TEST_F(Build, AStationsPlatformsAreOneStopAndTheTimetableIsKept) {
    const std::map<QString, QByteArray> files = {
        {"stops.txt", "stop_id,stop_name,stop_lat,stop_lon,location_type,parent_station\n"
                      "ST,Вокзал,51.1295,71.4300,1,\nP1,Вокзал путь 1,51.1295,71.4301,0,ST\n"
                      "P2,Вокзал путь 2,51.1296,71.4302,0,ST\nQ,Рынок,51.1295,71.4340,0,\n"},
        {"routes.txt", "route_id,route_short_name,route_long_name,route_type,route_color\nA,1,,3,E31837\nB,2,,3,\n"},
        {"trips.txt", "route_id,service_id,trip_id\nA,WK,A1\nB,WK,B1\n"},
        {"stop_times.txt", "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                           "A1,08:00:00,08:00:00,P1,1\nA1,08:10:00,08:10:00,Q,2\n"
                           "B1,08:20:00,08:20:00,Q,1\nB1,08:30:00,08:30:00,P2,2\n"},
        {"calendar.txt", "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
                         "WK,1,1,1,1,1,0,0,20160101,20161231\n"},
        {"transfers.txt", "from_stop_id,to_stop_id,transfer_type,min_transfer_time\nP1,P2,2,240\n"},
    };
    const QString feed = m_dir.filePath("stations");
    ASSERT_TRUE(QDir().mkpath(feed));
    for (const auto& [name, text] : files) {
        QFile f(QDir(feed).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    TBuildOptions options;
    options.GtfsPath = feed.toStdString();
    const TBuildReport report = Run(options);
    EXPECT_EQ(report.Stops, 3 + 2);  // the test city's own three, and the feed's two
    EXPECT_EQ(report.Trips, 2);
    data::TDM dm;
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    QSqlDatabase db = dm.Database(data::TDatabaseId::Main)->Sql();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, Name FROM Stop ORDER BY ID")));
    std::map<QString, int> stops;
    std::map<QString, int> named;  // how many stops have each name
    while (q.next()) {
        stops[q.value(1).toString()] = q.value(0).toInt();
        ++named[q.value(1).toString()];
    }
    EXPECT_EQ(named[QStringLiteral("Вокзал")], 1);
    EXPECT_EQ(named[QStringLiteral("Рынок")], 1);
    EXPECT_EQ(named.count(QStringLiteral("Вокзал путь 1")), 0u);
    // Both routes call at the station once.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM StopMarch WHERE LinkStop = %1").arg(stops["Вокзал"])));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);

    const auto tables = data::ReadTransitTables(db);
    ASSERT_TRUE(tables.has_value());
    EXPECT_EQ(tables->FeedStops, (std::vector<std::pair<std::string, int32_t>>{
                                     {"P1", stops["Вокзал"]}, {"P2", stops["Вокзал"]}, {"Q", stops["Рынок"]},
                                     {"ST", stops["Вокзал"]}}));
    const transit::TTimetable& t = tables->Timetable;
    ASSERT_EQ(t.Platforms.size(), 3u);
    std::map<std::string, transit::TPlatform> platforms;
    for (const auto& p : t.Platforms) platforms[p.FeedId] = p;
    EXPECT_EQ(platforms["P1"].Stop, stops["Вокзал"]);
    EXPECT_EQ(platforms["P2"].Stop, stops["Вокзал"]);
    EXPECT_EQ(platforms["Q"].Stop, stops["Рынок"]);
    // Platforms lie where the feed puts them, a few metres apart.
    EXPECT_GT(std::hypot(platforms["P2"].X - platforms["P1"].X, platforms["P2"].Y - platforms["P1"].Y), 5);
    ASSERT_EQ(t.Trips.size(), 2u);
    EXPECT_EQ(t.Trips[0].Calls[1].Arrival, 8 * 3600 + 10 * 60);
    ASSERT_EQ(t.Transfers.size(), 1u);
    EXPECT_EQ(t.Transfers[0].Seconds, 240);
    EXPECT_EQ(tables->RouteColors.size(), 1u);
    EXPECT_EQ(tables->RouteColors.begin()->second, 0xE31837u);
    // The station to itself across its platforms: Q → P2 arrives 08:30.
    transit::TJourneyPlanner planner(t);
    const auto found = planner.Plan(transit::TPlace::AtStop(stops["Рынок"]), transit::TPlace::AtStop(stops["Вокзал"]),
                                    20160404, 8 * 3600 + 15 * 60);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Arrive, 8 * 3600 + 30 * 60);

#ifdef URBIS_CLI
    // The same on the command line, stops named by their feed IDs.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID FROM Transport WHERE Name = '№2'")));
    ASSERT_TRUE(q.next());
    const int route = q.value(0).toInt();
    auto cli = [&](const QStringList& args, int& status) {
        QProcess p;
        p.start(QStringLiteral(URBIS_CLI), QStringList{QStringLiteral("journey"), Out()} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        status = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    int status = -1;
    const QString json = cli({"--from", "feed:Q", "--to", "feed:ST", "--depart", "2016-04-04 08:15"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(json, QStringLiteral("{\"journeys\":[{\"depart\":\"08:20:00\",\"arrive\":\"08:30:00\",\"rides\":1,\"legs\":["
                                   "{\"ride\":{\"route\":%1,\"trip\":\"B1\",\"from\":{\"stop\":%2,\"feed\":\"Q\"},"
                                   "\"to\":{\"stop\":%3,\"feed\":\"P2\"},\"depart\":\"08:20:00\",\"arrive\":\"08:30:00\"}}]}]}")
                        .arg(route).arg(stops["Рынок"]).arg(stops["Вокзал"]));
    // No service on a Sunday; a stop the feed lacks and a malformed time are refused.
    EXPECT_EQ(cli({"--from", "feed:Q", "--to", "feed:P1", "--depart", "2016-04-10 08:15"}, status),
              QStringLiteral("{\"journeys\":[]}"));
    EXPECT_EQ(status, 0);
    cli({"--from", "feed:NOPE", "--to", "feed:P1"}, status);
    EXPECT_EQ(status, 1);
    cli({"--from", "feed:Q", "--to", "feed:P1", "--depart", "08:15"}, status);
    EXPECT_EQ(status, 2);
#endif
}

// Every kind of public transport becomes a route of its kind, even when the
// extract holds only one of its stops and none of its ways; routes that are
// not public transport do not.
TEST_F(Build, EveryKindOfTransportIsKeptWithTheStopsInside) {
    const std::pair<const char*, const char*> kinds[] = {
        {"subway", "Метро"},     {"light_rail", "Лёгкое метро"}, {"train", "Электричка"},
        {"monorail", "Монорельс"}, {"ferry", "Паром"},           {"funicular", "Фуникулёр"},
        {"trolleybus", "Троллейбус"}, {"hiking", nullptr}};
    QByteArray osm(kCity);
    QByteArray relations;
    int id = 600;
    for (const auto& [tag, name] : kinds)
        relations += QStringLiteral(R"(  <relation id="%1">
    <member type="node" ref="999%1" role="stop"/>
    <member type="node" ref="33" role="stop"/>
    <member type="way" ref="998%1" role=""/>
    <member type="node" ref="997%1" role="platform"/>
    <tag k="type" v="route"/><tag k="route" v="%2"/><tag k="name" v="Линия %2"/>
  </relation>
)").arg(id++).arg(QString::fromLatin1(tag)).toUtf8();
    osm.replace("</osm>", relations + "</osm>");
    ASSERT_NO_FATAL_FAILURE(WriteInput(osm));
    const TBuildReport report = Run();
    EXPECT_EQ(report.Routes, 1 + static_cast<int>(std::size(kinds)) - 1);

    data::TDM dm;
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    TDataMap map;
    std::map<QString, TBuiltRoute> routes = BuiltRoutes(dm, map);
    for (const auto& [tag, name] : kinds) {
        const QString routeName = QStringLiteral("Линия ") + QString::fromLatin1(tag);
        if (!name) {
            EXPECT_EQ(routes.count(routeName), 0u) << tag;
            continue;
        }
        ASSERT_EQ(routes.count(routeName), 1u) << tag;
        const TBuiltRoute& r = routes[routeName];
        EXPECT_EQ(r.Kind, QString::fromUtf8(name));
        EXPECT_EQ(r.Stops, (QStringList{"Центр"})) << tag;
        EXPECT_EQ(r.LineCategory, 69) << tag;
        EXPECT_GE(r.Line.size(), 2u) << tag;
    }
    // Every kind has its row, whether or not the city has such routes.
    QSqlQuery q(dm.Database(data::TDatabaseId::Main)->Sql());
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM TypeTransport"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), kLastTransportKind);
}

// A station mapped as today: stop positions on the road, platforms drawn
// as ways beside it. Route 1 lists each stop position with its platform,
// route 2 the platforms only, route 3 a platform of its own; the hiking
// route and the bus route whose members are all off the map are left out,
// each counted by its reason.
const char* const kStation = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
  <node id="1" lat="51.1300" lon="71.4300"/>
  <node id="2" lat="51.1300" lon="71.4340"/>
  <node id="3" lat="51.1300" lon="71.4380"/>
  <node id="11" lat="51.1301" lon="71.4300"><tag k="public_transport" v="stop_position"/><tag k="bus" v="yes"/></node>
  <node id="12" lat="51.1301" lon="71.4340"><tag k="public_transport" v="stop_position"/><tag k="name" v="Парк"/></node>
  <node id="21" lat="51.1302" lon="71.4299"/>
  <node id="22" lat="51.1302" lon="71.4301"/>
  <node id="23" lat="51.1303" lon="71.4301"/>
  <node id="24" lat="51.1303" lon="71.4299"/>
  <node id="31" lat="51.1302" lon="71.4339"/>
  <node id="32" lat="51.1302" lon="71.4341"/>
  <node id="41" lat="51.1302" lon="71.4379"/>
  <node id="42" lat="51.1302" lon="71.4381"/>
  <node id="50" lat="51.1310" lon="71.4300"><tag k="amenity" v="cafe"/><tag k="name" v="Кафе"/></node>
  <way id="100"><nd ref="1"/><nd ref="2"/><nd ref="3"/><tag k="highway" v="primary"/><tag k="name" v="Проспект"/></way>
  <way id="201"><nd ref="21"/><nd ref="22"/><nd ref="23"/><nd ref="24"/><nd ref="21"/>
    <tag k="public_transport" v="platform"/><tag k="highway" v="platform"/><tag k="area" v="yes"/><tag k="name" v="Вокзал"/></way>
  <way id="202"><nd ref="31"/><nd ref="32"/><tag k="public_transport" v="platform"/><tag k="name" v="Парк"/></way>
  <way id="203"><nd ref="41"/><nd ref="42"/><tag k="public_transport" v="platform"/><tag k="name" v="Школа"/></way>
  <relation id="501">
    <member type="node" ref="11" role="stop"/><member type="way" ref="201" role="platform"/>
    <member type="node" ref="12" role="stop_exit_only"/><member type="way" ref="202" role="platform_exit_only"/>
    <member type="way" ref="100" role=""/>
    <tag k="type" v="route"/><tag k="route" v="bus"/><tag k="ref" v="1"/><tag k="name" v="Автобус 1"/>
  </relation>
  <relation id="502">
    <member type="way" ref="201" role="platform"/><member type="way" ref="202" role="platform"/>
    <tag k="type" v="route"/><tag k="route" v="tram"/><tag k="ref" v="2"/><tag k="name" v="Трамвай 2"/>
  </relation>
  <relation id="503">
    <member type="way" ref="203" role="platform"/><member type="way" ref="100" role=""/>
    <tag k="type" v="route"/><tag k="route" v="trolleybus"/><tag k="ref" v="3"/><tag k="name" v="Троллейбус 3"/>
  </relation>
  <relation id="504">
    <member type="way" ref="201" role="platform"/>
    <tag k="type" v="route"/><tag k="route" v="hiking"/><tag k="name" v="Тропа"/>
  </relation>
  <relation id="505">
    <member type="node" ref="9001" role="stop"/><member type="way" ref="9002" role="platform"/>
    <tag k="type" v="route"/><tag k="route" v="bus"/><tag k="ref" v="5"/><tag k="name" v="Автобус 5"/>
  </relation>
</osm>
)";

TEST_F(Build, PlatformWaysAndStopPositionsGiveStopsAndRoutes) {
    ASSERT_NO_FATAL_FAILURE(WriteInput(kStation));
    const TBuildReport report = Run();
    EXPECT_EQ(report.Routes, 3);
    EXPECT_EQ(report.Stops, 3);  // Вокзал, Парк, Школа: a stop position and its platform are one stop
    EXPECT_EQ(report.RouteRelationsOfOtherKinds, 1);
    EXPECT_EQ(report.RouteRelationsWithoutStops, 1);

    data::TDM dm;
    ASSERT_NO_FATAL_FAILURE(OpenOut(dm));
    TDataMap map;
    std::map<QString, TBuiltRoute> routes = BuiltRoutes(dm, map);
    ASSERT_EQ(routes.size(), 3u);
    // The unnamed stop position takes its platform's name.
    EXPECT_EQ(routes["Автобус 1"].Stops, (QStringList{"Вокзал", "Парк"}));
    EXPECT_EQ(routes["Трамвай 2"].Stops, (QStringList{"Вокзал", "Парк"}));
    EXPECT_EQ(routes["Троллейбус 3"].Stops, (QStringList{"Школа"}));
    EXPECT_EQ(routes["Трамвай 2"].Kind, QStringLiteral("Трамвай"));
    EXPECT_GE(routes["Автобус 1"].Line.size(), 3u);  // along the avenue

    // A platform-only stop stands at its way's centre; a stop position where it is.
    const auto geo = data::ReadGeoReference(dm.Database(data::TDatabaseId::Main)->Sql());
    ASSERT_TRUE(geo);
    QSqlQuery q(dm.Database(data::TDatabaseId::Main)->Sql());
    auto stopAt = [&](const char* name) {
        q.prepare("SELECT ID FROM Stop WHERE Name = ?");
        q.addBindValue(QString::fromUtf8(name));
        EXPECT_TRUE(q.exec() && q.next()) << name;
        const int32_t at = map.FindByID(q.value(0).toInt(), false);
        EXPECT_GE(at, 0) << name;
        const auto block = map.Object(at).BlockData();
        TMapPoint p;
        std::memcpy(&p, block->Bytes.data(), 8);
        return geo->ToGeo(p.X, p.Y);
    };
    const auto school = stopAt("Школа");
    EXPECT_NEAR(school.Lat, 51.1302, 1e-6);
    EXPECT_NEAR(school.Lon, 71.4380, 1e-6);
    const auto station = stopAt("Вокзал");
    EXPECT_NEAR(station.Lat, 51.1301, 1e-6);
    EXPECT_NEAR(station.Lon, 71.4300, 1e-6);
}

// A build handed its input lets go of the ways, outlines and relations once
// the map is drawn, and of the rest before its check: the city it makes is
// the one a build that leaves the input whole makes, map and tables alike.
TEST_F(Build, ABuildThatOwnsItsInputMakesTheSameCity) {
    auto city = [&](const QString& out, bool owned) {
        TBuildOptions options;
        options.OutDir = out.toStdString();
        options.Town = "Астана";
        options.SampleOffers = 3;
        TOsmData data = ReadOsm(m_input.toStdString(), [](const char*) {});
        const TBuildReport report = owned ? BuildCity(std::move(data), options) : BuildCity(data, options);
        data::TDM dm;
        dm.SetLocation(out, m_dir.filePath("home-" + QFileInfo(out).fileName()));
        EXPECT_TRUE(dm.OpenDatabases()) << dm.LastError().toStdString();
        QStringList rows{QString::number(report.Texts), QString::number(report.Firms), QString::number(report.Stops)};
        rows << QString::fromLatin1(dm.MapBlob().toHex());
        QSqlQuery q(dm.Database(data::TDatabaseId::Main)->Sql());
        for (const char* table : {"Main", "Address", "Street", "Stop", "StopMarch", "Transport", "AddonInfo", "Nedvigimost"}) {
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QString::fromLatin1(table)))) << table;
            while (q.next()) {
                QStringList row{QString::fromLatin1(table)};
                for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
                rows << row.join('|');
            }
        }
        return rows;
    };
    for (const char* input : {kCity, kStation}) {
        ASSERT_NO_FATAL_FAILURE(WriteInput(input));
        const QStringList kept = city(m_dir.filePath("kept"), false);
        const QStringList owned = city(m_dir.filePath("owned"), true);
        EXPECT_GT(kept.size(), 8);
        EXPECT_EQ(kept, owned);
        QDir(m_dir.filePath("kept")).removeRecursively();
        QDir(m_dir.filePath("owned")).removeRecursively();
    }
}

}  // namespace
}  // namespace urbis::citybuild

namespace urbis::citybuild {
namespace {

// A .pbf whose blobs are framed wrongly is refused before the OpenStreetMap
// reader sees it (it compares a missing blob type through a null pointer).
TEST(PbfFraming, BrokenBlobHeadersAreRefusedByName) {
    auto blob = [](bool withType, int32_t dataSize, const std::string& data) {
        std::string header;
        protozero::pbf_writer w(header);
        if (withType) w.add_string(1, "OSMHeader");
        w.add_int32(3, dataSize);
        const uint32_t n = static_cast<uint32_t>(header.size());
        return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)} +
               header + data;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no type", blob(false, 3, "abc")},
        {"data cut short", blob(true, 300, "abc")},
        {"no data size", blob(true, 0, "")},
        {"header cut short", blob(true, 3, "abc").substr(0, 6)},
        {"huge header", std::string("\x7f\xff\xff\xff", 4) + "x"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.filePath("city.osm.pbf").toStdString();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        try {
            ReadOsm(path, [](const char*) {});
            ADD_FAILURE() << c.what << ": read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("PBF"), std::string::npos) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.what;
        }
    }
}

}  // namespace
}  // namespace urbis::citybuild
