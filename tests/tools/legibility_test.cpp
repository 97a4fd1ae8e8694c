// A map people can read at every scale, checked on the account of what each
// frame drew (urbis-cli render --labels): placed labels do not overlap, street
// names are at least 11 pixels, house numbers no taller than the street names
// of the same view, no icon over a text. On a town the builder makes here, and
// on the demo city when it has been built beside the programs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// CheckFrames renders one frame for each entry, and both tests run it flat and in 3-D, so a city
// costs 16 renders. Adding a scale lengthens both tests.
constexpr double kScales[] = {3, 5, 10, 25, 60, 150, 400, 1000};

// Returns the exit code, or -1 when the program does not start, runs past three minutes or
// crashes. `err` is filled only once the process has finished, so after a timeout it keeps its old
// value.
int RunTool(const QString& program, const QStringList& args, QString* err = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(180000)) return -1;
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A town of 9 × 9 named streets 160 m apart, a main avenue through it,
// houses with numbers along every block, a few notable places, the city's
// own name and two districts.
std::string TownFile() {
    // Offsets are given in metres east and north of this corner and turned into degrees. A degree
    // of longitude shrinks with the cosine of the latitude: at 43.25 it is about 81 km, against
    // 111 km for latitude.
    constexpr double lat0 = 43.25, lon0 = 76.9, perLat = 111132.95;
    const double perLon = 111319.49 * std::cos(lat0 * M_PI / 180);
    std::ostringstream nodes, ways;
    // Nodes and ways draw ids from the same counter, so no id occurs twice in the file.
    int64_t next = 1;
    auto node = [&](double e, double n, const std::vector<std::pair<std::string, std::string>>& tags = {}) {
        const int64_t id = next++;
        // The stream's default of six significant digits would round 43.2512345 to 43.2512, a step
        // of about 11 m that would distort houses only 22 m deep. Ten digits keep the error near a
        // millimetre.
        nodes.precision(10);
        nodes << "<node id=\"" << id << "\" lat=\"" << lat0 + n / perLat << "\" lon=\"" << lon0 + e / perLon << "\">";
        for (const auto& [k, v] : tags) nodes << "<tag k=\"" << k << "\" v=\"" << v << "\"/>";
        nodes << "</node>\n";
        return id;
    };
    auto way = [&](const std::vector<int64_t>& refs, const std::vector<std::pair<std::string, std::string>>& tags) {
        ways << "<way id=\"" << next++ << "\">";
        for (int64_t r : refs) ways << "<nd ref=\"" << r << "\"/>";
        for (const auto& [k, v] : tags) ways << "<tag k=\"" << k << "\" v=\"" << v << "\"/>";
        ways << "</way>\n";
    };
    // Nine nodes cut the street into eight equal pieces. Each call makes nodes of its own, so
    // streets cross on the map without sharing a node id.
    auto line = [&](double e0, double n0, double e1, double n1) {
        std::vector<int64_t> refs;
        for (int i = 0; i <= 8; ++i) refs.push_back(node(e0 + (e1 - e0) * i / 8, n0 + (n1 - n0) * i / 8));
        return refs;
    };
    const char* ordinals[] = {"Первая", "Вторая", "Третья", "Четвёртая", "Пятая", "Шестая", "Седьмая", "Восьмая", "Девятая"};
    // The fifth street in each direction is the primary one; the two cross at (640, 640), where
    // the city's own name is placed.
    for (int i = 0; i < 9; ++i) {
        way(line(i * 160, -40, i * 160, 1320), {{"highway", i == 4 ? "primary" : "residential"}, {"name", std::string(ordinals[i]) + " улица"}});
        way(line(-40, i * 160, 1320, i * 160), {{"highway", i == 4 ? "primary" : "residential"}, {"name", std::string("проспект ") + ordinals[i]}});
    }
    for (int bx = 0; bx < 8; ++bx)
        for (int by = 0; by < 8; ++by)
            for (int k = 0; k < 4; ++k) {
                // Houses are 26 m wide at a 32 m pitch, which leaves 6 m gaps. The last one ends
                // at 20 + 96 + 26 = 142 m, short of the next street at 160 m.
                const double e = bx * 160 + 20 + k * 32, n = by * 160 + 20;
                const int64_t a = node(e, n), b = node(e + 26, n), c = node(e + 26, n + 22), d = node(e, n + 22);
                // Repeating the first node closes the outline. Numbers stay unique along a street
                // because each block takes its own ten: by = 3, k = 2 gives 33.
                way({a, b, c, d, a}, {{"building", "house"},
                                      {"addr:street", std::string(ordinals[bx]) + " улица"},
                                      {"addr:housenumber", std::to_string(by * 10 + k + 1)}});
            }
    node(640, 640, {{"place", "city"}, {"name", "Тестоград"}});
    node(300, 1000, {{"place", "suburb"}, {"name", "Северный"}});
    node(1000, 300, {{"place", "suburb"}, {"name", "Южный"}});
    node(700, 660, {{"amenity", "hospital"}, {"name", "Больница"}});
    node(420, 420, {{"amenity", "school"}, {"name", "Школа 5"}});
    node(900, 880, {{"amenity", "theatre"}, {"name", "Театр"}});
    // Nodes and ways were gathered in separate streams while being made in turn, so that here
    // every node precedes the ways that refer to it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n" + nodes.str() + ways.str() + "</osm>\n";
}

using TBox = std::array<QPointF, 4>;

// Separating axis test: two convex shapes are apart exactly when their projections on the normal
// of some edge are apart. This also works for the tilted boxes of slanting labels, but the corners
// must follow one another around the outline.
bool Meet(const TBox& a, const TBox& b) {
    for (const TBox* poly : {&a, &b})
        for (int i = 0; i < 4; ++i) {
            const QPointF e = (*poly)[(i + 1) % 4] - (*poly)[i];
            const double nx = -e.y(), ny = e.x();
            double aMin = 1e300, aMax = -1e300, bMin = 1e300, bMax = -1e300;
            for (const QPointF& p : a) aMin = std::min(aMin, p.x() * nx + p.y() * ny), aMax = std::max(aMax, p.x() * nx + p.y() * ny);
            for (const QPointF& p : b) bMin = std::min(bMin, p.x() * nx + p.y() * ny), bMax = std::max(bMax, p.x() * nx + p.y() * ny);
            // Boxes that merely touch do not meet. With x ranges 0..10 and 10..20 and an edge (0,
            // 5), the normal is (-5, 0) and the projections are -50..0 and -100..-50, which share
            // only -50.
            if (aMax <= bMin + 1e-6 || bMax <= aMin + 1e-6) return false;
        }
    return true;
}

struct TPlaced {
    QString kind, text;
    TBox box;
    double height;
};

// What was checked over all scales, so that a check that saw nothing fails.
struct TSeen {
    int streets = 0, houses = 0, icons = 0, places = 0;
};

// Results go out through `seen` because ASSERT macros need a void function. A failed ASSERT ends
// only this call; the caller goes on to its next view and its totals.
void CheckFrames(const QString& data, TSeen& seen, bool view3d) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const double scale : kScales) {
        SCOPED_TRACE("scale " + std::to_string(scale) + (view3d ? ", 3-D" : ", flat"));
        const QString json = dir.filePath("labels.json");
        QStringList args{"render", "--data", data, "--quality", "--scale", QString::number(scale), "--size", "1920x1080",
                         "--labels", json, "-o", dir.filePath("frame.png")};
        if (view3d) args << "--3d";
        QString err;
        ASSERT_EQ(RunTool(URBIS_CLI, args, &err), 0) << err.toStdString();
        QFile f(json);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonObject account = QJsonDocument::fromJson(f.readAll()).object();
        ASSERT_TRUE(account.value("placed").isArray());
        ASSERT_TRUE(account.value("left_out").isArray());
        std::vector<TPlaced> placed;
        for (const QJsonValue& v : account.value("placed").toArray()) {
            const QJsonObject o = v.toObject();
            // A missing height becomes -1, which fails both the street minimum and the zero
            // expected of pictures.
            TPlaced p{o.value("kind").toString(), o.value("text").toString(), {}, o.value("height").toDouble(-1)};
            const QJsonArray corners = o.value("box").toArray();
            ASSERT_EQ(corners.size(), 4);
            for (int i = 0; i < 4; ++i) p.box[static_cast<size_t>(i)] = QPointF(corners[i].toArray()[0].toDouble(), corners[i].toArray()[1].toDouble());
            EXPECT_TRUE(QStringList({"place", "street", "house", "icon", "banner", "note"}).contains(p.kind)) << p.kind.toStdString();
            placed.push_back(p);
        }
        for (const QJsonValue& v : account.value("left_out").toArray()) {
            const QString why = v.toObject().value("why").toString();
            EXPECT_TRUE(why == "collision" || why == "size") << why.toStdString();
        }
        auto isPicture = [](const TPlaced& p) { return p.kind == "icon" || p.kind == "banner" || p.kind == "note"; };
        // Stays huge when a frame has no street name, so that house numbers are then held only to
        // the 16 pixel cap.
        double shortestStreet = 1e9;
        for (const TPlaced& p : placed) {
            if (p.kind == "street") {
                EXPECT_GE(p.height, 11) << p.text.toStdString();
                shortestStreet = std::min(shortestStreet, p.height);
                ++seen.streets;
            }
            if (p.kind == "place") ++seen.places;
            if (isPicture(p)) {
                EXPECT_EQ(p.height, 0) << p.text.toStdString();
                ++seen.icons;
            }
        }
        // A second pass, since the shortest street name is known only after all labels were read.
        // Streets of 14 and 12 pixels limit houses to 12; a lone street of 20 limits them to 16.
        for (const TPlaced& p : placed)
            if (p.kind == "house") {
                ++seen.houses;
                EXPECT_LE(p.height, std::min(shortestStreet, 16.0)) << p.text.toStdString();
            }
        // A picture meeting a text fails at once, while pairs of the same sort are only counted
        // against half a percent of the labels: 150 labels allow none, 300 allow one. An empty
        // frame passes here, which is why the tests check the totals in `seen`.
        int overlapping = 0;
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j) {
                if (!Meet(placed[i].box, placed[j].box)) continue;
                ++overlapping;
                EXPECT_FALSE(isPicture(placed[i]) != isPicture(placed[j]))
                    << "an icon over a text: " << placed[i].text.toStdString() << " / " << placed[j].text.toStdString();
            }
        EXPECT_LE(overlapping, 0.005 * static_cast<double>(placed.size()));
    }
}

TEST(Legibility, ATownTheBuilderMakesReadsAtEveryScale) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString osm = dir.filePath("town.osm");
    QFile f(osm);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(TownFile()));
    // Closing flushes the file, which the builder reads from another process.
    f.close();
    QString err;
    ASSERT_EQ(RunTool(URBIS_CITYBUILD, {"--town", "Тестоград", "--sample-map-banners", osm, dir.filePath("city")}, &err), 0)
        << err.toStdString();
    TSeen seen;
    for (bool view3d : {false, true}) CheckFrames(dir.filePath("city/BASE"), seen, view3d);
    // The minimums apply to the sum over all scales and both views, so a single frame may lack a
    // kind.
    EXPECT_GT(seen.streets, 20);
    EXPECT_GT(seen.houses, 20);
    EXPECT_GT(seen.places, 0);
}

TEST(Legibility, TheDemoCityReadsAtEveryScale) {
    // The demo data is looked for in a BASE folder next to the urbis-cli program; without its
    // data.dat the test is skipped, not failed.
    const QString data = QFileInfo(QStringLiteral(URBIS_CLI)).dir().filePath("BASE");
    if (!QFile::exists(data + "/data.dat")) GTEST_SKIP() << "the demo city is not built beside the programs";
    TSeen seen;
    for (bool view3d : {false, true}) CheckFrames(data, seen, view3d);
    EXPECT_GT(seen.streets, 50);
    EXPECT_GT(seen.houses, 20);
    EXPECT_GT(seen.icons, 10);
}

}  // namespace
