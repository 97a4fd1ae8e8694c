// The scale bar's round figures and where it is drawn.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

#include "map/render/scale_bar.h"

namespace urbis {
namespace {

// The length is the largest 1, 2 or 5 times a power of ten that does not exceed the limit. For
// 3836 the power is 1000 and 3.836 falls back to 2, giving 2000; 999.999 stays in the hundreds and
// gives 500. Zero, negative, NaN and infinite limits must all give 0.
TEST(ScaleBar, LengthsAreOneTwoOrFiveTimesAPowerOfTen) {
    const struct {
        double most, round;
    } cases[] = {
        {1, 1},       {1.999, 1},   {2, 2},         {4.99, 2},    {5, 5},         {9.99, 5},
        {10, 10},     {3836, 2000}, {7672, 5000},   {0.7, 0.5},   {1000, 1000},   {999.999, 500},
        {0.03, 0.02}, {1e6, 1e6},   {123456, 1e5},  {0, 0},       {-5, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundScaleLength(c.most), c.round) << c.most;
}

TEST(ScaleBar, RulerFitsItsRoomAndNamesItsUnit) {
    // 2.5 pixels a metre with 120 pixels of room: 48 m fit, 20 m is the round length.
    TScaleBar bar = ScaleBarFor(2.5, 120);
    EXPECT_DOUBLE_EQ(bar.Metres, 20);
    EXPECT_DOUBLE_EQ(bar.Pixels, 50);
    EXPECT_EQ(bar.Text, QStringLiteral("20 м"));
    // 120 / 0.03 gives 4000 m of room, so 2000 m is chosen and takes 60 pixels. From here the text
    // is in kilometres.
    bar = ScaleBarFor(0.03, 120);  // 4 km fit
    EXPECT_DOUBLE_EQ(bar.Metres, 2000);
    EXPECT_EQ(bar.Text, QStringLiteral("2 км"));
    EXPECT_LE(bar.Pixels, 120);
    EXPECT_DOUBLE_EQ(ScaleBarFor(0, 120).Metres, 0);
}

TEST(ScaleBar, DrawnInABottomCorner) {
    for (const Qt::Corner corner : {Qt::BottomRightCorner, Qt::BottomLeftCorner}) {
        const bool right = corner == Qt::BottomRightCorner;
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QRect covered;
        {
            // The painter lives in its own block so that it has finished with the picture before
            // the pixels are read.
            QPainter p(&picture);
            covered = DrawScaleBar(p, picture.rect(), 2.5, 1, corner);
        }
        ASSERT_FALSE(covered.isEmpty());
        EXPECT_GT(covered.bottom(), 260);
        if (right) {
            EXPECT_GT(covered.right(), 360);
            EXPECT_GT(covered.left(), 200);
        } else {
            EXPECT_LT(covered.left(), 40);
            EXPECT_LT(covered.right(), 200);
        }
        int dark = 0;
        // QRect's right and bottom are the last pixels inside it, hence <= in both loops.
        for (int y = covered.top(); y <= covered.bottom(); ++y)
            for (int x = covered.left(); x <= covered.right(); ++x)
                if (picture.pixelColor(x, y).lightness() < 90) ++dark;
        EXPECT_GT(dark, 50);  // the ruler's line and its figures
        // A point well above the bar keeps the fill colour, so drawing did not spill over the map.
        EXPECT_EQ(picture.pixelColor(200, 50), QColor(Qt::green));
    }
}

}  // namespace
}  // namespace urbis
