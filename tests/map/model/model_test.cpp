// The object model: the edit buffer and its operations, bounds, dictionaries,
// categories, linking, and the code page boundary.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/model/map_stream.h"
#include "map/printers.h"

namespace urbis {
namespace {

// Turns a UTF-8 literal into the code page 1251 bytes in which the model keeps its strings, so
// that Cyrillic names compare byte for byte.
std::string W(const char* utf8) { return cp1251::FromUtf8(utf8); }


// Text measurement by a fixed rule: 0.5 of the height per character.
struct FakeMeasurer : TTextMeasurer {
    // Width grows with both height and length, so expected boxes can be worked out by hand: four
    // characters at height 200 measure 400 by 200.
    TTextExtent Measure(std::string_view, int32_t height, std::string_view text) override {
        return {0.5 * height * static_cast<double>(text.size()), static_cast<double>(height)};
    }
};

// Records the grid-index calls the model makes, and keeps an honest index of
// object positions so that stale or missing maintenance shows up.
struct RecordingIndex : TMapIndexHooks {
    // On from the start, so the model reports its changes without a test having to switch the
    // index on.
    bool active = true;
    std::vector<std::string> calls;
    bool IsActive() const override { return active; }
    void SetActive(bool on) override { active = on; calls.push_back(on ? "on" : "off"); }
    void Clear() override { calls.push_back("clear"); }
    void Add(int32_t i) override { calls.push_back("add " + std::to_string(i)); }
    // Every object gets the same empty rectangle, so the log identifies a removal by its index
    // alone.
    TIndexCellRect CellRect(int32_t) const override { return {}; }
    void Remove(const TIndexCellRect&, int32_t i) override { calls.push_back("remove " + std::to_string(i)); }
    // The range is logged as given, both ends included; a last below the first means that no
    // object is renumbered.
    void Renumber(int32_t first, int32_t last, int32_t delta) override {
        calls.push_back("renumber " + std::to_string(first) + ".." + std::to_string(last) + " by " + std::to_string(delta));
    }
};

// Records what the map tells the lists of positions kept outside it.
struct RecordingPositions : TMapPositionHooks {
    std::vector<std::string> calls;
    void Removed(int32_t i) override { calls.push_back("removed " + std::to_string(i)); }
    void Inserted(int32_t i) override { calls.push_back("inserted " + std::to_string(i)); }
    void Moved(int32_t from, int32_t to) override { calls.push_back("moved " + std::to_string(from) + " to " + std::to_string(to)); }
    void ListEdited() override { calls.push_back("edited"); }
    void Cleared() override { calls.push_back("cleared"); }
};

class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The measurer has to be in place before a text is posted, because posting works out the
        // text's box from it.
        map.SetTextMeasurer(&measurer);
        map.OnError = [this](const std::string& m) { errors.push_back(m); };
    }

    // A rectangle of the given ID, as a user would draw it.
    int32_t AddRect(int32_t id, float x, float y, float w, float h, uint8_t locked = 0) {
        map.AppendObject();
        // The given ID replaces the one AppendObject took from the header's counter. Tests may
        // therefore repeat IDs, and the counter still moves on with each object posted.
        map.Buffer().ID = id;
        map.Buffer().Kind = cPolygon;
        map.Buffer().Locked = locked;
        map.SetPoint(0, x, y);
        map.SetPoint(1, x + w, y);
        map.SetPoint(2, x + w, y + h);
        map.SetPoint(3, x, y + h);
        map.PostObject();
        return map.CurrentIndex();
    }

    std::vector<int32_t> Ids() const {
        std::vector<int32_t> ids;
        for (const auto& r : map.Objects()) ids.push_back(r.ID);
        return ids;
    }

    // Declared before the map, which holds a pointer to it, so it is destroyed after the map.
    FakeMeasurer measurer;
    TDataMap map;
    std::vector<std::string> errors;
};

TEST_F(MapTest, PostingAnEmptyObjectStoresNothingButFiresBothEvents) {
    std::vector<std::string> events;
    map.OnBeforePostObject = [&] { events.push_back("before"); };
    map.OnAfterPostObject = [&] { events.push_back("after"); };
    AddRect(1, 100, 100, 10, 10);
    // The rectangle fired both events as well; only those of the two empty posts are to be
    // counted.
    events.clear();

    map.AppendObject();  // Count 0
    map.PostObject();
    map.AppendObject();
    map.Buffer().Kind = cText;
    // A text without characters counts as empty even though it has an anchor. Had it been stored,
    // its (5, 5) would have pulled MinX and MinY down from 100.
    map.SetText(TMpxMapText{.X = 5, .Y = 5, .Size = 12, .Text = ""});
    map.PostObject();

    EXPECT_EQ(map.ObjectCount(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after", "before", "after"}));
    // The empty buffers did not drag the extents to the origin.
    EXPECT_FLOAT_EQ(map.MinX(), 100);
    EXPECT_FLOAT_EQ(map.MinY(), 100);
}

TEST_F(MapTest, PostingWithoutABufferShowsTheErrorAndChangesNothing) {
    map.PostObject();
    map.CloneObject(1, 1);
    ASSERT_EQ(errors.size(), 2u);
    // The two messages differ by one space before the first exclamation mark, so each operation is
    // compared with its own wording.
    EXPECT_EQ(errors[0], "Ошибка ! Нет объекта в буфере редактирования !");
    EXPECT_EQ(errors[1], "Ошибка! Нет объекта в буфере редактирования !");
    EXPECT_EQ(map.ObjectCount(), 0);
}

TEST_F(MapTest, NewObjectsTakeDefaultsAndConsecutiveIds) {
    map.Header().NextID = 41;
    map.AppendObject();
    const auto& b = map.Buffer();
    EXPECT_EQ(b.ID, 41);
    EXPECT_EQ(b.Pen.Color, 0xFFFFFF);
    EXPECT_EQ(b.Brush.Style, 1);
    EXPECT_EQ(b.Alpha, 255);
    // The new object already has its future position as the current index, before it is in the
    // list.
    EXPECT_EQ(map.CurrentIndex(), 0);
    map.SetPoint(0, 1, 1);
    map.PostObject();
    EXPECT_EQ(map.Header().NextID, 42);
    map.AppendObject();
    EXPECT_EQ(map.Buffer().ID, 42);
    EXPECT_EQ(map.Header().ObjectCount, 1);
}

// The five strings of an address stand for town, street, house, second street and second house.
// The decoded address is what must come back both from the stored record and from the buffer when
// the object is edited again.
struct AddressCase {
    const char* name;
    TAdres given;
    bool stored;
    TAdres decoded;
};

class AddressTest : public MapTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTest, PostEncodesTheAddressAsStored) {
    const AddressCase& c = GetParam();
    map.AppendObject();
    map.SetPoint(0, 0, 0);
    // A reference into the edit buffer: assigning through it is what hands the address to
    // PostObject, which encodes it.
    auto& a = map.BufferAddress();
    a = c.given;
    map.PostObject();
    const auto& rec = map.Object(0);
    EXPECT_EQ(rec.HasAddress, c.stored ? 1 : 0);
    EXPECT_EQ(map.DecodeAddress(rec), c.decoded);
    map.EditObject(0);
    EXPECT_EQ(map.BufferAddress(), c.decoded);
}

// House numbers alone make no address. A blank first street loses its house too, and the second
// street with its house takes the place. Towns and streets are stored in upper case, while a house
// is only trimmed and cut to 12 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressTest,
    ::testing::Values(
        AddressCase{"AllBlank", {"  ", " ", "5", "", "7"}, false, {}},
        AddressCase{"Plain", {W("Город"), W("Ленина"), W(" 12а "), "", ""}, true, {W("ГОРОД"), W("ЛЕНИНА"), W("12а"), "", ""}},
        AddressCase{"SecondStreetMovesUp", {"", " ", "1", W("мира"), "3"}, true, {"", W("МИРА"), "3", "", ""}},
        AddressCase{"Corner", {"", W("Мира"), "1", W("Ленина"), "2"}, true, {"", W("МИРА"), "1", W("ЛЕНИНА"), "2"}},
        AddressCase{"LongHouseIsCut", {"", "A", "1234567890ABCDEF", "", ""}, true, {"", "A", "1234567890AB", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapTest, DictionaryLookupsIgnoreCaseAndBlanks) {
    int32_t code = map.AddStreet(W("ЛЕНИНА"));
    EXPECT_EQ(map.AddStreet(W("  ленина ")), code);
    EXPECT_EQ(map.StreetCode(W("Ленина")), code);
    EXPECT_EQ(map.StreetName(code), W("ЛЕНИНА"));
    // A blank name gets no code; -1 is also the answer for a name that is not in the dictionary.
    EXPECT_EQ(map.AddStreet("   "), -1);
    EXPECT_EQ(map.StreetCode(W("Мира")), -1);
    EXPECT_EQ(map.StreetName(999), "");
    // Towns are numbered apart from streets, so the first town gets 0 although a street has
    // already been added.
    EXPECT_EQ(map.AddTown(W("ёлкино")), 0);
    EXPECT_EQ(map.TownCode(W("ЁЛКИНО")), 0);
}

TEST_F(MapTest, DictionaryCodesAreSixteenBitsAndWrap) {
    map.Header().NextStreetCode = 65535;
    EXPECT_EQ(map.AddStreet("A"), -1);  // code 0xFFFF read back as a signed 16-bit value
    // The counter now stands at 65536, whose low 16 bits are 0. Only the code is cut to 16 bits;
    // the header's counter goes on to 65537.
    EXPECT_EQ(map.AddStreet("B"), 0);
    EXPECT_EQ(map.Header().NextStreetCode, 65537);
}

// A file's counters may stand at the top of their range: the next one
// wraps to the bottom, as a 32-bit counter does, and nothing overflows.
TEST_F(MapTest, CountersFromAFileAtTheTopWrap) {
    map.Header().NextStreetCode = INT32_MAX;
    // The low 16 bits of INT32_MAX are 0xFFFF, which read as a signed value give -1.
    EXPECT_EQ(map.AddStreet("A"), -1);
    EXPECT_EQ(map.Header().NextStreetCode, INT32_MIN);
    map.Header().NextID = INT32_MAX;
    map.AppendObject();
    EXPECT_EQ(map.Buffer().ID, INT32_MAX);
    map.SetPoint(0, 1, 1);
    map.PostObject();
    EXPECT_EQ(map.Header().NextID, INT32_MIN);
}

TEST_F(MapTest, CategorySetsCoverExactlyTheValidCodes) {
    // Codes just outside the range: switching them on is ignored, and they read as neither visible
    // nor clickable.
    for (int32_t code : {-1, 512001}) {
        map.SetCategoryVisible(code, true);
        EXPECT_FALSE(map.IsCategoryVisible(code));
        EXPECT_FALSE(map.IsCategoryClickable(code));
    }
    for (int32_t code : {0, 15, 16, 400000, 512000}) {
        EXPECT_TRUE(map.IsCategoryVisible(code));
        map.SetCategoryVisible(code, false);
        EXPECT_FALSE(map.IsCategoryVisible(code));
        // The neighbour must stay visible, which shows that one code was switched and not a whole
        // run. The topmost code has no valid neighbour above it, so the one below is checked.
        EXPECT_TRUE(map.IsCategoryVisible(code + (code == 512000 ? -1 : 1)));
        map.SetCategoryClickable(code, false);
        EXPECT_FALSE(map.IsCategoryClickable(code));
    }
}

TEST_F(MapTest, BoundsFollowTheKindRules) {
    // Points: widened by half the pen width.
    map.AppendObject();
    map.Buffer().Kind = cLine;
    map.Buffer().Pen.Width = 4;
    map.SetPoint(0, 10, 20);
    map.SetPoint(1, 30, 5);
    map.PostObject();
    // Half of the width 4 is 2, so the box of x 10 to 30 and y 5 to 20 grows to 8 to 32 and 3 to
    // 22. Corners run clockwise from the top left.
    EXPECT_EQ(BoundsCorners(map.Object(0)), (std::array<TMapPoint, 4>{{{8, 3}, {32, 3}, {32, 22}, {8, 22}}}));
    EXPECT_FLOAT_EQ(map.Object(0).CenterX, 20);
    EXPECT_FLOAT_EQ(map.Object(0).CenterY, 12.5f);

    // Text: the measured box, rotated about the anchor; small sizes are measured 100x larger.
    map.AppendObject();
    map.Buffer().Kind = cText;
    // Angles are in tenths of a degree, so 900 is a quarter turn. Size 2 is measured at 200,
    // giving 400 by 200, and scaled back to a box of 4 by 2.
    map.SetText(TMpxMapText{.X = 100, .Y = 100, .Angle = 900, .Size = 2, .Text = "abcd"});
    map.PostObject();
    const auto& text = map.Object(1);
    // For a text, Count is the size of its data block in bytes: the characters plus 22.
    EXPECT_EQ(text.Count, 4 + 22);
    EXPECT_FLOAT_EQ(BoundsCorners(text)[0].X, 100);
    EXPECT_NEAR(BoundsCorners(text)[1].X, 100, 1e-4);  // width 4 turned upwards
    EXPECT_NEAR(BoundsCorners(text)[1].Y, 96, 1e-4);
    // The far corner lies (4, 2) from the anchor before the turn. A positive angle turns upwards
    // while y grows downwards, so it ends up at (2, -4) from the anchor.
    EXPECT_NEAR(BoundsCorners(text)[2].X, 102, 1e-4);
    EXPECT_NEAR(BoundsCorners(text)[2].Y, 96, 1e-4);
    // The centre of a text is its anchor, not the middle of its box, which would be 101 here.
    EXPECT_FLOAT_EQ(text.CenterX, 100);

    // Note: every corner is the anchor.
    map.AppendObject();
    map.Buffer().Kind = cZametka;
    map.SetZametka(TMpxMapZametka{.X = 7, .Y = 8, .NameLib = "Znaki", .NamePic = "p", .Text = "hi"});
    map.PostObject();
    EXPECT_EQ(map.Object(2).Count, 2 + 75);
    for (const auto& p : BoundsCorners(map.Object(2))) EXPECT_EQ(p, (TMapPoint{7, 8}));

    // Picture: the box of its four corners.
    map.AppendObject();
    map.Buffer().Kind = cBitmap;
    // The corners form a skewed shape on purpose: its x and its y both run from 4 to 10, and the
    // bounds are that upright square.
    map.GetBitmapData()->Corners = {TMapPoint{5, 5}, {9, 4}, {10, 9}, {4, 10}};
    map.PostObject();
    EXPECT_EQ(map.Object(3).Count, 42);
    EXPECT_EQ(BoundsCorners(map.Object(3)), (std::array<TMapPoint, 4>{{{4, 4}, {10, 4}, {10, 10}, {4, 10}}}));
}

// A text's rotated box is the measured box turned about its anchor, the same
// to the bit whether the turn is looked up (within a full turn either way)
// or computed, for flat texts, whole turns and turns of any size.
TEST_F(MapTest, TextBoundsTurnExactlyAtEveryAngle) {
    // In tenths of a degree. 3599, 3600 and 3601 straddle a full turn in both directions, and the
    // last value is the largest an int32_t can hold.
    const int32_t angles[] = {0, 1, -1, 450, 900, -900, 1234, 1800, 2700, 3599, -3599, 3600, -3600, 3601, -3601, 7200, -123457, 2147483647};
    for (int32_t angle : angles) {
        map.AppendObject();
        map.Buffer().Kind = cText;
        map.SetText(TMpxMapText{.X = 1234.5f, .Y = -77.25f, .Angle = angle, .Size = 12, .Text = "abcdefg"});
        map.PostObject();
        const auto& text = map.Object(map.ObjectCount() - 1);
        // Seven characters at half of 12 each make a width of 42.
        const float w = 0.5f * 12 * 7, h = 12;
        std::array<TMapPoint, 4> expected = {TMapPoint{1234.5f, -77.25f}, {1234.5f + w, -77.25f}, {1234.5f + w, -77.25f + h},
                                             {1234.5f, -77.25f + h}};
        // The turn is worked out in double and rounded to float once, at the end. Since the
        // comparison is by bits, another order of operations or an earlier rounding could already
        // fail it.
        const double a = angle / 10.0 * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
        // Corner 0 is the anchor itself and does not move, so the loop starts at 1.
        for (int k = 1; k < 4; ++k) {
            const double dx = double{expected[k].X} - 1234.5, dy = double{expected[k].Y} + 77.25;
            expected[k] = {static_cast<float>(1234.5 + dx * c + dy * s), static_cast<float>(-77.25 - dx * s + dy * c)};
        }
        for (int k = 0; k < 4; ++k) {
            // Comparing bits is stricter than comparing floats: it also tells 0 from -0.
            EXPECT_EQ(std::bit_cast<uint32_t>(BoundsCorners(text)[k].X), std::bit_cast<uint32_t>(expected[k].X)) << angle << " corner " << k;
            EXPECT_EQ(std::bit_cast<uint32_t>(BoundsCorners(text)[k].Y), std::bit_cast<uint32_t>(expected[k].Y)) << angle << " corner " << k;
        }
    }
}

// The bits of an object's bounds: its box and its four corners, and its members'.
std::vector<uint32_t> BoundsBits(const TMpxMapObjectMem& rec) {
    std::vector<uint32_t> bits;
    for (float f : {rec.Box.MinX, rec.Box.MinY, rec.Box.MaxX, rec.Box.MaxY}) bits.push_back(std::bit_cast<uint32_t>(f));
    for (const TMapPoint& p : BoundsCorners(rec)) {
        bits.push_back(std::bit_cast<uint32_t>(p.X));
        bits.push_back(std::bit_cast<uint32_t>(p.Y));
    }
    // A group's members follow its own bits, recursively, so a wrong box in a member shows even
    // when the group's outer box is right.
    if (auto children = rec.Children())
        for (const auto& child : *children) {
            auto more = BoundsBits(child);
            bits.insert(bits.end(), more.begin(), more.end());
        }
    return bits;
}

// Texts keep only their measured extent, not their turned corners: a map
// written and read back (with the same measurer) has every text's box and
// corners to the bit, flat and turned, small and large type, in a group too.
TEST_F(MapTest, TextBoxesSurviveWritingAndReadingBackToTheBit) {
    const int32_t angles[] = {0, 1, 450, 1234, 2700, 3599, -77};
    int k = 0;
    for (int32_t angle : angles) {
        map.AppendObject();
        map.Buffer().Kind = cText;
        // Each text differs in position, length and angle, and the sizes alternate between 14 and
        // 7.5. Coordinates such as 1000.3 have no exact float value, so a rounding difference
        // after the round trip would show in the bits.
        map.SetText(TMpxMapText{.X = 1000.3f + k, .Y = -55.7f * k, .Angle = angle, .Size = k % 2 ? 7.5f : 14, .Text = std::string(3 + k, 'a')});
        map.PostObject();
        ++k;
    }
    AddRect(50, 3, 4, 5, 6);
    // Indices 1 and 2 are texts and 7 is the rectangle. Eight objects less three members plus the
    // group leave six.
    ASSERT_TRUE(map.Group({1, 2, 7}));
    ASSERT_EQ(map.ObjectCount(), 6);
    const std::vector<uint8_t> stream = WriteMapStream(map);

    TDataMap back;
    // The measurer must be set before LoadMap; the height check below shows that it reached the
    // texts.
    back.SetTextMeasurer(&measurer);
    ByteSource source(stream);
    ASSERT_TRUE(back.LoadMap(source, false).Ok);
    ASSERT_EQ(back.ObjectCount(), map.ObjectCount());
    for (int32_t i = 0; i < map.ObjectCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(BoundsBits(back.Object(i)), BoundsBits(map.Object(i)));
        // The texts are turned boxes, not points: the measure reached them.
        if (map.Object(i).Kind == cText) {
            EXPECT_GT(map.Object(i).Box.MaxY - map.Object(i).Box.MinY, 1);
        }
    }
    // Writing the loaded map again gives the same bytes, so the round trip lost nothing that the
    // stream holds.
    EXPECT_EQ(WriteMapStream(back), stream);
}

// Moving, turning and resizing an object in the editor changes its box as
// the data it changed gives it, before it is posted (the outline the user
// sees while dragging): the box a fresh measure of the edited object finds.
TEST_F(MapTest, EditedObjectsKeepTheBoxesTheirDataGive) {
    struct Edit {
        const char* name;
        std::function<void(TDataMap&)> apply;
    };
    // Each edit works on the buffer in place, and each must really change the box of every shape
    // below, because the test also checks that the box differs from the one before.
    const Edit edits[] = {
        {"move", [](TDataMap& m) { m.MoveObject(m.Buffer(), 12.5f, -3.25f); }},
        {"rotate", [](TDataMap& m) { m.RotateObject(m.Buffer(), 33.3, 7, 9); }},
        {"rotate about the centre", [](TDataMap& m) { m.RotateCurrent(-90); }},
        {"scale", [](TDataMap& m) { m.ScaleObject(m.Buffer(), 2, 3, 1.5, 0.75); }},
    };
    auto addText = [this] {
        map.AppendObject();
        map.Buffer().Kind = cText;
        map.SetText(TMpxMapText{.X = 20, .Y = 30, .Angle = 300, .Size = 12, .Text = "street"});
        map.PostObject();
    };
    struct Shape {
        const char* name;
        std::function<void()> add;
    };
    // Each entry leaves exactly one object on a cleared map, so the loop can edit index 0 whatever
    // the shape.
    const Shape shapes[] = {
        {"text", addText},
        {"polygon", [this] { AddRect(1, 10, 10, 40, 20); }},
        {"group", [&] {
             addText();
             AddRect(1, -10, 5, 4, 4);
             map.Group({0, 1});
         }},
    };
    for (const Shape& shape : shapes)
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(shape.name) + ", " + edit.name);
            map.ClearMap();
            shape.add();
            ASSERT_EQ(map.ObjectCount(), 1);
            map.EditObject(0);
            const TMapBox before = map.Buffer().Box;
            edit.apply(map);
            // The copy has to be deep. A plain copy shares its data with the buffer, so
            // recalculating a group could put right the very member boxes that are being tested.
            TMpxMapObjectMem fresh = DeepCopy(map.Buffer());
            map.RecalcBounds(fresh);
            EXPECT_EQ(BoundsBits(map.Buffer()), BoundsBits(fresh));
            // Guards against an edit that does nothing, for which the comparison above would pass
            // just as well.
            EXPECT_NE(map.Buffer().Box, before);
            // Posted, the object keeps that box.
            map.PostObject();
            EXPECT_EQ(BoundsBits(map.Object(0)), BoundsBits(fresh));
        }
}

TEST_F(MapTest, SetTextOfTheSameLengthKeepsTheSurplusBytes) {
    map.AppendObject();
    map.Buffer().Kind = cText;
    map.SetText(TMpxMapText{.X = 1, .Y = 2, .Size = 12, .Text = "abc"});
    map.Buffer().BlockData()->Bytes.push_back(0x77);  // as loaded from a stream with a longer block
    // With the same length the block is rewritten in place, so the extra byte after it stays.
    map.SetText(TMpxMapText{.X = 3, .Y = 4, .Size = 12, .Text = "xyz"});
    TMpxMapText back;
    ASSERT_TRUE(map.GetText(back));
    EXPECT_EQ(back.Text, "xyz");
    EXPECT_EQ(back.X, 3);
    EXPECT_EQ(map.Buffer().BlockData()->Bytes.back(), 0x77);
    map.SetText(TMpxMapText{.Size = 12, .Text = "longer"});
    // Another length builds a new block of exactly 6 + 22 = 28 bytes, and the surplus byte is
    // gone.
    EXPECT_EQ(map.Buffer().BlockData()->Bytes.size(), 6u + 22u);
    EXPECT_EQ(map.Buffer().Count, 28);
}

TEST_F(MapTest, NoteNamesAreCutToThirtyCharacters) {
    map.AppendObject();
    map.Buffer().Kind = cZametka;
    // One name is well over the limit and the other just one character over; both come back with
    // 30.
    map.SetZametka(TMpxMapZametka{.NameLib = std::string(40, 'L'), .NamePic = std::string(31, 'P'), .Text = "t"});
    TMpxMapZametka back;
    ASSERT_TRUE(map.GetZametka(back));
    EXPECT_EQ(back.NameLib, std::string(30, 'L'));
    EXPECT_EQ(back.NamePic, std::string(30, 'P'));
    EXPECT_EQ(back.Text, "t");
}

TEST_F(MapTest, PointAccessByKind) {
    map.AppendObject();
    map.SetPoint(5, 1, 2);  // no data yet: one point
    map.SetPoint(9, 3, 4);  // past the end: appends exactly one
    EXPECT_EQ(map.Buffer().Count, 2);
    // Puts the point between the two others, so the order is now (1, 2), (9, 9), (3, 4).
    map.InsertPoint(1, 9, 9);
    float x, y;
    ASSERT_TRUE(map.GetPoint(1, x, y));
    EXPECT_EQ(x, 9);
    map.DeletePoint(0);
    map.DeletePoint(0);
    map.DeletePoint(0);
    EXPECT_EQ(map.Buffer().Count, 0);
    EXPECT_FALSE(map.Buffer().Data);  // the last point takes the data with it

    // These kinds keep something other than a list of points in their data, so SetPoint leaves
    // them untouched.
    for (uint8_t kind : {cBitmap, cZametka, cGroup}) {
        map.AppendObject();
        map.Buffer().Kind = kind;
        map.SetPoint(0, 1, 1);
        EXPECT_EQ(map.Buffer().Count, 0) << int(kind);
    }
    map.AppendObject();
    // Locking needs both the object's own mark and the map's option; together they stop edits in
    // the buffer too.
    map.Buffer().Locked = 1;
    map.Options.mpLocked = true;
    map.SetPoint(0, 1, 1);
    EXPECT_EQ(map.Buffer().Count, 0);
}

TEST_F(MapTest, EditingAnObjectSharesItsDataUntilPosted) {
    AddRect(1, 0, 0, 10, 10);
    map.EditObject(0);
    map.SetPoint(0, -5, -5);
    // Drawing sees the new point at once ...
    EXPECT_EQ(map.Object(0).Points()[0], (TMapPoint{-5, -5}));
    // ... the bounds follow on posting.
    EXPECT_FLOAT_EQ(BoundsCorners(map.Object(0))[0].X, 0);
    map.PostObject();
    EXPECT_FLOAT_EQ(BoundsCorners(map.Object(0))[0].X, -5);
    // Posting an edited object overwrites it where it was instead of appending another.
    EXPECT_EQ(map.ObjectCount(), 1);
}

TEST_F(MapTest, DeletingTellsTheListsOfPositionsOutsideTheMap) {
    for (int i = 0; i < 4; ++i) AddRect(10 + i, i * 10.f, 0, 5, 5);
    RecordingPositions positions;
    map.AddPositionHooks(&positions);
    // A second registration of the same list must not count, or each call would appear twice in
    // the log.
    map.AddPositionHooks(&positions);  // once is enough
    // Set by hand so that the test can see the deletion clear it.
    map.SelectedObject = true;
    std::vector<int32_t> before, after;
    map.OnBeforeDelete = [&](const TMpxMapObjectMem& r) { before.push_back(r.ID); };
    map.OnAfterDelete = [&](const TMpxMapObjectMem& r) { after.push_back(r.ID); };

    map.DeleteObject(1, true);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{10, 12, 13}));
    // The lists hear that the map was edited before they hear which position went.
    EXPECT_EQ(positions.calls, (std::vector<std::string>{"edited", "removed 1"}));
    EXPECT_FALSE(map.SelectedObject);
    EXPECT_FALSE(map.BufferValid());
    EXPECT_EQ(before, (std::vector<int32_t>{11}));
    EXPECT_EQ(after, (std::vector<int32_t>{11}));
    EXPECT_EQ(map.Header().ObjectCount, 3);

    map.DeleteObject(7, true);  // outside the list: nothing
    map.DeleteObject(-1, true);
    EXPECT_EQ(map.ObjectCount(), 3);
    EXPECT_EQ(positions.calls.size(), 2u);
    map.ClearMap();
    EXPECT_EQ(positions.calls.back(), "cleared");
    map.RemovePositionHooks(&positions);
    AddRect(1, 0, 0, 5, 5);
    map.DeleteObject(0, true);
    // Two calls came from the deletion and one from ClearMap. The object added and deleted since
    // then left no trace.
    EXPECT_EQ(positions.calls.size(), 3u) << "a list that left hears nothing";
}

TEST_F(MapTest, DeletingTheLastObjectsClampsTheCurrentIndex) {
    AddRect(1, 0, 0, 5, 5);
    AddRect(2, 10, 0, 5, 5);
    map.DeleteObject(1, true);
    EXPECT_EQ(map.CurrentIndex(), 0);
    // The extents shrink with the deletion: the second rectangle had taken MaxX to 15.
    EXPECT_FLOAT_EQ(map.MaxX(), 5);
    map.DeleteObject(0, true);
    EXPECT_EQ(map.CurrentIndex(), -1);
    EXPECT_EQ(map.MaxX(), 0);
}

TEST_F(MapTest, LockedObjectsResistChangeOnlyWhileLockingIsOn) {
    AddRect(1, 0, 0, 5, 5, /*locked*/ 1);
    map.Options.mpLocked = true;
    map.DeleteObject(0, true);
    EXPECT_EQ(map.ObjectCount(), 1);
    map.Options.mpLocked = false;
    map.DeleteObject(0, true);
    EXPECT_EQ(map.ObjectCount(), 0);
}

TEST_F(MapTest, ToFrontAndToBackReorderAndTheEditedObjectFollows) {
    for (int i = 0; i < 4; ++i) AddRect(i, i * 10.f, 0, 5, 5);
    map.EditObject(1);
    RecordingPositions positions;
    map.AddPositionHooks(&positions);
    // The front is the end of the list, as later objects are drawn over earlier ones. The
    // arguments are positions, not IDs.
    map.ToFront(1);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 2, 3, 1}));
    EXPECT_EQ(map.CurrentIndex(), 3);
    EXPECT_EQ(positions.calls, (std::vector<std::string>{"moved 1 to 3"}));
    // Posting the buffer now overwrites the object it was loaded from, not a neighbour.
    map.PostObject();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 2, 3, 1}));

    // Position 2 holds ID 3 by now, which moves to the start and pushes the two before it up by
    // one.
    map.ToBack(2);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 0, 2, 1}));
    EXPECT_EQ(positions.calls.back(), "moved 2 to 0");
    // The recorder goes out of scope with this test while the map lives on in the fixture, so it
    // has to leave first.
    map.RemovePositionHooks(&positions);
}

TEST_F(MapTest, GridIndexHearsOfEveryListChange) {
    RecordingIndex index;
    map.SetIndexHooks(&index);
    AddRect(0, 0, 0, 5, 5);
    AddRect(1, 10, 0, 5, 5);
    map.EditObject(0);
    map.PostObject();
    map.ToFront(0);
    map.DeleteObject(0, false);
    map.DeleteObject(0, false);
    // Taking out object 0 of two removes it from the index and then shifts 1..1 down by one. When
    // the only object goes, the range is 1..0, which is empty, yet the call is still made.
    EXPECT_EQ(index.calls, (std::vector<std::string>{"add 0", "add 1", "remove 0", "add 0",       // post edited
                                                     "remove 0", "renumber 1..1 by -1", "add 1",  // to front
                                                     "remove 0", "renumber 1..1 by -1",           // delete
                                                     "remove 0", "renumber 1..0 by -1"}));        // the last: none
    index.calls.clear();
    map.ClearMap();
    // Clearing is one call for the whole index, not a removal for each object.
    EXPECT_EQ(index.calls, (std::vector<std::string>{"clear"}));
}

TEST_F(MapTest, GroupAndUngroupKeepEveryObjectWhole) {
    for (int i = 0; i < 4; ++i) AddRect(i, i * 10.f, 0, 5, 5, i == 3);
    map.Options.mpLocked = true;
    map.AppendObject();
    map.Group({0, 2, 3});  // 3 is locked and stays out
    // The group goes to the end of the list and gets ID 4, the next free one after the rectangles'
    // 0 to 3.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 3, 4}));
    const auto& group = map.Object(2);
    ASSERT_EQ(group.Kind, cGroup);
    // For a group, Count is the number of members.
    ASSERT_EQ(group.Count, 2);
    ASSERT_EQ(group.Children()->size(), 2u);
    EXPECT_EQ((*group.Children())[1].Points()[0], (TMapPoint{20, 0}));
    EXPECT_FLOAT_EQ(BoundsCorners(group)[0].X, 0);
    // The members span x from 0 to 10 * 2 + 5 = 25.
    EXPECT_FLOAT_EQ(BoundsCorners(group)[2].X, 25);

    map.EditObject(2);
    // UnGroup works on the group in the edit buffer, so it must be loaded first. The members
    // return to the end of the list in their order within the group.
    map.UnGroup();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 3, 0, 2}));
    EXPECT_EQ(map.Object(3).Points()[2], (TMapPoint{25, 5}));
}

TEST_F(MapTest, GroupingFewerThanTwoUnlockedObjectsDoesNothing) {
    AddRect(0, 0, 0, 5, 5);
    AddRect(1, 10, 0, 5, 5, 1);
    AddRect(2, 20, 0, 5, 5, 1);
    map.Options.mpLocked = true;
    // Two of the three are locked, which leaves one to group.
    map.Group({0, 1, 2});
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(MapTest, CloneMakesADeepShiftedCopyWithNewIds) {
    map.Header().NextID = 100;
    AddRect(7, 0, 0, 5, 5);
    AddRect(8, 10, 0, 5, 5);
    map.Group({0, 1});
    map.EditObject(0);
    // CloneObject copies the object in the edit buffer, and the shift must reach every member of
    // the group: (0, 0) becomes (6, -2).
    map.CloneObject(6, -2);
    ASSERT_EQ(map.ObjectCount(), 2);
    const auto& copy = map.Object(1);
    const auto& original = map.Object(0);
    // With shared data, moving the copy would have moved the original as well.
    EXPECT_NE(copy.Data.get(), original.Data.get());
    EXPECT_EQ((*copy.Children())[0].Points()[0], (TMapPoint{6, -2}));
    EXPECT_EQ((*original.Children())[0].Points()[0], (TMapPoint{0, 0}));
    std::vector<int32_t> ids = {copy.ID, (*copy.Children())[0].ID, (*copy.Children())[1].ID};
    // Sorted first, because std::unique finds only duplicates that stand next to each other.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    // Counting from 100, the two rectangles and their group use three IDs, so the copy and its
    // members start at 103 or later.
    for (int32_t id : ids) EXPECT_GE(id, 103);
}

TEST_F(MapTest, MovingAndRotatingReachEveryPointOfTheObject) {
    map.AppendObject();
    map.Buffer().Kind = cText;
    map.SetText(TMpxMapText{.X = 10, .Y = 10, .Size = 20, .Text = "ab"});
    map.PostObject();  // box 20 x 20
    map.EditObject(0);
    map.MoveObject(map.Buffer(), 5, -5);
    TMpxMapText t;
    map.GetText(t);
    EXPECT_EQ(t.X, 15);
    EXPECT_EQ(t.Y, 5);
    // The box moves with the anchor: its corner 1 is at 15 + 20 = 35 and y is 5.
    EXPECT_EQ(BoundsCorners(map.Buffer())[1], (TMapPoint{35, 5}));

    map.RotateObject(map.Buffer(), 90, 15, 5);
    map.GetText(t);
    EXPECT_EQ(t.Angle, 900);
    // A text's angle is a whole number of tenths, and 0.05 degrees is only half of one.
    map.RotateObject(map.Buffer(), 0.05, 15, 5);  // too small to turn a text
    map.GetText(t);
    EXPECT_EQ(t.Angle, 900);

    map.AppendObject();
    map.SetPoint(0, 1, 0);
    // A point turns the same way as a text: with y growing downwards, a quarter turn takes (1, 0)
    // up to (0, -1).
    map.RotateObject(map.Buffer(), 90, 0, 0);
    float x, y;
    map.GetPoint(0, x, y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, -1, 1e-6);
}

TEST_F(MapTest, FindByIdGivesTheLastMatchInScanOrder) {
    for (int id : {5, 6, 5, 7}) AddRect(id, 0, 0, 1, 1);
    std::vector<bool> found;
    map.OnAfterFind = [&](bool v) { found.push_back(v); };
    // The scan does not stop at the first match. Going forward, ID 5 is met at 0 and then at 2;
    // going backward it is met at 2 and then at 0.
    EXPECT_EQ(map.FindByID(5, false), 2);
    EXPECT_EQ(map.FindByID(5, true), 0);
    EXPECT_EQ(map.FindByID(7, true), 3);
    EXPECT_EQ(map.FindByID(9, false), -1);
    // The event comes after every search, including one that finds nothing.
    EXPECT_EQ(found, (std::vector<bool>{true, true, true, false}));
}

TEST_F(MapTest, ClearMapEmptiesEverything) {
    AddRect(1, 50, 50, 5, 5);
    map.AddTown("X");
    map.Header().Scale = 300;
    map.EditObject(0);
    map.ClearMap();
    EXPECT_EQ(map.ObjectCount(), 0);
    EXPECT_TRUE(map.Streets().Empty());
    EXPECT_TRUE(map.Towns().Empty());
    // The header goes back to its defaults, and the default scale is 100, not 0.
    EXPECT_EQ(map.Header().Scale, 100);
    EXPECT_EQ(map.Header().NextID, 0);
    EXPECT_EQ(map.MaxX(), 0);
    EXPECT_FALSE(map.BufferValid());
    EXPECT_EQ(map.CurrentIndex(), -1);
}

TEST_F(MapTest, LinkedMapsShareObjectsAndFollowCounters) {
    TDataMap viewer;
    AddRect(1, 0, 0, 5, 5);
    // A link to itself is ignored and leaves the map as it was.
    viewer.SetMainDataMap(&viewer);  // never to itself
    EXPECT_EQ(viewer.ObjectCount(), 0);
    viewer.SetMainDataMap(&map);
    EXPECT_EQ(viewer.ObjectCount(), 1);
    AddRect(2, 10, 10, 5, 5);
    // The object was added to the main map after linking, so the viewer reads the shared list
    // rather than a copy made when it was linked.
    EXPECT_EQ(viewer.ObjectCount(), 2);
    EXPECT_EQ(viewer.Header().ObjectCount, 2);
    EXPECT_EQ(viewer.Header().NextID, map.Header().NextID);
    EXPECT_FLOAT_EQ(viewer.MaxX(), 15);
    viewer.SetMainDataMap(nullptr);
    // Unlinking leaves the viewer empty; it keeps neither the objects nor their extents.
    EXPECT_EQ(viewer.ObjectCount(), 0);
    EXPECT_EQ(viewer.MaxX(), 0);
}

TEST(Cp1251, ConvertsBothWaysAndUpperCases) {
    std::string utf8 = "Улица Ёлочная, д. 5 — «№1» ђ";
    std::string bytes = cp1251::FromUtf8(utf8);
    EXPECT_EQ(bytes.size(), 28u);  // one byte a character
    EXPECT_EQ(cp1251::ToUtf8(bytes), utf8);
    // The last letter and its capital lie outside the main alphabet's run, at another distance
    // than the other letters, so a fixed shift in Upper would miss them.
    EXPECT_EQ(cp1251::ToUtf8(cp1251::Upper(bytes)), "УЛИЦА ЁЛОЧНАЯ, Д. 5 — «№1» Ђ");
    // Each character missing from the code page becomes one question mark, and so does a byte that
    // is not valid UTF-8.
    EXPECT_EQ(cp1251::FromUtf8("日本\xff"), "???");
    EXPECT_EQ(cp1251::Trim("\t a b \n"), "a b");
}

}  // namespace
}  // namespace urbis
