// The smooth back-end's shapes go through Anti-Grain Geometry on 32-bit
// pictures: antialiased, inside the painter's clip, and covering what Qt's
// own antialiased drawing covers.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <utility>

#include "map/render/agg_canvas.h"
#include "map/render/draw_object.h"

namespace urbis {
namespace {

constexpr int32_t kBlack = 0, kRed = 0x0000FF;

// The darkness of a picture on white: how much ink it holds.
double Ink(const QImage& image) {
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += 255 - qGray(image.pixel(x, y));
    return ink;
}

int PartlyCovered(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            n += g > 10 && g < 245;
        }
    return n;
}

QImage White() {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A black polyline on white, smooth through our canvas with its line end
// (0 round, 1 square), and through Qt's antialiased painter with `qtPen`.
QImage SmoothPolyline(const QPolygon& line, int width, int lineEnd) {
    QImage image = White();
    QPainter p(&image);
    TDrawObject d;
    d.SetQuality(true);
    d.Bind(&p);
    d.SetLineEnd(lineEnd);
    d.SetPen(kBlack, 0, width);
    d.Polyline(line);
    d.Bind(nullptr);
    return image;
}
QImage QtPolyline(const QPolygon& line, const QPen& qtPen) {
    QImage image = White();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(qtPen);
    p.drawPolyline(line);
    return image;
}

void Shapes(TDrawObject& d) {
    d.SetPen(kBlack, 0, 14);
    d.Polyline(QPolygon({QPoint(10, 20), QPoint(180, 90), QPoint(60, 180)}));
    d.SetPen(kBlack, 0, 1);
    d.SetBrush(kBlack, 0);
    d.Polygon(QPolygon({QPoint(120, 120), QPoint(190, 130), QPoint(150, 190)}));
}

TEST(SmoothShapes, AntialiasedAndAsMuchInkAsQtDraws) {
    QImage agg = White(), qt = White();
    {
        QPainter p(&agg);
        TDrawObject d;
        d.SetQuality(true);
        d.Bind(&p);
        ASSERT_TRUE(d.DrawsWithAgg());
        Shapes(d);
        d.Bind(nullptr);
    }
    {
        QPainter p(&qt);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygon({QPoint(10, 20), QPoint(180, 90), QPoint(60, 180)}));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({QPoint(120, 120), QPoint(190, 130), QPoint(150, 190)}));
    }
    EXPECT_GT(PartlyCovered(agg), 100) << "edges are smoothed";
    EXPECT_NEAR(Ink(agg) / Ink(qt), 1.0, 0.03);
}

TEST(SmoothShapes, StayInsideThePaintersClipAndFollowItsShift) {
    QImage image = White();
    {
        QPainter p(&image);
        p.setClipRect(QRect(0, 0, 100, 100));
        p.translate(5, 5);
        TDrawObject d;
        d.SetQuality(true);
        d.Bind(&p);
        ASSERT_TRUE(d.DrawsWithAgg());
        d.SetPen(kRed, 0, 20);
        d.Polyline(QPolygon({QPoint(0, 50), QPoint(190, 50)}));
        d.Bind(nullptr);
    }
    EXPECT_EQ(image.pixelColor(50, 55), QColor(Qt::red));    // shifted down by five
    EXPECT_EQ(image.pixelColor(50, 42), QColor(Qt::white));  // the pen reaches 45..65
    EXPECT_EQ(image.pixelColor(150, 55), QColor(Qt::white)); // outside the clip
}

TEST(SmoothShapes, QtDrawsWhereAggCannot) {
    const struct {
        const char* what;
        bool rotated, fast;
    } cases[] = {{"a rotated painter", true, false}, {"the fast back-end", false, true}};
    for (const auto& c : cases) {
        QImage image = White();
        {
            QPainter p(&image);
            if (c.rotated) p.rotate(10);
            TDrawObject d;
            d.SetQuality(!c.fast);
            d.Bind(&p);
            EXPECT_FALSE(d.DrawsWithAgg()) << c.what;
            d.SetPen(kBlack, 0, 10);
            d.Polyline(QPolygon({QPoint(20, 20), QPoint(150, 60)}));
            d.Bind(nullptr);
        }
        EXPECT_GT(Ink(image), 255 * 500) << c.what;
    }
}

// A dashed pen keeps its dashes at the largest scales: the pen is capped,
// so dashes and gaps stay short.
TEST(SmoothShapes, DashedPensAreCapped) {
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        TDrawObject d;
        d.SetQuality(true);
        d.Bind(&p);
        d.SetPen(kBlack, 1, 60);
        EXPECT_EQ(d.PenWidth(), TDrawObject::kDashedWidthMost);
        d.Polyline(QPolygon({QPoint(0, 20), QPoint(400, 20)}));
        d.Bind(nullptr);
    }
    int changes = 0;
    for (int x = 1; x < 400; ++x) changes += (qGray(image.pixel(x, 20)) < 128) != (qGray(image.pixel(x - 1, 20)) < 128);
    EXPECT_GE(changes, 10) << "several dashes and gaps along the line";
    EXPECT_EQ(image.pixelColor(200, 2), QColor(Qt::white));
}

double DistanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * d - p;
    return std::hypot(q.x(), q.y());
}

// Thin lines take mitred joins: at every turn, down to a hairpin, they
// cover about what Qt's round joins cover, and no spike reaches out of the turn.
TEST(SmoothShapes, ThinLinesTurnWithoutSpikes) {
    const QPolygon zigzag({QPoint(10, 100), QPoint(60, 20), QPoint(80, 180), QPoint(90, 30), QPoint(95, 170),
                           QPoint(140, 100), QPoint(190, 104), QPoint(150, 110)});
    for (const int width : {1, 2, 3, 8, 14}) {
        const QImage agg = SmoothPolyline(zigzag, width, 0),
                     qt = QtPolyline(zigzag, QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        EXPECT_NEAR(Ink(agg) / Ink(qt), 1.0, 0.1) << width << " px";
        // How far from the line the darker shades reach.
        auto farthest = [&](const QImage& image) {
            double most = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    if (qGray(image.pixel(x, y)) > 192) continue;
                    double nearest = 1e9;
                    for (int i = 0; i + 1 < zigzag.size(); ++i)
                        nearest = std::min(nearest, DistanceToSegment(QPointF(x + 0.5, y + 0.5), zigzag[i], zigzag[i + 1]));
                    most = std::max(most, nearest);
                }
            return most;
        };
        EXPECT_LE(farthest(agg), farthest(qt) + 0.75) << width << " px";
    }
}

// A wide line bending gently keeps its edge whole at the bend: no notch
// where two segments meet, for round and square ends alike.
TEST(SmoothShapes, WideLinesBendWithoutNotches) {
    // An arc of short segments, each turning a little, as a road's curve is drawn.
    QPolygon bend;
    for (int i = 0; i <= 16; ++i) {
        const double a = i * 0.09;
        bend << QPoint(static_cast<int>(std::lround(100 + 80 * std::sin(a) - 60)),
                       static_cast<int>(std::lround(180 - 80 * std::cos(a))));
    }
    for (const bool square : {false, true}) {
        const QImage agg = SmoothPolyline(bend, 12, square ? 1 : 0),
                     qt = QtPolyline(bend, QPen(Qt::black, 12, Qt::SolidLine, square ? Qt::SquareCap : Qt::RoundCap,
                                                square ? Qt::MiterJoin : Qt::RoundJoin));
        int differing = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) differing += std::abs(qGray(agg.pixel(x, y)) - qGray(qt.pixel(x, y))) > 40;
        EXPECT_LE(differing, 20) << (square ? "square" : "round");
    }
}

// A road's casing (square ends, mitred joins) covers what Qt's antialiased
// square-ended, mitred pen covers, ends included; a hairpin, which a mitre
// would turn into a spike, is bevelled as Qt bevels it.
TEST(SmoothShapes, SquareEndedLinesCoverWhatQtCovers) {
    const QPolygon lines[] = {QPolygon({QPoint(20, 50), QPoint(120, 50), QPoint(180, 90), QPoint(150, 170)}),
                              QPolygon({QPoint(20, 100), QPoint(180, 120), QPoint(30, 140)})};
    for (const QPolygon& line : lines)
        for (const int width : {4, 6, 8, 14}) {
            const QImage agg = SmoothPolyline(line, width, 1),
                         qt = QtPolyline(line, QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            EXPECT_NEAR(Ink(agg) / Ink(qt), 1.0, 0.03) << width << " px";
            // The square end reaches half the width past the first point.
            const QPoint start = line[0];
            EXPECT_LT(qGray(agg.pixel(start.x() - width / 2 + 1, start.y())), 64) << width << " px";
            EXPECT_GT(qGray(agg.pixel(start.x() - width / 2 - 2, start.y())), 240) << width << " px";
        }
}

// A dashed line is cut to the picture before it is dashed: the part inside
// shows the same dashes, at the same places, as when the whole line lies in
// the picture.
TEST(SmoothShapes, DashedLineCutToThePictureKeepsItsPattern) {
    const QPolygon line({QPoint(-3000, 40), QPoint(5000, 60), QPoint(5100, 3000)});
    for (const int width : {2, 6}) {
        // The whole line on a picture wide enough to hold it, and a window onto it.
        QImage whole(8400, 100, QImage::Format_RGB32), window(200, 100, QImage::Format_RGB32);
        for (auto [image, shift] : {std::pair{&whole, 3200}, std::pair{&window, -1800}}) {
            image->fill(Qt::white);
            QPainter p(image);
            p.translate(shift, 0);
            TDrawObject d;
            d.SetQuality(true);
            d.Bind(&p);
            ASSERT_TRUE(d.DrawsWithAgg());
            d.SetPen(kBlack, 1, width);
            d.Polyline(line, 7);
            d.Bind(nullptr);
        }
        const QImage part = whole.copy(5000, 0, 200, 100);
        int differing = 0, inked = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                differing += std::abs(qGray(part.pixel(x, y)) - qGray(window.pixel(x, y))) > 8;
                inked += qGray(window.pixel(x, y)) < 128;
            }
        EXPECT_GT(inked, 100 * width) << "the window shows dashes, " << width << " px";
        EXPECT_LE(differing, 4) << width << " px";
    }
}

// A square of `side` pixels about (100, 100) turned by `degrees`.
QPolygon TurnedSquare(double degrees, double side) {
    const double a = degrees * M_PI / 180, h = side / 2;
    QPolygon square;
    for (const auto& [x, y] : {std::pair{-h, -h}, {h, -h}, {h, h}, {-h, h}})
        square << QPoint(static_cast<int>(std::lround(100 + x * std::cos(a) - y * std::sin(a))),
                         static_cast<int>(std::lround(100 + x * std::sin(a) + y * std::cos(a))));
    return square;
}

// A line through our canvas and through Qt's antialiased pen, in a painter
// scaled by `scale` (a pen of `width` then covers width * scale pixels).
std::pair<QImage, QImage> HairlinePair(const QPolygon& line, bool closed, double width, double scale, QColor color,
                                       Qt::PenCapStyle cap = Qt::FlatCap) {
    QImage ours = White(), qt = White();
    {
        QPainter p(&ours);
        p.scale(scale, scale);
        TAggCanvas canvas;
        EXPECT_TRUE(canvas.Bind(&p));
        canvas.Stroke(line, closed, color, width, false);
    }
    // Qt's pen as the filled area it covers: Qt draws a pen of one pixel or
    // less as a hairline (one pixel across its major axis, so a diagonal
    // holds a third less ink than a pixel-wide band).
    QPainterPath path;
    path.addPolygon(line);
    if (closed) path.closeSubpath();
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::MiterJoin);
    QPainter p(&qt);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(stroker.createStroke(path), color);
    return {ours, qt};
}

int Darkest(const QImage& image) {
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

TEST(SmoothShapes, OnePixelOutlinesHoldQtsInkAndBlendCornersOnce) {
    for (const double degrees : {0.0, 10.0, 45.0, 80.0}) {
        for (const double side : {6.0, 60.0}) {
            const QPolygon square = TurnedSquare(degrees, side);
            const auto [ours, qt] = HairlinePair(square, true, 1, 1, Qt::black);
            // The line's coverage is sampled at pixel centres: a diagonal
            // through the pixels' corners holds more ink, one half a pixel
            // aside less. Taken together, the ink of a band one pixel wide.
            const auto [oursAside, qtAside] =
                HairlinePair(QTransform::fromScale(2, 2).map(square).translated(1, 0), true, 2, 0.5, Qt::black);
            EXPECT_NEAR((Ink(ours) + Ink(oursAside)) / (Ink(qt) + Ink(qtAside)), 1.0, side < 10 ? 0.08 : 0.04)
                << degrees << " deg, " << side << " px";
            EXPECT_NEAR(Ink(ours) / Ink(qt), 1.0, 0.1) << degrees << " deg, " << side << " px";
            // Half-transparent: a pixel blended twice (two segments meeting at
            // a corner) would come out darker than the pen's own shade.
            const auto [light, unused] = HairlinePair(square, true, 1, 1, QColor(0, 0, 0, 128));
            EXPECT_GE(Darkest(light), 255 - 128 - 2) << degrees << " deg, " << side << " px";
            EXPECT_LE(Darkest(light), 255 - 60) << degrees << " deg, " << side << " px";
            // No gap at a corner: every pixel at a corner point is inked.
            for (const QPoint& corner : square)
                EXPECT_LT(qGray(ours.pixel(corner)), 200) << degrees << " deg, corner " << corner.x() << "," << corner.y();
        }
    }
}

TEST(SmoothShapes, OnePixelLinesEndWhereQtsDo) {
    struct TCase {
        const char* what;
        QPolygon line;
        double width, scale;
    } cases[] = {
        {"horizontal", QPolygon({QPoint(20, 50), QPoint(180, 50)}), 1, 1},
        {"vertical", QPolygon({QPoint(50, 20), QPoint(50, 180)}), 1, 1},
        {"near diagonal", QPolygon({QPoint(20, 20), QPoint(180, 174)}), 1, 1},  // through pixel centres and corners in turn
        {"shallow", QPolygon({QPoint(20, 40), QPoint(180, 75)}), 1, 1},
        {"bent", QPolygon({QPoint(20, 40), QPoint(120, 60), QPoint(150, 170)}), 1, 1},
        // Ends between pixel centres, and a pen thinner than a pixel.
        {"sub-pixel ends", QPolygon({QPoint(41, 33), QPoint(357, 299)}), 2, 0.5},
        {"half a pixel", QPolygon({QPoint(41, 33), QPoint(357, 99)}), 1, 0.5},
    };
    for (const auto& c : cases) {
        const auto [ours, qt] = HairlinePair(c.line, false, c.width, c.scale, Qt::black, Qt::SquareCap);
        EXPECT_NEAR(Ink(ours) / Ink(qt), 1.0, 0.05) << c.what;
        // Nothing drawn far from the line: past its ends stays white.
        const QPoint start = QTransform::fromScale(c.scale, c.scale).map(c.line.first());
        EXPECT_EQ(qGray(ours.pixel(start - QPoint(3, 3))), 255) << c.what;
    }
}

TEST(SmoothShapes, OnePixelLinesStayInsideTheClip) {
    QImage image = White();
    {
        QPainter p(&image);
        p.setClipRect(QRect(50, 50, 100, 100));
        TAggCanvas canvas;
        ASSERT_TRUE(canvas.Bind(&p));
        canvas.Stroke(QPolygon({QPoint(10, 30), QPoint(190, 170)}), false, Qt::black, 1, false);
        canvas.Stroke(TurnedSquare(10, 160), true, Qt::black, 1, false);
    }
    double inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int gray = qGray(image.pixel(x, y));
            if (x < 50 || x >= 150 || y < 50 || y >= 150) ASSERT_EQ(gray, 255) << x << "," << y;
            else inside += 255 - gray;
        }
    // The diagonal's part inside the clip: about 127 pixels of ink.
    EXPECT_GT(inside, 255 * 100);
}

}  // namespace
}  // namespace urbis
