// Icon libraries: the file layout, damage, the picture cache, the built-in
// library; and text measurement with the desktop's fonts.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include "map/model/byte_reader.h"
#include "map/model/cp1251.h"
#include "map/render/builtin_icons.h"
#include "map/render/icon_library.h"
#include "map/render/text_measurer.h"

namespace urbis {
namespace {

// A w x h bitmap file in one colour, with a see-through corner pixel.
std::vector<uint8_t> Bitmap(QColor colour, int w = 8, int h = 6, QColor corner = QColor(0, 255, 255)) {
    // RGB888 has no alpha channel, so the corner is an ordinary opaque colour in the file. It only
    // turns see-through when a library entry names that colour as its transparent one.
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    image.setPixelColor(0, 0, corner);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    // The pixels are stored uncompressed, so the length depends on w and h alone and not on the
    // colours. The size sums in the tests below rely on that.
    return {bytes.begin(), bytes.end()};
}

// Seven is odd, so red differs for each i from 0 to 255 and one pixel tells which picture was
// drawn. Shade(0) is (0, 255, 40) and Shade(31) is (217, 100, 40). Blue stays at 40, so no shade
// equals the cyan corner.
QColor Shade(int i) { return QColor(i * 7 % 256, 255 - i * 5 % 256, 40); }

std::vector<TIconEntry> Entries(int n) {
    std::vector<TIconEntry> entries;
    // The transparent colour holds red in its low byte: 0x00FFFF00 is red 0, green 255, blue 255,
    // which is the default corner of Bitmap.
    for (int i = 0; i < n; ++i) entries.push_back({"pic" + std::to_string(i), 0x00FFFF00, true, Bitmap(Shade(i))});
    return entries;
}

TEST(IconFile, WrittenLibraryReadsBackWhole) {
    std::vector<TIconEntry> entries = Entries(3);
    // The spaces around the name must survive the round trip, because the file layer keeps names
    // as given. Trimming belongs to the lookup in TMpxIcon.
    entries[1].Name = cp1251::FromUtf8("  Знак  ");
    entries[2].Transparent = false;
    auto bytes = WriteIconLibrary("Znaki", entries);
    TIconLibraryFile lib = ReadIconLibrary(bytes);
    ASSERT_TRUE(lib.Valid);
    EXPECT_FALSE(lib.Truncated);
    EXPECT_EQ(lib.Name, "Znaki");
    ASSERT_EQ(lib.Entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lib.Entries[i].Name, entries[i].Name);
        EXPECT_EQ(lib.Entries[i].TransparentColor, entries[i].TransparentColor);
        EXPECT_EQ(lib.Entries[i].Transparent, entries[i].Transparent);
        EXPECT_EQ(lib.Entries[i].Image, entries[i].Image);
    }
    // One picture's size times three is enough because the entries all have the same 8 x 6
    // dimensions.
    EXPECT_EQ(bytes.size(), kIconHeaderSize + 3 * kIconEntryHeaderSize + entries[0].Image.size() * 3);
}

TEST(IconFile, ALibraryNotMarkedValidIsEmpty) {
    auto bytes = WriteIconLibrary("Default", Entries(5));
    // Byte 71 carries the valid mark. Clearing it makes the reader drop all five entries, yet the
    // library name is still returned.
    bytes[71] = 0;
    TIconLibraryFile lib = ReadIconLibrary(bytes);
    EXPECT_FALSE(lib.Valid);
    EXPECT_EQ(lib.Name, "Default");
    EXPECT_TRUE(lib.Entries.empty());
}

// One way to spoil a written library of three entries. The reader must then return entriesKept
// entries and report valid, which speaks of the header and not of the entries.
struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    size_t entriesKept;
    bool valid;
};

TEST(IconFile, DamageKeepsTheSoundEntriesBeforeIt) {
    // The full length of one entry, the same for each of the three. The second entry therefore
    // starts at kIconHeaderSize + entry, and its picture size sits 36 bytes further on.
    const size_t entry = kIconEntryHeaderSize + Bitmap(Shade(0)).size();
    // Copied with memcpy because the offsets need not be aligned for an int32_t; 177, for one, is
    // odd.
    auto setI32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    // The entry count is at offset 177. A count that is too large still yields the three entries
    // present, while a negative one yields none. Damage in the second entry leaves one, and a cut
    // of 10 bytes at the end costs just the third. Only a cut inside the header makes the library
    // invalid.
    const std::vector<Damage> cases = {
        {"count larger than the data", [&](auto& b) { setI32(b, 177, 1000); }, 3, true},
        {"huge count", [&](auto& b) { setI32(b, 177, INT32_MAX); }, 3, true},
        {"negative count", [&](auto& b) { setI32(b, 177, -4); }, 0, true},
        {"negative picture size", [&](auto& b) { setI32(b, kIconHeaderSize + entry + 36, -1); }, 1, true},
        {"picture size past the end", [&](auto& b) { setI32(b, kIconHeaderSize + entry + 36, 1 << 30); }, 1, true},
        {"cut inside the last picture", [&](auto& b) { b.resize(b.size() - 10); }, 2, true},
        {"cut inside an entry header", [&](auto& b) { b.resize(kIconHeaderSize + entry + 20); }, 1, true},
        {"cut inside the header", [&](auto& b) { b.resize(100); }, 0, false},
        {"nothing at all", [&](auto& b) { b.clear(); }, 0, false},
    };
    for (const auto& c : cases) {
        // Written afresh for each case, so that no damage carries over into the next one.
        auto bytes = WriteIconLibrary("L", Entries(3));
        c.apply(bytes);
        TIconLibraryFile lib = ReadIconLibrary(bytes);
        EXPECT_EQ(lib.Entries.size(), c.entriesKept) << c.name;
        EXPECT_EQ(lib.Valid, c.valid) << c.name;
        // A valid library that lost entries must say so. Where all three survive, or the header
        // itself is gone, the flag is left unchecked.
        if (c.valid && c.entriesKept < 3) {
            EXPECT_TRUE(lib.Truncated) << c.name;
        }
    }
}

TEST(IconLibrary, NamesAreFoundTrimmedInAnyCase) {
    TMpxIcon icons;
    std::vector<TIconEntry> entries = Entries(2);
    entries[1].Name = cp1251::FromUtf8("  Аптека ");
    auto bytes = WriteIconLibrary("Znaki", entries);
    icons.LoadLibrary(bytes);
    EXPECT_EQ(icons.LibraryIndex(" zNaKi "), 0);
    EXPECT_EQ(icons.PictureIndex("znaki", cp1251::FromUtf8("аптека")), 1);
    // Names come back trimmed and in capitals, whatever spelling the file held.
    EXPECT_EQ(icons.PictureName("ZNAKI", 1), cp1251::FromUtf8("АПТЕКА"));
    EXPECT_NE(icons.PictureByName("Znaki", cp1251::FromUtf8("АПТЕКА")), nullptr);
    EXPECT_EQ(icons.PictureByName("Znaki", "nope"), nullptr);
    EXPECT_EQ(icons.PictureByName("Other", "pic0"), nullptr);
    EXPECT_EQ(icons.PictureCount("Other"), 0);
    EXPECT_EQ(icons.PictureIndex("Other", "pic0"), -1);
    // Unknown names and indexes out of range give empty answers rather than errors: nullptr, 0, -1
    // or an empty string. Index 2 below is one past the last of two pictures.
    EXPECT_EQ(icons.LibraryName(5), "");
    EXPECT_EQ(icons.PictureName("Znaki", 2), "");
}

TEST(IconLibrary, TheTransparentColourIsSeeThroughOnlyWhenFlagged) {
    TMpxIconList lib("L");
    // Both pictures have the same pixels and the same transparent colour, so the flag alone
    // accounts for the different corner alpha.
    lib.AddPicture("a", 0x00FFFF00, true, Bitmap(Qt::red));
    lib.AddPicture("b", 0x00FFFF00, false, Bitmap(Qt::red));
    const QImage* a = lib.PictureByName("A");
    const QImage* b = lib.PictureByName("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), QSize(8, 6));
    EXPECT_EQ(qAlpha(a->pixel(0, 0)), 0);
    EXPECT_EQ(a->pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(qAlpha(b->pixel(0, 0)), 255);
}

TEST(IconLibrary, PictureThatIsNotABitmapOrIsFarTooLargeIsNone) {
    TMpxIconList lib("L");
    lib.AddPicture("junk", 0, false, {'B', 'M', 1, 2, 3});
    // A sound bitmap, but no map icon is that wide: its size is read before any decoding.
    lib.AddPicture("wide", 0, true, Bitmap(Qt::red, TMpxIconList::kMaxIconSide + 1, 2));
    // The limit is inclusive: a side of exactly kMaxIconSide is still accepted.
    lib.AddPicture("largest", 0, false, Bitmap(Qt::red, TMpxIconList::kMaxIconSide, 2));
    EXPECT_EQ(lib.PictureByName("junk"), nullptr);
    EXPECT_EQ(lib.PictureByName("wide"), nullptr);
    // A refused picture takes up no place in the cache.
    EXPECT_EQ(lib.WorkBitmapCount(), 0u);
    ASSERT_NE(lib.PictureByName("largest"), nullptr);
    EXPECT_EQ(lib.PictureByName("largest")->width(), TMpxIconList::kMaxIconSide);
}

TEST(IconLibrary, TheThirtySecondPictureEvictsTheLeastUsed) {
    TMpxIconList lib("L");
    for (int i = 0; i < 32; ++i) lib.AddPicture("p" + std::to_string(i), 0, false, Bitmap(Shade(i)));
    std::vector<const QImage*> shown;
    // These 31 pictures fill the cache, and the pointers are kept to see later which slots were
    // reused.
    for (int i = 0; i < 31; ++i) shown.push_back(lib.PictureByIndex(i));
    // Every picture but 30 used once more by index: 30 has the lowest count.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(lib.PictureByIndex(i), shown[static_cast<size_t>(i)]);
    EXPECT_EQ(lib.WorkBitmapCount(), 31u);

    const QImage* newest = lib.PictureByIndex(31);
    EXPECT_EQ(lib.WorkBitmapCount(), 31u);
    // A returned pointer refers to a slot and not to a picture. After an eviction it stays usable
    // but shows something else, so callers must not hold it across further lookups.
    EXPECT_EQ(newest, shown[30]);  // the slot of picture 30 now holds picture 31
    EXPECT_EQ(newest->pixelColor(4, 4), Shade(31));
    EXPECT_EQ(shown[0]->pixelColor(4, 4), Shade(0));

    // On equal counts the earliest slot gives way.
    TMpxIconList fresh("F");
    for (int i = 0; i < 32; ++i) fresh.AddPicture("p" + std::to_string(i), 0, false, Bitmap(Shade(i)));
    // One lookup each for p0 to p30 gives equal counts, so p31 has to land in the slot of p0.
    const QImage* first = fresh.PictureByName("p0");
    for (int i = 1; i < 31; ++i) fresh.PictureByName("p" + std::to_string(i));
    EXPECT_EQ(fresh.PictureByName("p31"), first);
    EXPECT_EQ(first->pixelColor(4, 4), Shade(31));
}

TEST(IconLibrary, ChangesDropTheCacheAndTellTheUsers) {
    TMpxIcon icons;
    int told = 0, ended = 0;
    // Only its address matters, as the key that Attach and Detach share.
    int user = 0;
    icons.Attach(&user, [&](bool destroyed) { destroyed ? ++ended : ++told; });
    icons.AddEmptyLibrary("A");
    icons.LoadLibrary(WriteIconLibrary("B", Entries(1)));
    TMpxIconList* b = icons.Library("b");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->PictureByIndex(0), nullptr);
    EXPECT_EQ(b->WorkBitmapCount(), 1u);
    b->AddPicture("x", 0, false, Bitmap(Qt::blue));
    // Adding a picture empties the whole cache of that library, not just one slot.
    EXPECT_EQ(b->WorkBitmapCount(), 0u);
    icons.ClearLibraries();
    // The sum over everything since Attach: two libraries added, one picture added, then the
    // clearing. A change in how often any of these notifies shows up here.
    EXPECT_EQ(told, 3);
    icons.Detach(&user);
    icons.AddEmptyLibrary("C");
    EXPECT_EQ(told, 3);
    icons.Attach(&user, [&](bool destroyed) { destroyed ? ++ended : ++told; });
    { TMpxIcon().Attach(&user, [&](bool destroyed) { ended += destroyed; }); }
    // The temporary above dies at the end of its own statement and calls its user with destroyed
    // set to true, which adds the one.
    EXPECT_EQ(ended, 1);
}

TEST(IconLibrary, AMissingFileGivesAnEmptyLibraryOfItsName) {
    TMpxIcon icons;
    std::string error;
    EXPECT_FALSE(icons.LoadLibrary("/nonexistent/place/Znaki.lib", &error));
    EXPECT_NE(error.find("Znaki.lib"), std::string::npos);
    // The library takes its name from the file name without directory and extension, so lookups by
    // that name find an empty library.
    EXPECT_EQ(icons.LibraryIndex("znaki"), 0);
    EXPECT_EQ(icons.PictureByName("Znaki", "1"), nullptr);
}

TEST(BuiltinIcons, SixtyTwoPicturesWithASeeThroughBackground) {
    TMpxIcon icons;
    LoadBuiltinIcons(icons);
    ASSERT_EQ(icons.LibraryName(0), "Default");
    ASSERT_EQ(icons.PictureCount("default"), 62);
    // The first, one from the middle and the last; each is named by its own index.
    for (int i : {0, 17, 61}) {
        EXPECT_EQ(icons.PictureName("Default", i), std::to_string(i));
        const QImage* p = icons.PictureByName(" DEFAULT ", std::to_string(i));
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(p->size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(p->pixel(0, 0)), 0) << i;  // the corner shows the map through
    }
    const QImage& error = ErrorPicture();
    EXPECT_EQ(error.size(), QSize(32, 32));
    EXPECT_EQ(error.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(error.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(error.pixelColor(28, 28), QColor(Qt::red));
}

TEST(TextMeasurer, MeasuresInMapUnitsLinearly) {
    TQtTextMeasurer m;
    TTextExtent small = m.Measure("Arial Cyr", 10, cp1251::FromUtf8("Ленина"));
    TTextExtent large = m.Measure("Arial Cyr", 1000, cp1251::FromUtf8("Ленина"));
    TTextExtent longer = m.Measure("Arial Cyr", 10, cp1251::FromUtf8("Ленина проспект"));
    EXPECT_GT(small.Width, 10);
    EXPECT_GT(small.Height, 9);
    // The tolerance is one percent of the expected value: if the small width were 30, the large
    // one must lie within 30 of 3000.
    EXPECT_NEAR(large.Width, small.Width * 100, small.Width);
    EXPECT_GT(longer.Width, small.Width * 2);
    EXPECT_EQ(m.Measure("Arial Cyr", 0, "x").Width, 0);
    EXPECT_EQ(m.Measure("Arial Cyr", 12, "").Width, 0);
}

TEST(TextMeasurer, EveryLetterMeasuresAsShapingItAloneDoes) {
    // Controls, the soft hyphen and printable letters alike.
    for (const char* face : {"Arial Cyr", "Times New Roman Cyr"}) {
        QFont font(QString::fromLatin1(face));
        // The same as the height passed to Measure below, so no scaling comes between the two
        // widths and they can be compared exactly.
        font.setPixelSize(256);
        const QFontMetricsF metrics(font);
        TQtTextMeasurer m;
        // An int counter, because an unsigned char would wrap before reaching 256 and the loop
        // would never end.
        for (int c = 1; c < 256; ++c) {
            const std::string letter(1, static_cast<char>(c));
            const std::string utf8 = cp1251::ToUtf8(letter);
            EXPECT_EQ(m.Measure(face, 256, letter).Width,
                      metrics.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()))))
                << face << " letter " << c;
        }
    }
}

TEST(TextMeasurer, TextsInAlternatingFacesMeasureAsTheirLettersTogether) {
    // Kept across all faces, so anything it remembers from one face could spoil the next. The last
    // pass returns to the first face for that reason.
    TQtTextMeasurer shared;
    // Faces alternating, as the texts of a map do: each measured as by a
    // measurer that never saw the other face.
    for (const char* face : {"Arial Cyr", "Times New Roman Cyr", "Arial Cyr"}) {
        TQtTextMeasurer own;
        for (const int32_t height : {1, 12, 130, 5000}) {
            for (const char* text : {"Ленина, 12", "ЁёЇї №5 «Юг» — Wi", "x"}) {
                SCOPED_TRACE(std::string(face) + " " + std::to_string(height) + " " + text);
                const std::string cp = cp1251::FromUtf8(text);
                double letters = 0;
                // In cp1251 a letter is one byte, so stepping through the bytes steps through the
                // letters. Text width is the plain sum of letter widths, with no kerning even for
                // a pair like "Wi".
                for (const char c : cp) letters += own.Measure(face, height, std::string(1, c)).Width;
                const TTextExtent a = shared.Measure(face, height, cp);
                EXPECT_GT(a.Width, 0);
                // The relative margin only absorbs floating-point rounding from adding in a
                // different order.
                EXPECT_NEAR(a.Width, letters, letters * 1e-12);
                // Height depends on the face and the size, not on the text.
                EXPECT_EQ(a.Height, own.Measure(face, height, "x").Height);
            }
        }
    }
    const std::string text = cp1251::FromUtf8("Проспект Абая");
    // Guards against one face's widths being used for the other. It needs a desktop where the two
    // names resolve to fonts of different widths.
    EXPECT_NE(shared.Measure("Arial Cyr", 130, text).Width, shared.Measure("Times New Roman Cyr", 130, text).Width);
}

}  // namespace
}  // namespace urbis
