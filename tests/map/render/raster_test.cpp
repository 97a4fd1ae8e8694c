// The raster layer: tiles placed in map coordinates under or over the
// objects with the layer's alpha, drawn by the one render job; file tiles
// read only when a window needs them, into a bounded cache; files that
// cannot be read; one layer shared by several maps.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "map/render/huge_bitmap.h"
#include "map/render/map_painter.h"
#include "map/render/render_job.h"
#include "map/render/text_measurer.h"

namespace urbis {
namespace {

const QColor kBackground(0, 128, 0);
const QColor kTopLeft(255, 0, 0), kTopRight(0, 0, 255), kBottomLeft(255, 255, 0), kBottomRight(255, 255, 255);
constexpr int32_t kPolygonColor = 0x000000;  // black, as the map stores colours

// A 2 × 2 picture of four colours.
QImage Quadrants() {
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixelColor(0, 0, kTopLeft);
    img.setPixelColor(1, 0, kTopRight);
    img.setPixelColor(0, 1, kBottomLeft);
    img.setPixelColor(1, 1, kBottomRight);
    return img;
}

QColor Mix(QColor over, QColor under, int alpha) {
    auto part = [&](int o, int u) { return (o * alpha + u * (255 - alpha)) / 255; };
    return QColor(part(over.red(), under.red()), part(over.green(), under.green()), part(over.blue(), under.blue()));
}

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

std::string Name(QColor c) { return c.name().toStdString(); }

class RasterJobTest : public ::testing::Test {
protected:
    RasterJobTest() { map.SetTextMeasurer(&measurer); }

    void AddRect(float x, float y, float w, float h, int32_t brush) {
        map.AppendObject();
        auto& b = map.Buffer();
        b.Kind = cPolygon;
        b.Pen.Color = brush;
        b.Brush.Color = brush;
        b.Brush.Style = 0;
        map.SetPoint(0, x, y);
        map.SetPoint(1, x + w, y);
        map.SetPoint(2, x + w, y + h);
        map.SetPoint(3, x, y + h);
        map.PostObject();
    }

    QImage Render(double scale, float xWind, float yWind, QSize size = QSize(400, 400)) {
        TMapRenderSettings s;
        s.Size = size;
        s.Scale = scale;
        s.XWind = xWind;
        s.YWind = yWind;
        s.Options = map.Options;
        s.BackgroundColor = kBackground;
        s.ScanMap = &raster;
        QImage img(size, QImage::Format_RGB32);
        QPainter p(&img);
        TMapRenderJob job(map, s);
        job.Render(p);
        return img;
    }

    TQtTextMeasurer measurer;
    TDataMap map;
    TMpxHugeBitmap raster;
};

// The tile covers map units 100..300 both ways; a black square covers 210..260.
struct TPlacementCase {
    const char* Name;
    double Scale;
    float XWind, YWind;
    TLayerType Layer;
    int Alpha;
    bool Enabled;
    // Map points and the colour each must show.
    std::vector<std::pair<TMapPoint, QColor>> Expect;
};

class RasterPlacementTest : public RasterJobTest, public ::testing::WithParamInterface<TPlacementCase> {};

TEST_P(RasterPlacementTest, TilePixelsLandOnTheirMapPoints) {
    const TPlacementCase& c = GetParam();
    AddRect(210, 210, 50, 50, kPolygonColor);
    ASSERT_EQ(raster.AddTile(QRectF(100, 100, 200, 200), Quadrants()), 0);
    raster.SetLayerType(c.Layer);
    raster.SetAlphaBlending(static_cast<uint8_t>(c.Alpha));
    raster.SetEnabled(c.Enabled);
    const QImage img = Render(c.Scale, c.XWind, c.YWind);
    const double k = c.Scale / 100;
    for (const auto& [at, want] : c.Expect) {
        const int x = static_cast<int>((at.X - c.XWind) * k), y = static_cast<int>((at.Y - c.YWind) * k);
        const QColor got = img.pixelColor(x, y);
        EXPECT_TRUE(Near(got, want)) << c.Name << ": map (" << at.X << ", " << at.Y << ") pixel (" << x << ", " << y
                                     << ") is " << Name(got) << ", wanted " << Name(want);
    }
}

const QColor kBlack(0, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Cases, RasterPlacementTest,
    ::testing::Values(
        TPlacementCase{"under the objects",
                       100, 0, 0, mpxBack, 255, true,
                       {{{150, 150}, kTopLeft}, {{250, 150}, kTopRight}, {{150, 250}, kBottomLeft},
                        {{280, 280}, kBottomRight}, {{230, 230}, kBlack}, {{50, 50}, kBackground},
                        {{350, 350}, kBackground}}},
        TPlacementCase{"over the objects",
                       100, 0, 0, mpxFront, 255, true,
                       {{{150, 150}, kTopLeft}, {{230, 230}, kBottomRight}, {{50, 50}, kBackground}}},
        TPlacementCase{"under, half transparent",
                       100, 0, 0, mpxBack, 128, true,
                       {{{150, 150}, Mix(kTopLeft, kBackground, 128)}, {{230, 230}, kBlack}}},
        TPlacementCase{"over, half transparent",
                       100, 0, 0, mpxFront, 128, true,
                       {{{150, 150}, Mix(kTopLeft, kBackground, 128)}, {{230, 230}, Mix(kBottomRight, kBlack, 128)}}},
        TPlacementCase{"switched off",
                       100, 0, 0, mpxBack, 255, false,
                       {{{150, 150}, kBackground}, {{230, 230}, kBlack}}},
        // At scale 200 from (120, 90) the tile's corners fall on other pixels,
        // and its left part lies outside the window.
        TPlacementCase{"zoomed and shifted",
                       200, 120, 90, mpxBack, 255, true,
                       {{{195, 195}, kTopLeft}, {{205, 195}, kTopRight}, {{195, 205}, kBottomLeft},
                        {{290, 280}, kBottomRight}, {{305, 150}, kBackground}, {{150, 95}, kBackground}}}),
    [](const auto& info) {
        std::string n = info.param.Name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(RasterJobTest, ATileOutsideTheWindowGivesNothingAndRepeatedWindowsReuseThePicture) {
    raster.SetEnabled(true);
    raster.AddTile(QRectF(5000, 5000, 100, 100), Quadrants());
    const QImage img = Render(100, 0, 0);
    for (QPoint p : {QPoint(0, 0), QPoint(200, 200), QPoint(399, 399)}) EXPECT_EQ(img.pixelColor(p), kBackground);
    const QImage* first = raster.GetRaster(QSize(10, 10), kBackground, QRectF(0, 0, 10, 10), 1);
    const qint64 key = first->cacheKey();
    EXPECT_EQ(raster.GetRaster(QSize(10, 10), kBackground, QRectF(0, 0, 10, 10), 1)->cacheKey(), key);
    // Another background or another density makes a new picture.
    EXPECT_NE(raster.GetRaster(QSize(10, 10), Qt::white, QRectF(0, 0, 10, 10), 1)->cacheKey(), key);
    EXPECT_EQ(raster.GetRaster(QSize(20, 20), Qt::white, QRectF(0, 0, 10, 10), 2)->size(), QSize(20, 20));
}

// ---- tile files read on demand ----------------------------------------------------------------

// Makes tile pictures in memory and counts the reads; a path holding "bad" fails.
class TCountingReader : public TTileReader {
public:
    std::optional<QSize> ReadSize(const QString&, QString&) override { return QSize(256, 256); }
    QImage Read(const QString& path, QSize size, QString& error) override {
        ++Reads[path];
        if (path.contains("bad")) {
            error = "damaged";
            return {};
        }
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(path.section('_', 1, 1).toInt() * 20 % 256, path.section('_', 2, 2).toInt() * 20 % 256, 128));
        return img;
    }
    std::map<QString, int> Reads;
};

QString TileName(int col, int row) { return QStringLiteral("tile_%1_%2").arg(col).arg(row); }

class RasterCacheTest : public RasterJobTest {
protected:
    static constexpr int kGrid = 10;               // 10 × 10 tiles of 100 map units
    static constexpr size_t kTileBytes = 256 * 256 * 4;

    RasterCacheTest() : reader(std::make_shared<TCountingReader>()), files(reader) {
        for (int row = 0; row < kGrid; ++row)
            for (int col = 0; col < kGrid; ++col)
                files.AddTileFile(TileName(col, row), QRectF(col * 100, row * 100, 100, 100));
        files.SetCacheLimit(8 * kTileBytes);
        files.SetEnabled(true);
    }

    void Draw(double k, QRectF window) { files.GetRaster(QSize(360, 360), kBackground, window, k); }

    std::shared_ptr<TCountingReader> reader;
    TMpxHugeBitmap files;
};

TEST_F(RasterCacheTest, OnlyTheTilesAWindowMeetsAreReadAndTheCacheStaysWithinItsBound) {
    EXPECT_EQ(files.FileReads(), 0) << "adding tiles reads headers only";
    // 180 map units from (110, 110) meet the tiles of columns and rows 1 and 2.
    Draw(2, QRectF(110, 110, 180, 180));
    EXPECT_EQ(files.FileReads(), 4);
    for (const auto& [path, n] : reader->Reads) {
        EXPECT_TRUE(path == TileName(1, 1) || path == TileName(2, 1) || path == TileName(1, 2) || path == TileName(2, 2))
            << path.toStdString();
        EXPECT_EQ(n, 1);
    }
    // The same tiles in a slightly moved window come from the cache.
    Draw(2, QRectF(115, 112, 180, 180));
    EXPECT_EQ(files.FileReads(), 4);
    // Walking along the whole row reads each tile once and never holds more than the bound.
    for (int x = 110; x <= 810; x += 100) {
        Draw(2, QRectF(x, 110, 180, 180));
        EXPECT_LE(files.CacheBytes(), files.CacheLimit());
        EXPECT_LE(files.CachedTiles(), 8u);
    }
    EXPECT_EQ(files.FileReads(), 2 * 9) << "columns 1..9 of rows 1 and 2";
    // Back at the start: those tiles gave way and are read again.
    Draw(2, QRectF(110, 110, 180, 180));
    EXPECT_EQ(files.FileReads(), 2 * 9 + 4);
}

TEST_F(RasterCacheTest, AWholeSetInViewIsReadAtTheSizeItIsShown) {
    // 1000 map units onto 360 pixels: each 256-pixel tile shows at 36 pixels,
    // so it is read halved twice (64 pixels) and all hundred fit the bound.
    Draw(0.36, QRectF(0, 0, 1000, 1000));
    EXPECT_EQ(files.FileReads(), kGrid * kGrid);
    EXPECT_EQ(files.CachedTiles(), size_t{kGrid * kGrid});
    EXPECT_EQ(files.CacheBytes(), size_t{kGrid * kGrid} * 64 * 64 * 4);
    // Zooming in on one tile reads it at full size, once.
    Draw(3.6, QRectF(300, 300, 100, 100));
    EXPECT_EQ(reader->Reads[TileName(3, 3)], 2);
    EXPECT_LE(files.CacheBytes(), files.CacheLimit());
}

TEST_F(RasterCacheTest, ACacheSmallerThanOneTileStillDrawsIt) {
    files.SetCacheLimit(1000);
    EXPECT_EQ(files.CachedTiles(), 0u);
    const QImage* img = files.GetRaster(QSize(100, 100), kBackground, QRectF(0, 0, 100, 100), 1);
    ASSERT_NE(img, nullptr);
    EXPECT_NE(img->pixelColor(50, 50), kBackground);
    EXPECT_EQ(files.CacheBytes(), 0u);
}

TEST_F(RasterCacheTest, AFailedTileIsSkippedOnceAndNamedAndTheOthersStillDraw) {
    TMpxHugeBitmap layer(reader);
    layer.AddTileFile("good_1_1", QRectF(0, 0, 100, 100));
    layer.AddTileFile("bad_2_2", QRectF(100, 0, 100, 100));
    layer.SetEnabled(true);
    const QImage* img = layer.GetRaster(QSize(200, 100), kBackground, QRectF(0, 0, 200, 100), 1);
    ASSERT_NE(img, nullptr);
    EXPECT_NE(img->pixelColor(50, 50), kBackground);
    EXPECT_EQ(img->pixelColor(150, 50), kBackground);
    ASSERT_EQ(layer.FailedTiles(), std::vector<int32_t>{1});
    EXPECT_EQ(layer.Tile(1).Error, "damaged");
    layer.GetRaster(QSize(200, 100), kBackground, QRectF(1, 0, 200, 100), 1);
    EXPECT_EQ(reader->Reads["bad_2_2"], 1) << "a failed file is not read again on every redraw";
}

// Real files through Qt's readers: a missing one, one that is no picture,
// and a PNG cut short after its header.
TEST(RasterFiles, MissingAndDamagedFilesGiveAClearResult) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Noise below the top row makes the file long enough to cut in its pixels.
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 200));
    for (int y = 40; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb((x * 37 + y * 91) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
    const QString good = dir.filePath("good.png"), cut = dir.filePath("cut.png"), text = dir.filePath("text.png");
    ASSERT_TRUE(picture.save(good));
    {
        QFile in(good);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() / 2));
        QFile junk(text);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("this is not a picture");
    }
    TMpxHugeBitmap layer;
    QString error;
    EXPECT_EQ(layer.AddTileFile(dir.filePath("missing.png"), QRectF(0, 0, 10, 10), &error), -1);
    EXPECT_TRUE(error.contains("missing.png")) << error.toStdString();
    EXPECT_EQ(layer.AddTileFile(text, QRectF(0, 0, 10, 10), &error), -1);
    EXPECT_EQ(layer.AddTileFile(good, QRectF(0, 0, 0, 10), &error), -1) << "an empty rectangle";
    EXPECT_EQ(layer.AddTileFile(good, QRectF(0, 0, 100, 100)), 0);
    const int32_t damaged = layer.AddTileFile(cut, QRectF(100, 0, 100, 100), &error);
    ASSERT_EQ(damaged, 1) << "the header alone is whole: " << error.toStdString();
    layer.SetEnabled(true);
    const QImage* img = layer.GetRaster(QSize(200, 100), kBackground, QRectF(0, 0, 200, 100), 1);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->pixelColor(50, 20), QColor(10, 20, 200));
    EXPECT_EQ(img->pixelColor(150, 20), kBackground);
    EXPECT_EQ(layer.FailedTiles(), std::vector<int32_t>{damaged});
    EXPECT_FALSE(layer.Tile(damaged).Error.isEmpty());
}

// A JPEG far larger than it shows is decoded at the reduced size, and looks the same.
TEST(RasterFiles, AJpegShownSmallIsReadSmall) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(512, 512, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 200));
    const QString path = dir.filePath("photo.jpg");
    ASSERT_TRUE(picture.save(path, "JPEG", 95));
    TMpxHugeBitmap layer;
    ASSERT_EQ(layer.AddTileFile(path, QRectF(0, 0, 1000, 1000)), 0);
    layer.SetEnabled(true);
    // 1000 map units on 100 pixels: 512 picture pixels shown on 100, read halved twice (128).
    const QImage* img = layer.GetRaster(QSize(100, 100), kBackground, QRectF(0, 0, 1000, 1000), 0.1);
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(Near(img->pixelColor(50, 50), QColor(40, 90, 200))) << Name(img->pixelColor(50, 50));
    EXPECT_EQ(layer.CacheBytes(), size_t{128 * 128 * 4});
    EXPECT_EQ(layer.FileReads(), 1);
}

// ---- one layer, several maps --------------------------------------------------------------------

struct TScreenMap {
    TScreenMap() {
        map.SetTextMeasurer(&measurer);
        view.SetClientSize(100, 100);
        view.SetScale(100);
        view.SetXWind(0);
        view.SetYWind(0);
    }
    QColor At(int x, int y) {
        painter.RedrawMap();
        return painter.MapImage().pixelColor(x, y);
    }
    TQtTextMeasurer measurer;
    TDataMap map;
    TMapView view{map};
    TMapSearch search{map, view};
    TMapPainter painter{map, view, search};
};

TEST(RasterShared, TwoMapsShowOneLayerAndHearOfItsChangesAndItsEnd) {
    TScreenMap a, b;
    // The second map looks at another part of the layer.
    b.view.SetXWind(50);
    auto layer = std::make_unique<TMpxHugeBitmap>();
    layer->AddTile(QRectF(0, 0, 100, 100), Quadrants());
    a.painter.SetScanMap(layer.get());
    b.painter.SetScanMap(layer.get());
    b.painter.SetScanMap(layer.get());  // once is once
    EXPECT_EQ(layer->AttachedCount(), 2u);
    EXPECT_EQ(a.painter.Settings().ScanMap, layer.get()) << "the mini-map and printing draw from these settings";
    EXPECT_EQ(a.At(25, 25), kBackground) << "off at creation";
    // Switching it on redraws both maps without being asked.
    layer->SetEnabled(true);
    EXPECT_EQ(a.painter.MapImage().pixelColor(25, 25), kTopLeft);
    EXPECT_EQ(a.painter.MapImage().pixelColor(75, 25), kTopRight);
    EXPECT_EQ(b.painter.MapImage().pixelColor(25, 25), kTopRight) << "map units 75, 25";
    EXPECT_EQ(b.painter.MapImage().pixelColor(75, 25), kBackground);
    // A map given another layer leaves the first.
    TMpxHugeBitmap other;
    b.painter.SetScanMap(&other);
    EXPECT_EQ(layer->AttachedCount(), 1u);
    EXPECT_EQ(b.At(25, 25), kBackground);
    // The layer's end leaves its map without one, redrawn.
    layer.reset();
    EXPECT_EQ(a.painter.ScanMap(), nullptr);
    EXPECT_EQ(a.painter.MapImage().pixelColor(25, 25), kBackground);
}

// A strip redrawn after scrolling shows the raster as a full redraw does.
TEST(RasterShared, ScrolledPicturesAgreeWithFullRedraws) {
    TScreenMap a;
    TMpxHugeBitmap layer;
    layer.AddTile(QRectF(0, 0, 200, 200), Quadrants());
    layer.SetEnabled(true);
    a.painter.SetScanMap(&layer);
    a.painter.RedrawMap();
    a.view.ScrollImage(sdRight, 30, 30);
    const QImage scrolled = a.painter.MapImage().copy();
    a.painter.FullRedraw();
    EXPECT_EQ(scrolled, a.painter.MapImage());
}

}  // namespace
}  // namespace urbis
