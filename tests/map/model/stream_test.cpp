// The map stream: the version-14 writer and reader, the conversions of the
// older stream versions, load events, damaged streams and blobs, and the
// check pass.
//
// Streams of the older versions are written byte by byte here, from the
// documented layouts, so that the reader is checked against the format and
// not against our own writer.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "map/model/byte_reader.h"
#include "map/model/cp1251.h"
#include "map/model/data_map.h"
#include "map/model/map_stream.h"
#include "map/model/map_types.h"
#include "map/printers.h"
#include "sample_city.h"

namespace urbis {

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// Literals in this source are UTF-8, while names and texts in a stream are cp1251, one byte a
// character. Block sizes are counted from the converted string, so converting has to come first.
std::string Cp(const char* utf8) { return cp1251::FromUtf8(utf8); }

// ------------------------------------------------------------------ fixtures

size_t HeaderSizeOf(int32_t v) { return v >= 10 ? 615 : v == 9 ? 610 : 602; }

// Version 8 stores 51 bytes. Versions 4 to 7 add four stored corners, 32 bytes, for 83; versions 1
// to 3 lack the reserved five bytes and the centre's eight, so 70. Version 11 adds a four-byte
// height and version 12 one byte of alpha.
size_t FixedSizeOf(int32_t v) {
    if (v >= 12) return 56;
    if (v == 11) return 55;
    if (v >= 8) return 51;
    if (v >= 4) return 83;
    return 70;
}

// A short string takes one length byte more than its capacity. Version 14 is thus 2 + 2 + 13 + 2 +
// 13 = 32, version 9 is 2 + 2 + 7 + 2 + 7 = 20, and version 1 has one code and a four-character
// house, 2 + 5 = 7.
size_t AddressSizeOf(int32_t v) {
    if (v >= 14) return 32;
    if (v >= 9) return 20;
    if (v >= 7) return 18;
    if (v >= 4) return 9;
    return 7;
}

// The defaults differ from zero where a test reads them back, so a field read from the wrong
// offset shows. The counts are written as given: the caller has to write as many records as it
// declares, unless the mismatch is the test.
struct HeaderValues {
    std::string name = "Test city";
    std::string createdBy = "stream test";
    int32_t mashtab = 250;
    double date = 41000.25;
    int32_t objects = 0;
    int32_t nextId = 500;
    double scale = 42.5;  // stored from version 10 on
    float xwind = 125.5f, ywind = -64.25f;
    int32_t streets = 0, nextStreet = 0;
    int32_t towns = 0, nextTown = 0;  // stored from version 9 on
};

const char kSignature[] = "URBIS TEST MAP";

// The part common to the versions takes 582 bytes. From version 10 on 33 more follow, giving 615.
// Older headers have 20 more, giving 602, and version 9 adds the two town fields for 610.
void WriteHeader(ByteWriter& w, int32_t v, const HeaderValues& h) {
    const size_t start = w.Size();
    w.ShortString(kSignature, 40);
    w.I32(v);
    w.ShortString(h.name, 255);
    w.ShortString(h.createdBy, 255);
    w.I32(0x04030201);  // reserved
    w.U8(0x05);
    w.I32(h.mashtab);
    w.F64(h.date);
    w.I32(h.objects);
    w.I32(h.nextId);
    if (v >= 10) {
        w.F64(h.scale);
        w.F32(h.xwind);
        w.F32(h.ywind);
        w.I32(h.streets);
        w.I32(h.nextStreet);
        w.I32(h.towns);
        w.I32(h.nextTown);
        w.U8(0x06);
    } else {
        w.I32(0x7F7F7F7F);  // four bytes no reader looks at
        w.F32(h.xwind);
        w.F32(h.ywind);
        w.I32(h.streets);
        w.I32(h.nextStreet);
        if (v == 9) {
            w.I32(h.towns);
            w.I32(h.nextTown);
        }
    }
    // This checks the fixture and not the reader. A header of the wrong length would shift
    // everything behind it and make a sound reader look broken.
    EXPECT_EQ(w.Size() - start, HeaderSizeOf(v)) << "fixture header of version " << v;
}

// The record is a two-byte code and a name field of 40 characters with its length byte, 43 bytes
// whatever the length of the name.
void WriteDictionaryRecord(ByteWriter& w, int16_t code, const std::string& name) {
    const size_t start = w.Size();
    w.I16(code);
    w.ShortString(name, 40);
    EXPECT_EQ(w.Size() - start, 43u);
}

// The fixed part of an object entry, with every field any version stores.
struct Fixed {
    // Fields a version does not store are left out by WriteFixed, so one filled record serves the
    // tests of every version and they state what the reader should put in place of the missing
    // ones.
    int32_t id = 1;
    int32_t reserved = 0;
    uint8_t reservedByte = 0;
    std::array<TMapPoint, 4> storedBounds{};  // versions 1..7 only
    float cx = 0, cy = 0;                     // versions 4 on
    int32_t layer = 0;
    int32_t category = 0;
    uint8_t locked = 0;
    uint8_t kind = cPolygon;
    // What this counts depends on the kind: points for point kinds, children for a group, bytes of
    // the block for texts and notes. Nothing derives it here, so a test can set a count that
    // disagrees with the data.
    int32_t count = 0;
    uint8_t alpha = 255;  // versions 12 on
    int32_t penColor = 0;
    uint8_t penStyle = 0;
    float penWidth = 0;  // an integer before version 13
    int32_t penFlags = 0;
    int32_t brushColor = 0;
    uint8_t brushStyle = 1;
    uint8_t hasAddress = 0;
    uint8_t hasExtra = 0;
    float height = 0;  // versions 11 on
};

void WriteStoredBounds(ByteWriter& w, const Fixed& f) {
    for (const auto& p : f.storedBounds) {
        w.F32(p.X);
        w.F32(p.Y);
    }
}

// The start of the entry is where the versions differ most. Up to version 3 the corners follow the
// ID directly; in 4 to 7 the reserved fields come between them and the centre follows; from 8 on
// the corners are gone.
void WriteFixed(ByteWriter& w, int32_t v, const Fixed& f) {
    const size_t start = w.Size();
    w.I32(f.id);
    if (v <= 3) {
        WriteStoredBounds(w, f);
    } else {
        w.I32(f.reserved);
        w.U8(f.reservedByte);
        if (v <= 7) WriteStoredBounds(w, f);
        w.F32(f.cx);
        w.F32(f.cy);
    }
    w.I32(f.layer);
    w.I32(f.category);
    w.U8(f.locked);
    w.U8(f.kind);
    w.I32(f.count);
    if (v >= 12) w.U8(f.alpha);
    w.I32(f.penColor);
    w.U8(f.penStyle);
    // The width takes four bytes in both forms, so reading the wrong one would not disturb the
    // offsets and shows just in the value. The cast drops a fraction, so tests of older versions
    // use whole widths.
    if (v >= 13)
        w.F32(f.penWidth);
    else
        w.I32(static_cast<int32_t>(f.penWidth));
    w.I32(f.penFlags);
    w.I32(f.brushColor);
    w.U8(f.brushStyle);
    w.U8(f.hasAddress);
    w.U8(f.hasExtra);
    if (v >= 11) w.F32(f.height);
    EXPECT_EQ(w.Size() - start, FixedSizeOf(v)) << "fixture fixed part of version " << v;
}

// Minus one stands for no code. The reader gives the same value for a town or second street that
// an old version does not store.
struct AddressValues {
    int16_t town = -1;
    int16_t street = -1;
    std::string house;
    int16_t street1 = -1;
    std::string house1;
};

// Fields that the version lacks are skipped and not written as zeros. A house longer than the
// field of the version would not come back whole, so the shared test value has three characters,
// within the four of the oldest one.
void WriteAddress(ByteWriter& w, int32_t v, const AddressValues& a) {
    const size_t start = w.Size();
    if (v >= 9) w.I16(a.town);
    w.I16(a.street);
    const size_t houseField = v >= 14 ? 12 : v >= 4 ? 6 : 4;
    w.ShortString(a.house, houseField);
    if (v >= 7) {
        w.I16(a.street1);
        w.ShortString(a.house1, houseField);
    }
    EXPECT_EQ(w.Size() - start, AddressSizeOf(v)) << "fixture address block of version " << v;
}

// The bytes run 1, 4, 7 up to 151 without a repeat, so a block read one byte too early or too late
// cannot compare equal.
std::array<uint8_t, 51> ExtraPattern() {
    std::array<uint8_t, 51> extra{};
    for (size_t i = 0; i < extra.size(); ++i) extra[i] = static_cast<uint8_t>(i * 3 + 1);
    return extra;
}

void WritePoints(ByteWriter& w, const std::vector<TMapPoint>& points) {
    for (const auto& p : points) {
        w.F32(p.X);
        w.F32(p.Y);
    }
}

// A point-kind entry with neither address nor extra block.
void WritePointEntry(ByteWriter& w, int32_t v, int32_t id, uint8_t kind, const std::vector<TMapPoint>& points) {
    // The count is taken from the points, so such an entry is sound. Tests that need a wrong count
    // fill a Fixed themselves.
    Fixed f;
    f.id = id;
    f.kind = kind;
    f.count = static_cast<int32_t>(points.size());
    WriteFixed(w, v, f);
    WritePoints(w, points);
}

// The text block from version 8 on; the size is an integer before version 13.
// Returns its byte size, the entry's Count.
int32_t TextBlockSize(const std::string& text, size_t tail) { return static_cast<int32_t>(21 + text.size() + tail); }

// The block is 21 bytes of fixed fields, the characters and the tail: "Label" with a tail of one
// zero gives 27. The text carries its own length besides the entry's count, and damage tests play
// the two against each other.
void WriteTextBlock(ByteWriter& w, int32_t v, const TMpxMapText& t, const Bytes& tail) {
    w.F32(t.X);
    w.F32(t.Y);
    w.I32(t.Angle);
    w.U8(t.Font);
    if (v >= 13)
        w.F32(t.Size);
    else
        w.I32(static_cast<int32_t>(t.Size));
    w.I32(static_cast<int32_t>(t.Text.size()));
    w.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.Text.data()), t.Text.size()));
    w.Bytes(tail);
}

// The 88-byte text block of versions 4..7.
void WriteOldTextBlock(ByteWriter& w, float x, float y, int32_t angle, uint8_t font, int32_t size, const std::string& text) {
    // Here the text sits in a fixed field of 71 bytes behind 17 bytes of numbers, so the block has
    // the same size for a short label as for a long one.
    const size_t start = w.Size();
    w.F32(x);
    w.F32(y);
    w.I32(angle);
    w.U8(font);
    w.I32(size);
    w.ShortString(text, 70);
    EXPECT_EQ(w.Size() - start, 88u);
}

// The 74 bytes are two coordinates, two name fields of 31 bytes each and the four-byte length of
// the text. A note of 15 characters with one closing zero therefore counts 90.
int32_t NoteBlockSize(const std::string& text, size_t tail) { return static_cast<int32_t>(74 + text.size() + tail); }

void WriteNoteBlock(ByteWriter& w, const TMpxMapZametka& z, const Bytes& tail) {
    w.F32(z.X);
    w.F32(z.Y);
    w.ShortString(z.NameLib, 30);
    w.ShortString(z.NamePic, 30);
    w.I32(static_cast<int32_t>(z.Text.size()));
    w.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(z.Text.data()), z.Text.size()));
    w.Bytes(tail);
}

// The 330-byte note block of versions 5..7.
void WriteOldNoteBlock(ByteWriter& w, const TMpxMapZametka& z) {
    // The fixed fields make 8 + 62 + 4 + 256 = 330 bytes. The unused four lie between the names
    // and the text, so a reader that forgets them takes its length byte from the wrong place.
    const size_t start = w.Size();
    w.F32(z.X);
    w.F32(z.Y);
    w.ShortString(z.NameLib, 30);
    w.ShortString(z.NamePic, 30);
    w.I32(0x11223344);  // unused
    w.ShortString(z.Text, 255);
    EXPECT_EQ(w.Size() - start, 330u);
}

// The picture block: 37 + N bytes in version 12, 42 + N from version 13 on.
void WritePictureBlock(ByteWriter& w, int32_t v, const std::array<TMapPoint, 4>& corners, uint8_t format,
                       uint8_t transparent, int32_t colour, const Bytes& image, int32_t storedSize) {
    // The declared image size is a parameter apart from the image, so that a damage test can claim
    // a size the bytes do not bear out. The two bytes counts differ by the transparency flag and
    // its colour, 1 + 4.
    const size_t start = w.Size();
    for (const auto& p : corners) {
        w.F32(p.X);
        w.F32(p.Y);
    }
    w.U8(format);
    if (v >= 13) {
        w.U8(transparent);
        w.I32(colour);
    }
    w.I32(storedSize);
    w.Bytes(image);
    EXPECT_EQ(w.Size() - start, (v >= 13 ? 42u : 37u) + image.size());
}

// A version-14 stream: header, no dictionaries, `objects` entries written by body.
Bytes Stream14(int32_t objects, const std::function<void(ByteWriter&)>& body, HeaderValues h = {}) {
    // The count passed in replaces the one in h, and nothing checks it against what the body
    // writes. Tests of damaged streams use that to declare more or fewer entries than there are.
    ByteWriter w;
    h.objects = objects;
    WriteHeader(w, 14, h);
    body(w);
    return std::move(w.Data());
}

// The source is a local over the caller's bytes and the load is finished before it goes, so
// passing a temporary stream is fine.
TLoadReport LoadBytes(TDataMap& map, std::span<const uint8_t> bytes, bool check = false) {
    ByteSource source(bytes);
    return map.LoadMap(source, check);
}

// Children of groups are left out, so a group counts as one ID, like one entry of the header's
// object count.
std::vector<int32_t> TopIds(const TDataMap& map) {
    std::vector<int32_t> ids;
    for (const auto& rec : map.Objects()) ids.push_back(rec.ID);
    return ids;
}

std::vector<TMapPoint> PointsOf(const TMpxMapObjectMem& rec) {
    auto pts = rec.Points();
    return {pts.begin(), pts.end()};
}

// The four corners of a box widened by half a pen width, in the stored order.
std::array<TMapPoint, 4> Box(float minX, float minY, float maxX, float maxY, float penWidth = 0) {
    // A box of 10, 20, 30, 50 with a pen of width 3 gives corners from 8.5, 18.5 to 31.5, 51.5,
    // running round from the lowest x and y. The order matters because the tests compare the
    // arrays element by element.
    float h = penWidth / 2;
    return {TMapPoint{minX - h, minY - h}, {maxX + h, minY - h}, {maxX + h, maxY + h}, {minX - h, maxY + h}};
}

// Field-by-field equality of two records, their owned parts included.
void ExpectSameObject(const TMpxMapObjectMem& a, const TMpxMapObjectMem& b, const std::string& where) {
    // Plain fields use EXPECT so that one run shows every difference in a record. ASSERT stands
    // where the next lines would follow a pointer or index by a size that has to agree first.
    SCOPED_TRACE(where);
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.Rare().Reserved, b.Rare().Reserved);
    EXPECT_EQ(a.Rare().ReservedByte, b.Rare().ReservedByte);
    EXPECT_EQ(BoundsCorners(a), BoundsCorners(b));
    EXPECT_EQ(a.CenterX, b.CenterX);
    EXPECT_EQ(a.CenterY, b.CenterY);
    EXPECT_EQ(a.Layer, b.Layer);
    EXPECT_EQ(a.Category, b.Category);
    EXPECT_EQ(a.Locked, b.Locked);
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.Count, b.Count);
    EXPECT_EQ(a.Alpha, b.Alpha);
    EXPECT_EQ(a.Pen.Color, b.Pen.Color);
    EXPECT_EQ(a.Pen.Style, b.Pen.Style);
    EXPECT_EQ(a.Pen.Width, b.Pen.Width);
    EXPECT_EQ(a.Pen.Flags, b.Pen.Flags);
    EXPECT_EQ(a.Brush.Color, b.Brush.Color);
    EXPECT_EQ(a.Brush.Style, b.Brush.Style);
    EXPECT_EQ(a.Height(), b.Height());
    ASSERT_EQ(a.HasAddress, b.HasAddress);
    if (a.HasAddress) {
        EXPECT_EQ(a.Address().Town, b.Address().Town);
        EXPECT_EQ(a.Address().Street, b.Address().Street);
        EXPECT_EQ(a.Address().Street1, b.Address().Street1);
        EXPECT_EQ(a.Address().House.Bytes, b.Address().House.Bytes);
        EXPECT_EQ(a.Address().House1.Bytes, b.Address().House1.Bytes);
    }
    ASSERT_EQ(a.HasExtra, b.HasExtra);
    if (a.HasExtra) {
        ASSERT_TRUE(a.Extra() && b.Extra());
        EXPECT_EQ(a.Extra()->Bytes, b.Extra()->Bytes);
    }
    // Which data a record has follows from its kind, so just that part is compared. A kind outside
    // these branches has its fixed fields compared and nothing else.
    if (IsPointKind(a.Kind)) {
        EXPECT_EQ(PointsOf(a), PointsOf(b));
    } else if (a.Kind == cText || a.Kind == cZametka) {
        ASSERT_TRUE(a.BlockData() && b.BlockData());
        EXPECT_EQ(a.BlockData()->Bytes, b.BlockData()->Bytes);
    } else if (a.Kind == cBitmap) {
        ASSERT_TRUE(a.BitmapData() && b.BitmapData());
        EXPECT_EQ(a.BitmapData()->Corners, b.BitmapData()->Corners);
        EXPECT_EQ(a.BitmapData()->Format, b.BitmapData()->Format);
        EXPECT_EQ(a.BitmapData()->Transparent, b.BitmapData()->Transparent);
        EXPECT_EQ(a.BitmapData()->TransparentColor, b.BitmapData()->TransparentColor);
        EXPECT_EQ(a.BitmapData()->Image, b.BitmapData()->Image);
    } else if (a.Kind == cGroup) {
        ASSERT_TRUE(a.Children() && b.Children());
        ASSERT_EQ(a.Children()->size(), b.Children()->size());
        for (size_t k = 0; k < a.Children()->size(); ++k)
            ExpectSameObject((*a.Children())[k], (*b.Children())[k], where + " child " + std::to_string(k));
    }
}

// ------------------------------------------------------------------ round trip

// A generated city with the rarer record fields filled in: extra blocks,
// locks, reserved fields, transparency, heights, a nested group and a kind
// that carries no data.
void BuildRichCity(TDataMap& map) {
    BuildSampleCity(map, TSampleCityOptions{3000, 11, true});
    // Touches positions 0, 37, 74 and so on, whatever kind lies there, so that the rare fields
    // travel together with different sorts of data. The values depend on i, which tells one
    // object's block from another's.
    for (int32_t i = 0; i < map.ObjectCount(); i += 37) {
        map.EditObject(i);
        auto& b = map.Buffer();
        b.HasExtra = 1;
        TExtraBlock extra;
        for (size_t k = 0; k < extra.Bytes.size(); ++k) extra.Bytes[k] = static_cast<uint8_t>(i + k);
        b.SetExtra(&extra);
        b.SetRare({-i, static_cast<uint8_t>(i), 0});
        b.Locked = 1;
        b.Alpha = static_cast<uint8_t>(i % 256);
        b.Pen.Flags = -1;
        b.Pen.Style = 3;
        // The changes above are made in the edit buffer; posting puts them into the map before the
        // next object is edited.
        map.PostObject();
    }
    // Group a group with a building, so that a group holds a group.
    int32_t group = -1, building = -1;
    for (int32_t i = 0; i < map.ObjectCount(); ++i) {
        const auto& rec = map.Object(i);
        // Takes the first unlocked group and the first unlocked building with an address. The loop
        // before has locked some objects, and those are passed over.
        if (rec.Kind == cGroup && !rec.Locked && group < 0) group = i;
        if (rec.Kind == cPolygon && rec.HasAddress && !rec.Locked && building < 0) building = i;
    }
    // If the generated city held no such pair, the positions would still be -1 and the call to
    // Group below would have nothing sound to work on.
    EXPECT_GE(group, 0);
    EXPECT_GE(building, 0);
    map.Group({group, building});

    map.AppendObject();
    map.Buffer().Kind = 12;  // a kind beyond the known ones keeps its record and no data
    map.Buffer().Count = 5;
    map.PostObject();

    // The header gets values unlike the defaults, so that a field which the writer or the reader
    // leaves out cannot match by accident.
    TMapHeader& h = map.Header();
    std::fill(h.Signature.begin(), h.Signature.end(), uint8_t{0xA5});
    h.Reserved = {1, 2, 3, 4, 5};
    h.ReservedTail = 9;
    h.CreationDate = 45123.625;
    h.Mashtab = 321;
    h.Scale = 37.5;
    h.XWind = -120.25f;
    h.YWind = 64.5f;
    // Extents as a fresh load computes them, not as posting widened them.
    map.RecalcExtents();
}

// The same stream travels either plain or deflated. Both forms have to end in the same map, so one
// test body covers them.
enum class Carrier { Stream, Blob };

class MapStreamRoundTrip : public ::testing::TestWithParam<Carrier> {};

// Writes the rich city, loads it back and compares header, dictionaries, objects and extents in
// turn. The last check writes the loaded map again: equal bytes also cover stored fields that have
// no comparison here.
TEST_P(MapStreamRoundTrip, SampleCityLoadsBackEqual) {
    TDataMap original;
    BuildRichCity(original);
    const Bytes stream = WriteMapStream(original);

    TDataMap loaded;
    TLoadReport report;
    if (GetParam() == Carrier::Stream) {
        report = LoadBytes(loaded, stream);
    } else {
        const Bytes blob = DeflateRaw(stream);
        ASSERT_LT(blob.size(), stream.size());
        report = loaded.LoadMapBlob(blob);
    }
    EXPECT_TRUE(report.Ok) << report.Error;
    EXPECT_FALSE(report.Truncated);
    EXPECT_EQ(report.DroppedEntries, 0);

    const TMapHeader& a = original.Header();
    const TMapHeader& b = loaded.Header();
    EXPECT_EQ(a.Signature, b.Signature);
    EXPECT_EQ(a.NameMap, b.NameMap);
    EXPECT_EQ(a.CreatedBy, b.CreatedBy);
    EXPECT_EQ(a.Reserved, b.Reserved);
    EXPECT_EQ(a.Mashtab, b.Mashtab);
    EXPECT_EQ(a.CreationDate, b.CreationDate);
    // The object, street and town counts are compared with the sizes of the original's lists and
    // not with its header, since it is the written stream that has to carry the true numbers.
    EXPECT_EQ(b.ObjectCount, original.ObjectCount());
    EXPECT_EQ(a.NextID, b.NextID);
    EXPECT_EQ(a.Scale, b.Scale);
    EXPECT_EQ(a.XWind, b.XWind);
    EXPECT_EQ(a.YWind, b.YWind);
    EXPECT_EQ(b.StreetCount, static_cast<int32_t>(original.Streets().Size()));
    EXPECT_EQ(a.NextStreetCode, b.NextStreetCode);
    EXPECT_EQ(b.TownCount, static_cast<int32_t>(original.Towns().Size()));
    EXPECT_EQ(a.NextTownCode, b.NextTownCode);
    EXPECT_EQ(a.ReservedTail, b.ReservedTail);

    // These sizes make sure that the loop below has entries to compare, since two empty
    // dictionaries would match without proving anything.
    ASSERT_GT(original.Streets().Size(), 10u);
    ASSERT_EQ(original.Towns().Size(), 1u);
    for (auto [want, got] : {std::pair{&original.Streets(), &loaded.Streets()}, std::pair{&original.Towns(), &loaded.Towns()}}) {
        ASSERT_EQ(want->Size(), got->Size());
        for (const auto& [key, entry] : want->All()) {
            auto it = got->All().find(key);
            ASSERT_NE(it, got->All().end()) << entry.Name;
            EXPECT_EQ(it->second.Name, entry.Name);
            EXPECT_EQ(it->second.Code, entry.Code);
        }
    }

    // Every kind must have travelled, or the comparison below proves little.
    std::array<int, 13> kinds{};
    // Kinds above 12 share the last slot, so an odd kind cannot index past the array.
    for (const auto& rec : original.Objects()) ++kinds[std::min<size_t>(rec.Kind, 12)];
    for (int k : {0, 1, 2, 3, 4, 6, 7, 8, 9, 12}) EXPECT_GT(kinds[k], 0) << "no object of kind " << k << " in the sample";

    ASSERT_EQ(loaded.ObjectCount(), original.ObjectCount());
    // Stops at the first object that differs. A reader that loses its place would otherwise report
    // thousands of mismatches that all come from one cause.
    for (int32_t i = 0; i < original.ObjectCount() && !HasFailure(); ++i)
        ExpectSameObject(original.Object(i), loaded.Object(i), "object " + std::to_string(i));
    EXPECT_EQ(loaded.MinX(), original.MinX());
    EXPECT_EQ(loaded.MinY(), original.MinY());
    EXPECT_EQ(loaded.MaxX(), original.MaxX());
    EXPECT_EQ(loaded.MaxY(), original.MaxY());

    // Whatever was read is written back byte for byte.
    EXPECT_TRUE(WriteMapStream(loaded) == stream);
}

INSTANTIATE_TEST_SUITE_P(Carriers, MapStreamRoundTrip, ::testing::Values(Carrier::Stream, Carrier::Blob),
                         [](const auto& info) { return info.param == Carrier::Stream ? "Stream" : "DeflatedBlob"; });

// ------------------------------------------------------------------ older versions

class OlderStreamVersion : public ::testing::TestWithParam<int32_t> {};

// Fixed part, address, extra block, dictionaries and header of one version,
// with a second entry behind the first to prove the reader kept its place.
TEST_P(OlderStreamVersion, FixedPartAddressAndHeaderConvert) {
    // Writes one entry with everything the version can store and states for each field what the
    // reader gives when the version lacks it. The fields are set alike for all versions, so the
    // conditions in the checks show the differences between them.
    const int32_t v = GetParam();
    ByteWriter w;
    HeaderValues h;
    h.objects = 2;
    h.streets = 2;
    h.nextStreet = 9;
    h.towns = v >= 9 ? 1 : 0;
    h.nextTown = v >= 9 ? 4 : 0;
    WriteHeader(w, v, h);
    // Streets come before towns, and the header's two counts tell the reader where one list ends.
    // The codes 3, 7 and 2 are not the positions of the records, so a reader that numbered them
    // itself would be caught.
    WriteDictionaryRecord(w, 3, Cp("ЛЕНИНА"));
    WriteDictionaryRecord(w, 7, Cp("МИРА"));
    if (v >= 9) WriteDictionaryRecord(w, 2, Cp("ОБРАЗЦОВСК"));

    Fixed f;
    f.id = 1001;
    f.reserved = -5;
    f.reservedByte = 7;
    // Stored bounds that do not match the points: they must not be trusted.
    f.storedBounds = Box(900, 900, 1000, 1000);
    f.cx = 11.5f;
    f.cy = 22.5f;
    f.layer = -3;
    f.category = 4321;
    f.locked = 1;
    f.kind = cPolygon;
    f.count = 3;
    f.alpha = 200;
    f.penColor = 0x112233;
    f.penStyle = 2;
    // Versions before 13 hold an integer here, so they get a whole width; the fraction in later
    // ones shows that the float is read as a float.
    f.penWidth = v >= 13 ? 2.5f : 3.0f;
    f.penFlags = 1;
    f.brushColor = 0x445566;
    f.brushStyle = 4;
    f.hasAddress = 1;
    f.hasExtra = 1;
    f.height = 12.5f;
    WriteFixed(w, v, f);
    WriteAddress(w, v, AddressValues{2, 3, "12A", 7, "5"});
    w.Bytes(ExtraPattern());
    WritePoints(w, {{10, 20}, {30, 20}, {30, 50}});
    WritePointEntry(w, v, 1002, cLine, {{-5, 7}, {15, 27}});

    TDataMap map;
    TLoadReport report = LoadBytes(map, w.Data());
    EXPECT_TRUE(report.Ok) << report.Error;
    EXPECT_FALSE(report.Truncated);
    EXPECT_EQ(report.DroppedEntries, 0);
    ASSERT_EQ(map.ObjectCount(), 2);

    const auto& rec = map.Object(0);
    EXPECT_EQ(rec.ID, 1001);
    EXPECT_EQ(rec.Rare().Reserved, v <= 3 ? -1 : -5);
    EXPECT_EQ(rec.Rare().ReservedByte, v <= 3 ? 0 : 7);
    EXPECT_EQ(rec.Layer, -3);
    EXPECT_EQ(rec.Category, 4321);
    EXPECT_EQ(rec.Locked, 1);
    EXPECT_EQ(rec.Kind, cPolygon);
    EXPECT_EQ(rec.Count, 3);
    EXPECT_EQ(rec.Alpha, v >= 12 ? 200 : 255);
    EXPECT_EQ(rec.Pen.Color, 0x112233);
    EXPECT_EQ(rec.Pen.Style, 2);
    EXPECT_EQ(rec.Pen.Width, v >= 13 ? 2.5f : 3.0f);
    EXPECT_EQ(rec.Pen.Flags, 1);
    EXPECT_EQ(rec.Brush.Color, 0x445566);
    EXPECT_EQ(rec.Brush.Style, 4);
    EXPECT_EQ(rec.Height(), v >= 11 ? 12.5f : 0.0f);
    EXPECT_EQ(PointsOf(rec), (std::vector<TMapPoint>{{10, 20}, {30, 20}, {30, 50}}));
    // The box comes from the points and the pen and not from the corners stored around 900 to
    // 1000. A width of 3 gives 8.5 to 31.5 across, a width of 2.5 gives 8.75 to 31.25.
    EXPECT_EQ(BoundsCorners(rec), Box(10, 20, 30, 50, rec.Pen.Width));
    // The oldest streams have no centre: it is set as for a new object.
    EXPECT_EQ(rec.CenterX, v <= 3 ? 20.0f : 11.5f);
    EXPECT_EQ(rec.CenterY, v <= 3 ? 35.0f : 22.5f);

    ASSERT_EQ(rec.HasAddress, 1);
    EXPECT_EQ(rec.Address().Town, v >= 9 ? 2 : -1);
    EXPECT_EQ(rec.Address().Street, 3);
    EXPECT_EQ(rec.Address().House.Str(), "12A");
    EXPECT_EQ(rec.Address().Street1, v >= 7 ? 7 : -1);
    EXPECT_EQ(rec.Address().House1.Str(), v >= 7 ? "5" : "");
    // Decoding ties the codes to the dictionaries read just before. Where the version has no town
    // or second street, the code is -1 and the text comes out empty.
    EXPECT_EQ(map.DecodeAddress(rec), (TAdres{v >= 9 ? Cp("ОБРАЗЦОВСК") : "", Cp("ЛЕНИНА"), "12A",
                                             v >= 7 ? Cp("МИРА") : "", v >= 7 ? "5" : ""}));
    ASSERT_EQ(rec.HasExtra, 1);
    ASSERT_TRUE(rec.Extra());
    EXPECT_EQ(rec.Extra()->Bytes, ExtraPattern());

    const auto& line = map.Object(1);
    EXPECT_EQ(line.ID, 1002);
    EXPECT_EQ(line.Kind, cLine);
    EXPECT_EQ(line.HasAddress, 0);
    EXPECT_EQ(PointsOf(line), (std::vector<TMapPoint>{{-5, 7}, {15, 27}}));

    EXPECT_EQ(map.Streets().Size(), 2u);
    EXPECT_EQ(map.StreetCode(Cp("МИРА")), 7);
    EXPECT_EQ(map.Towns().Size(), v >= 9 ? 1u : 0u);

    const TMapHeader& hd = map.Header();
    // The header keeps the signature field as raw bytes: the first is the length, 14 here, and the
    // characters follow. sizeof counts the closing zero of the literal, which is why it serves as
    // the end of the range.
    EXPECT_EQ(hd.Signature[0], sizeof(kSignature) - 1);
    EXPECT_EQ(std::string(hd.Signature.begin() + 1, hd.Signature.begin() + sizeof(kSignature)), kSignature);
    EXPECT_EQ(hd.NameMap, "Test city");
    EXPECT_EQ(hd.CreatedBy, "stream test");
    EXPECT_EQ(hd.Mashtab, 250);
    EXPECT_EQ(hd.CreationDate, 41000.25);
    EXPECT_EQ(hd.ObjectCount, 2);
    EXPECT_EQ(hd.NextID, 500);
    // Versions before 10 store no scale, and the reader puts 100 there.
    EXPECT_EQ(hd.Scale, v >= 10 ? 42.5 : 100.0);
    EXPECT_EQ(hd.XWind, 125.5f);
    EXPECT_EQ(hd.YWind, -64.25f);
    EXPECT_EQ(hd.StreetCount, 2);
    EXPECT_EQ(hd.NextStreetCode, 9);
    EXPECT_EQ(hd.TownCount, v >= 9 ? 1 : 0);
    EXPECT_EQ(hd.NextTownCode, v >= 9 ? 4 : 0);
}

// Kind data of one version: ellipses, texts, notes and pictures, each
// followed by the next entry, and a last line that must land intact.
TEST_P(OlderStreamVersion, KindDataConverts) {
    // The entries are written to a buffer of their own first, because how many there are depends
    // on the version and the header in front has to declare that number.
    const int32_t v = GetParam();
    const std::string label = Cp("УЛ. МИРА");
    const TMpxMapZametka note{7.5f, 8.5f, "Znaki", "Note3", Cp("Встреча у входа")};
    const std::array<TMapPoint, 4> corners{TMapPoint{1, 2}, {65, 2}, {65, 50}, {1, 50}};
    const Bytes image{'B', 'M', 1, 2, 3, 4, 5};

    ByteWriter body;
    int32_t objects = 0;

    WritePointEntry(body, v, 11, cEllipse, {{100, 200}, {140, 260}});
    ++objects;

    if (v >= 4) {  // the text block of versions 1..3 is not documented
        Fixed f;
        f.id = 12;
        f.kind = cText;
        if (v <= 7) {
            f.count = 88;
            WriteFixed(body, v, f);
            // Version 5 keeps whole degrees, the others tenths.
            WriteOldTextBlock(body, 5, 6, v == 5 ? 45 : 450, 1, 12, label);
        } else {
            // From version 8 on the count covers the block exactly: 21 bytes, the characters and
            // one closing zero.
            f.count = TextBlockSize(label, 1);
            WriteFixed(body, v, f);
            WriteTextBlock(body, v, TMpxMapText{5, 6, 450, 1, v >= 13 ? 12.5f : 12.0f, label}, {0});
        }
        ++objects;
    }
    if (v >= 5) {  // nor is the note block of versions 1..4
        Fixed f;
        f.id = 13;
        f.kind = cZametka;
        if (v <= 7) {
            f.count = 330;
            WriteFixed(body, v, f);
            WriteOldNoteBlock(body, note);
        } else {
            f.count = NoteBlockSize(note.Text, 1);
            WriteFixed(body, v, f);
            WriteNoteBlock(body, note, {0});
        }
        ++objects;
    }
    {
        Fixed f;
        f.id = 14;
        f.kind = cBitmap;
        // The count stays 42 although the image adds seven bytes and version 12 has a shorter
        // block. The length of the image is taken from the block itself.
        f.count = 42;
        WriteFixed(body, v, f);  // no picture block before version 12
        if (v >= 12) WritePictureBlock(body, v, corners, 1, 1, 0x00FF00, image, static_cast<int32_t>(image.size()));
        ++objects;
    }
    WritePointEntry(body, v, 99, cLine, {{1, 2}, {3, 4}});
    ++objects;

    ByteWriter w;
    HeaderValues h;
    h.objects = objects;
    WriteHeader(w, v, h);
    w.Bytes(body.Data());

    TDataMap map;
    TLoadReport report = LoadBytes(map, w.Data());
    EXPECT_TRUE(report.Ok) << report.Error;
    EXPECT_EQ(report.DroppedEntries, 0);
    EXPECT_FALSE(report.Truncated);
    ASSERT_EQ(map.ObjectCount(), objects);
    int32_t at = 0;

    // The objects are read back with a running position, under the same version conditions as they
    // were written. A new kind has to be added in both places, in the same order.
    const auto& ellipse = map.Object(at++);
    EXPECT_EQ(ellipse.ID, 11);
    if (v <= 11) {  // two opposite corners become the four corners of the box
        EXPECT_EQ(ellipse.Count, 4);
        EXPECT_EQ(PointsOf(ellipse), (std::vector<TMapPoint>{{100, 200}, {140, 200}, {140, 260}, {100, 260}}));
    } else {
        EXPECT_EQ(ellipse.Count, 2);
        EXPECT_EQ(PointsOf(ellipse), (std::vector<TMapPoint>{{100, 200}, {140, 260}}));
    }
    EXPECT_EQ(BoundsCorners(ellipse), Box(100, 200, 140, 260));

    if (v >= 4) {
        const auto& text = map.Object(at++);
        EXPECT_EQ(text.ID, 12);
        EXPECT_EQ(text.Kind, cText);
        // Old blocks are turned into the current form: 21 bytes, the label and one zero. The eight
        // characters here give 30, where versions 4 to 7 stored a block of 88.
        EXPECT_EQ(text.Count, static_cast<int32_t>(label.size()) + 22);
        ASSERT_TRUE(text.BlockData());
        EXPECT_EQ(text.BlockData()->Bytes.size(), static_cast<size_t>(text.Count));
        TMpxMapText t = DecodeText(text.BlockData()->Bytes);
        EXPECT_EQ(t.X, 5.0f);
        EXPECT_EQ(t.Y, 6.0f);
        EXPECT_EQ(t.Angle, 450);
        EXPECT_EQ(t.Font, 1);
        EXPECT_EQ(t.Size, v >= 13 ? 12.5f : 12.0f);
        EXPECT_EQ(t.Text, label);
    }
    if (v >= 5) {
        const auto& z = map.Object(at++);
        EXPECT_EQ(z.ID, 13);
        EXPECT_EQ(z.Kind, cZametka);
        // Likewise the fixed 330 bytes of an old note shrink to 74, its characters and a closing
        // zero, 90 for this text.
        EXPECT_EQ(z.Count, static_cast<int32_t>(note.Text.size()) + 75);
        ASSERT_TRUE(z.BlockData());
        TMpxMapZametka got = DecodeZametka(z.BlockData()->Bytes);
        EXPECT_EQ(got.X, note.X);
        EXPECT_EQ(got.Y, note.Y);
        EXPECT_EQ(got.NameLib, note.NameLib);
        EXPECT_EQ(got.NamePic, note.NamePic);
        EXPECT_EQ(got.Text, note.Text);
        // A note has one anchor and no extent of its own, so with a pen of width zero the box
        // closes to a single point.
        EXPECT_EQ(BoundsCorners(z), Box(7.5f, 8.5f, 7.5f, 8.5f));
    }
    {
        const auto& pic = map.Object(at++);
        EXPECT_EQ(pic.ID, 14);
        EXPECT_EQ(pic.Kind, cBitmap);
        auto bmp = pic.BitmapData();
        if (v >= 12) {
            ASSERT_TRUE(bmp);
            EXPECT_EQ(bmp->Corners, corners);
            EXPECT_EQ(bmp->Format, 1);
            // Version 12 has no transparency: white is the transparent colour, switched off.
            EXPECT_EQ(bmp->Transparent, v == 12 ? 0 : 1);
            EXPECT_EQ(bmp->TransparentColor, v == 12 ? 0xFFFFFF : 0x00FF00);
            EXPECT_EQ(bmp->Image, image);
            EXPECT_EQ(BoundsCorners(pic), Box(1, 2, 65, 50));
        } else {
            // Before version 12 the stream holds nothing for a picture, so both a record without
            // data and one with an empty image are accepted.
            EXPECT_TRUE(!bmp || bmp->Image.empty());
        }
    }
    const auto& last = map.Object(at++);
    EXPECT_EQ(last.ID, 99);
    EXPECT_EQ(PointsOf(last), (std::vector<TMapPoint>{{1, 2}, {3, 4}}));
}

// The end of Range is not included, so this runs versions 1 to 14.
INSTANTIATE_TEST_SUITE_P(Versions1To14, OlderStreamVersion, ::testing::Range(1, 15),
                         [](const auto& info) { return "V" + std::to_string(info.param); });

// Version 5's whole degrees become tenths as the same turn, however many
// turns a damaged or hostile stream gives: no overflow on the way.
TEST(OlderStreamVersion5, TextAnglesOfAnySizeBecomeTenthsOfTheSameTurn) {
    // Whole turns are taken off before multiplying by ten. 1216209987 leaves 27 degrees, so 270
    // tenths, while ten times the number itself would not fit 32 bits. The remainder keeps its
    // sign: INT32_MIN leaves -128, so -1280.
    const std::pair<int32_t, int32_t> angles[] = {
        {45, 450}, {-90, -900}, {359, 3590}, {1216209987, (1216209987 % 360) * 10}, {INT32_MIN, (INT32_MIN % 360) * 10}};
    ByteWriter body;
    int32_t id = 1;
    for (const auto& [degrees, tenths] : angles) {
        Fixed f;
        f.id = id++;
        f.kind = cText;
        f.count = 88;
        WriteFixed(body, 5, f);
        WriteOldTextBlock(body, 5, 6, degrees, 1, 12, "A");
    }
    ByteWriter w;
    HeaderValues h;
    h.objects = static_cast<int32_t>(std::size(angles));
    WriteHeader(w, 5, h);
    w.Bytes(body.Data());
    TDataMap map;
    const TLoadReport report = LoadBytes(map, w.Data());
    ASSERT_TRUE(report.Ok) << report.Error;
    ASSERT_EQ(map.ObjectCount(), h.objects);
    for (int32_t i = 0; i < h.objects; ++i)
        EXPECT_EQ(DecodeText(map.Object(i).BlockData()->Bytes).Angle, angles[i].second) << angles[i].first;
}

// ------------------------------------------------------------------ edge cases

TEST(MapStreamEdgeCases, ZeroObjectCountReadsNoDictionariesAndReportsFullProgress) {
    ByteWriter w;
    HeaderValues h;
    h.objects = 0;
    h.streets = 2;
    h.towns = 1;
    // The header promises streets and towns, and the records and even an entry are there. With no
    // objects declared the reader stops behind the header and leaves them alone, and progress is
    // still reported once.
    WriteHeader(w, 14, h);
    WriteDictionaryRecord(w, 1, "A");
    WriteDictionaryRecord(w, 2, "B");
    WriteDictionaryRecord(w, 3, "C");
    WritePointEntry(w, 14, 1, cPolygon, {{0, 0}, {1, 1}});

    TDataMap map;
    std::vector<int32_t> progress;
    map.OnProgress = [&](int32_t p) { progress.push_back(p); };
    TLoadReport report = LoadBytes(map, w.Data());
    EXPECT_TRUE(report.Ok);
    EXPECT_EQ(map.ObjectCount(), 0);
    EXPECT_TRUE(map.Streets().Empty());
    EXPECT_TRUE(map.Towns().Empty());
    EXPECT_EQ(progress, std::vector<int32_t>{100});
}

TEST(MapStreamEdgeCases, RepeatedDictionaryNameKeepsTheFirstCode) {
    ByteWriter w;
    HeaderValues h;
    h.objects = 1;
    h.streets = 3;
    h.towns = 2;
    WriteHeader(w, 14, h);
    // The repeats drop out of the dictionary but still take up their records. The reader has to
    // consume all three streets, or the first town would be read from the wrong place.
    WriteDictionaryRecord(w, 3, Cp("МИРА"));
    WriteDictionaryRecord(w, 9, Cp("МИРА"));
    WriteDictionaryRecord(w, 4, Cp("мира"));  // the same name once upper-cased
    WriteDictionaryRecord(w, 1, Cp("ГОРОД"));
    WriteDictionaryRecord(w, 2, Cp("ГОРОД"));
    WritePointEntry(w, 14, 1, cPolygon, {{0, 0}});

    TDataMap map;
    LoadBytes(map, w.Data());
    EXPECT_EQ(map.Streets().Size(), 1u);
    EXPECT_EQ(map.StreetCode(Cp("МИРА")), 3);
    EXPECT_EQ(map.StreetName(3), Cp("МИРА"));
    // A dropped record leaves no trace of its code, so an object that used code 9 would find no
    // name for it.
    EXPECT_EQ(map.StreetName(9), "");
    EXPECT_EQ(map.StreetName(4), "");
    EXPECT_EQ(map.Towns().Size(), 1u);
    // The lookup is given in lower case and still finds the name stored in capitals.
    EXPECT_EQ(map.TownCode(Cp("город")), 1);
    EXPECT_EQ(map.TownName(2), "");
    EXPECT_EQ(map.ObjectCount(), 1);
}

// Entries with unusual data, each followed by a line that must still be read.
struct OddEntryCase {
    // The write function puts one entry with ID 1 into the stream and check gets the record loaded
    // from it. The line behind it, ID 2, is added by the test itself.
    const char* name;
    std::function<void(ByteWriter&)> write;
    std::function<void(const TMpxMapObjectMem&)> check;
};

TEST(MapStreamEdgeCases, OddEntriesLoadAndTheNextEntryFollows) {
    const std::string label = "Main St";
    // The first byte is the usual closing zero and four marked bytes follow. The count becomes 21
    // + 7 + 5 = 33, and the loaded block has to keep the surplus.
    const Bytes surplus{0, 0xEE, 0xDD, 0xCC, 0xBB};
    const std::vector<OddEntryCase> cases = {
        {"group with no children",
         [](ByteWriter& w) {
             Fixed f;
             f.id = 1;
             f.kind = cGroup;
             f.count = 0;
             WriteFixed(w, 14, f);
         },
         [](const TMpxMapObjectMem& rec) {
             EXPECT_EQ(rec.Kind, cGroup);
             // An empty group still has a list of children, one with nothing in it, so code that
             // walks the children of a group needs no separate null case here.
             EXPECT_EQ(rec.Count, 0);
             ASSERT_NE(rec.Children(), nullptr);
             EXPECT_TRUE(rec.Children()->empty());
         }},
        {"text with surplus bytes after its characters",
         [&](ByteWriter& w) {
             Fixed f;
             f.id = 1;
             f.kind = cText;
             f.count = TextBlockSize(label, surplus.size());
             WriteFixed(w, 14, f);
             WriteTextBlock(w, 14, TMpxMapText{3, 4, 900, 0, 15.5f, label}, surplus);
         },
         [&](const TMpxMapObjectMem& rec) {
             EXPECT_EQ(rec.Kind, cText);
             EXPECT_EQ(rec.Count, TextBlockSize(label, surplus.size()));
             ASSERT_TRUE(rec.BlockData());
             const std::span<const uint8_t> bytes = rec.BlockData()->Bytes;
             ASSERT_EQ(bytes.size(), static_cast<size_t>(rec.Count));
             EXPECT_TRUE(std::equal(surplus.begin(), surplus.end(), bytes.end() - static_cast<ptrdiff_t>(surplus.size())));
             TMpxMapText t = DecodeText(bytes);
             EXPECT_EQ(t.Text, label);
             EXPECT_EQ(t.Angle, 900);
             EXPECT_EQ(t.Size, 15.5f);
         }},
        {"picture with an empty image",
         [](ByteWriter& w) {
             Fixed f;
             f.id = 1;
             f.kind = cBitmap;
             f.count = 42;
             WriteFixed(w, 14, f);
             WritePictureBlock(w, 14, {TMapPoint{0, 0}, {10, 0}, {10, 5}, {0, 5}}, 0, 0, 0, {}, 0);
         },
         [](const TMpxMapObjectMem& rec) {
             EXPECT_EQ(rec.Kind, cBitmap);
             ASSERT_TRUE(rec.BitmapData());
             EXPECT_TRUE(rec.BitmapData()->Image.empty());
             EXPECT_EQ(rec.BitmapData()->Corners[2], (TMapPoint{10, 5}));
         }},
        {"kind beyond the known ones",
         [](ByteWriter& w) {
             Fixed f;
             f.id = 1;
             f.kind = 12;
             // A count without data behind it. If the reader took the 77 as a length for a kind it
             // does not know, it would run over the line that follows.
             f.count = 77;
             WriteFixed(w, 14, f);
         },
         [](const TMpxMapObjectMem& rec) {
             EXPECT_EQ(rec.Kind, 12);
             EXPECT_EQ(rec.Count, 77);
         }},
    };
    // One map is used for all the cases, so a load that left something of the case before would
    // show in the IDs.
    TDataMap map;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = Stream14(2, [&](ByteWriter& w) {
            c.write(w);
            WritePointEntry(w, 14, 2, cLine, {{5, 6}, {7, 8}});
        });
        TLoadReport report = LoadBytes(map, stream);
        EXPECT_EQ(report.DroppedEntries, 0);
        EXPECT_FALSE(report.Truncated);
        ASSERT_EQ(TopIds(map), (std::vector<int32_t>{1, 2}));
        c.check(map.Object(0));
        EXPECT_EQ(PointsOf(map.Object(1)), (std::vector<TMapPoint>{{5, 6}, {7, 8}}));
    }
}

TEST(MapStreamEdgeCases, BytesAfterTheLastObjectAreIgnored) {
    // Three bytes and an integer follow, too little for an entry. The reader goes by the declared
    // count and does not look at what lies behind the last object.
    Bytes stream = Stream14(1, [](ByteWriter& w) {
        WritePointEntry(w, 14, 1, cPolygon, {{0, 0}, {4, 4}});
        w.Zeros(3);
        w.I32(-1);
    });
    TDataMap map;
    TLoadReport report = LoadBytes(map, stream);
    EXPECT_TRUE(report.Ok);
    EXPECT_FALSE(report.Truncated);
    EXPECT_EQ(report.DroppedEntries, 0);
    EXPECT_EQ(TopIds(map), std::vector<int32_t>{1});
}

// ------------------------------------------------------------------ events

Bytes PolygonsStream(int32_t n) {
    // Object i is a stroke at x = i from y = 0 to 1 with ID i + 1. Tests that use this stream
    // derive the extents from that: three objects reach from 0 to 2 across.
    return Stream14(n, [n](ByteWriter& w) {
        for (int32_t i = 0; i < n; ++i) WritePointEntry(w, 14, i + 1, cPolygon, {{float(i), 0}, {float(i), 1}});
    });
}

TEST(MapStreamLoadEvents, ProgressEveryHundredObjectsAndOnceAtTheEnd) {
    // The percentage is rounded: of 150 objects the hundredth gives 66.7, so 67. With exactly 100
    // objects the report for the hundredth and the closing one both say 100.
    const struct {
        int32_t objects;
        std::vector<int32_t> progress;
    } cases[] = {
        {0, {100}},
        {1, {100}},
        {99, {100}},
        {100, {100, 100}},
        {150, {67, 100}},
        {250, {40, 80, 100}},
    };
    TDataMap map;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objects);
        std::vector<int32_t> progress;
        map.OnProgress = [&](int32_t p) { progress.push_back(p); };
        LoadBytes(map, PolygonsStream(c.objects));
        EXPECT_EQ(map.ObjectCount(), c.objects);
        EXPECT_EQ(progress, c.progress);
    }
}

struct EventLog {
    std::vector<std::string> events;
};

// Writes into a log shared with the map's own events, so that the order between the two sources
// can be checked. It holds a reference, so the log has to outlive it.
class LoggingUndo : public TMapUndoHooks {
public:
    explicit LoggingUndo(EventLog& log) : m_log(log) {}
    void Record(Kind, const std::vector<int32_t>&) override { m_log.events.push_back("undo-record"); }
    void Clear() override { m_log.events.push_back("undo-clear"); }

private:
    EventLog& m_log;
};

TEST(MapStreamLoadEvents, EventsFireInOrder) {
    TDataMap map;
    EventLog log;
    LoggingUndo undo(log);
    map.SetUndoHooks(&undo);
    map.OnBeforeLoad = [&] { log.events.push_back("before-load"); };
    map.OnAfterLoad = [&] { log.events.push_back("after-load"); };
    map.OnProgress = [&](int32_t p) { log.events.push_back("progress " + std::to_string(p)); };
    HeaderValues h;
    h.scale = 25;
    Bytes stream = Stream14(150, [](ByteWriter& w) {
        for (int32_t i = 0; i < 150; ++i) WritePointEntry(w, 14, i, cPixel, {{1, 1}});
    }, h);
    LoadBytes(map, stream);
    // The read reports its progress and leaves the map alone; then the map is replaced.
    const std::vector<std::string> expected = {"progress 67", "progress 100", "undo-clear", "before-load", "undo-clear",
                                               "after-load"};
    EXPECT_EQ(log.events, expected);
    EXPECT_DOUBLE_EQ(map.Header().Scale, 25);  // without a view, the stored scale is kept as it is
    // The hooks object is declared after the map and so is destroyed before it. Taking it out here
    // keeps the map from holding a pointer to an object that is gone.
    map.SetUndoHooks(nullptr);
}

// While the map's contents are replaced (between its load events) the lock is off.
TEST(MapStreamLoadEvents, LockOptionIsOffDuringLoadAndRestoredAfter) {
    for (bool lockedBefore : {true, false}) {
        SCOPED_TRACE(lockedBefore);
        TDataMap map;
        map.Options.mpLocked = lockedBefore;
        std::vector<bool> seen;
        // The option is sampled at both ends of the replacement, where handlers run. Afterwards it
        // has to be back at what the owner had set, on or off.
        map.OnBeforeLoad = [&] { seen.push_back(map.Options.mpLocked); };
        map.OnAfterLoad = [&] { seen.push_back(map.Options.mpLocked); };
        LoadBytes(map, PolygonsStream(120));
        EXPECT_EQ(seen, (std::vector<bool>{false, false}));
        EXPECT_EQ(map.Options.mpLocked, lockedBefore);
    }
}

// A grid index that records what the loader asks of it.
class CountingIndex : public TMapIndexHooks {
public:
    explicit CountingIndex(TDataMap& map, bool active) : m_map(map), m_active(active) {}
    bool IsActive() const override { return m_active; }
    // Switching on notes how many objects the map has at that moment, which tells a rebuild after
    // the load from one made too early. The state given to the constructor is not recorded as a
    // rebuild.
    void SetActive(bool active) override {
        m_active = active;
        if (active) rebuildsAt.push_back(m_map.ObjectCount());
    }
    void Clear() override {}
    void Add(int32_t) override { ++adds; }
    TIndexCellRect CellRect(int32_t) const override { return {}; }
    void Remove(const TIndexCellRect&, int32_t) override {}
    void Renumber(int32_t, int32_t, int32_t) override {}

    int adds = 0;
    std::vector<int32_t> rebuildsAt;  // object count at each switch-on

private:
    TDataMap& m_map;
    bool m_active;
};

TEST(MapStreamLoadEvents, GridIndexIsBuiltOnceAfterAllObjectsAreIn) {
    for (bool active : {true, false}) {
        SCOPED_TRACE(active);
        TDataMap map;
        CountingIndex index(map, active);
        map.SetIndexHooks(&index);
        LoadBytes(map, PolygonsStream(230));
        // Adding objects one at a time during a load would show as adds. An active index is
        // instead switched on again once all 230 objects are in, and an inactive one is left off.
        EXPECT_EQ(index.adds, 0);
        EXPECT_EQ(index.rebuildsAt, active ? std::vector<int32_t>{230} : std::vector<int32_t>{});
        EXPECT_EQ(index.IsActive(), active);
        map.SetIndexHooks(nullptr);
    }
}

TEST(MapStreamLoadEvents, LoadingReplacesTheWholeMap) {
    TDataMap map;
    BuildSampleCity(map, TSampleCityOptions{300, 3, true});
    // Leaves an edit and a selection open on the old map. Both refer to an object that the load
    // removes, so they have to be gone afterwards.
    map.EditObject(5);
    map.SelectedObject = true;
    struct Positions : TMapPositionHooks {
        int cleared = 0;
        void Removed(int32_t) override {}
        void Inserted(int32_t) override {}
        void Moved(int32_t, int32_t) override {}
        void Cleared() override { ++cleared; }
    } positions;
    map.AddPositionHooks(&positions);
    ASSERT_GT(map.Streets().Size(), 0u);

    LoadBytes(map, PolygonsStream(3));
    EXPECT_EQ(TopIds(map), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(map.Streets().Empty());
    EXPECT_TRUE(map.Towns().Empty());
    EXPECT_FALSE(map.SelectedObject);
    EXPECT_FALSE(map.BufferValid());
    EXPECT_GT(positions.cleared, 0) << "the lists of positions outside the map are emptied";
    map.RemovePositionHooks(&positions);
    // The extents are those of the three new strokes; anything left from the city would widen
    // them.
    EXPECT_EQ(map.MinX(), 0.0f);
    EXPECT_EQ(map.MaxX(), 2.0f);
    EXPECT_EQ(map.MaxY(), 1.0f);
}

// ------------------------------------------------------------------ damaged streams

// A version-14 stream with dictionaries and one entry of each kind of data,
// with the byte range of every top-level entry.
struct LaidOutStream {
    // begin is the first byte of an entry and end is one past its last, both counted from the
    // start of the stream, so a cut at end keeps the entry whole.
    Bytes bytes;
    size_t dictionaryEnd = 0;
    struct Entry {
        int32_t id;
        size_t begin, end;
        bool group;
    };
    std::vector<Entry> entries;
};

LaidOutStream VariedStream() {
    LaidOutStream out;
    ByteWriter w;
    HeaderValues h;
    h.objects = 6;
    h.streets = 2;
    h.towns = 1;
    WriteHeader(w, 14, h);
    WriteDictionaryRecord(w, 0, Cp("ЛЕНИНА"));
    WriteDictionaryRecord(w, 1, Cp("МИРА"));
    WriteDictionaryRecord(w, 0, Cp("ОБРАЗЦОВСК"));
    out.dictionaryEnd = w.Size();
    // Takes the size of the stream before and after the write to get the range of the entry. The
    // ID is passed apart from the one written into the entry, and the two have to agree.
    auto entry = [&](int32_t id, bool group, auto&& write) {
        size_t begin = w.Size();
        write();
        out.entries.push_back({id, begin, w.Size(), group});
    };
    entry(1, false, [&] {
        Fixed f;
        f.id = 1;
        f.count = 3;
        f.hasAddress = 1;
        f.hasExtra = 1;
        WriteFixed(w, 14, f);
        WriteAddress(w, 14, AddressValues{0, 1, "7", -1, ""});
        w.Bytes(ExtraPattern());
        WritePoints(w, {{0, 0}, {10, 0}, {10, 10}});
    });
    entry(2, false, [&] {
        Fixed f;
        f.id = 2;
        f.kind = cText;
        f.count = TextBlockSize("Label", 1);
        WriteFixed(w, 14, f);
        WriteTextBlock(w, 14, TMpxMapText{1, 2, 0, 0, 12, "Label"}, {0});
    });
    entry(3, false, [&] {
        TMpxMapZametka z{3, 4, "Znaki", "Pic", "Note"};
        Fixed f;
        f.id = 3;
        f.kind = cZametka;
        f.count = NoteBlockSize(z.Text, 1);
        WriteFixed(w, 14, f);
        WriteNoteBlock(w, z, {0});
    });
    entry(4, false, [&] {
        Fixed f;
        f.id = 4;
        f.kind = cBitmap;
        f.count = 42;
        WriteFixed(w, 14, f);
        Bytes image(40, 0x42);
        WritePictureBlock(w, 14, {TMapPoint{0, 0}, {8, 0}, {8, 5}, {0, 5}}, 0, 0, 0, image, 40);
    });
    entry(5, true, [&] {
        Fixed f;
        f.id = 5;
        f.kind = cGroup;
        f.count = 2;
        WriteFixed(w, 14, f);
        // The children have IDs of their own but no ranges: for the cut test a group is one entry
        // from its fixed part to the last point of its second child.
        WritePointEntry(w, 14, 51, cLine, {{0, 0}, {5, 5}});
        WritePointEntry(w, 14, 52, cLine, {{5, 5}, {9, 9}, {12, 3}});
    });
    entry(6, false, [&] { WritePointEntry(w, 14, 6, cEllipse, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}); });
    out.bytes = std::move(w.Data());
    return out;
}

TEST(MapStreamDamage, StreamCutAnywhereKeepsTheEntriesBeforeTheCut) {
    const LaidOutStream full = VariedStream();
    {
        // The uncut stream must load whole first. Otherwise entries missing after a cut could be
        // the fault of the fixture.
        TDataMap whole;
        LoadBytes(whole, full.bytes);
        ASSERT_EQ(TopIds(whole), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    }
    TDataMap map, viaBlob;
    for (size_t cut = 0; cut < full.bytes.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        // A separate buffer of exactly the cut size, so that any read past it is a real overrun.
        const Bytes prefix(full.bytes.begin(), full.bytes.begin() + static_cast<ptrdiff_t>(cut));
        TLoadReport report = LoadBytes(map, prefix);
        // Inside the 615 bytes of the header nothing can be kept. Whether the load counts as
        // failed or as truncated is left open there, but no object may appear.
        if (cut < 615) {
            EXPECT_TRUE(!report.Ok || report.Truncated);
            EXPECT_EQ(map.ObjectCount(), 0);
            continue;
        }
        // This holds also when the cut falls exactly between two entries, since the header still
        // declares six.
        EXPECT_TRUE(report.Truncated);
        std::vector<int32_t> whole;
        const LaidOutStream::Entry* cutEntry = nullptr;
        for (const auto& e : full.entries) {
            // An entry ending at the cut is whole, and one that starts before the cut and ends
            // after it is cut. One that starts right at the cut is neither, for none of its bytes
            // are there.
            if (e.end <= cut) whole.push_back(e.id);
            else if (e.begin < cut && !cutEntry) cutEntry = &e;
        }
        std::vector<int32_t> ids = TopIds(map);
        // A group cut inside its last child may keep the children read before the cut.
        if (cutEntry && cutEntry->group && ids.size() == whole.size() + 1 && ids.back() == cutEntry->id) {
            // Two outcomes are accepted for a cut group: it is dropped, or it stays with fewer
            // than its two children. In the second case its ID is taken off so that the list of
            // whole entries can be compared.
            EXPECT_LT(map.Object(map.ObjectCount() - 1).Children()->size(), 2u);
            ids.pop_back();
        }
        EXPECT_EQ(ids, whole);
        EXPECT_EQ(map.Header().ObjectCount, map.ObjectCount());

        if (cut % 5 == 0) {  // the same through the inflater's refilled buffer
            // Here the deflated data is sound and what it holds is cut short, so the blob has to
            // end up with the same objects as the plain stream.
            TLoadReport blobReport = viaBlob.LoadMapBlob(DeflateRaw(prefix));
            EXPECT_EQ(TopIds(viaBlob), TopIds(map));
            EXPECT_EQ(blobReport.Truncated, report.Truncated);
        }
    }
}

// A case is judged by the top-level IDs, the truncated flag and the number of dropped entries.
// Damaged entries carry ID 66, which must not turn up anywhere in the map.
struct DamageCase {
    const char* name;
    std::function<Bytes()> build;
    std::vector<int32_t> ids;  // top-level IDs that must load, in order
    bool truncated;
    int32_t dropped;
};

void Poly(ByteWriter& w, int32_t id) { WritePointEntry(w, 14, id, cPolygon, {{0, 0}, {3, 0}, {3, 3}}); }
void Line(ByteWriter& w, int32_t id) { WritePointEntry(w, 14, id, cLine, {{1, 1}, {2, 2}}); }

Bytes WithDictionaries(int32_t streets, int32_t towns, int32_t records, int32_t objects) {
    ByteWriter w;
    HeaderValues h;
    h.objects = objects;
    h.streets = streets;
    h.towns = towns;
    WriteHeader(w, 14, h);
    // The number of records written is separate from the counts declared. With 1000 streets
    // declared and 2 present, the reader takes the 80 bytes of the polygon for further names and
    // runs out, so no object loads.
    for (int32_t k = 0; k < records; ++k) WriteDictionaryRecord(w, static_cast<int16_t>(k), "S" + std::to_string(k));
    Poly(w, 1);
    return std::move(w.Data());
}

TEST(MapStreamDamage, DamagedEntriesAreDroppedAndReadingGoesOn) {
    const std::vector<DamageCase> cases = {
        {"object count beyond the data", [] { return Stream14(10, [](ByteWriter& w) { Poly(w, 1); Line(w, 2); }); }, {1, 2}, true, 0},
        {"negative object count", [] { return Stream14(-4, [](ByteWriter& w) { Poly(w, 1); Line(w, 2); }); }, {}, false, 0},
        {"street count beyond the data", [] { return WithDictionaries(1000, 0, 2, 1); }, {}, true, 0},
        {"negative street count", [] { return WithDictionaries(-1, 0, 0, 1); }, {1}, false, 0},
        {"negative town count", [] { return WithDictionaries(1, -7, 1, 1); }, {1}, false, 0},
        {"negative point count",
         [] {
             return Stream14(2, [](ByteWriter& w) {
                 Fixed f;
                 f.id = 66;
                 // Nothing follows the fixed part, so the line starts right behind it. The reader
                 // can drop this entry and still be at the right place.
                 f.count = -1;
                 WriteFixed(w, 14, f);
                 Line(w, 2);
             });
         },
         {2}, false, 1},
        {"negative group count",
         [] {
             return Stream14(2, [](ByteWriter& w) {
                 Fixed f;
                 f.id = 66;
                 f.kind = cGroup;
                 f.count = -3;
                 WriteFixed(w, 14, f);
                 Line(w, 2);
             });
         },
         {2}, false, 1},
        {"text length beyond its block",
         [] {
             return Stream14(3, [](ByteWriter& w) {
                 Poly(w, 1);
                 Fixed f;
                 f.id = 66;
                 f.kind = cText;
                 // The count is true, 21 + 9 = 30, and the length inside claims 100. The reader
                 // has to go by the block for finding the next entry and drop this one.
                 f.count = 30;
                 WriteFixed(w, 14, f);
                 w.F32(0);
                 w.F32(0);
                 w.I32(0);
                 w.U8(0);
                 w.F32(12);
                 w.I32(100);  // a hundred characters claimed, nine there
                 w.Bytes(Bytes(9, 'x'));
                 Line(w, 2);
             });
         },
         {1, 2}, false, 1},
        {"negative text length",
         [] {
             return Stream14(2, [](ByteWriter& w) {
                 Fixed f;
                 f.id = 66;
                 f.kind = cText;
                 // 17 zeros, the length and one closing byte make 22, so the block is as long as
                 // its count says and just the length inside is wrong.
                 f.count = 22;
                 WriteFixed(w, 14, f);
                 w.Zeros(17);
                 w.I32(-1);
                 w.U8(0);
                 Line(w, 2);
             });
         },
         {2}, false, 1},
        {"negative note length",
         [] {
             return Stream14(2, [](ByteWriter& w) {
                 Fixed f;
                 f.id = 66;
                 f.kind = cZametka;
                 // Built like the text case: 70 bytes of zeros, the length and a closing byte make
                 // 75, and the line behind them stays in reach.
                 f.count = 75;
                 WriteFixed(w, 14, f);
                 w.Zeros(70);
                 w.I32(-5);
                 w.U8(0);
                 Line(w, 2);
             });
         },
         {2}, false, 1},
        {"negative picture size",
         [] {
             return Stream14(2, [](ByteWriter& w) {
                 Fixed f;
                 f.id = 66;
                 f.kind = cBitmap;
                 f.count = 42;
                 WriteFixed(w, 14, f);
                 WritePictureBlock(w, 14, {}, 0, 0, 0, {}, -1);
                 Line(w, 2);
             });
         },
         {2}, false, 1},
        {"damaged child of a group",
         [] {
             return Stream14(2, [](ByteWriter& w) {
                 Fixed g;
                 g.id = 1;
                 g.kind = cGroup;
                 g.count = 2;
                 WriteFixed(w, 14, g);
                 // A bad child costs the group that child and not its life. The group stays at the
                 // top level, its sibling is still read and the line behind the group follows.
                 Fixed bad;
                 bad.id = 66;
                 bad.count = -1;
                 WriteFixed(w, 14, bad);
                 Line(w, 12);
                 Line(w, 2);
             });
         },
         {1, 2}, false, 1},
    };
    TDataMap map;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLoadReport report = LoadBytes(map, c.build());
        EXPECT_EQ(TopIds(map), c.ids);
        EXPECT_EQ(report.Truncated, c.truncated);
        EXPECT_EQ(report.DroppedEntries, c.dropped);
        EXPECT_EQ(map.Header().ObjectCount, map.ObjectCount());
        for (const auto& rec : map.Objects()) {
            if (auto children = rec.Children()) {
                // After a child is dropped the count has to match the children that are left,
                // since it is what a writer would store and a reader would then expect.
                EXPECT_EQ(rec.Count, static_cast<int32_t>(children->size()));
                for (const auto& child : *children) EXPECT_NE(child.ID, 66);
            }
        }
    }
}

// Lengths and counts far beyond the data: refused without reading or
// allocating for them, and what came before is kept.
TEST(MapStreamDamage, HugeCountsAreRefused) {
    // Puts the damaged entry between a good polygon and a good line and declares three objects.
    // The polygon must stay; whether the line can still be reached depends on the case, so it is
    // not checked.
    auto damaged = [](auto&& writeDamaged) {
        return Stream14(3, [&](ByteWriter& w) {
            Poly(w, 1);
            writeDamaged(w);
            Line(w, 2);
        });
    };
    auto fixedOf = [](uint8_t kind, int32_t count) {
        Fixed f;
        f.id = 66;
        f.kind = kind;
        f.count = count;
        return f;
    };
    const struct {
        const char* name;
        Bytes stream;
        // False where the damage lies in the dictionaries: they come before the objects, so a
        // count that runs through the rest of the stream swallows the polygon as well.
        bool firstKept;
    } cases[] = {
        {"point count", damaged([&](ByteWriter& w) {
             WriteFixed(w, 14, fixedOf(cPolygon, kInt32Max));
             WritePoints(w, {{1, 1}, {2, 2}});
         }), true},
        {"text block size", damaged([&](ByteWriter& w) {
             WriteFixed(w, 14, fixedOf(cText, kInt32Max));
             WriteTextBlock(w, 14, TMpxMapText{0, 0, 0, 0, 10, "x"}, {0});
         }), true},
        {"note block size", damaged([&](ByteWriter& w) {
             WriteFixed(w, 14, fixedOf(cZametka, kInt32Max));
             WriteNoteBlock(w, TMpxMapZametka{0, 0, "a", "b", "c"}, {0});
         }), true},
        {"picture size", damaged([&](ByteWriter& w) {
             WriteFixed(w, 14, fixedOf(cBitmap, 42));
             WritePictureBlock(w, 14, {}, 0, 0, 0, Bytes(8, 1), kInt32Max);
         }), true},
        {"group count", damaged([&](ByteWriter& w) {
             WriteFixed(w, 14, fixedOf(cGroup, kInt32Max));
             Line(w, 67);
         }), true},
        {"object count", Stream14(kInt32Max, [](ByteWriter& w) { Poly(w, 1); }), true},
        {"street count", WithDictionaries(kInt32Max, 0, 3, 1), false},
        {"town count", WithDictionaries(0, kInt32Max, 3, 1), false},
    };
    TDataMap map;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLoadReport report = LoadBytes(map, c.stream);
        // Either answer is accepted, a stream that ended too soon or an entry dropped, but a load
        // that reports neither would hide the loss.
        EXPECT_TRUE(report.Truncated || report.DroppedEntries > 0);
        std::vector<int32_t> ids = TopIds(map);
        if (c.firstKept) {
            ASSERT_FALSE(ids.empty());
            EXPECT_EQ(ids.front(), 1);
        }
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 66), 0);
        EXPECT_LE(map.ObjectCount(), 3);
    }
}

// The list is sized once for the declared count when the bytes can hold that
// many entries; a count they cannot hold reserves no more than they could.
TEST(MapStreamDamage, TheListIsReservedForTheDeclaredCountOnlyWhenItIsPlausible) {
    constexpr size_t kSmallestEntry = 56;  // the fixed part of a version-14 entry
    const size_t freshCapacity = TDataMap().Objects().capacity();
    // Larger than a fresh list, and than a large city: the count is taken as declared.
    const int32_t many = std::max(static_cast<int32_t>(freshCapacity) * 3 / 2, 300000);
    const struct {
        const char* name;
        int32_t declared;
        int32_t present;
        bool asBlob;
    } cases[] = {
        {"honest count beyond a fresh list", many, many, false},
        {"honest count in a blob", many, many, true},
        {"huge count, three entries", kInt32Max, 3, false},
        {"huge count, three entries in a blob", kInt32Max, 3, true},
        {"count of many, bytes for a few", many, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = Stream14(c.declared, [&](ByteWriter& w) {
            for (int32_t id = 1; id <= c.present; ++id) Line(w, id);
        });
        TDataMap map;
        TLoadReport report;
        size_t possibleBytes = stream.size();
        if (c.asBlob) {
            const Bytes blob = DeflateRaw(stream);
            // All a blob tells before it is inflated is how far it could inflate.
            possibleBytes = blob.size() * 1032;
            report = map.LoadMapBlob(blob);
        } else {
            report = LoadBytes(map, stream);
        }
        EXPECT_TRUE(report.Ok);
        EXPECT_EQ(map.ObjectCount(), c.present);
        EXPECT_EQ(report.Truncated, c.declared != c.present);
        const size_t capacity = map.Objects().capacity();
        if (c.declared == c.present) {
            EXPECT_GE(capacity, static_cast<size_t>(c.declared));
        }
        // Ten lines make 615 + 10 * 72 = 1335 bytes, room for 23 entries of 56 bytes, so the list
        // may reserve 123 at most or stay at its starting size.
        EXPECT_LE(capacity, std::max(freshCapacity, possibleBytes / kSmallestEntry + 100));
    }
}

// What is not a map is refused with a reason, and the map loaded before is
// gone: a stream of an unknown version, junk, and counts below zero.
TEST(MapStreamDamage, UnknownVersionsAndJunkAreRefused) {
    struct Case {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    for (int32_t version : {0, 15, -1, 1000}) {
        ByteWriter w;
        HeaderValues h;
        h.objects = 1;
        h.streets = 1;
        WriteHeader(w, 14, h);
        // The version lies behind the signature field of 41 bytes. The stream is written as
        // version 14 and just this number is changed, so nothing else can be the reason for the
        // refusal.
        std::memcpy(w.Data().data() + 41, &version, 4);
        WriteDictionaryRecord(w, 0, "A");
        Poly(w, 1);
        cases.push_back({"version " + std::to_string(version), w.Data()});
    }
    cases.push_back({"zeros", Bytes(4096, 0)});
    cases.push_back({"0xFF", Bytes(4096, 0xFF)});
    std::mt19937 random(7);
    for (int i = 0; i < 20; ++i) {
        // The sizes run from 1000 to 1703 bytes, more than a header needs, so the junk is not
        // refused merely for being short.
        Bytes junk(1000 + static_cast<size_t>(i) * 37);
        for (auto& b : junk) b = static_cast<uint8_t>(random());
        // Random bytes that happen to name a known version are not junk this test can tell.
        int32_t version = 0;
        std::memcpy(&version, junk.data() + 41, 4);
        if (version >= 1 && version <= kCurrentStreamVersion) continue;
        cases.push_back({"random " + std::to_string(i), junk});
    }
    for (int32_t objects : {-1, INT32_MIN}) {
        ByteWriter w;
        HeaderValues h;
        h.objects = objects;
        WriteHeader(w, 14, h);
        cases.push_back({"object count " + std::to_string(objects), w.Data()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDataMap map;
        // A sound map goes in first. An empty map after the refused load then shows that the old
        // contents were removed and not that there were none.
        LoadBytes(map, VariedStream().bytes);
        ASSERT_EQ(map.ObjectCount(), 6);
        bool afterLoad = false;
        map.OnAfterLoad = [&] { afterLoad = true; };
        const TLoadReport report = LoadBytes(map, c.bytes);
        EXPECT_FALSE(report.Ok);
        EXPECT_EQ(report.Failure, TLoadFailure::Damaged);
        // Searching backwards from position 0 can match just at the start, so this asks whether
        // the message begins with that text.
        EXPECT_EQ(report.Error.rfind("not a map stream: ", 0), 0u) << report.Error;
        EXPECT_EQ(map.ObjectCount(), 0);
        EXPECT_TRUE(map.Streets().Empty());
        EXPECT_TRUE(map.Towns().Empty());
        // The event fires for a refused stream too, so whoever listens learns that the map is now
        // empty.
        EXPECT_TRUE(afterLoad);
    }
    // A blob that inflates to zeros is junk too.
    TDataMap map;
    const TLoadReport report = map.LoadMapBlob(DeflateRaw(Bytes(100000, 0)));
    EXPECT_FALSE(report.Ok);
    EXPECT_EQ(report.Error.rfind("not a map stream: ", 0), 0u) << report.Error;
}

// A record without children gives 0 and a group one more than its deepest child, so a group of
// plain lines is 1.
int GroupDepth(const TMpxMapObjectMem& rec) {
    int deepest = 0;
    if (auto children = rec.Children())
        for (const auto& child : *children) deepest = std::max(deepest, GroupDepth(child));
    return rec.Kind == cGroup ? deepest + 1 : deepest;
}

bool HoldsId(const TMpxMapObjectMem& rec, int32_t id) {
    if (rec.ID == id) return true;
    if (auto children = rec.Children())
        for (const auto& child : *children)
            if (HoldsId(child, id)) return true;
    return false;
}

TEST(MapStreamDamage, GroupNestingIsBounded) {
    const struct {
        int32_t levels;
        bool whole;  // loads with the innermost polygon
    } cases[] = {{1, true}, {8, true}, {40, false}, {100000, false}};
    TDataMap map;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        Bytes stream = Stream14(1, [&](ByteWriter& w) {
            // A group's children follow it directly, so writing the fixed parts in a row nests
            // them, the first outermost. One polygon at the end closes all the levels.
            for (int32_t k = 0; k < c.levels; ++k) {
                Fixed g;
                g.id = 1000 + k;
                g.kind = cGroup;
                g.count = 1;
                WriteFixed(w, 14, g);
            }
            Poly(w, 777);
        });
        TLoadReport report = LoadBytes(map, stream);
        ASSERT_EQ(map.ObjectCount(), 1);
        const auto& top = map.Object(0);
        EXPECT_EQ(top.ID, 1000);
        if (c.whole) {
            EXPECT_EQ(GroupDepth(top), c.levels);
            EXPECT_TRUE(HoldsId(top, 777));
            EXPECT_EQ(report.DroppedEntries, 0);
        } else {
            // Where the nesting is cut off is left open between 8 and 33 levels. A reader that
            // followed all 100000 by recursion would run out of stack, so the bound has to come
            // from a limit of its own.
            EXPECT_LE(GroupDepth(top), 33);
            EXPECT_GE(GroupDepth(top), 8);
            EXPECT_FALSE(HoldsId(top, 777));
            EXPECT_GT(report.DroppedEntries, 0);
        }
    }
}

// ------------------------------------------------------------------ damaged blobs

Bytes SmallStream() { return Stream14(2, [](ByteWriter& w) { Poly(w, 1); Line(w, 2); }); }

Bytes ZlibWrapped(const Bytes& data) {
    // compressBound gives the worst case, and compress2 puts the true length into size, to which
    // the buffer is then cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

TEST(MapBlobDamage, BlobThatIsNotRawDeflateIsRejectedAndLeavesTheMapEmpty) {
    const Bytes stream = VariedStream().bytes;
    const Bytes good = DeflateRaw(stream);
    const std::string text = "this is not a map";
    // A gzip header of ten bytes goes in front of data that loads by itself, so just the wrapper
    // can be the cause of the refusal.
    Bytes gzipLike{0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0, 0x03};
    gzipLike.insert(gzipLike.end(), good.begin(), good.end());
    const struct {
        const char* name;
        Bytes blob;
    } cases[] = {
        {"zlib wrapper", ZlibWrapped(stream)},
        {"gzip wrapper", gzipLike},
        {"uncompressed stream", stream},
        {"plain text", Bytes(text.begin(), text.end())},
        {"empty blob", Bytes{}},
        {"deflate data cut short", Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDataMap map;
        // Each case starts from a loaded map, so the empty one at the end is the work of the
        // rejected blob.
        ASSERT_TRUE(map.LoadMapBlob(good).Ok);
        ASSERT_EQ(map.ObjectCount(), 6);
        TLoadReport report = map.LoadMapBlob(c.blob);
        EXPECT_FALSE(report.Ok);
        EXPECT_FALSE(report.Error.empty());
        EXPECT_EQ(map.ObjectCount(), 0);
        EXPECT_EQ(map.Header().ObjectCount, 0);
        EXPECT_TRUE(map.Streets().Empty());
        EXPECT_TRUE(map.Towns().Empty());

        Bytes out;
        std::string error;
        // The plain inflater has to reject the same blobs as the loader and give a reason,
        // including the empty one, which is not a finished deflate stream.
        EXPECT_FALSE(InflateRaw(c.blob, out, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(MapBlobDamage, InflationStopsAtTheLimit) {
    Bytes data(100000);
    // The bytes repeat with a slow drift, so they compress well and yet a piece lost or put in the
    // wrong place changes the result.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 7 + i / 300) % 251);
    const Bytes blob = DeflateRaw(data);
    const struct {
        uint64_t limit;
        bool ok;
    } cases[] = {{1000, false}, {99999, false}, {100000, true}, {0 /* by the blob's size */, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        Bytes out;
        std::string error;
        bool ok = InflateRaw(blob, out, error, c.limit);
        EXPECT_EQ(ok, c.ok) << error;
        if (c.ok) {
            EXPECT_TRUE(out == data);
            EXPECT_TRUE(error.empty());
        } else {
            EXPECT_FALSE(error.empty());
            EXPECT_LE(out.size(), c.limit);
        }
    }
}

// Raw deflate of `prefix` followed by `zeros` zero bytes, compressed in
// pieces so the inflated stream never exists in memory.
Bytes DeflateWithZeros(const Bytes& prefix, uint64_t zeros) {
    z_stream z{};
    // Negative window bits ask zlib for raw deflate without header or checksum, the form the
    // loader takes.
    EXPECT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out;
    Bytes chunk(1 << 20);
    const Bytes zeroPiece(1 << 20, 0);
    auto pump = [&](const uint8_t* data, size_t size, int flush) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(size);
        // deflate stops when the output piece is full. Going round until some room is left makes
        // sure that the input was taken in whole and nothing is held back for want of space.
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            deflate(&z, flush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
    };
    pump(prefix.data(), prefix.size(), Z_NO_FLUSH);
    while (zeros > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(zeros, zeroPiece.size()));
        zeros -= n;
        // zeros has been lowered already, so it is 0 for the last piece, which then finishes the
        // stream. At least one zero byte has to be asked for, or Z_FINISH is not reached.
        pump(zeroPiece.data(), n, zeros == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&z);
    return out;
}

TEST(MapBlobDamage, BlobInflatingFarBeyondItsSizeIsRejected) {
    // A street count that never ends keeps the reader asking for more, so the
    // whole blob is inflated: zeros, a thousand times its size.
    ByteWriter w;
    HeaderValues h;
    h.objects = 1;
    h.streets = kInt32Max;
    WriteHeader(w, 14, h);
    const Bytes blob = DeflateWithZeros(w.Data(), 64ull << 20);
    // Guards the fixture: if the limit for a blob of this size were above 64 MiB, the load would
    // end for another reason and the test would prove nothing.
    ASSERT_GT((64ull << 20), InflateLimit(blob.size()));

    TDataMap map;
    ASSERT_TRUE(map.LoadMapBlob(DeflateRaw(SmallStream())).Ok);
    TLoadReport report = map.LoadMapBlob(blob);
    EXPECT_FALSE(report.Ok);
    EXPECT_EQ(report.Failure, TLoadFailure::Damaged);
    // The wording tells this refusal from that of a broken deflate stream, which counts as damaged
    // as well.
    EXPECT_NE(report.Error.find("times its size"), std::string::npos) << report.Error;
    EXPECT_EQ(map.ObjectCount(), 0);
    EXPECT_TRUE(map.Streets().Empty());
}

// A small blob of empty entries would be millions of objects: it is refused
// by how far it inflates beyond its size, and the list never grows beyond
// what that limit could hold. (How long the refusal takes is a figure for the
// load benchmark, not for a test on a busy machine.)
TEST(MapBlobDamage, BlobOfEmptyEntriesIsRefusedByItsInflation) {
    ByteWriter w;
    HeaderValues h;
    h.objects = kInt32Max;
    WriteHeader(w, 14, h);
    // Zeros read as entries of 56 bytes would make about 4.7 million objects out of a blob under 2
    // MiB.
    const Bytes blob = DeflateWithZeros(w.Data(), 255ull << 20);
    ASSERT_LT(blob.size(), 2u << 20);

    TDataMap map;
    ASSERT_TRUE(map.LoadMapBlob(DeflateRaw(SmallStream())).Ok);
    TLoadReport report = map.LoadMapBlob(blob);
    EXPECT_FALSE(report.Ok);
    EXPECT_EQ(report.Failure, TLoadFailure::Damaged);
    EXPECT_FALSE(report.Error.empty());
    EXPECT_EQ(map.ObjectCount(), 0);
    // The bound is the number of smallest entries that the permitted output could hold, with a
    // little room, so the huge declared count has no say in it.
    EXPECT_LE(map.Objects().capacity(), InflateLimit(blob.size()) / 56 + 100);
}

// The limits follow the map: a blob may inflate to a fixed multiple of its
// size whatever that size, and a map's objects may take whatever memory the
// machine has. Only a map the machine cannot hold is refused, as too large
// (never as damaged), with about what it would need.
TEST(MapBlobLimits, LimitsGrowWithTheMapAndOnlyMemoryRefusesASoundMap) {
    // A small blob gets a fixed minimum, a larger one a multiple of its size. Where the product
    // would pass 64 bits it stays at the highest value, since a wrapped limit would refuse a sound
    // map.
    EXPECT_EQ(InflateLimit(10), kMinInflateLimit);
    EXPECT_EQ(InflateLimit(100ull << 20), kMaxInflateRatio * (100ull << 20));
    EXPECT_EQ(InflateLimit(UINT64_MAX / 2), UINT64_MAX);
    EXPECT_GT(MachineLoadMemory(), 0u);

    TDataMap source;
    BuildSampleCity(source, TSampleCityOptions{3000, 5, true});
    const Bytes blob = DeflateRaw(WriteMapStream(source));
    // Hands over the whole blob at the first call and an empty piece after that, which marks the
    // end. It remembers that it has given, so the loads in the loop below get a fresh one.
    const TBlobPieces whole = [&blob, given = false]() mutable {
        if (given) return std::span<const uint8_t>();
        given = true;
        return std::span<const uint8_t>(blob);
    };
    TDataMap map;
    const TLoadReport fits = map.LoadMapBlob(blob.size(), whole, false, 1ull << 30);
    ASSERT_TRUE(fits.Ok) << fits.Error;
    EXPECT_EQ(map.ObjectCount(), source.ObjectCount());

    for (uint64_t budget : {uint64_t{64} << 10, uint64_t{256} << 10}) {
        SCOPED_TRACE(budget);
        TDataMap small;
        TBlobPieces again = [&blob, given = false]() mutable {
            if (given) return std::span<const uint8_t>();
            given = true;
            return std::span<const uint8_t>(blob);
        };
        const TLoadReport refused = small.LoadMapBlob(blob.size(), again, false, budget);
        EXPECT_FALSE(refused.Ok);
        EXPECT_EQ(refused.Failure, TLoadFailure::TooLarge);
        EXPECT_NE(refused.Error.find("too large for this machine"), std::string::npos) << refused.Error;
        EXPECT_EQ(small.ObjectCount(), 0);
        // The estimate comes from the objects seen: within a factor of the real need.
        EXPECT_GT(refused.NeededBytes, budget);
        // The stream's size serves as the measure of the real need: the estimate may lie between
        // half of it and four times it, though the load stops long before the last object.
        EXPECT_GT(refused.NeededBytes, WriteMapStream(source).size() / 2);
        EXPECT_LT(refused.NeededBytes, WriteMapStream(source).size() * 4);
    }
}

// ------------------------------------------------------------------ check pass

class TempDirectory {
public:
    // The process ID keeps test programs running side by side apart, and the counter does so for
    // several directories within one of them.
    TempDirectory() {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("urbis_stream_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempDirectory() {
        // With an error code remove_all reports a failure there and does not throw, which would
        // end the program if it happened in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Objects 11, 12 and 14 cannot be drawn: a NaN coordinate, a NaN text anchor.
Bytes StreamWithDamagedObjects() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ByteWriter w;
    HeaderValues h;
    h.objects = 5;
    h.streets = 2;
    h.towns = 1;
    WriteHeader(w, 14, h);
    WriteDictionaryRecord(w, 0, Cp("ЛЕНИНА"));
    WriteDictionaryRecord(w, 1, Cp("МИРА"));
    WriteDictionaryRecord(w, 0, Cp("ОБРАЗЦОВСК"));
    WritePointEntry(w, 14, 10, cPolygon, {{0, 0}, {100, 0}, {100, 50}});
    {
        Fixed f;
        f.id = 11;
        f.count = 3;
        f.hasAddress = 1;
        WriteFixed(w, 14, f);
        WriteAddress(w, 14, AddressValues{0, 0, Cp("12А"), 1, "3"});
        // One bad coordinate among sound ones is enough to condemn the polygon. The third point
        // lies far out, so extents that still counted this object would show it.
        WritePoints(w, {{1.5f, 2.25f}, {3, nan}, {-4.125f, 1e6f}});
    }
    WritePointEntry(w, 14, 12, cLine, {{nan, 1}, {2, 3}});
    {
        Fixed f;
        f.id = 13;
        f.kind = cText;
        f.count = TextBlockSize("ok", 1);
        WriteFixed(w, 14, f);
        WriteTextBlock(w, 14, TMpxMapText{20, 80, 0, 0, 12, "ok"}, {0});
    }
    {
        Fixed f;
        f.id = 14;
        f.kind = cText;
        f.count = TextBlockSize("bad", 1);
        WriteFixed(w, 14, f);
        WriteTextBlock(w, 14, TMpxMapText{nan, 5, 0, 0, 12, "bad"}, {0});
    }
    return std::move(w.Data());
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not survive the change. The name is kept as a pointer, so it has to be a
        // literal or live as long.
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was not set before is removed again and not left empty, since programs
        // may treat the two differently.
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A closing line break does not give an extra empty line, while empty lines within the text
    // are kept, so the blank lines between the log blocks can be compared.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(MapCheckPass, DamagedObjectsAreTakenOutListedAndLoggedByTheCaller) {
    // The model writes no file of its own, wherever a user's data folder is.
    TempDirectory home;
    // Declared after the directory, so the variables are restored before the directory is removed.
    ScopedEnv xdg("XDG_DATA_HOME", (home.Path() / "data").string());
    ScopedEnv homeVar("HOME", home.Path().string());

    TDataMap map;
    TLoadReport report = LoadBytes(map, StreamWithDamagedObjects(), true);
    EXPECT_TRUE(report.Ok);
    EXPECT_EQ(TopIds(map), (std::vector<int32_t>{10, 13}));
    EXPECT_EQ(map.Header().ObjectCount, 2);
    // The extents are those of the objects that stayed.
    EXPECT_EQ(map.MinX(), 0.0f);
    EXPECT_EQ(map.MinY(), 0.0f);
    // 100 comes from the polygon and 80 from the anchor of the text that stayed. The 1000000 in
    // the dropped polygon must not be counted.
    EXPECT_EQ(map.MaxX(), 100.0f);
    EXPECT_EQ(map.MaxY(), 80.0f);
    EXPECT_TRUE(std::filesystem::is_empty(home.Path()));

    // The polygon at position 1; then the line, which moved into position 1;
    // then the bad text, which moved into position 2.
    ASSERT_EQ(report.CheckDropped.size(), 3u);
    const std::vector<std::pair<int32_t, int32_t>> positionAndId = {{1, 11}, {1, 12}, {2, 14}};
    for (size_t k = 0; k < positionAndId.size(); ++k) {
        const TCheckDrop& drop = report.CheckDropped[k];
        EXPECT_EQ(drop.Position, positionAndId[k].first) << k;
        EXPECT_EQ(drop.Object.ID, positionAndId[k].second) << k;
        EXPECT_EQ(drop.Why, TCheckDrop::Reason::DamagedData) << k;
    }
    // The record keeps its data for whoever reports on it.
    ASSERT_EQ(report.CheckDropped[0].Object.Points().size(), 3u);
    EXPECT_EQ(report.CheckDropped[0].Object.Points()[0], (TMapPoint{1.5f, 2.25f}));
    // The address is kept in decoded form in the report, so the log can be written without asking
    // the map for names.
    EXPECT_EQ(report.CheckDropped[0].Address.House, Cp("12А"));

    const std::vector<std::string> lines = SplitLines(CheckLogText(report.CheckDropped, std::time(nullptr)));
    // The time is that of the run, so just the shape of the line is checked: the label, then two
    // words without spaces.
    const std::regex dateLine("^ДАТА КОРРЕКЦИИ:\\S+ \\S+$");
    // A block lists position, ID, count and address and, for point kinds, a line for each point
    // with twelve decimals. The text object has its count of 21 + 3 + 1 = 25 and no coordinates.
    const std::vector<std::vector<std::string>> blocks = {
        {"========================", "порядковый # объекта:1", "ID объекта:11",
         "Размер информации о форме объекта:3", "Наличие адреса:TRUE",
         "Town=\"ОБРАЗЦОВСК\" Street=\"ЛЕНИНА\" House=\"12А\"", "Street1=\"МИРА\" House1=\"3\"",
         "Тип объекта:cPolygon", "-> Координаты объекта <-", "X=1.500000000000 Y=2.250000000000", "X=3.000000000000 Y=*",
         "X=-4.125000000000 Y=1000000.000000000000", "------------------------------", "", ""},
        {"========================", "порядковый # объекта:1", "ID объекта:12",
         "Размер информации о форме объекта:2", "Наличие адреса:FALSE", "Тип объекта:cLine",
         "-> Координаты объекта <-", "X=* Y=1.000000000000", "X=2.000000000000 Y=3.000000000000",
         "------------------------------", "", ""},
        {"========================", "порядковый # объекта:2", "ID объекта:14",
         "Размер информации о форме объекта:25", "Наличие адреса:FALSE", "Тип объекта:cText",
         "------------------------------", "", ""},
    };
    size_t at = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        SCOPED_TRACE("block " + std::to_string(b));
        ASSERT_LT(at, lines.size());
        EXPECT_TRUE(std::regex_match(lines[at], dateLine)) << lines[at];
        ++at;
        for (const std::string& want : blocks[b]) {
            ASSERT_LT(at, lines.size()) << "missing: " << want;
            const std::string& got = lines[at++];
            // '*' stands for the text of a NaN, which the format leaves open.
            size_t star = want.find('*');
            // With a star in the wanted line, the part before it must match the start and the part
            // behind it the end. For a line ending in a star the second part is empty and the
            // first decides.
            if (star == std::string::npos) {
                EXPECT_EQ(got, want);
            } else {
                EXPECT_EQ(got.substr(0, star), want.substr(0, star));
                EXPECT_TRUE(got.ends_with(want.substr(star + 1))) << got;
            }
        }
    }
    // The position has moved over all wanted lines, so a log with anything more at the end fails
    // here.
    EXPECT_EQ(at, lines.size());
}

TEST(MapCheckPass, WhatIsDroppedDependsOnTheCheck) {
    struct Case {
        const char* name;
        bool damaged;                    // the stream with three damaged objects, or a sound one
        bool check;
        std::vector<int32_t> droppedIds;
        std::vector<TCheckDrop::Reason> reasons;
    };
    using R = TCheckDrop::Reason;
    const std::vector<Case> cases = {
        {"no check keeps everything", true, false, {}, {}},
        {"a sound map loses nothing", false, true, {}, {}},
        {"damaged objects go", true, true, {11, 12, 14}, {R::DamagedData, R::DamagedData, R::DamagedData}},
    };
    const LaidOutStream sound = VariedStream();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDataMap map;
        // One side of the choice is a temporary, so the result is a new vector in both cases, and
        // binding it to the reference keeps it alive to the end of the loop body.
        const Bytes& bytes = c.damaged ? StreamWithDamagedObjects() : sound.bytes;
        const size_t all = c.damaged ? 5u : sound.entries.size();
        TLoadReport report = LoadBytes(map, bytes, c.check);
        std::vector<int32_t> ids;
        std::vector<R> reasons;
        for (const TCheckDrop& d : report.CheckDropped) {
            ids.push_back(d.Object.ID);
            reasons.push_back(d.Why);
        }
        EXPECT_EQ(ids, c.droppedIds);
        EXPECT_EQ(reasons, c.reasons);
        EXPECT_EQ(static_cast<size_t>(map.ObjectCount()), all - c.droppedIds.size());
        for (int32_t id : c.droppedIds) EXPECT_EQ(map.FindByID(id, false), -1) << id;
        // The log has text exactly when something was dropped, so a caller can tell from the empty
        // text that there is nothing to write.
        EXPECT_EQ(CheckLogText(report.CheckDropped, 0).empty(), c.droppedIds.empty());
    }
}

// ------------------------------------------- a blob in pieces, a map adopted

// The blob handed over in pieces of `size` bytes.
TBlobPieces Pieces(const Bytes& blob, size_t size) {
    // The blob is held by reference and has to outlive the pieces. Each call moves on by what it
    // gave; at the end the span is empty, which ends the blob, so a size of zero would end it at
    // once.
    return [&blob, size, at = size_t{0}]() mutable {
        const size_t n = std::min(size, blob.size() - at);
        const std::span<const uint8_t> piece(blob.data() + at, n);
        at += n;
        return piece;
    };
}

TEST(MapBlobPieces, AnySplitLoadsWhatTheWholeBlobLoads) {
    TDataMap original;
    BuildRichCity(original);
    const Bytes blob = DeflateRaw(WriteMapStream(original));
    TDataMap whole;
    ASSERT_TRUE(whole.LoadMapBlob(blob).Ok);
    // The sizes cover one byte at a time, a small odd size, a common buffer size, a last piece of
    // a single byte and the blob in one go.
    for (size_t size : {size_t{1}, size_t{7}, size_t{4096}, blob.size() - 1, blob.size()}) {
        SCOPED_TRACE(size);
        TDataMap map;
        const TLoadReport report = map.LoadMapBlob(blob.size(), Pieces(blob, size));
        EXPECT_TRUE(report.Ok) << report.Error;
        EXPECT_EQ(map.ObjectCount(), original.ObjectCount());
        EXPECT_TRUE(WriteMapStream(map) == WriteMapStream(whole));
    }
}

TEST(MapBlobPieces, PiecesEndingEarlyRejectTheMap) {
    TDataMap original;
    BuildRichCity(original);
    const Bytes blob = DeflateRaw(WriteMapStream(original));
    // Cutting the blob itself leaves sound deflate data that just stops, so the shortfall has to
    // be noticed and not be taken for the end of the map.
    const Bytes half(blob.begin(), blob.begin() + static_cast<ptrdiff_t>(blob.size() / 2));
    for (size_t size : {size_t{1}, size_t{1000}, half.size()}) {
        SCOPED_TRACE(size);
        TDataMap map;
        ASSERT_TRUE(map.LoadMapBlob(blob).Ok);
        // The size promised is the whole blob's; the pieces stop at half.
        const TLoadReport report = map.LoadMapBlob(blob.size(), Pieces(half, size));
        EXPECT_FALSE(report.Ok);
        EXPECT_FALSE(report.Error.empty());
        EXPECT_EQ(map.ObjectCount(), 0);
    }
}

TEST(MapAdoptLoaded, TakesTheLoadedMapAndKeepsItsOwnSettingsAndHooks) {
    TDataMap original;
    BuildRichCity(original);
    const Bytes blob = DeflateRaw(WriteMapStream(original));
    TDataMap reference;
    ASSERT_TRUE(reference.LoadMapBlob(blob).Ok);
    const Bytes* whole = &blob;
    bool given = false;
    // Reads the blob without any map at hand; the result holds the objects and a report and
    // changes nothing until a map adopts it.
    TLoadedMap loaded = ReadMapBlob(blob.size(), [&]() -> std::span<const uint8_t> {
        if (given) return {};
        given = true;
        return *whole;
    }, {});
    ASSERT_TRUE(loaded.Report.Ok);

    // A map on screen with contents of its own, an edit under way, its own
    // categories and options, a grid index, a linked map and event handlers.
    TDataMap map;
    BuildSampleCity(map, TSampleCityOptions{300, 3, true});
    map.EditObject(5);
    map.SetCategoryVisible(49, false);
    // Flips the option from whatever its default is, so finding it unchanged later cannot be a
    // reset to the default.
    map.Options.mpNumberDom = !map.Options.mpNumberDom;
    const bool numbers = map.Options.mpNumberDom;
    map.Options.mpLocked = true;
    CountingIndex index(map, true);
    map.SetIndexHooks(&index);
    TDataMap linked;
    linked.SetMainDataMap(&map);
    std::vector<std::string> events;
    map.OnBeforeLoad = [&] { events.push_back("before-load"); };
    map.OnAfterLoad = [&] { events.push_back("after-load " + std::to_string(map.ObjectCount())); };

    // Taken before the move, since the loaded map gives up its objects to the adopting one.
    const size_t count = loaded.Objects.size();
    EXPECT_TRUE(map.Adopt(std::move(loaded)).Ok);
    EXPECT_EQ(static_cast<size_t>(map.ObjectCount()), count);

    // A map loaded directly from the same blob is the measure: adopting has to give the same
    // stream and the same extents.
    EXPECT_TRUE(WriteMapStream(map) == WriteMapStream(reference));
    EXPECT_EQ(map.MinX(), reference.MinX());
    EXPECT_EQ(map.MaxY(), reference.MaxY());
    EXPECT_FALSE(map.BufferValid());
    EXPECT_EQ(events, (std::vector<std::string>{"before-load", "after-load " + std::to_string(reference.ObjectCount())}));
    EXPECT_EQ(index.rebuildsAt, std::vector<int32_t>{reference.ObjectCount()});
    EXPECT_FALSE(map.IsCategoryVisible(49));
    EXPECT_EQ(map.Options.mpNumberDom, numbers);
    EXPECT_TRUE(map.Options.mpLocked);
    // The linked map shows the contents of its main map, so it has to follow the change without
    // being told.
    EXPECT_EQ(linked.ObjectCount(), reference.ObjectCount());
    EXPECT_EQ(linked.MaxX(), reference.MaxX());

    // The linked map and the index were declared after the map and go before it, so both ties are
    // cut while all of them exist.
    linked.SetMainDataMap(nullptr);
    map.SetIndexHooks(nullptr);
}

}  // namespace
}  // namespace urbis

namespace urbis {
namespace {

// The deepest groups editing makes are the deepest the reader keeps: a
// group that would nest one level more is refused and changes nothing.
TEST(MapStreamGroups, GroupsNestAsDeepAsTheReaderKeepsAndNoDeeper) {
    TDataMap map;
    // Adds one plain object at the end and gives its position. Without data of its own it needs no
    // points, and the changing x keeps the centres apart.
    auto addPoint = [&](float x) {
        map.AppendObject();
        map.Buffer().Kind = 12;  // a kind that carries no data
        map.Buffer().Count = 1;
        map.Buffer().CenterX = x;
        map.PostObject();
        return map.ObjectCount() - 1;
    };
    addPoint(0);
    int32_t top = addPoint(1);
    for (int level = 1; level <= kMaxGroupLevels; ++level) {
        // Grouping takes two objects out and puts one at the end, so the list shrinks to the group
        // alone. The next plain object lands behind it, and the two are grouped in the next round,
        // one level deeper.
        ASSERT_TRUE(map.Group({top - 1, top})) << level;
        top = map.ObjectCount() - 1;
        EXPECT_EQ(GroupLevels(map.Object(top)), level);
        if (level < kMaxGroupLevels) {
            addPoint(static_cast<float>(level + 1));
            top = map.ObjectCount() - 1;
        }
    }
    // One more level is refused.
    const int32_t extra = addPoint(99);
    // The group at the limit and the new object are refused together, and both must still be
    // there, so the count is 2 and not 1.
    EXPECT_FALSE(map.Group({extra - 1, extra}));
    EXPECT_EQ(map.ObjectCount(), 2);

    // Held in a std::function because the body has to call itself by name.
    std::function<int(const TMpxMapObjectMem&)> leaves = [&](const TMpxMapObjectMem& rec) {
        if (rec.Kind != cGroup) return 1;
        int n = 0;
        for (const auto& child : *rec.Children()) n += leaves(child);
        return n;
    };
    const std::vector<uint8_t> stream = WriteMapStream(map);
    TDataMap loaded;
    TLoadReport report = LoadBytes(loaded, stream);
    EXPECT_TRUE(report.Ok) << report.Error;
    EXPECT_EQ(report.DroppedEntries, 0);
    ASSERT_EQ(loaded.ObjectCount(), 2);
    EXPECT_EQ(GroupLevels(loaded.Object(0)), kMaxGroupLevels);
    // The innermost group has two plain objects and each level above adds one, so there is one
    // more than there are levels. A reader that cut off the deepest level would lose some.
    EXPECT_EQ(leaves(loaded.Object(0)), kMaxGroupLevels + 1);
}


// A big map's stream goes to the deflater a piece at a time: the pieces join
// to the whole stream, and a blob deflated from pieces of any size is the one
// deflated from the whole.
TEST(MapStreamPieces, PiecesMakeTheWholeStreamAndTheSameBlob) {
    TDataMap map;
    BuildSampleCity(map, TSampleCityOptions{20000, 5, true});
    const Bytes stream = WriteMapStream(map);
    Bytes joined;
    size_t pieces = 0;
    WriteMapStream(map, [&](std::span<const uint8_t> piece) {
        ++pieces;
        joined.insert(joined.end(), piece.begin(), piece.end());
    });
    // With one piece the joined bytes would equal the stream even if joining were wrong.
    ASSERT_GT(pieces, 1u) << "the map must be big enough to need several pieces";
    EXPECT_TRUE(joined == stream);

    const Bytes whole = DeflateRaw(stream);
    for (size_t size : {size_t{1} << 20, size_t{4096}, size_t{7}}) {
        SCOPED_TRACE(size);
        // Feeding the deflater in pieces of 7 bytes must give the very bytes of the blob made in
        // one go, so where the writer splits its stream does not show in the result.
        TRawDeflater deflater;
        for (size_t at = 0; at < stream.size(); at += size)
            deflater.Put(std::span(stream).subspan(at, std::min(size, stream.size() - at)));
        EXPECT_TRUE(deflater.Finish() == whole);
    }
    TRawDeflater empty;
    // Starts with one byte in it, so finding it empty shows that inflating replaced what was
    // there. A deflater given nothing still makes a finished stream.
    Bytes inflated{1};
    std::string error;
    EXPECT_TRUE(InflateRaw(empty.Finish(), inflated, error)) << error;
    EXPECT_TRUE(inflated.empty());
}

}  // namespace
}  // namespace urbis
