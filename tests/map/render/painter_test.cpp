// The paint pipeline: which objects reach the picture, in which order, in
// which colours; and partial redraws that must give the pixels a full redraw gives.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "map/model/cp1251.h"
#include "map/model/categories.h"
#include "map/render/city_style.h"
#include "map/render/map_painter.h"
#include "map/render/render_job.h"
#include "map/render/text_measurer.h"

namespace urbis {
namespace {

constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000, kYellow = 0x00FFFF, kBlack = 0;

class PainterTest : public ::testing::Test {
protected:
    PainterTest() {
        map.SetTextMeasurer(&measurer);
        view.SetClientSize(200, 150);
        map.Options.mpLocked = false;
    }

    int32_t AddRect(float x, float y, float w, float h, int32_t brush, int32_t layer = 0, int32_t pen = kBlack) {
        map.AppendObject();
        auto& b = map.Buffer();
        b.Kind = cPolygon;
        b.Layer = layer;
        b.Pen.Color = pen;
        b.Brush.Color = brush;
        b.Brush.Style = 0;
        map.SetPoint(0, x, y);
        map.SetPoint(1, x + w, y);
        map.SetPoint(2, x + w, y + h);
        map.SetPoint(3, x, y + h);
        map.PostObject();
        return map.CurrentIndex();
    }

    int32_t AddLine(std::vector<TMapPoint> pts, int32_t pen, float width = 0) {
        map.AppendObject();
        map.Buffer().Kind = cLine;
        map.Buffer().Pen.Color = pen;
        map.Buffer().Pen.Width = width;
        for (size_t i = 0; i < pts.size(); ++i) map.SetPoint(static_cast<int32_t>(i), pts[i].X, pts[i].Y);
        map.PostObject();
        return map.CurrentIndex();
    }

    QColor At(int x, int y) {
        painter.RedrawMap();
        return painter.MapImage().pixelColor(x, y);
    }

    int Count(QColor c) {
        painter.RedrawMap();
        const QImage& img = painter.MapImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y).rgb() == c.rgb();
        return n;
    }

    TQtTextMeasurer measurer;
    TDataMap map;
    TMapView view{map};
    TMapSearch search{map, view};
    TMapPainter painter{map, view, search};
};

// How many pixels two pictures of one size differ in.
int Difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

TEST_F(PainterTest, AnEmptyMapIsTheBackgroundOnly) {
    EXPECT_EQ(Count(QColor(0, 128, 0)), 200 * 150);
    painter.SetBackgroundColor(Qt::white);
    EXPECT_EQ(Count(Qt::white), 200 * 150);
}

TEST_F(PainterTest, PlanesDecideTheOrderAndTheListDecidesWithinAPlane) {
    AddRect(10, 10, 50, 50, kRed, 64);
    AddRect(20, 20, 50, 50, kBlue, -3);
    EXPECT_EQ(At(40, 40), QColor(Qt::red));  // plane 64 over plane -3, although listed first
    AddRect(30, 30, 50, 50, kYellow, 64);
    EXPECT_EQ(At(45, 45), QColor(Qt::yellow));  // same plane: later in the list on top
    EXPECT_EQ(At(15, 15), QColor(Qt::red));
    EXPECT_EQ(At(75, 75), QColor(Qt::yellow));
}

TEST_F(PainterTest, SmallObjectsAndThinLinesFollowTheirRules) {
    AddRect(10, 10, 2.5f, 2.5f, kRed);  // under three pixels both ways: left out
    AddRect(50, 10, 5, 2, kBlue);       // wide enough one way: drawn
    EXPECT_EQ(Count(Qt::red), 0);
    EXPECT_GT(Count(Qt::blue), 0);
    // A line of width 0 is one pixel wide whatever the scale, and is subject to the size rule only.
    map.Options.mpLineWidthMin = 1000;
    AddLine({{10, 100}, {150, 100}}, kYellow);
    EXPECT_GT(Count(Qt::yellow), 100);
    // A line with a width under the minimum on screen is left out.
    AddLine({{10, 120}, {150, 120}}, kRed, 2);
    EXPECT_EQ(Count(Qt::red), 0);
}

TEST_F(PainterTest, TheFilterHidesWhatItsCategoriesAndTheHostHide) {
    int32_t a = AddRect(10, 10, 30, 30, kRed);
    int32_t b = AddRect(60, 10, 30, 30, kBlue);
    map.EditObject(b);
    map.Buffer().Category = 512001;  // outside the category sets: never shown when filtered
    map.PostObject();
    map.SetFilter(true);
    EXPECT_GT(Count(Qt::red), 0);
    EXPECT_EQ(Count(Qt::blue), 0);
    map.OnFilteredObject = [a](const TMpxMapObjectMem& rec, bool& visible) { visible = visible && rec.ID != a; };
    painter.FullRedraw();
    EXPECT_EQ(Count(Qt::red), 0);
    map.SetFilter(false);
    EXPECT_GT(Count(Qt::blue), 0);
}

TEST_F(PainterTest, BlinkingDrawsInvertedColoursInTheOnPhaseOnly) {
    AddRect(10, 10, 50, 50, kRed, 0, kYellow);
    search.SetBlink({0});
    search.BlinkTick();  // phase on
    ASSERT_TRUE(search.BlinkPhase());
    EXPECT_EQ(At(30, 30), QColor(Qt::cyan));  // red's complement
    int32_t seen = -1;
    painter.Rules.OnBlinkObject = [&](const TMpxMapObjectMem& rec, int32_t&, int32_t& brush) {
        seen = rec.Brush.Color;
        brush = kBlue;
    };
    painter.FullRedraw();
    EXPECT_EQ(seen, 0xFFFF00);
    EXPECT_EQ(At(30, 30), QColor(Qt::blue));
    EXPECT_EQ(map.Object(0).Brush.Color, kRed);  // the stored object is never changed
    search.BlinkTick();  // phase off
    EXPECT_EQ(At(30, 30), QColor(Qt::red));
}

// A blink tick redraws the blinking objects' rectangles alone: nothing
// outside them is drawn again, and the picture is the one a full redraw of
// that phase gives.
TEST_F(PainterTest, ABlinkTickRedrawsOnlyTheBlinkingObjects) {
    AddRect(10, 10, 30, 30, kRed);
    AddRect(120, 80, 30, 30, kBlue);
    search.SetBlink({0});
    painter.FullRedraw();
    // A mark where no redraw of the first object reaches: a tick must not touch it.
    const QRect blinking = painter.ObjectRedrawRect(0);
    ASSERT_FALSE(blinking.contains(130, 90));
    const_cast<QImage&>(painter.MapImage()).setPixelColor(130, 90, Qt::green);
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        search.BlinkTick();
        ASSERT_EQ(search.BlinkPhase(), on);
        ASSERT_TRUE(painter.PictureValid()) << "no full redraw is asked for";
        const QImage ticked = painter.MapImage().copy();
        EXPECT_EQ(ticked.pixelColor(130, 90), QColor(Qt::green));
        EXPECT_EQ(ticked.pixelColor(25, 25), on ? QColor(Qt::cyan) : QColor(Qt::red));
        painter.FullRedraw();
        QImage full = painter.MapImage().copy();
        full.setPixelColor(130, 90, Qt::green);
        EXPECT_EQ(Difference(ticked, full), 0);
        const_cast<QImage&>(painter.MapImage()).setPixelColor(130, 90, Qt::green);
    }
}

TEST_F(PainterTest, TheHostCanHideAnyKindByItsAlpha) {
    AddRect(10, 10, 40, 40, kRed);
    AddLine({{10, 100}, {180, 100}}, kRed, 3);
    map.AppendObject();
    map.Buffer().Kind = cZametka;
    map.SetZametka(TMpxMapZametka{.X = 150, .Y = 40, .NameLib = "nowhere", .NamePic = "x", .Text = ""});
    map.PostObject();
    EXPECT_GT(Count(Qt::red), 100);
    painter.Rules.OnPaintObject = [](const TMpxMapObjectMem&, const TMpxMapObjectMem&, uint8_t& alpha, TDrawObject&, bool) {
        alpha = 0;
    };
    painter.FullRedraw();
    EXPECT_EQ(Count(QColor(0, 128, 0)), 200 * 150);
}

TEST_F(PainterTest, NotesShowTheirPictureOrErrorFromTheirAnchor) {
    map.AppendObject();
    map.Buffer().Kind = cZametka;
    // The anchor lies left of the view; half of the 32-pixel picture reaches in.
    map.SetZametka(TMpxMapZametka{.X = -4, .Y = 50, .NameLib = "no", .NamePic = "such", .Text = ""});
    map.PostObject();
    EXPECT_GT(Count(Qt::red), 100);  // the "Error!" picture
    map.EditObject(0);
    map.SetZametka(TMpxMapZametka{.X = 100, .Y = 50, .NameLib = "default", .NamePic = "0", .Text = ""});
    map.PostObject();
    painter.FullRedraw();
    EXPECT_LT(Count(Qt::red), 20);  // a built-in pin, not the red square
    view.SetScale(0.5);             // under MinScaleIcon: no notes at all
    map.Options.MinScaleIcon = 1;
    EXPECT_EQ(Count(QColor(0, 128, 0)), 200 * 150);
}

TEST_F(PainterTest, ABorderedPolygonIsOutlinedFirstAndFilledSecond) {
    map.AppendObject();
    auto& b = map.Buffer();
    b.Kind = cPolygon;
    b.Pen.Color = kYellow;
    b.Pen.Width = 6;
    b.Pen.Flags = 2;
    b.Brush.Color = kBlue;
    b.Brush.Style = 0;
    for (auto [i, x, y] : {std::tuple{0, 40.f, 40.f}, {1, 160.f, 40.f}, {2, 160.f, 110.f}, {3, 40.f, 110.f}}) map.SetPoint(i, x, y);
    map.PostObject();
    // The outline is 8 pixels wide (width plus two); the fill covers its inner half.
    EXPECT_EQ(At(37, 75), QColor(Qt::yellow));
    EXPECT_EQ(At(43, 75), QColor(Qt::blue));
    EXPECT_EQ(At(100, 75), QColor(Qt::blue));
}

TEST_F(PainterTest, TextsUnderFivePixelsAreNotDrawn) {
    map.AppendObject();
    map.Buffer().Kind = cText;
    map.SetText(TMpxMapText{.X = 10, .Y = 10, .Size = 4, .Text = "WWWW"});
    map.Buffer().Pen.Color = kRed;
    map.PostObject();
    EXPECT_EQ(Count(QColor(0, 128, 0)), 200 * 150);
    map.EditObject(0);
    map.SetText(TMpxMapText{.X = 10, .Y = 10, .Size = 12, .Text = "WWWW"});
    map.PostObject();
    painter.FullRedraw();
    EXPECT_LT(Count(QColor(0, 128, 0)), 200 * 150 - 20);
}

TEST_F(PainterTest, ExtrudedBuildingsLeanTheirRoofsAlongTheAngle) {
    AddRect(60, 60, 30, 30, kRed);
    map.EditObject(0);
    map.Buffer().SetHeight(10);
    map.PostObject();
    map.Options.View3D = true;
    map.Options.MinScale3D = 100;
    painter.FullRedraw();
    // Angle 0 leans to the right: the roof (own colour) shifted 10 pixels, a darker wall left of it.
    EXPECT_EQ(At(95, 75), QColor(Qt::red));
    EXPECT_EQ(At(65, 75), QColor(191, 0, 0));
    map.Options.MinScale3D = 101;  // just under the scale where extrusion starts
    painter.FullRedraw();
    EXPECT_EQ(At(95, 75), QColor(0, 128, 0));
}

// Walls that face away from the viewer are left out, whichever way round
// the outline is traced: an L-shaped building (whose walls hide one another)
// traced both ways gives one picture, with the walls that face the viewer
// in their darker colour, at every angle the roofs may lean.
TEST_F(PainterTest, ExtrudedBuildingsShowTheWallsFacingTheViewerHoweverTheyAreTraced) {
    const std::vector<TMapPoint> outline{{60, 40}, {120, 40}, {120, 70}, {90, 70}, {90, 110}, {60, 110}};
    map.Options.View3D = true;
    map.Options.MinScale3D = 100;
    map.Options.UseGDIPlus = true;
    for (const int angle : {0, 90, 135, 250, 315}) {
        map.Options.View3DAngle = angle;
        QImage pictures[2];
        for (const bool reversed : {false, true}) {
            while (map.ObjectCount() > 0) map.DeleteObject(0, true);
            map.AppendObject();
            auto& b = map.Buffer();
            b.Kind = cPolygon;
            b.Pen.Color = kBlack;
            b.Brush.Color = kRed;
            b.Brush.Style = 0;
            b.SetHeight(15);
            for (size_t i = 0; i < outline.size(); ++i) {
                const TMapPoint& p = outline[reversed ? outline.size() - 1 - i : i];
                map.SetPoint(static_cast<int32_t>(i), p.X, p.Y);
            }
            map.PostObject();
            painter.FullRedraw();
            pictures[reversed] = painter.MapImage().copy();
        }
        // Where the outline starts moves an edge's shading by a shade or two.
        int differing = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                const QColor a = pictures[0].pixelColor(x, y), c = pictures[1].pixelColor(x, y);
                differing += std::max({std::abs(a.red() - c.red()), std::abs(a.green() - c.green()),
                                       std::abs(a.blue() - c.blue())}) > 40;
            }
        EXPECT_LE(differing, 3) << "angle " << angle;
        int wall = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) wall += pictures[0].pixelColor(x, y) == QColor(191, 0, 0);
        EXPECT_GT(wall, 200) << "angle " << angle;
    }
}

// A tower at a scale where its height is far more than the view: the roof
// moves at most a quarter of the view's shorter side, not across it.
TEST_F(PainterTest, ExtrusionsAreBoundedByTheView) {
    AddRect(20, 60, 10, 10, kRed);
    map.EditObject(0);
    map.Buffer().SetHeight(300);  // 300 pixels at scale 100
    map.PostObject();
    map.Options.View3D = true;
    map.Options.MinScale3D = 100;
    painter.FullRedraw();
    const int most = 150 / 4;
    int rightmostRed = -1;
    for (int x = 0; x < 200; ++x)
        if (At(x, 65) == QColor(Qt::red)) rightmostRed = x;
    EXPECT_GE(rightmostRed, 30 + most - 2);
    EXPECT_LE(rightmostRed, 30 + most + 1);
    EXPECT_EQ(At(190, 65), QColor(0, 128, 0));
}

// A map of rectangles and lines on whole units at scale 100, so that shifted
// pixels and redrawn ones must agree exactly.
void FillMap(TDataMap& map) {
    uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245 + 12345;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
    };
    for (int i = 0; i < 120; ++i) {
        map.AppendObject();
        auto& b = map.Buffer();
        const bool line = next(3) == 0;
        b.Kind = line ? cLine : cPolygon;
        b.Layer = next(5) - 2;
        b.Pen.Color = next(0xFFFFFF);
        b.Pen.Width = line ? static_cast<float>(next(4)) : 0;
        b.Brush.Color = next(0xFFFFFF);
        b.Brush.Style = static_cast<uint8_t>(next(3) == 0 ? 4 : 0);
        const float x = static_cast<float>(next(400) - 100), y = static_cast<float>(next(300) - 80);
        const float w = static_cast<float>(5 + next(60)), h = static_cast<float>(5 + next(60));
        map.SetPoint(0, x, y);
        map.SetPoint(1, x + w, y + (line ? h : 0));
        if (!line) {
            map.SetPoint(2, x + w, y + h);
            map.SetPoint(3, x, y + h);
        }
        map.PostObject();
    }
}

TEST_F(PainterTest, ScrollingByShiftingGivesThePixelsOfAFullRedraw) {
    FillMap(map);
    for (int32_t direction = 0; direction < 8; ++direction) {
        painter.FullRedraw();
        view.ScrollImage(direction, 17, 9);
        TDataMap fresh;
        FillMap(fresh);
        TMapView freshView(fresh);
        freshView.SetClientSize(200, 150);
        freshView.SetOrigin(view.XWind(), view.YWind());
        TMapSearch freshSearch(fresh, freshView);
        TMapPainter freshPainter(fresh, freshView, freshSearch);
        freshPainter.RedrawMap();
        // A thin slanted line cut by the picture's edge is stepped from the cut,
        // so a pixel where it crossed the old edge may differ; nothing else may.
        EXPECT_LE(Difference(painter.MapImage(), freshPainter.MapImage()), 2) << "direction " << direction;
    }
}

// Scrolls one after another, with no full redraw between them, and an object
// redrawn on the scrolled picture: the screen, read back or composed, is
// what a full redraw of the view it ends at gives.
class ScrollTest : public PainterTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScrollTest, ScrollsInARowAndARedrawAfterThemGiveAFullRedrawsPixels) {
    FillMap(map);
    search.SetUseIndex(true);
    if (const int angle = GetParam(); angle >= 0) {
        // Buildings with heights, leaning their roofs into strips from outside.
        for (int32_t i = 0; i < map.ObjectCount(); i += 2) {
            map.EditObject(i);
            map.Buffer().SetHeight(static_cast<float>(5 + i % 20));
            map.PostObject();
        }
        map.Options.View3D = true;
        map.Options.MinScale3D = 100;
        map.Options.View3DAngle = angle;
    }
    painter.FullRedraw();
    const std::pair<int32_t, int32_t> steps[] = {{sdRight, 50}, {sdRight, 120}, {sdDown, 70}, {sdLeftUp, 33}, {sdRightDown, 140},
                                                 {sdUp, 149}, {sdLeftDown, 61}, {sdLeft, 199}};
    for (const auto& [direction, pixels] : steps) view.ScrollImage(direction, pixels, pixels * 3 / 4);
    map.EditObject(40);
    map.Buffer().Brush.Color = kYellow;
    map.Buffer().Brush.Style = 0;
    map.PostObject();
    painter.RedrawObject(40);
    const QImage composed = painter.Compose();
    const QImage scrolled = painter.MapImage().copy();
    painter.FullRedraw();
    // Each scroll may leave a pixel or two where a slanted line was cut.
    const int cuts = 2 * static_cast<int>(std::size(steps));
    EXPECT_LE(Difference(scrolled, painter.MapImage()), cuts);
    EXPECT_LE(Difference(composed, painter.Compose()), cuts);
}

// -1: flat; otherwise the 3-D view at that angle.
INSTANTIATE_TEST_SUITE_P(Views, ScrollTest, ::testing::Values(-1, 0, 45, 135, 200, 300));

// A building off the screen whose roof leans into the strip a scroll brings
// in: the strip draws it as a full redraw does, whichever way roofs lean.
TEST_F(PainterTest, ARoofLeaningIntoAStripFromOffTheScreenIsDrawn) {
    map.Options.View3D = true;
    map.Options.MinScale3D = 100;
    for (const auto& [angle, direction, baseX] : {std::tuple{0, sdLeft, -80.0f}, std::tuple{180, sdRight, 260.0f}}) {
        while (map.ObjectCount() > 0) map.DeleteObject(0, true);
        AddRect(baseX, 60, 20, 30, kRed);
        map.EditObject(0);
        map.Buffer().SetHeight(40);
        map.PostObject();
        map.Options.View3DAngle = angle;
        view.SetOrigin(0, 0);
        painter.FullRedraw();
        view.ScrollImage(direction, 50, 0);
        const QImage scrolled = painter.MapImage().copy();
        painter.FullRedraw();
        EXPECT_GT(Count(QColor(Qt::red)), 100) << "angle " << angle;  // the roof is in view
        EXPECT_EQ(Difference(scrolled, painter.MapImage()), 0) << "angle " << angle;
    }
}

TEST_F(PainterTest, RedrawingOneObjectGivesThePixelsOfAFullRedraw) {
    FillMap(map);
    search.SetUseIndex(true);
    painter.RedrawMap();
    map.EditObject(40);
    map.Buffer().Brush.Color = kYellow;
    map.Buffer().Brush.Style = 0;
    map.PostObject();
    const QImage before = painter.MapImage();
    ASSERT_TRUE(painter.RedrawObject(40) || !view.InView(40));
    const QImage partial = painter.MapImage();
    painter.FullRedraw();
    EXPECT_EQ(Difference(partial, painter.MapImage()), 0);
}

}  // namespace
}  // namespace urbis

namespace urbis {
namespace {

// House numbers, observed through the host's hook.
class LabelTest : public PainterTest {
protected:
    struct Seen {
        QString text;
        int x, y;
        int32_t fontColor;
    };

    LabelTest() {
        map.Options.mpNumberDom = true;
        view.SetScale(300);
        view.SetOrigin(0, 0);
        painter.Rules.OnPaintAddress = [this](const TMpxMapObjectMem&, bool& visible, int& x, int& y, int32_t, int32_t& fontColor,
                                        int32_t&, int32_t&, int&, QString& text) {
            seen.push_back({text, x, y, fontColor});
            visible = show;
        };
    }

    int32_t AddBuilding(std::vector<TMapPoint> pts, int32_t colour, const char* house, const char* house1 = "") {
        map.AppendObject();
        map.Buffer().Kind = cPolygon;
        map.Buffer().Brush.Color = colour;
        map.Buffer().Brush.Style = 0;
        for (size_t i = 0; i < pts.size(); ++i) map.SetPoint(static_cast<int32_t>(i), pts[i].X, pts[i].Y);
        const std::string second = house1;
        map.BufferAddress() = {"", "MIRA", house, second.empty() ? "" : "LENINA", second};
        map.PostObject();
        return map.CurrentIndex();
    }

    std::vector<Seen> Draw() {
        seen.clear();
        painter.FullRedraw();
        return seen;
    }

    std::vector<Seen> seen;
    bool show = true;
};

TEST_F(LabelTest, LabelsAppearOnlyAboveTheirScaleAndSayBothHouses) {
    AddBuilding({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 0xFFFFFF, "12", "3");
    map.Options.MinScaleAddress = 300;
    EXPECT_TRUE(Draw().empty());  // not at the scale itself
    map.Options.MinScaleAddress = 299.9;
    auto labels = Draw();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "12/3");
    map.Options.mpNumberDom = false;
    EXPECT_TRUE(Draw().empty());
}

TEST_F(LabelTest, TheNumberColourFollowsTheBuilding) {
    AddBuilding({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 100 | 120 << 8 | 140 << 16, "1");
    AddBuilding({{40, 10}, {60, 10}, {60, 30}, {40, 30}}, 150, "2");
    auto labels = Draw();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].fontColor, 0xFFFFFF);
    EXPECT_EQ(labels[1].fontColor, 0x000000);
}

TEST_F(LabelTest, AnLShapedBuildingIsLabelledInsideItsOutline) {
    // The box centre (10, 10) lies in the missing quarter.
    AddBuilding({{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}}, 0xFFFFFF, "7");
    auto labels = Draw();
    ASSERT_EQ(labels.size(), 1u);
    // Of the grid points inside, (10, 4) and (4, 10) are nearest to (10, 10);
    // (10, 4) comes first row by row. At scale 300 that is pixel (30, 12).
    QFont font("Arial Cyr");
    font.setPointSize(8);
    const QSize size = QFontMetrics(font).size(0, "7");
    EXPECT_NEAR(labels[0].x + size.width() / 2.0, 30, 1);
    EXPECT_NEAR(labels[0].y + size.height() / 2.0, 12, 1);
    // A polygon too thin for any grid point keeps the box centre.
    map.ClearMap();
    view.SetScale(300);
    view.SetOrigin(0, 0);
    AddBuilding({{0, 0}, {30, 0.01f}, {0, 0.02f}}, 0xFFFFFF, "8");
    map.Options.ObjectView = 0;
    labels = Draw();
    ASSERT_EQ(labels.size(), 1u);
    const QSize eight = QFontMetrics(font).size(0, "8");
    EXPECT_NEAR(labels[0].x + eight.width() / 2.0, 45, 1);  // the box centre x = 15 units
}

TEST_F(LabelTest, TheHostHidesALabelButNotItsBuilding) {
    AddBuilding({{10, 10}, {40, 10}, {40, 40}, {10, 40}}, 0x0000FF, "5");
    show = false;
    Draw();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_GT(Count(Qt::red), 1000);  // the building itself
    show = true;
    map.EditObject(0);
    map.BufferAddress().House = "";
    map.BufferAddress().Street = "MIRA";
    map.PostObject();
    seen.clear();
    painter.FullRedraw();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].text.isEmpty());  // an empty house draws nothing
}

TEST(LabelOptions, FontSizesBelowSixAreStoredAsSix) {
    tMpxMapOptions o;
    o.SetNumberDomSizeFont(4);
    EXPECT_EQ(o.mpNumberDomSizeFont, 6);
    o.SetNumberDomSizeFont(9);
    EXPECT_EQ(o.mpNumberDomSizeFont, 9);
}

}  // namespace
}  // namespace urbis

namespace urbis {
namespace {

std::vector<uint8_t> Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {bytes.begin(), bytes.end()};
}

// A picture whose left half is red and right half blue, so mirroring shows.
QImage HalfAndHalf() {
    QImage image(40, 20, QImage::Format_RGB888);
    image.fill(Qt::red);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) image.setPixelColor(x, y, Qt::blue);
    return image;
}

class PictureTest : public PainterTest {
protected:
    void AddPicture(std::array<TMapPoint, 4> corners, std::vector<uint8_t> image, uint8_t format = 0) {
        map.AppendObject();
        map.Buffer().Kind = cBitmap;
        TMapBitmapData* bmp = map.GetBitmapData();
        bmp->Corners = corners;
        bmp->Format = format;
        bmp->Image = std::move(image);
        map.PostObject();
    }
};

TEST_F(PictureTest, APictureIsStretchedIntoItsRectangleOrMirroredIntoItsParallelogram) {
    AddPicture({TMapPoint{20, 20}, {100, 20}, {100, 60}, {20, 60}}, Encoded(HalfAndHalf(), "BMP"));
    EXPECT_EQ(At(30, 40), QColor(Qt::red));
    EXPECT_EQ(At(90, 40), QColor(Qt::blue));
    map.EditObject(0);
    // Mirrored left to right: the top edge runs from right to left.
    map.GetBitmapData()->Corners = {TMapPoint{100, 80}, {20, 80}, {20, 120}, {100, 120}};
    map.PostObject();
    painter.FullRedraw();
    EXPECT_EQ(At(90, 100), QColor(Qt::red));
    EXPECT_EQ(At(30, 100), QColor(Qt::blue));
}

TEST_F(PictureTest, JpegPicturesDecodeAndAPictureWithoutImageShowsItsFrame) {
    AddPicture({TMapPoint{20, 20}, {100, 20}, {100, 60}, {20, 60}}, Encoded(HalfAndHalf(), "JPEG"), 1);
    const QColor left = At(30, 40);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    map.ClearMap();
    AddPicture({TMapPoint{20, 20}, {100, 20}, {100, 60}, {20, 60}}, {});
    painter.FullRedraw();
    EXPECT_GT(Count(Qt::white), 100);  // dash-dot outline and both diagonals
}

TEST_F(PainterTest, APixelLineReportsEveryPixelInsideTheView) {
    map.AppendObject();
    map.Buffer().Kind = cLine;
    map.Buffer().Pen.Flags = -1;
    map.SetPoint(0, -50, 10);  // starts outside: clipped at the left edge
    map.SetPoint(1, 30, 10);
    map.SetPoint(2, 30, 20);
    map.SetPoint(3, 500, 20);  // wholly outside but for its start
    map.SetPoint(4, 600, 900);
    map.PostObject();
    std::vector<std::array<int, 3>> pixels;
    painter.Rules.OnPixelLineEvent = [&](const TMpxMapObjectMem&, int x, int y, int n, double, QPainter&) {
        pixels.push_back({x, y, n});
    };
    painter.FullRedraw();
    ASSERT_GE(pixels.size(), 30u + 10u + 170u);
    EXPECT_EQ(pixels.front(), (std::array<int, 3>{0, 10, 0}));
    for (const auto& p : pixels) {
        EXPECT_GE(p[0], 0);
        EXPECT_LE(p[0], 200);
    }
    EXPECT_EQ(Count(QColor(0, 128, 0)), 200 * 150);  // nothing else is drawn
}

TEST_F(PainterTest, ARailwayIsASolidLineUnderADashedOne) {
    map.AppendObject();
    map.Buffer().Kind = cLine;
    map.Buffer().Pen.Color = kBlack;
    map.Buffer().Brush.Color = kYellow;
    map.SetPoint(0, 10, 50);
    map.SetPoint(1, 190, 50);
    map.PostObject();
    painter.Rules.OnPaintPolyLineEvent = [](const TMpxMapObjectMem&, TMpxLine& style, QPolygon&) {
        style = TMpxLine::mpxLineRailRoad;
    };
    painter.FullRedraw();
    int black = 0, yellow = 0;
    for (int y = 45; y <= 55; ++y) {
        const QColor c = At(100, y);
        black += c == QColor(Qt::black);
        yellow += c == QColor(Qt::yellow);
    }
    // Width 0: five pixels solid, three of them dashed over, somewhere along the line.
    EXPECT_GE(black + yellow, 5);
    int dashed = 0;
    for (int x = 10; x < 190; ++x) dashed += At(x, 50) == QColor(Qt::yellow);
    EXPECT_GT(dashed, 30);
    EXPECT_LT(dashed, 170);
}

}  // namespace
}  // namespace urbis

namespace urbis {
namespace {

TEST_F(PainterTest, TheScreenGetsGuideLinesAndHintsOverAnUntouchedPicture) {
    map.Options.mpGuideLines = true;
    painter.AddHint(100, 100, "Мира, 5\rАптека");
    int hostCalls = 0;
    painter.OnBeforePaint = [&](QPainter& p) {
        ++hostCalls;
        EXPECT_EQ(p.device()->width(), 200);
        EXPECT_EQ(p.device()->height(), 150);
        p.fillRect(QRect(190, 140, 10, 10), Qt::blue);
    };
    const QImage screen = painter.Compose();
    EXPECT_EQ(hostCalls, 1);
    EXPECT_EQ(screen.pixelColor(195, 145), QColor(Qt::blue));
    int guide = 0;
    for (int y = 0; y < 150; ++y) guide += screen.pixelColor(50, y) == QColor(0xC0, 0xC0, 0xC0);
    EXPECT_GT(guide, 30);  // a dotted vertical line at x = 50
    EXPECT_EQ(screen.pixelColor(110, 80), QColor(255, 255, 225));  // inside the bubble
    // The map picture itself holds none of them.
    EXPECT_EQ(painter.MapImage().pixelColor(50, 10), QColor(0, 128, 0));
    EXPECT_EQ(painter.MapImage().pixelColor(195, 145), QColor(0, 128, 0));
    EXPECT_EQ(painter.MapImage().pixelColor(110, 80), QColor(0, 128, 0));
    painter.ClearHints();
    map.Options.mpGuideLines = false;
    EXPECT_EQ(painter.Compose().pixelColor(110, 80), QColor(0, 128, 0));
}

}  // namespace
}  // namespace urbis

namespace urbis {
namespace {

TEST(Options, AnglesAndFontSizesAreBroughtIntoRange) {
    tMpxMapOptions o;
    for (auto [given, stored] : {std::pair{370, 10}, {-30, -30}, {720, 0}, {359, 359}, {-400, -40}}) {
        o.SetView3DAngle(given);
        EXPECT_EQ(o.View3DAngle, stored) << given;
    }
}

TEST_F(PainterTest, NewOptionsAreAppliedAndRedrawn) {
    AddRect(10, 10, 50, 50, kRed);
    painter.RedrawMap();
    const QSize smallBox = painter.LabelBoxSize();
    tMpxMapOptions o = map.Options;
    o.mpNumberDomSizeFont = 4;  // stored as 6
    o.View3DAngle = 370;
    o.AlphaBlending = 0;        // everything drawn see-through
    map.SetOptions(o);
    EXPECT_EQ(map.Options.mpNumberDomSizeFont, 6);
    EXPECT_EQ(map.Options.View3DAngle, 10);
    EXPECT_EQ(painter.MapImage().pixelColor(30, 30), QColor(0, 128, 0));  // redrawn at once
    o.mpNumberDomSizeFont = 20;
    o.AlphaBlending = 255;
    map.SetOptions(o);
    EXPECT_GT(painter.LabelBoxSize().width(), smallBox.width());
    EXPECT_EQ(painter.MapImage().pixelColor(30, 30), QColor(Qt::red));
}

TEST_F(PainterTest, PensAndBrushesAreKeptNotMadePerObject) {
    for (int i = 0; i < 300; ++i) AddRect(static_cast<float>(i % 20) * 10, static_cast<float>(i / 20) * 10, 8, 8, i * 977, 0, i * 31);
    painter.FullRedraw();
    EXPECT_LE(painter.Renderer().CachedPens(), 50u);
    EXPECT_LE(painter.Renderer().CachedBrushes(), 50u);
    EXPECT_GT(painter.Renderer().CachedBrushes(), 10u);
}

TEST_F(PainterTest, LockedPaintingLeavesThePictureAlone) {
    painter.RedrawMap();
    map.LockPainting(true);
    AddRect(10, 10, 50, 50, kRed);
    painter.RedrawMap();
    EXPECT_EQ(painter.MapImage().pixelColor(30, 30), QColor(0, 128, 0));
    map.LockPainting(false);
    painter.RedrawMap();
    EXPECT_EQ(painter.MapImage().pixelColor(30, 30), QColor(Qt::red));
}


// ---- the render job and the city's drawing rules ----

// A picture drawn by a job from the screen's settings is the screen's
// picture; a job with settings of its own changes nothing the screen shows.
// A small street corner: a wide road, a hairline, an outlined block, a text
// and a note's picture.
void FillCorner(TDataMap& map) {
    auto line = [&](std::vector<TMapPoint> pts, int32_t colour, float width) {
        map.AppendObject();
        map.Buffer().Kind = cLine;
        map.Buffer().Pen.Color = colour;
        map.Buffer().Pen.Width = width;
        for (size_t i = 0; i < pts.size(); ++i) map.SetPoint(static_cast<int32_t>(i), pts[i].X, pts[i].Y);
        map.PostObject();
    };
    map.AppendObject();
    map.Buffer().Kind = cPolygon;
    map.Buffer().Pen.Color = kYellow;
    map.Buffer().Pen.Width = 2;
    map.Buffer().Pen.Flags = 2;
    map.Buffer().Brush.Color = 0xC0C0C0;
    map.Buffer().Brush.Style = 0;
    for (auto [i, x, y] : {std::tuple{0, 120.f, 20.f}, {1, 180.f, 20.f}, {2, 180.f, 60.f}, {3, 120.f, 60.f}}) map.SetPoint(i, x, y);
    map.PostObject();
    line({{10, 100}, {190, 100}}, kRed, 8);
    line({{20, 10}, {20, 140}}, kBlue, 0);
    map.AppendObject();
    map.Buffer().Kind = cText;
    map.SetText(TMpxMapText{.X = 30, .Y = 20, .Size = 12, .Text = "WWWW"});
    map.Buffer().Pen.Color = kBlack;
    map.PostObject();
    map.AppendObject();
    map.Buffer().Kind = cZametka;
    map.SetZametka(TMpxMapZametka{.X = 150, .Y = 125, .NameLib = "default", .NamePic = "0", .Text = ""});
    map.PostObject();
}

// A high-density screen: at a device pixel ratio of 2 the picture shows the
// area it shows at 1, everything in it twice as wide and high in device
// pixels, so that it is the 1x picture scaled up, only sharper.
TEST(DensityTest, APictureAtRatioTwoIsTheOneAtOneScaledUp) {
    struct Screen {
        explicit Screen(double ratio) {
            FillCorner(map);
            view.OutputFactor = static_cast<float>(ratio);
            view.SetClientSize(static_cast<int32_t>(200 * ratio), static_cast<int32_t>(150 * ratio));
            view.SetScale(100);
            view.SetOrigin(0, 0);
            painter.InterfaceScale = ratio;
            painter.FullRedraw();
        }
        TDataMap map;
        TMapView view{map};
        TMapSearch search{map, view};
        TMapPainter painter{map, view, search};
    };
    Screen one(1), two(2);
    EXPECT_EQ(two.painter.Settings().ViewWindow(), one.painter.Settings().ViewWindow());
    const QImage& small = one.painter.MapImage();
    const QImage& large = two.painter.MapImage();
    ASSERT_EQ(large.size(), QSize(400, 300));
    auto count = [](const QImage& img, QColor c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor p = img.pixelColor(x, y);
                n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 60;
            }
        return n;
    };
    // The road, the hairline and the outline: twice as long and twice as wide.
    for (QColor c : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::yellow)}) {
        SCOPED_TRACE(c.name().toStdString());
        const int a = count(small, c), b = count(large, c);
        ASSERT_GT(a, 50);
        EXPECT_NEAR(static_cast<double>(b) / a, 4.0, 0.6);
    }
    // Everything else too: apart from the edges, the 1x picture scaled up.
    const QImage up = small.scaled(large.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    int differ = 0;
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x) {
            const QColor p = up.pixelColor(x, y), q = large.pixelColor(x, y);
            differ += std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())}) > 100;
        }
    EXPECT_LT(differ, large.width() * large.height() * 15 / 1000);  // 0.5 % now: the edges
}

TEST_F(PainterTest, AJobDrawsAnySettingsWithoutTouchingTheMap) {
    AddRect(20, 20, 60, 40, kRed);
    AddRect(120, 60, 50, 50, kBlue, 1);
    AddLine({{0, 140}, {200, 10}}, kYellow, 3);
    search.SetUseIndex(true);
    painter.RedrawMap();
    const QImage screen = painter.MapImage().copy();

    TMapRenderSettings settings = painter.Settings();
    QImage same(settings.Size, QImage::Format_RGB32);
    {
        QPainter p(&same);
        TMapRenderJob(map, settings, nullptr, &search.Index()).Render(p);
    }
    EXPECT_EQ(Difference(same, screen), 0);

    // Another view, another size, other options and no categories filter.
    const double scale = view.Scale();
    const float xWind = view.XWind(), yWind = view.YWind();
    settings.Size = QSize(90, 70);
    settings.Scale = 37;
    settings.XWind = -50;
    settings.YWind = 10;
    settings.Options.UseGDIPlus = true;
    settings.BackgroundColor = Qt::white;
    QImage other(settings.Size, QImage::Format_RGB32);
    {
        QPainter p(&other);
        TMapRenderJob(map, settings, nullptr, &search.Index()).Render(p);
    }
    EXPECT_GT(Difference(other.copy(0, 0, 10, 10), QImage(10, 10, QImage::Format_RGB32)), 0);
    EXPECT_EQ(view.Scale(), scale);
    EXPECT_EQ(view.XWind(), xWind);
    EXPECT_EQ(view.YWind(), yWind);
    EXPECT_FALSE(map.Options.UseGDIPlus);
    EXPECT_TRUE(painter.PictureValid());
    painter.RedrawMap();
    EXPECT_EQ(Difference(painter.MapImage(), screen), 0);
}

// A note whose anchor lies more than a grid cell outside the view still
// reaches into it with its picture: the indexed choice finds it too.
TEST_F(PainterTest, ANoteJustOutsideTheViewIsDrawnWithTheIndexOn) {
    map.Options.MinScaleIcon = 0.1;
    view.SetScale(0.5);  // a pixel is 200 map units: the 32-pixel picture spans 6400
    view.SetOrigin(0, 0);
    map.AppendObject();
    map.Buffer().Kind = cZametka;
    // 12 pixels left of the view, two cells beyond it: the picture's last four columns show.
    map.SetZametka(TMpxMapZametka{.X = -2400, .Y = 14000, .NameLib = "no", .NamePic = "such", .Text = ""});
    map.PostObject();
    AddRect(30000, 10000, 100, 100, kBlue);  // keeps the map's extent over the view
    search.SetUseIndex(false);
    const int unindexed = Count(Qt::red);
    ASSERT_GT(unindexed, 20);  // the "Error!" picture's right edge
    search.SetUseIndex(true);
    painter.FullRedraw();
    EXPECT_EQ(Count(Qt::red), unindexed);
}

// Strips and the whole picture agree: a strip costs only what crosses it,
// and long lines cut to the strip leave the same pixels.
TEST_F(PainterTest, RectanglesOfAPictureComposeTheWholePicture) {
    for (int i = 0; i < 12; ++i) {
        const int32_t line = AddLine({{-500.f + i * 7, -300}, {40.f + i * 13, 75}, {700, 140.f - i * 5}}, i * 0x151515 + 0x40, 2.f + i % 4);
        map.EditObject(line);
        map.Buffer().Pen.Style = static_cast<uint8_t>(i % 3);  // solid, dashed, dotted: patterns go on across cuts
        map.PostObject();
    }
    AddRect(30, 30, 120, 80, kBlue);
    map.Options.UseGDIPlus = true;
    painter.OptionsChanged();
    const TMapRenderSettings settings = painter.Settings();
    QImage whole(settings.Size, QImage::Format_RGB32), pieces(settings.Size, QImage::Format_RGB32);
    {
        QPainter p(&whole);
        TMapRenderJob(map, settings).Render(p);
    }
    {
        QPainter p(&pieces);
        TMapRenderJob job(map, settings);
        for (int y = 0; y < settings.Size.height(); y += 50)
            for (int x = 0; x < settings.Size.width(); x += 40) job.RenderRect(p, QRect(x, y, 40, 50));
    }
    // Antialiased edges may differ where a cut falls; nothing else may.
    EXPECT_LE(Difference(whole, pieces), whole.width() * whole.height() / 200);
}

struct FilterCase {
    const char* name;
    int32_t category;
    int32_t id;
    uint8_t kind;
    TCityDrawState state;
    bool visible;
};

TCityDrawState Hidden(bool logos, bool notes) {
    TCityDrawState s;
    s.LogosVisible = logos;
    s.NotesVisible = notes;
    return s;
}

TCityDrawState Route(int32_t id) {
    TCityDrawState s;
    s.SelectedRouteMapID = id;
    return s;
}

TCityDrawState Flying() {
    TCityDrawState s;
    s.Flying = true;
    return s;
}

TEST(CityStyle, DecidesWhichObjectsShow) {
    const FilterCase cases[] = {
        {"a building", 2, 1, cPolygon, {}, true},
        {"a logo", category::kMapBanner, 5000001, cBitmap, {}, true},
        {"a hidden logo", category::kMapBanner, 5000001, cBitmap, Hidden(false, true), false},
        {"a note", category::kUserNote, 1000000001, cZametka, {}, true},
        {"a hidden note", category::kUserNote, 1000000001, cZametka, Hidden(true, false), false},
        {"hidden notes leave logos", category::kMapBanner, 5000001, cBitmap, Hidden(true, false), true},
        {"a route not chosen", category::kRouteLine, 7, cLine, {}, false},
        {"another route chosen", category::kRouteLine, 7, cLine, Route(8), false},
        {"the chosen route", category::kRouteLine, 7, cLine, Route(7), true},
        {"a street name in flight", 21, 3, cText, Flying(), false},
        {"a picture in flight", 30, 3, cBitmap, Flying(), false},
        {"a road in flight", 11, 3, cLine, Flying(), true},
    };
    for (const FilterCase& c : cases) {
        TCityStyle style;
        style.State = c.state;
        TMpxMapObjectMem rec;
        rec.Category = c.category;
        rec.ID = c.id;
        rec.Kind = c.kind;
        bool visible = true;
        style.Filter(rec, visible);
        EXPECT_EQ(visible, c.visible) << c.name;
    }
}

TEST_F(PainterTest, TheCityRulesDrawRailwaysRoutesAndTheBlink) {
    TCityStyle city;
    city.Attach(map, painter);
    map.Options.mpNumberDom = false;
    city.State.ColorSearch = kYellow;
    const int32_t rail = AddLine({{0, 20}, {200, 20}}, kBlack, 4);
    map.EditObject(rail);
    map.Buffer().Category = category::kRailway;
    map.Buffer().Brush.Color = 0xFFFFFF;
    map.PostObject();
    const int32_t route = AddLine({{0, 100}, {200, 100}}, kRed, 2);
    map.EditObject(route);
    map.Buffer().Category = category::kRouteLine;
    map.Buffer().ID = 77;
    map.PostObject();
    painter.FullRedraw();
    // A railway: white dashes inside a black line.
    int white = 0;
    for (int x = 0; x < 200; ++x) white += At(x, 20) == QColor(Qt::white);
    EXPECT_GT(white, 40);
    EXPECT_LT(white, 190);
    EXPECT_NE(At(100, 100), QColor(Qt::red));  // routes show only when chosen
    city.State.SelectedRouteMapID = 77;
    painter.FullRedraw();
    EXPECT_EQ(At(100, 98), QColor(Qt::red));  // five pixels wide
    EXPECT_EQ(At(100, 102), QColor(Qt::red));
    search.SetBlink({route});
    search.BlinkTick();
    EXPECT_EQ(At(100, 100), QColor(Qt::yellow));
}

}  // namespace
}  // namespace urbis
