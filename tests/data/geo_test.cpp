// The map's geographic reference kept in the main database, and the
// "geo:" links made from it.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>

#include "data/geo_reference.h"

namespace urbis::data {
namespace {

struct LinkCase {
    TGeoPoint At;
    const char* Link;
};

// The limits themselves, 90 and 180, count as on the Earth; anything beyond them, or not finite,
// does not. The tiny negative pair rounds to zero at six decimals and must not keep its minus
// sign.
TEST(GeoLink, DecimalDegreesLatitudeFirstSixDecimalsNoPointOffTheEarth) {
    const LinkCase cases[] = {
        {{51.1283, 71.4305}, "geo:51.128300,71.430500"},
        {{-33.8688, 151.2093}, "geo:-33.868800,151.209300"},     // south and east
        {{40.7128, -74.006}, "geo:40.712800,-74.006000"},        // west
        {{-0.0000001, -0.0000001}, "geo:0.000000,0.000000"},     // no negative zero
        {{90, 180}, "geo:90.000000,180.000000"},                 // the edges are on the Earth
        {{90.5, 0}, ""},
        {{0, -180.5}, ""},
        {{std::nan(""), 0}, ""},
        {{0, INFINITY}, ""},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(GeoLink(c.At), QString::fromLatin1(c.Link)) << c.At.Lat << "," << c.At.Lon;
}

// A degree of longitude shrinks with the cosine of the latitude, to about 69,900 m here, while a
// degree of latitude keeps its 111,133 m.
TEST(GeoReference, MapPointsAndDegreesConvertBothWays) {
    // Metres east and south of 71.43 E, 51.13 N.
    const TGeoReference r{71.43, 51.13, 111319.49 * std::cos(51.13 * M_PI / 180), 111132.95};
    ASSERT_TRUE(r.Valid());
    // The map's origin is the reference point itself.
    const TGeoPoint centre = r.ToGeo(0, 0);
    EXPECT_DOUBLE_EQ(centre.Lat, 51.13);
    EXPECT_DOUBLE_EQ(centre.Lon, 71.43);
    // A kilometre south is further south, a kilometre east further east.
    const TGeoPoint p = r.ToGeo(1000, 1000);
    // Map y grows southwards, so 1000 takes about 0.009 degrees off the latitude and gives about
    // 51.121.
    EXPECT_LT(p.Lat, 51.13);
    EXPECT_GT(p.Lon, 71.43);
    double x = 0, y = 0;
    // ToMap must undo ToGeo; the tolerance leaves room for rounding only.
    r.ToMap(p, x, y);
    EXPECT_NEAR(x, 1000, 1e-6);
    EXPECT_NEAR(y, 1000, 1e-6);
}

// Gives each test a database file of its own in a temporary folder, without any table at first.
class GeoTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("geo"));
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("data.dat")));
        ASSERT_TRUE(m_db.open());
    }
    void TearDown() override {
        m_db.close();
        // Qt wants no handle left on a connection when it is removed, so the member is emptied
        // first. The name "geo" is then free for the next test.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("geo"));
    }
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

TEST_F(GeoTable, WrittenOnceReadBackAndReplacedNotAdded) {
    // Nothing has made the table yet, and reading must report no reference instead of failing.
    EXPECT_FALSE(ReadGeoReference(m_db).has_value());  // a city made without one
    QString why;
    ASSERT_TRUE(WriteGeoReference(m_db, {71.43, 51.13, 70000, 111132.95}, &why)) << why.toStdString();
    // The second write differs in every value, so the checks below would notice any left from the
    // first; the row count then shows that it replaced the row.
    ASSERT_TRUE(WriteGeoReference(m_db, {12.5, -41.9, 83000, 111000}, &why)) << why.toStdString();
    const std::optional<TGeoReference> r = ReadGeoReference(m_db);
    ASSERT_TRUE(r.has_value());
    EXPECT_DOUBLE_EQ(r->Lon0, 12.5);
    EXPECT_DOUBLE_EQ(r->Lat0, -41.9);
    EXPECT_DOUBLE_EQ(r->UnitsPerDegreeLon, 83000);
    EXPECT_DOUBLE_EQ(r->UnitsPerDegreeLat, 111000);
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM GeoReference")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST_F(GeoTable, AnEmptyTextOrAbsurdReferenceIsNone) {
    QSqlQuery q(m_db);
    // Made by hand so that rows can be put in without going through WriteGeoReference. A REAL
    // column in SQLite still stores 'east' as text.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE GeoReference (Lon0 REAL, Lat0 REAL, UnitsPerDegreeLon REAL, UnitsPerDegreeLat REAL)")));
    EXPECT_FALSE(ReadGeoReference(m_db).has_value());  // empty
    const char* rows[] = {
        "INSERT INTO GeoReference VALUES ('east', 51, 70000, 111000)",  // text
        "INSERT INTO GeoReference VALUES (71, 51, 0, 111000)",          // cannot be inverted
        "INSERT INTO GeoReference VALUES (71, 95, 70000, 111000)",      // off the Earth
        "INSERT INTO GeoReference VALUES (71, 51, 70000, NULL)",
    };
    for (const char* row : rows) {
        // Each bad row must stand alone, or an earlier one could be the reason for the refusal.
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM GeoReference")));
        ASSERT_TRUE(q.exec(QString::fromLatin1(row)));
        EXPECT_FALSE(ReadGeoReference(m_db).has_value()) << row;
    }
}

}  // namespace
}  // namespace urbis::data
