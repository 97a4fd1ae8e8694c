// The builder's directory tables from a small city and a small tagging
// schema written here: a category tree in which every category with firms
// has no children, one category per name, names in Russian, the terms table,
// and addresses for firms that have none of their own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <map>
#include <set>

#include "builder.h"
#include "classify.h"
#include "map/model/data_map.h"
#include "osm_input.h"

namespace urbis::citybuild {
namespace {

// One addressed building near 51.13 N, 71.43 E. Restaurants of one cuisine
// each besides plain ones; fast food of two kinds with two firms each besides
// plain ones; a travel agent as a shop and as an office; billiards, a tag the
// schema has no preset for; a pharmacy inside the building, a cafe 20 m north
// of it, a shop in a building without an address 50 m from the addressed
// one but 14 m from wall to wall, a shop 13 m from an address mapped as a
// point, a shop with a street and no number, and a shop far from any house.
QByteArray CityXml() {
    QByteArray osm = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="test">
  <node id="1" lat="51.1300" lon="71.4300"/>
  <node id="2" lat="51.1300" lon="71.4310"/>
  <node id="3" lat="51.1306" lon="71.4310"/>
  <node id="4" lat="51.1306" lon="71.4300"/>
  <way id="100">
    <nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
    <tag k="building" v="yes"/><tag k="addr:street" v="улица Абая"/><tag k="addr:housenumber" v="5"/>
  </way>
  <node id="5" lat="51.1300" lon="71.4312"/>
  <node id="6" lat="51.1300" lon="71.4322"/>
  <node id="7" lat="51.1306" lon="71.4322"/>
  <node id="8" lat="51.1306" lon="71.4312"/>
  <way id="101">
    <nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="8"/><nd ref="5"/><tag k="building" v="yes"/>
  </way>
  <node id="9" lat="51.1303" lon="71.4317"><tag k="shop" v="books"/><tag k="name" v="Рядом"/></node>
  <node id="10" lat="51.1303" lon="71.4305"><tag k="amenity" v="pharmacy"/><tag k="name" v="Europharma"/></node>
  <node id="11" lat="51.13078" lon="71.4305"><tag k="amenity" v="cafe"/><tag k="name" v="Кофейня"/></node>
  <node id="12" lat="51.1350" lon="71.4350"><tag k="shop" v="books"/><tag k="name" v="Меломан"/>
    <tag k="addr:street" v="проспект Мира"/></node>
  <node id="13" lat="51.1450" lon="71.4500"><tag k="shop" v="books"/><tag k="name" v="Далеко"/></node>
  <node id="17" lat="51.1400" lon="71.4600"><tag k="addr:street" v="улица Сарайшык"/><tag k="addr:housenumber" v="9"/></node>
  <node id="18" lat="51.1401" lon="71.4601"><tag k="shop" v="books"/><tag k="name" v="У дома"/></node>
  <node id="14" lat="51.1351" lon="71.4351"><tag k="amenity" v="billiards"/><tag k="name" v="Шар"/>
    <tag k="addr:street" v="проспект Мира"/><tag k="addr:housenumber" v="2"/></node>
  <node id="15" lat="51.1352" lon="71.4352"><tag k="shop" v="travel_agency"/><tag k="name" v="Турист"/>
    <tag k="addr:street" v="проспект Мира"/><tag k="addr:housenumber" v="3"/></node>
  <node id="16" lat="51.1353" lon="71.4353"><tag k="office" v="travel_agent"/><tag k="name" v="Путник"/>
    <tag k="addr:street" v="проспект Мира"/><tag k="addr:housenumber" v="4"/></node>
)";
    int id = 100;
    auto firm = [&](const char* tags) {
        ++id;
        osm += QByteArray("  <node id=\"") + QByteArray::number(id) + "\" lat=\"51.14" + QByteArray::number(id) +
               "\" lon=\"71.43\"><tag k=\"name\" v=\"Firm " + QByteArray::number(id) + "\"/>" + tags +
               "<tag k=\"addr:street\" v=\"проспект Мира\"/><tag k=\"addr:housenumber\" v=\"1\"/></node>\n";
    };
    for (int i = 0; i < 3; ++i) firm(R"(<tag k="amenity" v="restaurant"/>)");
    firm(R"(<tag k="amenity" v="restaurant"/><tag k="cuisine" v="chinese"/>)");
    firm(R"(<tag k="amenity" v="restaurant"/><tag k="cuisine" v="italian"/>)");
    for (int i = 0; i < 2; ++i) firm(R"(<tag k="amenity" v="fast_food"/>)");
    for (int i = 0; i < 2; ++i) firm(R"(<tag k="amenity" v="fast_food"/><tag k="cuisine" v="burger"/>)");
    for (int i = 0; i < 2; ++i) firm(R"(<tag k="amenity" v="fast_food"/><tag k="cuisine" v="pizza"/>)");
    osm += "</osm>\n";
    return osm;
}

// The schema's presets for those kinds, with Russian and English names.
void WriteSchema(const QString& dist) {
    QDir().mkpath(dist + "/translations");
    auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(dist + "/presets.json", R"({
      "amenity/pharmacy": {"tags": {"amenity": "pharmacy"}},
      "amenity/cafe": {"tags": {"amenity": "cafe"}},
      "amenity/restaurant": {"tags": {"amenity": "restaurant"}},
      "amenity/restaurant/chinese": {"tags": {"amenity": "restaurant", "cuisine": "chinese"}},
      "amenity/restaurant/italian": {"tags": {"amenity": "restaurant", "cuisine": "italian"}},
      "amenity/fast_food": {"tags": {"amenity": "fast_food"}},
      "amenity/fast_food/burger": {"tags": {"amenity": "fast_food", "cuisine": "burger"}},
      "amenity/fast_food/pizza": {"tags": {"amenity": "fast_food", "cuisine": "pizza"}},
      "shop/travel_agency": {"tags": {"shop": "travel_agency"}},
      "office/travel_agent": {"tags": {"office": "travel_agent"}},
      "shop/books": {"tags": {"shop": "books"}}
    })");
    write(dist + "/translations/ru.json", R"({"ru": {"presets": {"presets": {
      "amenity/pharmacy": {"name": "Аптека", "terms": ["аптека", "лекарства"]},
      "amenity/cafe": {"name": "Кафе", "terms": ["кафе", "кофейня"]},
      "amenity/restaurant": {"name": "Ресторан", "terms": ["ресторан", "гадюшник", "кафе", "трактир"]},
      "amenity/restaurant/chinese": {"name": "Ресторан китайской кухни"},
      "amenity/restaurant/italian": {"name": "Ресторан итальянской кухни"},
      "amenity/fast_food": {"name": "Фаст-фуд", "terms": "фастфуд, бистро"},
      "amenity/fast_food/burger": {"name": "Бургерная"},
      "amenity/fast_food/pizza": {"name": "Пиццерия"},
      "shop/travel_agency": {"name": "Бюро путешествий", "terms": ["турфирма"]},
      "office/travel_agent": {"name": "Бюро путешествий"},
      "shop/books": {"name": "Книжный магазин"}
    }}}})");
    write(dist + "/translations/en.json", R"({"en": {"presets": {"presets": {
      "amenity/pharmacy": {"name": "Pharmacy Counter", "terms": ["chemist", "drugstore"]},
      "amenity/cafe": {"name": "Cafe", "terms": ["coffee"]},
      "amenity/restaurant": {"name": "Restaurant", "terms": ["diner"]}
    }}}})");
}

class DirectoryTables : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        const QString input = m_dir.filePath("city.osm");
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(CityXml());
        f.close();
        WriteSchema(m_dir.filePath("schema"));
        TBuildOptions options;
        options.OutDir = m_dir.filePath("out").toStdString();
        options.Town = "Астана";
        options.SchemaDir = m_dir.filePath("schema").toStdString();
        m_report = BuildCity(ReadOsm(input.toStdString(), [](const char*) {}), options);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("directory-tables"));
        m_db.setDatabaseName(m_dir.filePath("out/BASE/data.dat"));
        ASSERT_TRUE(m_db.open());
        QSqlQuery q(m_db);
        ASSERT_TRUE(q.exec("SELECT ID, Link, NAME, Synonym FROM Kateg"));
        while (q.next()) m_categories[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toString(), q.value(3).toString()};
        ASSERT_TRUE(q.exec("SELECT KATEG, COUNT(*) FROM Tovar GROUP BY KATEG"));
        while (q.next()) m_firms[q.value(0).toInt()] = q.value(1).toInt();
    }
    void TearDown() override {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("directory-tables"));
    }
    int ByName(const QString& name) const {
        int found = -1;
        for (const auto& [id, c] : m_categories)
            if (c.Name == name) {
                EXPECT_EQ(found, -1) << "twice: " << name.toStdString();
                found = id;
            }
        return found;
    }
    bool HasChildren(int id) const {
        for (const auto& [other, c] : m_categories)
            if (c.Parent == id) return true;
        return false;
    }
    struct Category {
        int Parent;
        QString Name, Synonym;
    };
    QTemporaryDir m_dir;
    TBuildReport m_report;
    QSqlDatabase m_db;
    std::map<int, Category> m_categories;
    std::map<int, int> m_firms;  // firms per category
};

TEST_F(DirectoryTables, EveryCategoryWithFirmsHasNoChildrenAndEveryNameIsOnceAndRussian) {
    for (const auto& [id, count] : m_firms) EXPECT_FALSE(HasChildren(id)) << m_categories[id].Name.toStdString();
    for (const auto& [id, c] : m_categories)
        EXPECT_FALSE(c.Name.contains(QRegularExpression("[A-Za-z]"))) << c.Name.toStdString();

    // Sub-categories of one firm each fold into their parent.
    const int restaurant = ByName("Ресторан");
    ASSERT_GT(restaurant, 0);
    EXPECT_EQ(m_firms[restaurant], 5);
    EXPECT_EQ(ByName("Ресторан китайской кухни"), -1);
    EXPECT_EQ(m_report.CategoriesFolded, 1);

    // Larger ones stay, and the parent's own firms get a child of their own.
    const int fastFood = ByName("Фаст-фуд");
    const int others = ByName("Фаст-фуд — прочие");
    ASSERT_GT(fastFood, 0);
    ASSERT_GT(others, 0);
    EXPECT_EQ(m_categories[others].Parent, fastFood);
    EXPECT_EQ(m_firms[others], 2);
    EXPECT_EQ(m_firms[ByName("Пиццерия")], 2);
    EXPECT_EQ(m_firms.count(fastFood), 0u);
    EXPECT_EQ(m_report.CategoriesWithOthers, 1);

    // A shop and an office named alike are one category with both firms.
    const int travel = ByName("Бюро путешествий");
    ASSERT_GT(travel, 0);
    EXPECT_EQ(m_firms[travel], 2);
    EXPECT_EQ(m_report.CategoriesMerged, 1);

    // A tag the schema lacks is named by our own table.
    EXPECT_GT(ByName("Бильярд"), 0);
}

TEST_F(DirectoryTables, SynonymsAreTermsReadersTypeAndTheTermTableHoldsTheEnglishWords) {
    const int restaurant = ByName("Ресторан");
    // Slang is left out, and so is a term that names another category («кафе»).
    EXPECT_EQ(m_categories[restaurant].Synonym, QStringLiteral("ресторан, трактир"));
    EXPECT_EQ(m_categories[ByName("Фаст-фуд")].Synonym, QStringLiteral("фастфуд, бистро"));

    std::set<std::pair<int, std::pair<QString, QString>>> terms;
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.exec("SELECT Link, Lang, Term FROM KategTerm"));
    while (q.next()) terms.insert({q.value(0).toInt(), {q.value(1).toString(), q.value(2).toString()}});
    const int pharmacy = ByName("Аптека");
    for (const char* en : {"pharmacy", "Pharmacy Counter", "chemist", "drugstore"})
        EXPECT_TRUE(terms.count({pharmacy, {"en", en}})) << en;
    EXPECT_TRUE(terms.count({pharmacy, {"ru", "лекарства"}}));
    EXPECT_TRUE(terms.count({ByName("Кафе"), {"en", "cafe"}}));
    EXPECT_FALSE(terms.count({restaurant, {"ru", "гадюшник"}}));
}

TEST_F(DirectoryTables, FirmsWithoutAnAddressTakeTheirBuildingsOrTheNearestStreet) {
    EXPECT_EQ(m_report.FirmAddresses.FromBuilding, 1);   // the pharmacy inside the building
    EXPECT_EQ(m_report.FirmAddresses.NearbyStreet, 3);   // the cafe 20 m from it, the shop next door, by the point
    EXPECT_EQ(m_report.FirmAddresses.OwnStreetOnly, 1);  // the shop with a street and no number
    EXPECT_EQ(m_report.FirmAddresses.None, 1);           // the shop far from every house
    auto address = [&](const char* firm) {
        QSqlQuery q(m_db);
        q.prepare("SELECT Street.NAME, Address.House FROM Main JOIN Address ON Address.Link = Main.ID "
                  "LEFT JOIN Street ON Street.ID = Address.Street WHERE Main.Name = ?");
        q.addBindValue(QString::fromUtf8(firm));
        EXPECT_TRUE(q.exec() && q.next()) << firm;
        return q.value(0).toString() + "|" + q.value(1).toString();
    };
    EXPECT_EQ(address("Europharma"), QStringLiteral("улица Абая|5"));
    EXPECT_EQ(address("Кофейня"), QStringLiteral("улица Абая|"));
    EXPECT_EQ(address("Рядом"), QStringLiteral("улица Абая|"));
    EXPECT_EQ(address("У дома"), QStringLiteral("улица Сарайшык|"));
    EXPECT_EQ(address("Меломан"), QStringLiteral("проспект Мира|"));
    EXPECT_EQ(address("Далеко"), QStringLiteral("|"));
}

// The program opens on the whole built area: every building inside a window
// of 1280 × 800 at the home scale, and the area not a speck in it.
TEST_F(DirectoryTables, TheHomeViewFitsTheBuiltAreaInAWindow) {
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.exec("SELECT DATA, PointX, PointY, Scale, MinScale, MaxScale FROM Data") && q.next());
    const QByteArray blob = q.value(0).toByteArray();
    const double x = q.value(1).toDouble(), y = q.value(2).toDouble(), scale = q.value(3).toDouble();
    EXPECT_GE(scale, q.value(4).toDouble());
    EXPECT_LE(scale, q.value(5).toDouble());
    TDataMap map;
    ASSERT_TRUE(map.LoadMapBlob({reinterpret_cast<const uint8_t*>(blob.data()), static_cast<size_t>(blob.size())}).Ok);
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const auto& rec : map.Objects()) {
        if (rec.Category != kResidentialBuilding && rec.Category != kBuilding && rec.Category != kFirmBuilding) continue;
        for (const auto& p : BoundsCorners(rec))
            minX = std::min<double>(minX, p.X), maxX = std::max<double>(maxX, p.X), minY = std::min<double>(minY, p.Y),
            maxY = std::max<double>(maxY, p.Y);
    }
    ASSERT_LT(minX, maxX);
    const double halfW = 1280 / 2.0 * 100 / scale, halfH = 800 / 2.0 * 100 / scale;
    EXPECT_GE(minX, x - halfW);
    EXPECT_LE(maxX, x + halfW);
    EXPECT_GE(minY, y - halfH);
    EXPECT_LE(maxY, y + halfH);
    EXPECT_GT((maxX - minX) / (2 * halfW), 0.5);  // the 150 m of houses fill most of the window's width
}

}  // namespace
}  // namespace urbis::citybuild
