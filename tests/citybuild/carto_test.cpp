// How the built map reads at each scale: names in tiers that do not cover one
// another, text sizes that stay readable, repeated names along long streets,
// buildings over roads, icons on notable places, the main network at the
// smallest scales. Checked on a small town built here and read back as the
// program reads it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

#include "builder.h"
#include "cartography.h"
#include "data/data_module.h"
#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/render/icon_file.h"
#include "osm_input.h"

namespace urbis::citybuild {
namespace {

constexpr double kLat0 = 51.13, kLon0 = 71.43;
constexpr double kMetresPerLat = 111132.95;
const double kMetresPerLon = 111319.49 * std::cos(kLat0 * M_PI / 180);

// An OpenStreetMap file written from metres east and north of a corner.
class TTownWriter {
public:
    int64_t Node(double east, double north, std::vector<std::pair<std::string, std::string>> tags = {}) {
        const int64_t id = m_next++;
        m_out << "  <node id=\"" << id << "\" lat=\"" << std::setprecision(10) << kLat0 + north / kMetresPerLat
              << "\" lon=\"" << kLon0 + east / kMetresPerLon << "\">";
        for (const auto& [k, v] : tags) m_out << "<tag k=\"" << k << "\" v=\"" << v << "\"/>";
        m_out << "</node>\n";
        return id;
    }
    void Way(const std::vector<int64_t>& nodes, std::vector<std::pair<std::string, std::string>> tags) {
        m_ways << "  <way id=\"" << m_next++ << "\">";
        for (int64_t n : nodes) m_ways << "<nd ref=\"" << n << "\"/>";
        for (const auto& [k, v] : tags) m_ways << "<tag k=\"" << k << "\" v=\"" << v << "\"/>";
        m_ways << "</way>\n";
    }
    // A straight road from one point to another with a node every 250 m.
    std::vector<int64_t> Line(double e0, double n0, double e1, double n1) {
        const int steps = std::max(1, static_cast<int>(std::hypot(e1 - e0, n1 - n0) / 250));
        std::vector<int64_t> nodes;
        for (int i = 0; i <= steps; ++i) nodes.push_back(Node(e0 + (e1 - e0) * i / steps, n0 + (n1 - n0) * i / steps));
        return nodes;
    }
    void Area(double e0, double n0, double e1, double n1, std::vector<std::pair<std::string, std::string>> tags) {
        const int64_t a = Node(e0, n0), b = Node(e1, n0), c = Node(e1, n1), d = Node(e0, n1);
        Way({a, b, c, d, a}, std::move(tags));
    }
    std::string Text() const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n" + m_out.str() +
               m_ways.str() + "</osm>\n";
    }

private:
    int64_t m_next = 1;
    std::ostringstream m_out, m_ways;
};

// A 6 km avenue built of six ways, with a second carriageway of the same name
// 20 m beside it; eleven cross streets; a lane 30 m from the avenue; a
// district and a hamlet 30 km off (so the town's smallest scale is small);
// a building beside the avenue; a hospital, a station, a school and a park.
std::string TownFile() {
    TTownWriter w;
    for (int i = 0; i < 6; ++i)
        w.Way(w.Line(i * 1000, 0, (i + 1) * 1000, 0), {{"highway", "primary"}, {"name", "проспект Длинный"}});
    w.Way(w.Line(0, 20, 6000, 20), {{"highway", "primary"}, {"name", "проспект Длинный"}});
    for (int i = 1; i <= 11; ++i)
        w.Way(w.Line(i * 500, -1500, i * 500, 1500),
              {{"highway", i % 2 ? "residential" : "secondary"}, {"name", "улица Номер " + std::to_string(i)}});
    w.Way(w.Line(1000, -30, 3000, -30), {{"highway", "residential"}, {"name", "переулок Тесный"}});
    w.Way(w.Line(-2000, 400, 8000, 400), {{"railway", "rail"}});
    w.Node(3000, -800, {{"place", "suburb"}, {"name", "Центральный"}});
    w.Node(30000, 0, {{"place", "hamlet"}, {"name", "Дальний"}});
    w.Area(1200, -60, 1240, -25, {{"building", "apartments"}, {"building:levels", "9"}});
    w.Node(2000, -700, {{"amenity", "hospital"}, {"name", "Больница"}});
    w.Node(4000, 700, {{"railway", "station"}, {"name", "Вокзал"}});
    w.Node(1000, 900, {{"amenity", "school"}, {"name", "Школа 1"}});
    w.Area(5000, -600, 5200, -400, {{"leisure", "park"}, {"name", "Парк Победы"}});
    return w.Text();
}

struct TCategoryRow {
    double MinScale = 0, MaxScale = 0;
};

class Carto : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        const QString input = s_dir->filePath("town.osm");
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(TownFile()));
        f.close();
        TBuildOptions options;
        options.OutDir = s_dir->filePath("out").toStdString();
        options.Town = "Тест";
        BuildCity(ReadOsm(input.toStdString(), [](const char*) {}), options);
    }
    static void TearDownTestSuite() { delete s_dir; }

    void SetUp() override {
        m_dm = std::make_unique<data::TDM>(&m_map);
        m_dm->SetLocation(s_dir->filePath("out"), s_dir->filePath("home"));
        ASSERT_TRUE(m_dm->OpenDatabases()) << m_dm->LastError().toStdString();
        ASSERT_TRUE(m_map.LoadMapBlob(data::AsBytes(m_dm->MapBlob())).Ok);
        QSqlQuery q(m_dm->Database(data::TDatabaseId::Main)->Sql());
        ASSERT_TRUE(q.exec("SELECT ID, MinScale, MaxScale FROM MapKateg"));
        while (q.next()) m_categories[q.value(0).toInt()] = {q.value(1).toDouble(), q.value(2).toDouble()};
    }

    // The objects the program draws at a scale (their categories shown there).
    template <class F> void ForVisible(double scale, F&& f) {
        m_dm->UpdateCategoryScaleVisibility(scale);
        for (int32_t i = 0; i < m_map.ObjectCount(); ++i)
            if (m_map.VisibleCategories().Get(m_map.Object(i).Category)) f(m_map.Object(i));
    }
    static TMpxMapText TextOf(const TMpxMapObjectMem& rec) { return DecodeText(rec.BlockData()->Bytes); }
    // Scales from the project's smallest to its largest, 12 a doubling.
    std::vector<double> Scales() const {
        const data::TProjectRecord p = m_dm->Project();
        std::vector<double> scales;
        for (double s = p.MinScale; s <= p.MaxScale; s *= std::pow(2.0, 1.0 / 12)) scales.push_back(s);
        return scales;
    }

    static QTemporaryDir* s_dir;
    TDataMap m_map;
    std::unique_ptr<data::TDM> m_dm;
    std::map<int32_t, TCategoryRow> m_categories;
};
QTemporaryDir* Carto::s_dir = nullptr;

// The corners of the rectangle a text covers: its anchor is the top-left
// corner, it runs `Angle` tenths of a degree counter-clockwise on screen (the
// map's y runs down), a character is at most 0.6 of the size wide.
std::array<std::pair<double, double>, 4> Corners(const TMpxMapText& t) {
    const double a = t.Angle / 10.0 * M_PI / 180;
    const double ux = std::cos(a), uy = -std::sin(a), vx = std::sin(a), vy = std::cos(a);
    const double w = 0.6 * t.Size * static_cast<double>(t.Text.size()), h = 1.1 * t.Size;
    return {{{t.X, t.Y}, {t.X + ux * w, t.Y + uy * w}, {t.X + ux * w + vx * h, t.Y + uy * w + vy * h}, {t.X + vx * h, t.Y + vy * h}}};
}

bool Overlap(const std::array<std::pair<double, double>, 4>& a, const std::array<std::pair<double, double>, 4>& b) {
    for (const auto* poly : {&a, &b})
        for (size_t i = 0; i < 4; ++i) {
            const auto& p = (*poly)[i];
            const auto& q = (*poly)[(i + 1) % 4];
            const double nx = q.second - p.second, ny = p.first - q.first;
            double aMin = 1e300, aMax = -1e300, bMin = 1e300, bMax = -1e300;
            for (const auto& c : a) aMin = std::min(aMin, c.first * nx + c.second * ny), aMax = std::max(aMax, c.first * nx + c.second * ny);
            for (const auto& c : b) bMin = std::min(bMin, c.first * nx + c.second * ny), bMax = std::max(bMax, c.first * nx + c.second * ny);
            if (aMax <= bMin || bMax <= aMin) return false;
        }
    return true;
}

TEST_F(Carto, NamesShownTogetherNeverOverlap) {
    size_t pairs = 0;
    for (double scale : Scales()) {
        std::vector<TMpxMapText> texts;
        std::vector<int> tiers;
        ForVisible(scale, [&](const TMpxMapObjectMem& rec) {
            if (rec.Kind != cText) return;
            texts.push_back(TextOf(rec));
            tiers.push_back(category::LabelTierOf(rec.Category));
        });
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j) {
                // At a band's very edge two tiers meet for one scale: only one tier is compared.
                if (tiers[i] != tiers[j]) continue;
                ++pairs;
                EXPECT_FALSE(Overlap(Corners(texts[i]), Corners(texts[j])))
                    << "at scale " << scale << ": " << cp1251::ToUtf8(texts[i].Text) << " / "
                    << cp1251::ToUtf8(texts[j].Text);
            }
    }
    EXPECT_GT(pairs, 100u);  // the town is crowded enough for the check to mean something
}

TEST_F(Carto, NamesReadAtNineToFourteenPixelsAtEveryScaleThePlacesLarger) {
    for (double scale : Scales()) {
        int shown = 0;
        ForVisible(scale, [&](const TMpxMapObjectMem& rec) {
            if (rec.Kind != cText) return;
            ++shown;
            const double pixels = TextOf(rec).Size * scale / 100;
            const bool place = category::LabelKindOf(rec.Category) == category::TLabelCategoryKind::Place;
            EXPECT_GE(pixels, 9 - 1e-6) << "scale " << scale;
            // A district's name is up to a quarter larger, the city's own up to 1.7 times.
            EXPECT_LE(pixels, (place ? 14 * 1.7 : 14) + 1e-6) << "scale " << scale;
        });
        EXPECT_GT(shown, 0) << "no names at scale " << scale;
    }
}

TEST_F(Carto, LongStreetsAreNamedAlongTheirLengthAndTwinsMerge) {
    const std::string avenue = cp1251::FromUtf8("проспект Длинный");
    for (size_t t = 0; t < LabelTiers().size(); ++t) {
        const TLabelTier& tier = LabelTiers()[t];
        const auto row = m_categories.find(LabelCategory(t, TLabelKind::Street));
        ASSERT_NE(row, m_categories.end());
        const data::TProjectRecord p = m_dm->Project();
        if (tier.MaxScale < p.MinScale || tier.MinScale > p.MaxScale) continue;
        std::vector<TMpxMapText> labels;
        for (int32_t i = 0; i < m_map.ObjectCount(); ++i) {
            const TMpxMapObjectMem& rec = m_map.Object(i);
            if (rec.Kind == cText && rec.Category == row->first && TextOf(rec).Text == avenue) labels.push_back(TextOf(rec));
        }
        // 6 km at the tier's scale, a name every few hundred pixels; only a
        // street crossing or the lane can take a place.
        const double pixels = 6000 * tier.MinScale / 100;
        EXPECT_GE(static_cast<double>(labels.size()), std::floor(pixels / 1000)) << "tier from " << tier.MinScale;
        // Its two carriageways share their names: no two closer than a third of the spacing.
        const double spacing = kLabelRepeatPixels * 100 / tier.MinScale;
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_GT(std::hypot(labels[i].X - labels[j].X, labels[i].Y - labels[j].Y), spacing / 3)
                    << "tier from " << tier.MinScale;
    }
}

TEST_F(Carto, BuildingsLieAboveRoadsPathsAndRailways) {
    int32_t highestLine = -100, lowestBuilding = 100;
    const std::set<int32_t> lines = {kMajorRoad, kPrimaryRoad, kStreet, kLocalStreet, kServiceRoad,
                                     kFootway,   kTrack,       kRailway, kWaterway};
    for (int32_t i = 0; i < m_map.ObjectCount(); ++i) {
        const TMpxMapObjectMem& rec = m_map.Object(i);
        if (rec.Kind == cLine && (lines.count(rec.Category) || (rec.Category >= 200 && rec.Category < 300)))
            highestLine = std::max<int32_t>(highestLine, rec.Layer);
        if (rec.Kind == cPolygon && rec.Height() > 0) lowestBuilding = std::min<int32_t>(lowestBuilding, rec.Layer);
    }
    ASSERT_NE(lowestBuilding, 100);
    ASSERT_NE(highestLine, -100);
    EXPECT_GT(lowestBuilding, highestLine);
    // The categories say the same for objects the program adds later.
    for (int32_t building : {kResidentialBuilding, kBuilding, kFirmBuilding})
        for (int32_t line : lines) EXPECT_GT(MapCategory(building).Layer, MapCategory(line).Layer);
}

TEST_F(Carto, NotablePlacesCarryLibraryIconsFromDistrictScale) {
    QFile file(QDir(s_dir->filePath("out")).filePath("Default.lib"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const TIconLibraryFile library = ReadIconLibrary(data::AsBytes(bytes));
    std::set<std::string> pictures;
    for (const auto& e : library.Entries) pictures.insert(e.Name);

    std::map<std::string, TMpxMapZametka> notes;
    std::map<std::string, int32_t> categoryOf;
    for (int32_t i = 0; i < m_map.ObjectCount(); ++i) {
        const TMpxMapObjectMem& rec = m_map.Object(i);
        if (rec.Kind != cZametka) continue;
        const TMpxMapZametka z = DecodeZametka(rec.BlockData()->Bytes);
        notes[cp1251::ToUtf8(z.Text)] = z;
        categoryOf[cp1251::ToUtf8(z.Text)] = rec.Category;
    }
    const struct {
        const char* Name;
        const char* Icon;
    } kCases[] = {{"Больница", "hospital"}, {"Вокзал", "rail"}, {"Школа 1", "school"}, {"Парк Победы", "park"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(notes.count(c.Name), 1u);
        const TMpxMapZametka& z = notes[c.Name];
        EXPECT_EQ(z.NameLib, "Default");
        EXPECT_EQ(z.NamePic, c.Icon);
        EXPECT_EQ(pictures.count(z.NamePic), 1u) << "no such picture in Default.lib";
        const TCategoryRow& row = m_categories[categoryOf[c.Name]];
        // Shown from district scale in, never on the whole-city view.
        EXPECT_GE(row.MinScale, 15);
        EXPECT_LE(row.MinScale, 60);
        EXPECT_EQ(row.MaxScale, 0);
    }
    // The park's icon stands at its middle.
    EXPECT_NEAR(notes["Парк Победы"].X - notes["Больница"].X, 3100, 5);
}

TEST_F(Carto, MainLinesShowAtEveryScaleAtAVisibleWidth) {
    // The avenue and the railway at every scale: some copy of each wide
    // enough to be drawn (the program leaves out lines under 1.01 pixels),
    // the overview copies never wider than 3 pixels and a little.
    const struct {
        const char* Name;
        int32_t Detail, FirstOverview;
        double Least;
    } kCases[] = {{"avenue", kPrimaryRoad, 210, 1.4}, {"railway", kRailway, 230, 1.01}};
    for (const auto& c : kCases)
        for (double scale : Scales()) {
            double widest = 0;
            ForVisible(scale, [&](const TMpxMapObjectMem& rec) {
                const bool overview = rec.Category >= c.FirstOverview && rec.Category < c.FirstOverview + 10;
                if (rec.Kind != cLine || (rec.Category != c.Detail && !overview)) return;
                const double pixels = rec.Pen.Width * scale / 100;
                if (overview) {
                    EXPECT_LE(pixels, 3.2) << c.Name << " at scale " << scale;
                }
                widest = std::max(widest, pixels);
            });
            EXPECT_GE(widest, c.Least) << c.Name << " at scale " << scale;
        }
}

}  // namespace
}  // namespace urbis::citybuild
