// Vector tiles back into OpenStreetMap geometry: decoding, clipping to the
// tile and joining a way's pieces across tile edges.
#include <gtest/gtest.h>

#include <osmium/osm/location.hpp>

#include <protozero/pbf_writer.hpp>

#include <osmium/io/any_input.hpp>
#include <osmium/io/reader.hpp>
#include <osmium/osm/object.hpp>
#include <osmium/visitor.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "mvt_convert.h"
#include "mvt_tile.h"

namespace urbis::mvt {
namespace {

uint32_t Zig(int32_t v) { return static_cast<uint32_t>((v << 1) ^ (v >> 31)); }

const std::vector<std::string> kKeys = {"@id", "@type", "highway", "name"};
const std::vector<std::string> kValues = {"42", "way", "residential", "улица", "7", "node"};

// One layer with one feature per entry: tags as key/value indexes into the tables.
std::string Tile(const std::vector<std::tuple<int, std::vector<uint32_t>, std::vector<uint32_t>>>& features,
                 const std::vector<std::string>& keys = kKeys, const std::vector<std::string>& values = kValues) {
    std::string out;
    protozero::pbf_writer tile(out);
    protozero::pbf_writer layer(tile, 3);
    layer.add_string(1, "osm");
    for (const auto& [type, tags, geometry] : features) {
        protozero::pbf_writer f(layer, 2);
        f.add_packed_uint32(2, tags.begin(), tags.end());
        f.add_enum(3, type);
        f.add_packed_uint32(4, geometry.begin(), geometry.end());
    }
    for (const auto& k : keys) layer.add_string(3, k);
    for (const auto& v : values) {
        protozero::pbf_writer value(layer, 4);
        value.add_string(1, v);
    }
    layer.add_uint32(5, 4096);
    return out;
}

TEST(VectorTiles, DecodesFeaturesInGlobalPixels) {
    // A line from (10,20) to (110,20), and a point (5,5).
    const std::string bytes = Tile({{2, {0, 0, 1, 1, 2, 2, 3, 3}, {9, Zig(10), Zig(20), 10, Zig(100), Zig(0)}},
                                    {1, {0, 4, 1, 5}, {9, Zig(5), Zig(5)}}});
    const TTile t = ReadTile(bytes, 12, 3, 2);
    ASSERT_EQ(t.Features.size(), 2u);
    const TFeature& line = t.Features[0];
    EXPECT_EQ(line.OsmId, 42);
    EXPECT_EQ(line.OsmType, 'w');
    EXPECT_EQ(line.Tags, (std::vector<std::pair<std::string, std::string>>{{"highway", "residential"}, {"name", "улица"}}));
    ASSERT_EQ(line.Parts.size(), 1u);
    EXPECT_EQ(line.Parts[0], (std::vector<TPoint>{{3 * 4096 + 10, 2 * 4096 + 20}, {3 * 4096 + 110, 2 * 4096 + 20}}));
    EXPECT_EQ(t.Features[1].OsmType, 'n');
    auto [lon, lat] = ToLonLat({0, 0}, 0, 4096);
    EXPECT_NEAR(lon, -180, 1e-9);
    EXPECT_NEAR(lat, 85.0511, 1e-3);
    // Points far outside their tile still make valid locations.
    for (const TPoint p : {TPoint{INT64_MIN, INT64_MIN}, TPoint{INT64_MAX, INT64_MAX}, TPoint{-40000000, 5}}) {
        const auto [x, y] = ToLonLat(p, 0, 4096);
        EXPECT_TRUE(osmium::Location(x, y).valid()) << x << " " << y;
    }
}

TEST(VectorTiles, OverlongKeysAndValuesAreLeftOutWhereTheyAreRead) {
    // Many features naming one value of 100,000 bytes: kept, it would be copied into each.
    const std::vector<std::string> values = {"42", "way", std::string(100000, 'x'), std::string(kMaxTagBytes, 'y')};
    std::vector<std::tuple<int, std::vector<uint32_t>, std::vector<uint32_t>>> features(
        50, {1, {0, 0, 1, 1, 2, 2, 2, 3}, {9, Zig(5), Zig(5)}});
    const TTile t = ReadTile(Tile(features, kKeys, values), 12, 3, 2);
    ASSERT_EQ(t.Features.size(), 50u);
    for (const TFeature& f : t.Features)
        EXPECT_EQ(f.Tags, (std::vector<std::pair<std::string, std::string>>{{"highway", values[3]}}));
}

TEST(VectorTiles, DamagedTilesThrow) {
    const std::string good = Tile({{2, {0, 0}, {9, Zig(10), Zig(20), 10, Zig(100), Zig(0)}}});
    for (const std::string& bad : {Tile({{2, {0, 9}, {9, 0, 0}}}),              // tag value out of the table
                                   Tile({{2, {}, {10, Zig(1), Zig(1)}}}),       // LineTo before MoveTo
                                   Tile({{2, {}, {9 + 8 * 5, Zig(1), Zig(1)}}}),  // more points than given
                                   Tile({{2, {}, {4}}}),                         // unknown command
                                   good.substr(0, good.size() / 2)})
        EXPECT_THROW(ReadTile(bad, 12, 0, 0), std::exception);
}

TEST(VectorTiles, FieldsOfTheWrongTypeAreSkippedAndShortOnesRefused) {
    // A layer name given as a number and a feature type given as text are
    // read around; a bool whose byte is missing is refused, never read past.
    std::string tile;
    {
        protozero::pbf_writer t(tile);
        protozero::pbf_writer layer(t, 3);
        layer.add_uint32(1, 7);
        {
            protozero::pbf_writer f(layer, 2);
            f.add_string(3, "polygon");
        }
        layer.add_string(3, "k");
    }
    EXPECT_TRUE(ReadTile(tile, 12, 0, 0).Features.empty());
    std::string shortBool;
    {
        protozero::pbf_writer t(shortBool);
        protozero::pbf_writer layer(t, 3);
        layer.add_string(4, std::string("\x38", 1));  // value field 7 (bool) with no byte after its key
    }
    EXPECT_THROW(ReadTile(shortBool, 12, 0, 0), std::exception);
}

TEST(VectorTiles, ClippingAndJoiningAcrossATileEdge) {
    const TBox left{0, 0, 100, 100}, right{100, 0, 200, 100};
    const std::vector<TPoint> road = {{50, 50}, {150, 60}, {150, 90}};
    auto a = ClipLine(road, left);
    auto b = ClipLine(road, right);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].back(), (TPoint{100, 55}));
    EXPECT_EQ(b[0].front(), (TPoint{100, 55}));
    // Pieces met in either order and direction join into the one road.
    std::reverse(b[0].begin(), b[0].end());
    auto joined = JoinLines({b[0], a[0]}, 2);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].size(), 4u);
    // A line leaving and re-entering gives two pieces.
    EXPECT_EQ(ClipLine({{10, 10}, {150, 10}, {150, 50}, {10, 50}}, left).size(), 2u);
    // A square half outside keeps its inside half.
    const auto ring = ClipRing({{50, 10}, {150, 10}, {150, 90}, {50, 90}}, left);
    EXPECT_EQ(RingArea(ring), RingArea({{50, 10}, {100, 10}, {100, 90}, {50, 90}}));
    EXPECT_TRUE(ClipRing({{150, 10}, {190, 10}, {190, 90}}, left).empty());
}

TEST(VectorTiles, JoinsManyPiecesOfOneWayInOrder) {
    // A long road cut at every point, the pieces shuffled and some turned round.
    constexpr int kPieces = 50000;
    std::vector<TPoint> road;
    for (int i = 0; i <= kPieces; ++i) road.push_back({i * 3, (i % 7) * 5});
    std::vector<std::vector<TPoint>> pieces;
    for (int i = 0; i < kPieces; ++i) pieces.push_back({road[i], road[i + 1]});
    std::mt19937 random(7);
    std::shuffle(pieces.begin() + 1, pieces.end(), random);
    std::swap(pieces[0], pieces[kPieces / 2]);  // the first piece found runs the road's way
    for (size_t i = 1; i < pieces.size(); i += 3) std::reverse(pieces[i].begin(), pieces[i].end());
    const auto joined = JoinLines(std::move(pieces), 0);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_TRUE(joined[0] == road);
}

TEST(VectorTiles, TileNamesOutsideTheGridAreRefusedByName) {
    EXPECT_EQ(ParseTileName("12-2860-1367.mvt").X, 2860);
    EXPECT_EQ(ParseTileName("30-1073741823-0.mvt").Zoom, 30);
    for (const char* bad : {"62-4611686018427387903-0.mvt", "31-0-0.mvt", "12-4096-0.mvt", "12-0-4096.mvt",
                            "0-1-0.mvt", "99999999999999999999-0-0.mvt", "12-99999999999999999999-0.mvt",
                            "12--1-0.mvt", "12-+1-0.mvt", "a-b-c.mvt", "12-1.mvt", "12-1-2.pbf", ".mvt",
                            "12-1-2-3.mvt", " 12-1-2.mvt"}) {
        try {
            ParseTileName(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(std::string(bad) + ": ", 0), 0u) << e.what();
        }
    }
}

class Convert : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("urbis-mvt-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(m_dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::filesystem::path m_dir;
};

TEST_F(Convert, TagsWithControlCharactersAreDroppedAndCounted) {
    // A line whose tags hold a zero byte in a key, one in a value, and a tab.
    using namespace std::string_literals;
    const std::vector<std::string> keys = {"@id", "@type", "highway", "na\0me"s, "ref", "note"};
    const std::vector<std::string> values = {"42", "way", "residential", "x", "A\0B"s, "a\tb"};
    const std::string bytes =
        Tile({{2, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, {9, Zig(10), Zig(20), 10, Zig(100), Zig(0)}}}, keys, values);
    TOsmConverter converter;
    converter.Add(ReadTile(bytes, 12, 3, 2));
    for (const char* name : {"out.osm.pbf", "out.osm"}) {
        const auto path = (m_dir / name).string();
        const TWriteReport report = converter.Write(path);
        EXPECT_EQ(report.DroppedTags, 3u);
        EXPECT_EQ(report.Ways, 1u);
        std::vector<std::pair<std::string, std::string>> tags;
        osmium::io::Reader reader(path, osmium::osm_entity_bits::way);
        while (auto buffer = reader.read())
            for (const auto& way : buffer.select<osmium::Way>())
                for (const auto& t : way.tags()) tags.emplace_back(t.key(), t.value());
        reader.close();
        EXPECT_EQ(tags, (std::vector<std::pair<std::string, std::string>>{{"highway", "residential"}}));
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"out.osm", "out.osm.pbf"}));
}

TEST_F(Convert, AFailedWriteLeavesNoFileBehind) {
    TOsmConverter converter;
    converter.Add(ReadTile(Tile({{2, {0, 0, 1, 1, 2, 2}, {9, Zig(10), Zig(20), 10, Zig(100), Zig(0)}}}), 12, 3, 2));
    // The target is a folder that is not empty: the finished file cannot take its place.
    std::filesystem::create_directories(m_dir / "out.osm.pbf" / "inside");
    EXPECT_THROW(converter.Write((m_dir / "out.osm.pbf").string()), std::exception);
    EXPECT_EQ(Files(), (std::vector<std::string>{"out.osm.pbf"}));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "out.osm.pbf" / "inside"));
}

TEST_F(Convert, APlantedLinkIsReplacedNeverFollowed) {
    TOsmConverter converter;
    converter.Add(ReadTile(Tile({{2, {0, 0, 1, 1, 2, 2}, {9, Zig(10), Zig(20), 10, Zig(100), Zig(0)}}}), 12, 3, 2));
    const auto victim = m_dir / "victim";
    std::ofstream(victim) << "keep me";
    // Under the target's name, and under the name a temporary file of this
    // process would have had.
    std::filesystem::create_symlink(victim, m_dir / "out.osm");
    std::filesystem::create_symlink(victim, m_dir / (".out.osm." + std::to_string(::getpid()) + ".tmp"));
    const TWriteReport report = converter.Write((m_dir / "out.osm").string());
    EXPECT_EQ(report.Ways, 1u);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(m_dir / "out.osm"));
    EXPECT_GT(std::filesystem::file_size(m_dir / "out.osm"), 0u);
}

}  // namespace
}  // namespace urbis::mvt
