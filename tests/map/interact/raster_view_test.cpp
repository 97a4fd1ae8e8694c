// The raster layer on the control's own pictures: the window and the
// mini-map draw it through the map's render settings, each in its place.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "map/interact/map_widget.h"
#include "map/interact/mini_map.h"
#include "map/render/huge_bitmap.h"
#include "widget_events.h"

namespace urbis {
namespace {

TEST(RasterViews, TheWindowAndTheMiniMapShowTheLayerInPlace) {
    TMapWidget karta;
    TDataMap& map = karta.Map();
    testing_support::AddRect(map, 0, 0, 1000, 1000);
    map.InvalidateBuffer();
    karta.Interact.NoScroll = true;
    karta.resize(800, 600);
    karta.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&karta));
    karta.CentreOn(500, 500, 100);  // client (x, y) is map (x + 100, y + 200)

    TMpxHugeBitmap raster;
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(QColor(250, 0, 120));
    raster.AddTile(QRectF(0, 0, 500, 500), tile);
    raster.SetLayerType(mpxFront);
    raster.SetEnabled(true);
    karta.Painter().SetScanMap(&raster);

    const QImage shown = karta.grab().toImage();
    EXPECT_EQ(shown.pixelColor(200, 200), QColor(250, 0, 120)) << "map (300, 400)";
    EXPECT_EQ(shown.pixelColor(395, 295), QColor(250, 0, 120)) << "map (495, 495)";
    EXPECT_NE(shown.pixelColor(405, 305), QColor(250, 0, 120)) << "map (505, 505)";

    TMiniMap mini;
    mini.resize(100, 100);
    mini.SetMap(&karta);
    mini.RenderSmallView();
    // The whole map, 1000 units, in 100 pixels: the tile fills the top-left quarter.
    ASSERT_EQ(mini.Picture().size(), QSize(100, 100));
    EXPECT_EQ(mini.Picture().pixelColor(25, 25), QColor(250, 0, 120));
    EXPECT_NE(mini.Picture().pixelColor(75, 75), QColor(250, 0, 120));
    // Switched off, the mini-map's next paint draws its picture again without it.
    raster.SetEnabled(false);
    mini.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mini));
    mini.repaint();
    EXPECT_NE(mini.Picture().pixelColor(25, 25), QColor(250, 0, 120));
    karta.Painter().SetScanMap(nullptr);
    EXPECT_EQ(raster.AttachedCount(), 0u);
}

}  // namespace
}  // namespace urbis
