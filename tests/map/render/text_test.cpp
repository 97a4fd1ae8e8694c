// Haloed texts are drawn once into pictures and copied on later redraws:
// the copies must land where drawing the outlines in place would put them,
// at every angle and alpha, and the pictures kept must stay bounded.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include "map/render/draw_object.h"
#include "map/render/text_measurer.h"

namespace urbis {
namespace {

struct HaloCase {
    int Angle;  // tenths of a degree
    int Alpha;
    bool Quality;
};

class HaloTextTest : public ::testing::TestWithParam<HaloCase> {};

QImage Canvas() {
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(QColor(250, 240, 200));
    return image;
}

// The same text drawn as the outlines themselves, straight onto the canvas.
QImage Reference(const HaloCase& c, const QString& face, int pixels, const QString& text, QPoint at) {
    QImage image = Canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, c.Quality);
    p.translate(at);
    p.rotate(-c.Angle / 10.0);
    QFont font(face);
    font.setPixelSize(pixels);
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, QFontMetrics(font).ascent()), font, text);
    QPainterPath halo = QPainterPathStroker(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)).createStroke(glyphs);
    halo.setFillRule(Qt::WindingFill);
    p.fillPath(halo, QColor(255, 255, 255, c.Alpha));
    p.fillPath(glyphs, QColor(20, 20, 120, c.Alpha));
    return image;
}

TEST_P(HaloTextTest, APictureLandsWhereTheOutlinesWould) {
    const HaloCase c = GetParam();
    const QString face = QStringLiteral("Liberation Sans"), text = QStringLiteral("улица Кунаева");
    const QPoint at(120, 110);
    TDrawObject renderer;
    renderer.SetQuality(c.Quality);
    renderer.SetAlpha(c.Alpha);
    renderer.SetBrush(0xFFFFFF, 6);
    auto draw = [&] {
        QImage image = Canvas();
        QPainter p(&image);
        renderer.Bind(&p);
        renderer.Text(at.x(), at.y(), true, text, c.Angle, face, 16, QColor(20, 20, 120), false);
        renderer.Bind(nullptr);
        return image;
    };
    const QImage first = draw(), second = draw();  // the second is copied from the kept picture
    EXPECT_EQ(renderer.CachedLabels(), 1u);
    EXPECT_EQ(first, second);

    const QImage reference = Reference(c, face, 16, text, at);
    const QColor paper = Canvas().pixelColor(0, 0);
    int inked = 0, off = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            const QColor d = first.pixelColor(x, y), r = reference.pixelColor(x, y);
            inked += r != paper;
            const int worst = std::max({std::abs(d.red() - r.red()), std::abs(d.green() - r.green()), std::abs(d.blue() - r.blue())});
            off += worst > 24;
        }
    EXPECT_GT(inked, 200);
    // Blending in two steps rounds differently by a step or two; a shifted,
    // turned or missing text would differ over much of its ink.
    EXPECT_LE(off, inked / 50) << "angle " << c.Angle;
}

INSTANTIATE_TEST_SUITE_P(Angles, HaloTextTest,
                         ::testing::Values(HaloCase{0, 255, true}, HaloCase{450, 255, true}, HaloCase{900, 255, true},
                                           HaloCase{-300, 255, true}, HaloCase{1800, 255, true}, HaloCase{450, 255, false},
                                           HaloCase{-1350, 128, true}, HaloCase{0, 128, false}));

TEST(HaloText, KeptPicturesAreBoundedByTheirBytes) {
    TDrawObject renderer;
    renderer.SetQuality(true);
    renderer.SetBrush(0xFFFFFF, 6);
    QImage canvas = Canvas();
    QPainter p(&canvas);
    renderer.Bind(&p);
    // Large names at a slant take about 600 x 600 pixels each: far more of
    // them than the bound holds.
    for (int i = 0; i < 120; ++i)
        renderer.Text(0, 0, true, QStringLiteral("Проспект номер %1 длинное название").arg(i), 450, QStringLiteral("Liberation Sans"),
                      40, Qt::black, false);
    EXPECT_LE(renderer.CachedLabelBytes(), qsizetype{32} << 20);
    EXPECT_LT(renderer.CachedLabels(), 120u);
    EXPECT_GT(renderer.CachedLabels(), 0u);
    renderer.Bind(nullptr);
}

}  // namespace
}  // namespace urbis
