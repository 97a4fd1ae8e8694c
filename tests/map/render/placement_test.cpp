// One placement pass for every label: in priority order, none drawn over
// another; sizes that follow the reader; labels that keep their places and
// are drawn once when the screen scrolls by strips.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "map/model/categories.h"
#include "map/model/cp1251.h"
#include "map/render/label_placement.h"
#include "map/render/map_painter.h"
#include "map/render/render_job.h"
#include "map/render/text_measurer.h"

namespace urbis {
namespace {

TLabelBox Rect(double x, double y, double w, double h) { return TextBox(QPointF(x, y), w, h, 0); }

TEST(LabelBoxes, MeetOnlyWhenTheyOverlap) {
    const struct {
        const char* what;
        TLabelBox a, b;
        bool meet;
    } cases[] = {
        {"apart", Rect(0, 0, 10, 10), Rect(20, 0, 10, 10), false},
        {"overlapping", Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), true},
        {"touching edges", Rect(0, 0, 10, 10), Rect(10, 0, 10, 10), false},
        {"one inside the other", Rect(0, 0, 50, 50), Rect(10, 10, 5, 5), true},
        // Turned 45°: the bounding squares overlap, the boxes do not.
        {"turned, apart", TextBox(QPointF(0, 0), 40, 4, 450), TextBox(QPointF(20, 0), 40, 4, 450), false},
        {"turned, crossing", TextBox(QPointF(0, 0), 40, 4, 450), TextBox(QPointF(0, -28), 40, 4, -450), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoxesMeet(c.a, c.b), c.meet) << c.what;
        EXPECT_EQ(BoxesMeet(c.b, c.a), c.meet) << c.what;
    }
}

TEST(LabelBoxes, TheGridFindsWhatMeetsAcrossItsCells) {
    TLabelGrid grid(QRect(0, 0, 500, 500), 32);
    grid.Add(Rect(30, 30, 200, 12));  // across several cells
    EXPECT_FALSE(grid.Fits(Rect(210, 35, 10, 10)));
    EXPECT_TRUE(grid.Fits(Rect(210, 50, 10, 10)));
    EXPECT_FALSE(grid.Fits(Rect(-10, -10, 600, 600)));  // reaching past the picture
}

TEST(LabelSizes, FollowTheScaleSmoothlyAndKeepTheirOrder) {
    double previous = StreetNamePixels(0.5);
    for (double scale = 0.5; scale < 6000; scale *= 1.05) {
        const double street = StreetNamePixels(scale);
        EXPECT_GE(street, 11) << scale;
        EXPECT_LE(street, 16) << scale;
        EXPECT_GE(street, previous - 1e-9) << "names never shrink as the scale grows: " << scale;
        EXPECT_LE(street - previous, 0.5) << "no jump at " << scale;
        EXPECT_LE(HouseNumberPixels(scale), street) << scale;
        EXPECT_GT(PlaceNamePixels(scale, 2), street) << scale;
        EXPECT_GT(PlaceNamePixels(scale, 1), PlaceNamePixels(scale, 2)) << scale;
        EXPECT_GT(PlaceNamePixels(scale, 0), PlaceNamePixels(scale, 1)) << scale;
        previous = street;
    }
    EXPECT_NEAR(StreetNamePixels(1000), 16, 1e-9);
}

class Placement : public ::testing::Test {
protected:
    Placement() {
        map.SetTextMeasurer(&measurer);
        view.SetClientSize(300, 200);
        map.Options.mpLocked = false;
        map.Options.UseGDIPlus = true;
        map.Options.MinScaleAddress = 50;
        map.Options.mpNumberDom = true;
        map.Options.SetNumberDomSizeFont(30);  // asks for more than the street names: capped
    }

    // A street name of the builder's kind at scale 100 (tier 8 covers 12.8–19.2 on its own, any tier will do here).
    int32_t AddName(float x, float y, const char* text, int32_t angle = 0,
                    category::TLabelCategoryKind kind = category::TLabelCategoryKind::Street) {
        map.AppendObject();
        auto& b = map.Buffer();
        b.Kind = cText;
        b.Category = category::kFirstLabel + 3 * 12 + static_cast<int32_t>(kind);
        b.Pen.Flags = 2;
        b.Pen.Color = 0x303030;
        b.Brush.Color = 0xFFFFFF;
        map.SetText(TMpxMapText{.X = x, .Y = y, .Angle = angle, .Size = 10, .Text = cp1251::FromUtf8(text)});
        map.PostObject();
        return map.CurrentIndex();
    }

    int32_t AddBuilding(float x, float y, const char* house) {
        map.AppendObject();
        map.Buffer().Kind = cPolygon;
        map.Buffer().Brush.Color = 0xC0C0FF;
        map.Buffer().Brush.Style = 0;
        for (const auto& [i, px, py] : {std::tuple{0, x, y}, {1, x + 20, y}, {2, x + 20, y + 16}, {3, x, y + 16}})
            map.SetPoint(i, px, py);
        map.BufferAddress() = {"", "MIRA", house, "", ""};
        map.PostObject();
        return map.CurrentIndex();
    }

    int32_t AddNote(float x, float y, int32_t category) {
        map.AppendObject();
        map.Buffer().Kind = cZametka;
        map.Buffer().Category = category;
        map.SetZametka(TMpxMapZametka{.X = x, .Y = y, .NameLib = "", .NamePic = "", .Text = "note"});
        map.PostObject();
        return map.CurrentIndex();
    }

    TMapRenderSettings Settings() const {
        TMapRenderSettings s = painter.Settings();
        return s;
    }

    // Draws the view and gives the job's account.
    struct Account {
        std::vector<TLabel> placed;
        std::vector<TLeftOutLabel> leftOut;
    };
    Account Draw() {
        QImage image(300, 200, QImage::Format_RGB32);
        QPainter p(&image);
        const TMapRenderSettings s = painter.Settings();
        TMapRenderJob job(map, s, nullptr, nullptr);
        job.Render(p);
        return {job.Placed, job.LeftOut};
    }

    static int Count(const Account& a, TLabelKind kind) {
        return static_cast<int>(std::count_if(a.placed.begin(), a.placed.end(), [&](const TLabel& l) { return l.Kind == kind; }));
    }

    TQtTextMeasurer measurer;
    TDataMap map;
    TMapView view{map};
    TMapSearch search{map, view};
    TMapPainter painter{map, view, search};
};

TEST_F(Placement, ALabelMeetingAPlacedOneIsLeftOut) {
    AddName(40, 40, "улица Мира");
    AddName(45, 42, "улица Ленина");  // over the first
    AddName(40, 120, "проспект Абая");
    const Account a = Draw();
    ASSERT_EQ(a.placed.size(), 2u);
    ASSERT_EQ(a.leftOut.size(), 1u);
    EXPECT_EQ(a.leftOut[0].Reason, TLeftOutLabel::Why::Collision);
    for (size_t i = 0; i < a.placed.size(); ++i)
        for (size_t j = i + 1; j < a.placed.size(); ++j) EXPECT_FALSE(BoxesMeet(a.placed[i].Box, a.placed[j].Box));
}

TEST_F(Placement, NamesGoBeforeIconsAndIconsBeforeHouseNumbers) {
    AddBuilding(50, 50, "12");        // its number lies under the name
    AddName(40, 52, "улица Мира");
    AddNote(150, 60, 300);            // an icon over the next name
    AddName(130, 55, "Байтерек");
    AddBuilding(200, 150, "7");       // alone: shown
    const Account a = Draw();
    EXPECT_EQ(Count(a, TLabelKind::Street), 2);
    EXPECT_EQ(Count(a, TLabelKind::Icon), 0);
    ASSERT_EQ(Count(a, TLabelKind::House), 1);
    int streetHeight = 0;
    for (const TLabel& l : a.placed) {
        if (l.Kind == TLabelKind::Street) {
            EXPECT_GE(l.Height, 11);
            streetHeight = static_cast<int>(l.Height);
        }
        if (l.Kind == TLabelKind::House) {
            EXPECT_EQ(l.Text, QStringLiteral("7"));
        }
    }
    for (const TLabel& l : a.placed)
        if (l.Kind == TLabelKind::House) {
            EXPECT_LE(l.Height, streetHeight) << "house numbers no taller than street names";
        }
    EXPECT_EQ(a.leftOut.size(), 2u);
}

// The mini-map's small picture of the whole city: place names only, and
// none cut at its edge.
TEST_F(Placement, AnOverviewLabelsOnlyWholePlaceNames) {
    AddName(100, 60, "Сарыарка", 0, category::TLabelCategoryKind::Place);
    AddName(280, 150, "Есиль", 0, category::TLabelCategoryKind::Place);  // runs past the right edge
    AddName(40, 150, "улица Мира");
    AddBuilding(200, 30, "7");
    TMapRenderSettings s = painter.Settings();
    s.OverviewLabels = true;
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter p(&image);
    TMapRenderJob job(map, s, nullptr, nullptr);
    job.Render(p);
    ASSERT_EQ(job.Placed.size(), 1u);
    EXPECT_EQ(job.Placed[0].Kind, TLabelKind::Place);
    EXPECT_EQ(job.Placed[0].Text, QStringLiteral("Сарыарка"));
    const QRectF picture(0, 0, 300, 200);
    EXPECT_TRUE(picture.contains(BoundsOf(job.Placed[0].Box)));
    EXPECT_EQ(job.LeftOut.size(), 3u);
    // The same map in the window labels all four.
    const Account a = Draw();
    EXPECT_EQ(a.placed.size(), 4u);
}

// The screen scrolls by strips: labels keep their places, none is drawn
// twice or cut at a strip's edge, so the picture is what a full redraw of
// the view it ends at draws.
TEST_F(Placement, ScrolledLabelsAreDrawnOnceAndWhole) {
    search.SetUseIndex(true);
    const char* names[] = {"улица Мира", "проспект Абая", "бульвар Нуржол", "улица Достык", "улица Кунаева"};
    for (int i = 0; i < 25; ++i)
        AddName(static_cast<float>(-200 + (i % 5) * 130), static_cast<float>(-100 + (i / 5) * 70), names[i % 5],
                i % 3 == 0 ? 300 : 0);
    for (int i = 0; i < 30; ++i) AddBuilding(static_cast<float>(-150 + (i % 6) * 90), static_cast<float>(-60 + (i / 6) * 70), "5");
    painter.FullRedraw();
    const std::pair<int32_t, int32_t> steps[] = {{sdRight, 7}, {sdRight, 13}, {sdDown, 11}, {sdLeftUp, 9}, {sdLeft, 31}, {sdUp, 5}};
    for (const auto& [direction, pixels] : steps) {
        view.ScrollImage(direction, pixels, pixels);
        // Every label the screen holds meets no other.
        const auto& labels = painter.Labels();
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j)
                ASSERT_FALSE(BoxesMeet(labels[i].Box, labels[j].Box)) << labels[i].Text.toStdString() << " / " << labels[j].Text.toStdString();
    }
    const QImage scrolled = painter.MapImage().copy();
    const std::vector<TLabel> kept = painter.Labels();
    // A full redraw that keeps those labels draws the same picture.
    QImage fresh(scrolled.size(), QImage::Format_RGB32);
    {
        QPainter p(&fresh);
        const TMapRenderSettings s = painter.Settings();
        TMapRenderJob job(map, s, nullptr, &search.Index());
        job.KeepLabels(&kept);
        job.Render(p);
    }
    int differ = 0;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x) differ += fresh.pixel(x, y) != scrolled.pixel(x, y);
    EXPECT_LE(differ, 12);  // a pixel where a slanted edge was cut, at most, per scroll
    ASSERT_FALSE(kept.empty());
}

}  // namespace
}  // namespace urbis
