// Tests of the view window: scale, origin, map <-> pixel conversions, point
// reduction, visibility, fitting, moving, scrolling, flights and rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "map/model/data_map.h"
#include "map/model/map_hooks.h"
#include "map/model/map_types.h"
#include "map/view/map_view.h"

namespace {

using urbis::TMapPoint;
using urbis::TMapView;
using urbis::TScreenPoint;

// SetScale is given both values later on. A plain test for "not above zero" would let either of
// them through, since comparisons with NaN are false and infinity is positive.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Stands in for the paint pipeline and the mini-map: records what the view asks of them.
struct ScreenLog : urbis::TMapRedrawHooks {
    // Tests compare these counts before and after an action, so the difference matters more than
    // the total.
    int dirty = 0, repaints = 0, viewChanges = 0, fullRedraws = 0;
    // Each entry is a shift of the picture in pixels, opposite in sign to the move of the window.
    // Tests clear the list just before the action they measure.
    std::vector<TScreenPoint> scrolls;
    std::vector<std::string> events;

    void ViewDirty() override { ++dirty; }
    void Repaint() override {
        ++repaints;
        events.push_back("repaint");
    }
    void ViewChanged() override { ++viewChanges; }
    void ScrollPicture(int32_t dx, int32_t dy) override { scrolls.push_back({dx, dy}); }
    void SetPaintLocked(bool locked) override { events.push_back(locked ? "lock" : "unlock"); }
    void FullRedraw() override {
        ++fullRedraws;
        events.push_back("full");
    }
};

// Tolerance for a float map coordinate of the given size.
double Tol(double v) { return 1e-3 + 1e-6 * std::fabs(v); }

// The arguments are evaluated more than once, so pass plain values without side effects. The
// do/while wrapper makes the two checks one statement, usable in an unbraced if. For an expected
// 900 the tolerance is 0.001 + 0.0009 = 0.0019.
#define EXPECT_POINT_NEAR(p, ex, ey)                  \
    do {                                              \
        EXPECT_NEAR((p).X, (ex), Tol(ex)) << "X";     \
        EXPECT_NEAR((p).Y, (ey), Tol(ey)) << "Y";     \
    } while (0)

// Each test starts with an 800 x 600 client at scale 100 and origin (0, 0). One pixel is then one
// map unit and the view centre is (400, 300), the figures that most expected values below are
// worked out from.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        map.AddRedrawListener(&screen);
        view.SetClientSize(800, 600);
        view.SetScale(100);
        // The origin is set after the scale because SetScale holds the centre still and so moves
        // the window. In the other order the origin would not be sure to end at 0.
        view.SetXWind(0);
        view.SetYWind(0);
    }

    // Puts the window at an exact scale and origin, whatever the test did before. The scale must
    // come first: going from 100 to 200 at origin (0, 0) would otherwise leave the window at (200,
    // 150).
    void Place(double scale, float xw, float yw) {
        view.SetScale(scale);
        view.SetXWind(xw);
        view.SetYWind(yw);
    }

    // An axis-aligned polygon; its bounds come from posting it.
    int32_t AddRect(float x1, float y1, float x2, float y2) {
        map.AppendObject();
        map.Buffer().Kind = urbis::cPolygon;
        // With no pen width, line thickness plays no part in the bounds, and the rectangle can be
        // compared with the view by its corner coordinates alone.
        map.Buffer().Pen.Width = 0;
        map.SetPoint(0, x1, y1);
        map.SetPoint(1, x2, y1);
        map.SetPoint(2, x2, y2);
        map.SetPoint(3, x1, y2);
        map.PostObject();
        // Relies on posting adding the object at the end. The result is the index that InView
        // takes.
        return map.ObjectCount() - 1;
    }

    // The order of these three members matters. The map keeps a pointer to the log and the view is
    // built on the map, so destruction in reverse order takes the view first, then the map, then
    // the log.
    ScreenLog screen;
    urbis::TDataMap map;
    TMapView view{map};
};

// A view in the mode with 16-bit pixel coordinates, over its own map.
struct ClampedView {
    // The same window as in ViewTest, so one input can be given to both modes and the results
    // compared directly. No listener is attached, as only the conversions are tested here.
    ClampedView() {
        view.SetClientSize(800, 600);
        view.SetScale(100);
        view.SetXWind(0);
        view.SetYWind(0);
    }
    // Must stay above the view, which is constructed from it.
    urbis::TDataMap map;
    // The second argument turns on the mode in which pixel coordinates are limited to the range
    // -16000 to 16000.
    TMapView view{map, true};
};

std::vector<TMapPoint> Pts(std::initializer_list<TMapPoint> list) { return list; }

// ============================================================== SetScale

TEST_F(ViewTest, SetScaleDoublingKeepsCentreOf800x600Client) {
    // The factor becomes 200 / 100 = 2, so the client covers 800 / 2 = 400 by 600 / 2 = 300 units.
    // Keeping the centre at (400, 300) puts the origin at 400 - 200 = 200 and 300 - 150 = 150.
    view.SetScale(200);
    EXPECT_DOUBLE_EQ(view.Scale(), 200);
    EXPECT_DOUBLE_EQ(view.K(), 2);
    EXPECT_FLOAT_EQ(view.XWind(), 200);
    EXPECT_FLOAT_EQ(view.YWind(), 150);
    EXPECT_FLOAT_EQ(view.ViewWidth(), 400);
    EXPECT_FLOAT_EQ(view.ViewHeight(), 300);
    TMapPoint c = view.ViewCentre();
    EXPECT_FLOAT_EQ(c.X, 400);
    EXPECT_FLOAT_EQ(c.Y, 300);
    // Redrawing follows a scale change.
    EXPECT_GT(screen.dirty, 0);
    EXPECT_GT(screen.viewChanges, 0);
    EXPECT_GT(screen.repaints, 0);
}

// Every picture of the map hears every change of the view, whatever it is:
// the window's, a mini-map's frame, any later one; one that leaves while it
// is being told is not told again.
TEST_F(ViewTest, EveryListenerHearsEveryViewChange) {
    ScreenLog second;
    // Takes itself off the list from inside the callback, so the map's notification has to cope
    // with its list shrinking while it is being worked through.
    struct Leaver : urbis::TMapRedrawHooks {
        urbis::TDataMap* Map = nullptr;
        int heard = 0;
        void ViewChanged() override {
            ++heard;
            Map->RemoveRedrawListener(this);
        }
    } leaver;
    leaver.Map = &map;
    // Registered ahead of the second log on purpose: if a removal made the notification skip the
    // next listener, the second log would miss a call and its count would differ from the first
    // log's.
    map.AddRedrawListener(&leaver);
    map.AddRedrawListener(&second);
    map.AddRedrawListener(&second);  // once is enough
    const int before = screen.viewChanges;
    // The changes run one after another on the same view, each starting from the window that the
    // previous one left. Each must really change something, or the check for a growing count
    // fails.
    const std::function<void()> changes[] = {
        [&] { view.SetScale(250); },
        [&] { view.SetXWind(40); },
        [&] { view.FitRect(0, 0, 300, 200); },
        [&] { view.ScrollImage(urbis::sdRight, 20, 0); },
        [&] { view.MoveTo(view.Scale(), view.ViewCentre().X + 10, view.ViewCentre().Y); },
    };
    int expected = 0;
    for (const auto& change : changes) {
        const int mine = screen.viewChanges, theirs = second.viewChanges;
        change();
        EXPECT_GT(screen.viewChanges, mine) << "change " << expected;
        // Equal growth proves two things: the second log misses nothing, and adding it twice did
        // not make it hear each change twice.
        EXPECT_EQ(second.viewChanges - theirs, screen.viewChanges - mine) << "change " << expected;
        ++expected;
    }
    EXPECT_GT(screen.viewChanges, before);
    // Five changes were made, but the leaver heard just the first notification.
    EXPECT_EQ(leaver.heard, 1);
    map.RemoveRedrawListener(&second);
    const int theirs = second.viewChanges;
    view.SetScale(120);
    EXPECT_EQ(second.viewChanges, theirs);
}

// For the first case the centre is (1000 + 400, -500 + 300) = (1400, -200). At scale 50 half the
// window is 800 x 600 units, so the origin must become (600, -800).
TEST_F(ViewTest, SetScaleKeepsCentreAndRecomputesWindowFromAnyStart) {
    struct Case {
        double from;
        float xw, yw;
        double to;
    };
    // The last case asks for the scale already in force, where nothing may drift.
    const Case cases[] = {
        {100, 1000, -500, 50},  {100, 1000, -500, 250},  {400, -37.5f, 12.25f, 25},
        {33.3, 5000, 7000, 1000}, {2.5, -90000, 40000, 7.75}, {640, 3, 4, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.xw << "," << c.yw);
        Place(c.from, c.xw, c.yw);
        // Taken after Place and before SetScale, because the expected origin is worked out from
        // this centre and not from the new window.
        TMapPoint before = view.ViewCentre();
        view.SetScale(c.to);
        EXPECT_DOUBLE_EQ(view.Scale(), c.to);
        EXPECT_NEAR(view.K(), c.to / 100, 1e-12);
        EXPECT_NEAR(view.ViewWidth(), 800 * 100 / c.to, Tol(800 * 100 / c.to));
        EXPECT_NEAR(view.ViewHeight(), 600 * 100 / c.to, Tol(600 * 100 / c.to));
        // The tolerance is four times the usual one because the centre and the origin are both
        // floats, and the rounding of each adds to the error.
        EXPECT_NEAR(view.XWind(), before.X - 400 * 100 / c.to, Tol(before.X) * 4);
        EXPECT_NEAR(view.YWind(), before.Y - 300 * 100 / c.to, Tol(before.Y) * 4);
        TMapPoint after = view.ViewCentre();
        EXPECT_NEAR(after.X, before.X, Tol(before.X) * 4);
        EXPECT_NEAR(after.Y, before.Y, Tol(before.Y) * 4);
        // The centre of the map window is drawn at the centre of the client.
        float x = before.X, y = before.Y;
        // MapToScreen overwrites its arguments, hence the copies of the centre in x and y.
        view.MapToScreen(x, y);
        EXPECT_NEAR(x, 400, 0.05);
        EXPECT_NEAR(y, 300, 0.05);
    }
}

TEST_F(ViewTest, BeforeChangeScaleReplacesValueAndChangeScaleSeesOldWindow) {
    // Runs before the handlers are attached, so its own SetScale is neither altered nor recorded.
    Place(100, 1000, 2000);
    double offered = 0;
    // The handler gets the scale by reference: what it leaves there replaces the request. Here 200
    // is asked for and 400 is applied.
    view.OnBeforeChangeScale = [&](double& s) {
        offered = s;
        s = 400;
    };
    // A copy of the view's state at the moment OnChangeScale runs, since reading the view after
    // SetScale returns would show the final window only.
    struct Seen {
        double scale;
        float xw, yw;
    };
    std::vector<Seen> seen;
    view.OnChangeScale = [&] { seen.push_back({view.Scale(), view.XWind(), view.YWind()}); };

    view.SetScale(200);

    EXPECT_DOUBLE_EQ(offered, 200);
    ASSERT_EQ(seen.size(), 1u);
    // At this moment the scale is already the new one while the origin is still the old one. A
    // handler that needs the final window can't read it here.
    EXPECT_DOUBLE_EQ(seen[0].scale, 400);
    EXPECT_FLOAT_EQ(seen[0].xw, 1000);
    EXPECT_FLOAT_EQ(seen[0].yw, 2000);
    // The replaced value is the one stored and used for the window.
    EXPECT_DOUBLE_EQ(view.Scale(), 400);
    EXPECT_DOUBLE_EQ(view.K(), 4);
    EXPECT_FLOAT_EQ(view.ViewWidth(), 200);
    EXPECT_FLOAT_EQ(view.ViewHeight(), 150);
    // The old centre is (1400, 2300). At scale 400 half the window is 100 x 75 units, which gives
    // the origin (1300, 2225).
    EXPECT_FLOAT_EQ(view.XWind(), 1300);
    EXPECT_FLOAT_EQ(view.YWind(), 2225);
}

// Refusal means that nothing changes at all: the scale, factor, origin and window size stay,
// OnChangeScale is not called and no repaint is asked for.
TEST_F(ViewTest, UnusableScaleIsIgnoredWhetherRequestedOrReturnedByHandler) {
    const double bad[] = {0, -0.0, -1, -250, kNaN, kInf, -kInf};
    for (bool fromHandler : {false, true}) {
        for (double v : bad) {
            SCOPED_TRACE(testing::Message() << (fromHandler ? "handler returns " : "requested ") << v);
            // The handlers of the previous round must go before Place. The old one would otherwise
            // replace the 250 that Place asks for with an unusable value, and the round would not
            // start from a known window.
            view.OnBeforeChangeScale = nullptr;
            view.OnChangeScale = nullptr;
            Place(250, 10, 20);
            const double k = view.K();
            const float vw = view.ViewWidth(), vh = view.ViewHeight();
            int changes = 0;
            // Attached after Place, so that the scale change made there isn't counted.
            view.OnChangeScale = [&] { ++changes; };
            if (fromHandler) view.OnBeforeChangeScale = [v](double& s) { s = v; };
            const int repaints = screen.repaints;

            // In the handler rounds the request itself is a good 300, so only the value the
            // handler puts in its place can cause the refusal.
            view.SetScale(fromHandler ? 300 : v);

            EXPECT_DOUBLE_EQ(view.Scale(), 250);
            EXPECT_DOUBLE_EQ(view.K(), k);
            EXPECT_FLOAT_EQ(view.XWind(), 10);
            EXPECT_FLOAT_EQ(view.YWind(), 20);
            EXPECT_FLOAT_EQ(view.ViewWidth(), vw);
            EXPECT_FLOAT_EQ(view.ViewHeight(), vh);
            EXPECT_EQ(changes, 0);
            EXPECT_EQ(screen.repaints, repaints);
        }
    }
}

TEST_F(ViewTest, HandlerCanTurnAZeroRequestIntoItsLimit) {
    // The host keeps the scale within its limits through the handler, which runs first.
    view.OnBeforeChangeScale = [](double& s) { s = std::max(s, 5.0); };
    // The handler turns 0 into max(0, 5) = 5 before the value is judged. Were the check made
    // first, the request would be dropped and the scale would stay 100. The width is then 800 *
    // 100 / 5 = 16000 units.
    view.SetScale(0);
    EXPECT_DOUBLE_EQ(view.Scale(), 5);
    EXPECT_FLOAT_EQ(view.ViewWidth(), 16000);
    TMapPoint c = view.ViewCentre();
    EXPECT_FLOAT_EQ(c.X, 400);
    EXPECT_FLOAT_EQ(c.Y, 300);
}

// ============================================================== conversions

TEST_F(ViewTest, ScreenToMapAndBackAtAnyOutputFactor) {
    struct Case {
        double scale;
        float xw, yw;
        float sx, sy;  // pixel
        float mx, my;  // map
    };
    // The expected map point is the origin plus pixel * 100 / scale. In the fourth case 333 pixels
    // at scale 333 are 100 units, so x is 12.5 + 100 = 112.5.
    const Case cases[] = {
        {100, 0, 0, 10, 20, 10, 20},
        {200, 200, 150, 400, 300, 400, 300},
        {50, -100, 40, 80, -60, 60, -80},
        {333, 12.5f, -7.25f, 333, 666, 112.5f, 192.75f},
        {1, 1000, 2000, -5, 7, 500, 2700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " pixel " << c.sx << "," << c.sy);
        Place(c.scale, c.xw, c.yw);
        // The view's pixels are output pixels, OutputFactor of them to a
        // pixel of the scale: (sx, sy) at factor f is (sx / f, sy / f) at 1,
        // both ways.
        for (float f : {1.0f, 2.0f, 2.5f}) {
            view.OutputFactor = f;
            // Only the distance from the origin shrinks with the factor; the origin itself stays.
            // In the third case x is -100 + 160 = 60 at factor 1 and -100 + 160 / 2 = -20 at
            // factor 2.
            const float mx = c.xw + (c.mx - c.xw) / f, my = c.yw + (c.my - c.yw) / f;
            float x = c.sx, y = c.sy;
            view.ScreenToMap(x, y);
            EXPECT_NEAR(x, mx, Tol(mx));
            EXPECT_NEAR(y, my, Tol(my));
            // Starts from the point ScreenToMap has just produced, so the check covers the round
            // trip and not two separate conversions.
            view.MapToScreen(x, y);
            EXPECT_NEAR(x, c.sx, Tol(c.sx) * 2);
            EXPECT_NEAR(y, c.sy, Tol(c.sy) * 2);
        }
        // The mouse expectations in the table hold at factor 1, so the factor has to be put back
        // first. It is a public field that no other call here resets.
        view.OutputFactor = 1;
        // The mouse position takes whole pixels. Every pixel in the table is a whole number, so
        // the casts lose nothing.
        view.SetMousePosition(static_cast<int32_t>(c.sx), static_cast<int32_t>(c.sy));
        EXPECT_NEAR(view.MouseMapX(), c.mx, Tol(c.mx));
        EXPECT_NEAR(view.MouseMapY(), c.my, Tol(c.my));
    }
}

// A high-density screen: twice the output pixels at OutputFactor 2 show the
// same area at the same scale, and the operations that fit, centre and move
// the view give what they give at 1.
TEST_F(ViewTest, TwiceThePixelsAtFactorTwoShowTheSameWindow) {
    // Holds the values that must not depend on the output factor. They are copied out because both
    // runs use the same view.
    struct Result {
        double fitScale, scale;
        float xWind, yWind, viewWidth, viewHeight;
        TMapPoint centre;
    };
    // The client size grows with the factor, as it does on a denser screen, so the area shown
    // stays the same. The factor and the size must change together.
    auto run = [&](float factor) {
        view.OutputFactor = factor;
        view.SetClientSize(static_cast<int32_t>(800 * factor), static_cast<int32_t>(600 * factor));
        Result r{};
        // 800 pixels over 1600 units give scale 50 and 600 over 600 give 100; the smaller one is
        // the answer. FitRect below gets a rectangle of the same size and so also ends at 50.
        r.fitScale = view.FitScale(1600, 600);
        view.FitRect(100, 200, 1700, 800);
        // Three times 50 makes the final scale 150, which the checks after the runs depend on.
        view.MoveTo(view.Scale() * 3, 900, 500);
        r.scale = view.Scale();
        r.xWind = view.XWind();
        r.yWind = view.YWind();
        r.viewWidth = view.ViewWidth();
        r.viewHeight = view.ViewHeight();
        r.centre = view.ViewCentre();
        return r;
    };
    // The run at factor 2 must come last, because the checks further down read the view as that
    // run left it.
    const Result one = run(1), two = run(2);
    EXPECT_DOUBLE_EQ(one.fitScale, 50);
    EXPECT_DOUBLE_EQ(two.fitScale, one.fitScale);
    EXPECT_DOUBLE_EQ(two.scale, one.scale);
    EXPECT_NEAR(two.xWind, one.xWind, Tol(one.xWind));
    EXPECT_NEAR(two.yWind, one.yWind, Tol(one.yWind));
    EXPECT_NEAR(two.viewWidth, one.viewWidth, Tol(one.viewWidth));
    EXPECT_NEAR(two.viewHeight, one.viewHeight, Tol(one.viewHeight));
    EXPECT_POINT_NEAR(two.centre, 900, 500);
    // A map unit is twice as many output pixels, and the client's corner the same map point.
    EXPECT_NEAR(view.MapUnits(view.ClientWidth()), one.viewWidth, Tol(one.viewWidth));
    float x = view.XWind() + 10, y = view.YWind();
    view.MapToScreen(x, y);
    // Ten units at scale 150 are 15 pixels of the scale, which is 30 output pixels.
    EXPECT_NEAR(x, 2 * 10 * one.scale / 100, 1e-3);
    // A scroll by output pixels moves half the map distance.
    const float before = view.XWind();
    view.ScrollImage(urbis::sdRight, 20, 0);
    // 20 output pixels are 10 pixels of the scale, or 10 * 100 / 150 = 6.67 units.
    EXPECT_NEAR(view.XWind() - before, 10 * 100 / one.scale, 1e-3);
    view.OutputFactor = 1;
}

// At scale 100 and origin (0, 0) a map coordinate equals its pixel, so the limits can be read
// straight from the table. The value 15999.5 shows that this call limits but does not round.
TEST_F(ViewTest, MapToScreenClampsOnlyInSixteenBitMode) {
    ClampedView cv;
    struct Case {
        float mx, my, nx, ny, cx, cy;
    };
    const Case cases[] = {
        {20000, -20000, 20000, -20000, 16000, -16000},
        {15999.5f, -3, 15999.5f, -3, 15999.5f, -3},
        {-1e6f, 16001, -1e6f, 16001, -16000, 16000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my);
        float x = c.mx, y = c.my;
        view.MapToScreen(x, y);
        EXPECT_FLOAT_EQ(x, c.nx);
        EXPECT_FLOAT_EQ(y, c.ny);
        // The first call has overwritten x and y, so they are loaded again for the second view.
        x = c.mx, y = c.my;
        cv.view.MapToScreen(x, y);
        EXPECT_FLOAT_EQ(x, c.cx);
        EXPECT_FLOAT_EQ(y, c.cy);
    }
}

TEST_F(ViewTest, MapToScreenPointsRoundsEveryPointAfterApplyingOutputFactor) {
    struct Case {
        double scale;
        float xw, yw, f;
        std::vector<TMapPoint> in;
        std::vector<TScreenPoint> out;
    };
    // In the third case the factor is 2.5: (11.68 - 10) * 2.5 = 4.2 rounds to 4, and (9.5 - 10) *
    // 2.5 = -1.25 rounds to -1. Negative values go to the nearest pixel too and are not cut
    // towards zero.
    const Case cases[] = {
        {100, 0, 0, 1,
         Pts({{10.4f, 10.6f}, {-2.6f, -2.4f}, {0.49f, 799.51f}, {7, 7}, {7, 7}}),
         {{10, 11}, {-3, -2}, {0, 800}, {7, 7}, {7, 7}}},
        // Rounding comes after the output factor: 10.4 * 2 is 21, not 20.
        {100, 0, 0, 2, Pts({{10.4f, -10.4f}, {0.3f, 0.2f}}), {{21, -21}, {1, 0}}},
        {250, 10, -4, 1, Pts({{11.68f, -4}, {10, -3.8f}, {9.5f, -4.3f}}), {{4, 0}, {0, 1}, {-1, -1}}},
        // Far points are not limited in this mode.
        {100, 0, 0, 1, Pts({{20000, -20000}}), {{20000, -20000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " factor " << c.f);
        Place(c.scale, c.xw, c.yw);
        view.OutputFactor = c.f;
        // The function writes through a bare pointer, so the caller has to provide the room. One
        // pixel per point is exactly enough, as this call drops none.
        std::vector<TScreenPoint> px(c.in.size());
        EXPECT_EQ(view.MapToScreenPoints(c.in, px.data()), static_cast<int32_t>(c.in.size()));
        EXPECT_EQ(px, c.out);
    }
    view.OutputFactor = 1;

    // Control points are never thinned: twelve equal points give twelve pixels.
    std::vector<TMapPoint> same(12, TMapPoint{3, 4});
    std::vector<TScreenPoint> px(same.size());
    Place(100, 0, 0);
    EXPECT_EQ(view.MapToScreenPoints(same, px.data()), 12);
    EXPECT_EQ(px, std::vector<TScreenPoint>(12, TScreenPoint{3, 4}));

    ClampedView cv;
    // Shows both steps together: 16000.6 ends at the limit 16000 and not at 16001, while 15999.4
    // lies within it and is only rounded, to 15999.
    auto far = Pts({{20000, 5}, {-30000, 16000.6f}, {15999.4f, -16000.4f}});
    std::vector<TScreenPoint> cpx(far.size());
    EXPECT_EQ(cv.view.MapToScreenPoints(far, cpx.data()), 3);
    EXPECT_EQ(cpx, (std::vector<TScreenPoint>{{16000, 5}, {-16000, 16000}, {15999, -16000}}));
}

// ============================================================== reduction

std::vector<TScreenPoint> Reduce(TMapView& view, const std::vector<TMapPoint>& pts) {
    // The spare slot keeps the buffer non-empty, so the pointer handed over is usable even when
    // there are no points.
    std::vector<TScreenPoint> px(pts.size() + 1);
    int32_t n = view.MapToScreenReduced(pts, px.data());
    EXPECT_GE(n, 0);
    EXPECT_LE(n, static_cast<int32_t>(pts.size()));
    // The checks above report a bad count but let the function go on. A negative count turned into
    // a size would be enormous, hence the lower bound of 0.
    px.resize(static_cast<size_t>(std::max(n, 0)));
    return px;
}

// All points of a run are equal, the easiest input to thin, so getting them all back shows that no
// thinning takes place up to ten points.
TEST_F(ViewTest, ReducedKeepsUpToTenPointsUnthinned) {
    for (size_t n : {0u, 1u, 2u, 10u}) {
        SCOPED_TRACE(n);
        std::vector<TMapPoint> pts(n, TMapPoint{5.2f, 6.7f});
        EXPECT_EQ(Reduce(view, pts), std::vector<TScreenPoint>(n, TScreenPoint{5, 7}));
    }
}

// Each point rounds to (100, 50) or to a pixel one step across or down from it: (101.4, 50.3)
// becomes (101, 50) and (100.2, 50.9) becomes (100, 51). None is more than one step from the
// first, so only the first stays.
TEST_F(ViewTest, ReducedElevenPointsWithinOnePixelGiveOnePoint) {
    auto pts = Pts({{100, 50}, {101, 50}, {99, 50}, {100, 51}, {100, 49}, {100.4f, 50.4f},
                    {100, 50}, {101.4f, 50.3f}, {99.6f, 49.7f}, {100.2f, 50.9f}, {99, 50}});
    // The count is what matters here: with one point fewer the list would be returned unthinned.
    ASSERT_EQ(pts.size(), 11u);
    EXPECT_EQ(Reduce(view, pts), (std::vector<TScreenPoint>{{100, 50}}));
}

// The step is measured as |dx| + |dy| in whole pixels. A step of (1, 1) counts 2 and is kept,
// while (1, 0) counts 1 and is dropped.
TEST_F(ViewTest, ReducedKeepsAPointOnlyWhenItsManhattanStepExceedsOnePixel) {
    struct Case {
        int dx, dy;
        bool kept;
    };
    const Case cases[] = {
        {0, 0, false}, {1, 0, false}, {0, -1, false}, {-1, 0, false}, {0, 1, false},
        {1, 1, true},  {-1, 1, true}, {1, -1, true},  {2, 0, true},   {0, -2, true}, {-3, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.dx << "," << c.dy);
        // The first point, then ten copies of the step: at most one of them can count.
        std::vector<TMapPoint> pts{{100, 100}};
        // Fills the list up to eleven so that thinning applies. Once the first copy is kept, the
        // other copies are at distance 0 from it and are dropped.
        pts.resize(11, TMapPoint{100.0f + c.dx, 100.0f + c.dy});
        std::vector<TScreenPoint> want{{100, 100}};
        if (c.kept) want.push_back({100 + c.dx, 100 + c.dy});
        EXPECT_EQ(Reduce(view, pts), want);
    }
}

TEST_F(ViewTest, ReducedComparesWithLastKeptPixelAndMayDropTheLastPoint) {
    // One-pixel steps add up: each point is measured from the last one kept.
    std::vector<TMapPoint> creep;
    for (int i = 0; i <= 10; ++i) creep.push_back({static_cast<float>(i), 0});
    // Pixel 1 is one step from 0 and goes; pixel 2 is two steps from 0 and stays, becoming the new
    // reference. Measured from its direct neighbour, each point would be dropped and only the
    // first would be left.
    EXPECT_EQ(Reduce(view, creep), (std::vector<TScreenPoint>{{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}}));

    // A last point within one pixel of the previous kept one is lost.
    std::vector<TMapPoint> line;
    for (int i = 0; i < 10; ++i) line.push_back({static_cast<float>(3 * i), 0});
    // The last kept pixel is 3 * 9 = 27, so this point is one step away. Callers can't count on
    // the end of a line being in the result.
    line.push_back({28, 0});
    std::vector<TScreenPoint> want;
    for (int i = 0; i < 10; ++i) want.push_back({3 * i, 0});
    EXPECT_EQ(Reduce(view, line), want);
}

TEST_F(ViewTest, ReducedThinsInPixelsAtTheCurrentScale) {
    // 0.2 map units apart: two pixels at scale 1000, a fifth of a pixel at 100.
    std::vector<TMapPoint> pts;
    for (int i = 0; i <= 10; ++i) pts.push_back({0.2f * static_cast<float>(i), 0});
    // The factor is 10, so the points fall on pixels 0, 2, 4 and so on. Each step of two exceeds
    // one pixel and all eleven points stay.
    Place(1000, 0, 0);
    std::vector<TScreenPoint> all;
    for (int i = 0; i <= 10; ++i) all.push_back({2 * i, 0});
    EXPECT_EQ(Reduce(view, pts), all);
    Place(100, 0, 0);
    // At scale 100 the pixels run 0,0,0,1,1,1,1,1,2,2,2: only 0 and the first 2 differ by more than one.
    EXPECT_EQ(Reduce(view, pts), (std::vector<TScreenPoint>{{0, 0}, {2, 0}}));
}

TEST(ViewClamped, ReducedKeepsUpToFivePointsWithClamping) {
    ClampedView cv;
    // Five points including a repeated one: both copies come back, so this short list is limited
    // and rounded but not thinned.
    auto pts = Pts({{20000, 0}, {20000, 0}, {-30000, 5}, {3.4f, 16000.6f}, {0, 0}});
    EXPECT_EQ(Reduce(cv.view, pts),
              (std::vector<TScreenPoint>{{16000, 0}, {16000, 0}, {-16000, 5}, {3, 16000}, {0, 0}}));
}

TEST(ViewClamped, ReducedKeepsAPointWheneverItsPixelDiffers) {
    ClampedView cv;
    // A one-pixel move is enough here, unlike the unlimited mode.
    auto pts = Pts({{0, 0}, {0.2f, 0.1f}, {1, 0}, {1.3f, 0}, {1, 1}, {0.6f, 1.4f}, {2, 1}, {2, 1}});
    EXPECT_EQ(Reduce(cv.view, pts), (std::vector<TScreenPoint>{{0, 0}, {1, 0}, {1, 1}, {2, 1}}));
}

TEST(ViewClamped, ReducedClampsEveryKeptPixel) {
    ClampedView cv;
    // The second and third points share the limited x of 16000 and are still both kept, because
    // their y differs.
    auto pts = Pts({{0, 0}, {20000, 1}, {20000, 2}, {-20000, 3}, {5, 40000}, {6, -40000}});
    EXPECT_EQ(Reduce(cv.view, pts),
              (std::vector<TScreenPoint>{{0, 0}, {16000, 1}, {16000, 2}, {-16000, 3}, {5, 16000}, {6, -16000}}));
}

// ============================================================== visibility

TEST_F(ViewTest, InViewOfPostedRectanglesFollowsOutcodes) {
    // The visible area is set directly, so these tests don't depend on the client size or the
    // scale.
    view.SetViewRect(0, 0, 100, 100);
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        bool visible;
    };
    // An object is hidden when its whole box lies beyond one side of the view. Touching an edge
    // counts as visible: a box starting at y = 100 is seen, one starting at y = 100.5 isn't.
    const Case cases[] = {
        {"inside", 10, 10, 20, 20, true},
        {"across left edge", -10, 10, 10, 20, true},
        {"across bottom right corner", 90, 90, 120, 130, true},
        {"covers the view", -10, -10, 200, 200, true},
        {"touches left edge", -10, 10, 0, 20, true},
        {"touches bottom edge", 10, 100, 20, 130, true},
        {"left", -50, 10, -10, 20, false},
        {"above", 10, -50, 20, -10, false},
        {"right", 101, 10, 150, 20, false},
        {"below", 10, 100.5f, 20, 120, false},
        {"above left", -50, -50, -10, -10, false},
        {"wide band above", -50, -50, 150, -10, false},
        {"tall band right", 120, -50, 150, 150, false},
    };
    std::vector<int32_t> index;
    // All rectangles are posted before the first check, so the table order gives the indexes and
    // each check runs on a map holding many objects.
    for (const Case& c : cases) index.push_back(AddRect(c.x1, c.y1, c.x2, c.y2));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(view.InView(index[i]), cases[i].visible);
    }
    // An index one past the end and a negative one both give false, so callers may pass them
    // without checking first.
    EXPECT_FALSE(view.InView(map.ObjectCount()));
    EXPECT_FALSE(view.InView(-1));
}

TEST_F(ViewTest, InViewUsesTheViewRectangleLastSet) {
    // The object is posted before either view rectangle is set and isn't touched again, so the
    // change in the answer comes from the rectangle alone.
    int32_t i = AddRect(500, 500, 510, 510);
    view.SetViewRect(0, 0, 100, 100);
    EXPECT_FALSE(view.InView(i));
    view.SetViewRect(400, 400, 800, 800);
    EXPECT_TRUE(view.InView(i));
}

TEST_F(ViewTest, InViewOfRotatedTextBoxes) {
    view.SetViewRect(0, 0, 100, 100);
    // Squares turned by 45 degrees: side 20 * sqrt 2 (or 15 * sqrt 2), the
    // anchor the first corner, the rest going round as TextCorners lists them.
    const float side = 20 * std::sqrt(2.0f), small = 15 * std::sqrt(2.0f);
    struct Case {
        const char* name;
        TMapPoint anchor;
        float side;
        // The angle in tenths of a degree: 3150 is 315 degrees.
        int32_t tenths;
        bool visible;
    };
    const Case cases[] = {
        // Corners (-10,30) (10,50) (-10,70) (-30,50): 1 and 3 left of the view, 2 pokes in: visible.
        {"1 and 3 left, 2 inside", {-10, 30}, side, 3150, true},
        // Corners (10,50) (-10,70) (-30,50) (-10,30): 2 and 4 left, 1 and 3 on no common side: visible.
        {"2 and 4 left, 1 inside", {10, 50}, side, 2250, true},
        {"all left", {-40, 30}, side, 3150, false},
        {"all above", {50, -60}, side, 3150, false},
        // Corners (-10,-25) (5,-10) (-10,5) (-25,-10): near the top-left corner
        // but clear of it; its axis box meets the view, the turned box does not.
        {"off the corner", {-10, -25}, small, 3150, false},
        {"inside", {40, 40}, side, 3400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is built by hand, without the map, so that the text size can be set exactly.
        urbis::TMpxMapObjectMem rec;
        rec.Kind = urbis::cText;
        auto block = new urbis::TBlockData;
        block->Bytes = urbis::EncodeText({.X = c.anchor.X, .Y = c.anchor.Y, .Angle = c.tenths, .Size = 10, .Text = "x"});
        // Sets the measured size directly, which keeps the corners independent of fonts. Equal
        // width and height make the box a square.
        block->TextWidth = block->TextHeight = c.side;
        rec.Data = urbis::TRef<urbis::TObjectData>(block);
        // Comes after the text and its size have been filled in, since the box has to reflect
        // both.
        urbis::RefreshBox(rec);
        EXPECT_EQ(view.InView(rec), c.visible);
    }
}

// ============================================================== FitRect

struct FitCase {
    // Becomes part of the test's name, so it must be unique in the list and made of letters,
    // digits or underscores.
    const char* name;
    double startScale;
    float x1, y1, x2, y2;
    double scale;  // expected
    // The expected centre. Where a side of the rectangle has no length it lies half a unit beyond
    // the given coordinate, because that side is shown as one unit long.
    double cx, cy;
};

class FitRectTest : public ViewTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitRectTest, ShowsRectangleCentredAtTheSmallerOfTheTwoScales) {
    const FitCase& c = GetParam();
    // The origin here has nothing to do with the rectangles, so a result that depended on the
    // earlier window would show up.
    Place(c.startScale, 123, -456);
    view.FitRect(c.x1, c.y1, c.x2, c.y2);
    EXPECT_NEAR(view.Scale(), c.scale, c.scale * 1e-9);
    TMapPoint centre = view.ViewCentre();
    EXPECT_NEAR(centre.X, c.cx, Tol(c.cx) * 5);
    EXPECT_NEAR(centre.Y, c.cy, Tol(c.cy) * 5);
    // The whole rectangle is in view.
    const double eps = Tol(c.cx + c.cy) * 5;
    // The corners may come in either order, so the true edges are picked with min and max before
    // they are compared with the window.
    EXPECT_LE(view.XWind(), std::min(c.x1, c.x2) + eps);
    EXPECT_LE(view.YWind(), std::min(c.y1, c.y2) + eps);
    EXPECT_GE(view.XWind() + view.ViewWidth(), std::max(c.x1, c.x2) - eps);
    EXPECT_GE(view.YWind() + view.ViewHeight(), std::max(c.y1, c.y2) - eps);
}

// Ordered is 400 x 200 units: 800 / 400 gives scale 200, 600 / 200 gives 300, and 200 wins.
// SinglePoint has both sides taken as 1, giving 80000 and 60000, so the result is 60000 and no
// division by zero occurs.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, FitRectTest,
    ::testing::Values(FitCase{"Ordered", 100, 100, 200, 500, 400, 200, 300, 300},
                      FitCase{"Reversed", 100, 500, 400, 100, 200, 200, 300, 300},
                      FitCase{"Mixed", 100, 100, 400, 500, 200, 200, 300, 300},
                      FitCase{"SinglePoint", 100, 50, 60, 50, 60, 60000, 50.5, 60.5},
                      FitCase{"HorizontalSegment", 100, 0, 10, 400, 10, 200, 200, 10.5},
                      FitCase{"VerticalSegment", 100, -30, -600, -30, 0, 100, -29.5, -300},
                      FitCase{"TallFromOtherScale", 37, 0, 0, 100, 600, 100, 50, 300},
                      FitCase{"WideFarAway", 5, 18000, -4000, 10000, -5000, 10, 14000, -4500}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST_F(ViewTest, FitRectKeepsRectangleCentreWhenHandlerLimitsTheScale) {
    view.OnBeforeChangeScale = [](double& s) { s = std::min(s, 1000.0); };
    // The point asks for scale 60000 and the handler cuts it to 1000. An origin worked out for
    // 60000 would put the centre at about x = 89.8 instead of 50.5, so it must follow the scale
    // actually applied.
    view.FitRect(50, 60, 50, 60);
    EXPECT_DOUBLE_EQ(view.Scale(), 1000);
    TMapPoint c = view.ViewCentre();
    EXPECT_NEAR(c.X, 50.5, 1e-3);
    EXPECT_NEAR(c.Y, 60.5, 1e-3);
}

// ============================================================== MoveTo

struct MoveCase {
    // Becomes part of the test's name, like the name in FitCase.
    const char* name;
    float mx, my;                // target offset from the view centre, map units
    float wantDx, wantDy;        // how far the window moves, map units
};

class MoveToNearTest : public ViewTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveToNearTest, ScrollsTowardsTheTargetAtTheSameScale) {
    const MoveCase& c = GetParam();
    view.SetScale(200);  // centre (400, 300), window at (200, 150), two pixels per unit
    int changes = 0;
    // Attached after SetScale(200), so the count must stay at zero: a move at an unchanged scale
    // is not a scale change.
    view.OnChangeScale = [&] { ++changes; };
    const int repaints = screen.repaints, frames = screen.viewChanges;
    screen.scrolls.clear();

    view.MoveTo(200, 400 + c.mx, 300 + c.my);

    EXPECT_DOUBLE_EQ(view.Scale(), 200);
    EXPECT_EQ(changes, 0);
    EXPECT_FLOAT_EQ(view.XWind(), 200 + c.wantDx);
    EXPECT_FLOAT_EQ(view.YWind(), 150 + c.wantDy);
    if (c.wantDx == 0 && c.wantDy == 0) {
        EXPECT_TRUE(screen.scrolls.empty());
    } else {
        // The picture is shifted, not redrawn: it moves against the view.
        ASSERT_EQ(screen.scrolls.size(), 1u);
        // At two pixels per unit, a window going 50 units left shifts the picture 100 pixels
        // right. The products are whole numbers in every case, so the casts are exact.
        EXPECT_EQ(screen.scrolls[0], (TScreenPoint{static_cast<int32_t>(-2 * c.wantDx),
                                                   static_cast<int32_t>(-2 * c.wantDy)}));
    }
    // Holds for the case without movement too: even when nothing is scrolled, the listeners are
    // told and a repaint is asked for.
    EXPECT_GT(screen.repaints, repaints);
    EXPECT_GT(screen.viewChanges, frames);
}

// AlmostAWidthAway is 399.5 units or 799 pixels, one less than the client width, so it is still a
// scroll. DownWithTinyX is 0.4 pixels across, which rounds to 0 and leaves x unchanged.
INSTANTIATE_TEST_SUITE_P(
    Directions, MoveToNearTest,
    ::testing::Values(MoveCase{"Left", -50, 0, -50, 0}, MoveCase{"Up", 0, -40, 0, -40},
                      MoveCase{"Right", 60, 0, 60, 0}, MoveCase{"Down", 0, 70, 0, 70},
                      MoveCase{"LeftUp", -30, -20, -30, -20}, MoveCase{"RightUp", 30, -20, 30, -20},
                      MoveCase{"RightDown", 30, 20, 30, 20}, MoveCase{"LeftDown", -30, 20, -30, 20},
                      // Under half a pixel across counts as none.
                      MoveCase{"DownWithTinyX", 0.2f, 30, 0, 30},
                      MoveCase{"LeftWithTinyY", -30, -0.2f, -30, 0},
                      // 0.6 pixels down rounds to one pixel, half a map unit.
                      MoveCase{"LeftDownOnePixel", -30, 0.3f, -30, 0.5f},
                      MoveCase{"AlmostAWidthAway", 399.5f, 0, 399.5f, 0},
                      MoveCase{"AlreadyThere", 0.2f, -0.2f, 0, 0}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// From the centre (400, 300) at scale 200, the point x = 800 is 400 units or 800 pixels away,
// exactly the client width. That is already too far to scroll, and so is a full client height of
// 600 pixels.
TEST_F(ViewTest, MoveToJumpsWhenScaleDiffersOrTargetIsAScreenAway) {
    struct Case {
        const char* name;
        double scale;
        float x, y;
    };
    const Case cases[] = {
        {"new scale, near", 300, 410, 310},
        {"same scale, a client width away", 200, 800, 300},
        {"same scale, a client height away", 200, 400, 0},
        {"same scale, far diagonal", 200, -5000, 9000},
        {"new scale, far", 12.5, 70000, -30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(200, 200, 150);
        // Cleared after Place and before MoveTo, so a scroll found in the list could only come
        // from the move.
        screen.scrolls.clear();
        view.MoveTo(c.scale, c.x, c.y);
        EXPECT_TRUE(screen.scrolls.empty());
        EXPECT_DOUBLE_EQ(view.Scale(), c.scale);
        EXPECT_NEAR(view.ViewWidth(), 80000 / c.scale, Tol(80000 / c.scale));
        TMapPoint centre = view.ViewCentre();
        EXPECT_NEAR(centre.X, c.x, Tol(c.x) * 4);
        EXPECT_NEAR(centre.Y, c.y, Tol(c.y) * 4);
    }
}

// ============================================================== ScrollImage

TEST_F(ViewTest, ScrollImageMovesTheViewInEachDirection) {
    struct Case {
        int32_t dir;
        float ddx, ddy;  // window change, map units, for 30 x 20 pixels at scale 200
    };
    // At scale 200, 30 pixels are 15 units and 20 pixels are 10. A straight direction uses just
    // one of the two distances: left with 30 x 20 leaves y as it was.
    const Case cases[] = {
        {urbis::sdLeft, -15, 0},     {urbis::sdUp, 0, -10},       {urbis::sdRight, 15, 0},
        {urbis::sdDown, 0, 10},      {urbis::sdLeftUp, -15, -10}, {urbis::sdRightUp, 15, -10},
        {urbis::sdRightDown, 15, 10}, {urbis::sdLeftDown, -15, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.dir);
        Place(200, 1000, 2000);
        screen.scrolls.clear();
        // The distances are passed as positive numbers; the direction alone decides the sign on
        // each axis.
        view.ScrollImage(c.dir, 30, 20);
        EXPECT_FLOAT_EQ(view.XWind(), 1000 + c.ddx);
        EXPECT_FLOAT_EQ(view.YWind(), 2000 + c.ddy);
        ASSERT_EQ(screen.scrolls.size(), 1u);
        EXPECT_EQ(screen.scrolls[0],
                  (TScreenPoint{static_cast<int32_t>(-2 * c.ddx), static_cast<int32_t>(-2 * c.ddy)}));
    }
}

struct LockCase {
    const char* name;
    float xw, yw;
    // The step in pixels, which at scale 100 are also map units.
    int32_t dir, dx, dy;
    bool moves;
};

// Map extents (0,0)-(1000,1000), 800 x 600 client at scale 100: the margin is
// a third of the client width, 266.67 units, on every side.
class ScrollLockTest : public ViewTest, public ::testing::WithParamInterface<LockCase> {
protected:
    void SetUp() override {
        // This override replaces the base one, so the base setup has to be called here or the view
        // would have no client size and no listener.
        ViewTest::SetUp();
        AddRect(0, 0, 1000, 1000);
        // These stop the test if the extents aren't as expected, because every margin in the table
        // is worked out from them.
        ASSERT_FLOAT_EQ(map.MinX(), 0);
        ASSERT_FLOAT_EQ(map.MaxY(), 1000);
        map.Options.LockScrollOutMap = true;
    }
};

TEST_P(ScrollLockTest, RefusesStepsBeyondTheMargin) {
    const LockCase& c = GetParam();
    Place(100, c.xw, c.yw);
    screen.scrolls.clear();
    view.ScrollImage(c.dir, c.dx, c.dy);
    // The numbers must match the sd constants used in the table: 0 to 3 are left, up, right and
    // down, and 4 to 7 are left-up, right-up, right-down and left-down. Changing those constants
    // means changing these two lines.
    const bool l = c.dir == 0 || c.dir == 4 || c.dir == 7, r = c.dir == 2 || c.dir == 5 || c.dir == 6;
    const bool u = c.dir == 1 || c.dir == 4 || c.dir == 5, d = c.dir == 3 || c.dir == 6 || c.dir == 7;
    float wantX = c.xw, wantY = c.yw;
    if (c.moves) {
        wantX += static_cast<float>(r ? c.dx : l ? -c.dx : 0);
        wantY += static_cast<float>(d ? c.dy : u ? -c.dy : 0);
    }
    EXPECT_FLOAT_EQ(view.XWind(), wantX);
    EXPECT_FLOAT_EQ(view.YWind(), wantY);
    // A refused step must leave the picture alone as well as the window, or the two would no
    // longer match.
    EXPECT_EQ(screen.scrolls.size(), c.moves ? 1u : 0u);
}

// A third of the client width in map units at scale 100, the furthest the view may go past the
// extents.
constexpr float kThird = 800.0f / 3;

// Going left, -200 - 60 = -260 is within -266.67 and -270 is not. Going right, the far edge 460 +
// 800 + 6 = 1266 is within 1266.67 and 1267 is not. Down gives the same sums with 660 + 600. From
// beyond the margin, steps back or along the edge are still allowed.
INSTANTIATE_TEST_SUITE_P(
    Steps, ScrollLockTest,
    ::testing::Values(
        // The view is already a third of a screen beyond the left edge.
        LockCase{"BeyondLeftStepLeft", -kThird, 0, urbis::sdLeft, 10, 0, false},
        LockCase{"BeyondLeftStepRight", -kThird, 0, urbis::sdRight, 10, 0, true},
        LockCase{"BeyondLeftStepUp", -kThird, 0, urbis::sdUp, 0, 10, true},
        LockCase{"BeyondLeftStepLeftUp", -kThird, 0, urbis::sdLeftUp, 10, 10, false},
        LockCase{"BeyondLeftStepLeftDown", -kThird, 0, urbis::sdLeftDown, 10, 10, false},
        LockCase{"BeyondLeftStepRightUp", -kThird, 0, urbis::sdRightUp, 10, 10, true},
        LockCase{"LeftUpToTheMargin", -200, 0, urbis::sdLeft, 60, 0, true},
        LockCase{"LeftPastTheMargin", -200, 0, urbis::sdLeft, 70, 0, false},
        LockCase{"RightUpToTheMargin", 460, 0, urbis::sdRight, 6, 0, true},
        LockCase{"RightPastTheMargin", 460, 0, urbis::sdRight, 7, 0, false},
        // Vertically the margin is also a third of the width, not of the height.
        LockCase{"UpUpToTheMargin", 0, -200, urbis::sdUp, 0, 60, true},
        LockCase{"UpPastTheMargin", 0, -200, urbis::sdUp, 0, 70, false},
        LockCase{"DownUpToTheMargin", 0, 660, urbis::sdDown, 0, 6, true},
        LockCase{"DownPastTheMargin", 0, 660, urbis::sdDown, 0, 7, false},
        // A diagonal is refused when either component is.
        LockCase{"RightUpRefusedByRight", 460, 0, urbis::sdRightUp, 7, 5, false},
        LockCase{"RightDownRefusedByDown", 0, 660, urbis::sdRightDown, 5, 7, false},
        LockCase{"LeftUpRefusedByUp", 0, -260, urbis::sdLeftUp, 5, 10, false},
        LockCase{"LeftDownAllowed", 0, 660, urbis::sdLeftDown, 6, 6, true},
        LockCase{"RightDownAllowed", 460, 660, urbis::sdRightDown, 6, 6, true}),
    [](const testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

TEST_F(ViewTest, ScrollImageWithoutLockGoesAnywhere) {
    AddRect(0, 0, 1000, 1000);
    // Set explicitly, so the test doesn't depend on the option's default.
    map.Options.LockScrollOutMap = false;
    Place(100, -5000, -5000);
    view.ScrollImage(urbis::sdLeftUp, 100, 100);
    EXPECT_FLOAT_EQ(view.XWind(), -5100);
    EXPECT_FLOAT_EQ(view.YWind(), -5100);
}

// ============================================================== FlightScales

TEST(FlightScales, TwoMonotoneEaseSegmentsThroughTheTripScale) {
    struct Case {
        double s0, s1, to;
    };
    // The third case ends below its trip scale, so the return half goes down and not up; its
    // outward half stays level at 500.
    const Case cases[] = {
        {100, 10, 100}, {100, 10, 250}, {500, 500, 40}, {33.3333, 2.5, 1000.1234}, {80, 20, 5},
    };
    // The samples are rounded to three decimals, so 1000.1234 is expected as 1000.123, even for
    // the final target.
    auto round3 = [](double v) { return std::round(v * 1000) / 1000; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s0 << " via " << c.s1 << " to " << c.to);
        std::vector<double> s = TMapView::FlightScales(c.s0, c.s1, c.to);
        // 200 samples out, 200 back, then the target.
        ASSERT_EQ(s.size(), 401u);
        EXPECT_DOUBLE_EQ(s.front(), round3(c.s0));
        EXPECT_DOUBLE_EQ(s[200], round3(c.s1));
        EXPECT_DOUBLE_EQ(s.back(), round3(c.to));
        for (size_t i = 1; i <= 200; ++i) EXPECT_LE(s[i], s[i - 1]) << "outward sample " << i;
        for (size_t i = 201; i < s.size(); ++i) {
            // The direction of the return half depends on whether the target lies above or below
            // the trip scale.
            if (c.to >= c.s1)
                EXPECT_GE(s[i], s[i - 1]) << "return sample " << i;
            else
                EXPECT_LE(s[i], s[i - 1]) << "return sample " << i;
        }
        for (size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(s[i] * 1000, std::round(s[i] * 1000), 1e-6) << i;
    }
}

// With i as the index, the way out is s1 + (s0 - s1) * (1 - i / 200)^3 and the way back s1 + (to -
// s1) * ((i - 200) / 200)^3. Both are flat near index 200, so the scale changes slowly around the
// widest point.
TEST(FlightScales, SamplesFollowTheCubics) {
    std::vector<double> s = TMapView::FlightScales(100, 10, 100);
    ASSERT_EQ(s.size(), 401u);
    EXPECT_DOUBLE_EQ(s[1], 98.657);    // 10 + 90 * 0.995^3
    EXPECT_DOUBLE_EQ(s[100], 21.25);   // 10 + 90 * 0.5^3
    EXPECT_DOUBLE_EQ(s[199], 10);      // 10 + 90 * 0.005^3, rounded
    EXPECT_DOUBLE_EQ(s[201], 10);
    EXPECT_DOUBLE_EQ(s[300], 21.25);
    EXPECT_DOUBLE_EQ(s[399], 98.657);
    std::vector<double> up = TMapView::FlightScales(40, 20, 300);
    EXPECT_DOUBLE_EQ(up[40], 30.24);    // 20 + 20 * 0.8^3
    EXPECT_DOUBLE_EQ(up[300], 55);      // 20 + 280 * 0.5^3
    EXPECT_DOUBLE_EQ(up[380], 224.12);  // 20 + 280 * 0.9^3
}

// ============================================================== FlyTo

struct FlyStep {
    double scale;
    TMapPoint centre;
};

// Plays a flight's plan the way an animation does, one step per frame, and
// records the window each step left; the plan itself must not move the view.
class FlyToTest : public ViewTest {
protected:
    std::vector<FlyStep> Fly(float x, float y, double scale, int32_t speed) {
        const double before = view.Scale();
        const float xWind = view.XWind(), yWind = view.YWind();
        // The whole flight is worked out before any step is shown, so the window has to be the
        // same before and after this call.
        const std::vector<urbis::TFlightStep> plan = view.FlightPlan(x, y, scale, speed);
        EXPECT_EQ(view.Scale(), before);
        EXPECT_EQ(view.XWind(), xWind);
        EXPECT_EQ(view.YWind(), yWind);
        std::vector<FlyStep> steps;
        for (const urbis::TFlightStep& step : plan) {
            // Each step is applied in order and the window is read right after it, because the
            // next step moves it again.
            view.ShowFlightStep(step);
            steps.push_back({view.Scale(), view.ViewCentre()});
        }
        return steps;
    }
};

TEST_F(FlyToTest, ToTheCentreAtTheSameScaleMakesNoMove) {
    int changes = 0;
    view.OnChangeScale = [&] { ++changes; };
    screen.scrolls.clear();
    auto steps = Fly(400, 300, 100, 5);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(screen.scrolls.empty());
    EXPECT_DOUBLE_EQ(view.Scale(), 100);
    EXPECT_FLOAT_EQ(view.XWind(), 0);
    EXPECT_FLOAT_EQ(view.YWind(), 0);
    // Accepts an empty plan as well as one whose steps all leave the view where it is.
    for (const FlyStep& s : steps) {
        EXPECT_DOUBLE_EQ(s.scale, 100);
        EXPECT_FLOAT_EQ(s.centre.X, 400);
        EXPECT_FLOAT_EQ(s.centre.Y, 300);
    }
}

TEST_F(FlyToTest, ToAFarPointZoomsOutUntilBothFitThenBackIn) {
    // 8000 x 6000 units away from the centre (400, 300): both fit at scale 10.
    const float tx = 8400, ty = 6300;
    std::vector<double> changed;
    view.OnChangeScale = [&] { changed.push_back(view.Scale()); };
    // At one pixel per step every sample is applied (samples are 25 units apart).
    auto steps = Fly(tx, ty, 100, 1);

    std::vector<double> profile = TMapView::FlightScales(100, 10, 100);
    // Must stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(steps.size(), profile.size());
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_DOUBLE_EQ(steps[i].scale, profile[i]) << "step " << i;

    ASSERT_FALSE(changed.empty());
    auto lowest = std::min_element(changed.begin(), changed.end());
    EXPECT_DOUBLE_EQ(*lowest, 10);
    // The lowest scale is neither the first nor the last one reported, so the view really goes out
    // and comes back.
    EXPECT_NE(lowest, changed.begin());
    EXPECT_NE(lowest, changed.end() - 1);
    for (auto it = changed.begin() + 1; it <= lowest; ++it) EXPECT_LE(*it, *(it - 1));
    for (auto it = lowest + 1; it != changed.end(); ++it) EXPECT_GE(*it, *(it - 1));
    EXPECT_DOUBLE_EQ(changed.back(), 100);

    // At the widest point of the trip both the start and the target are in view.
    // Steps at an unchanged scale scroll by whole pixels, so positions are
    // good to half a pixel (5 units at scale 10) on each axis.
    const FlyStep& widest = steps[200];
    EXPECT_DOUBLE_EQ(widest.scale, 10);
    EXPECT_NEAR(widest.centre.X, 4400, 5.01);
    EXPECT_NEAR(widest.centre.Y, 3300, 5.01);
    // Half the window at scale 10 is 4000 x 3000 units. Around the centre (4400, 3300) it runs
    // from the start (400, 300) to the target (8400, 6300) with nothing to spare, hence the
    // half-pixel allowance.
    const double halfW = 400 * 100 / widest.scale, halfH = 300 * 100 / widest.scale;
    EXPECT_LE(widest.centre.X - halfW, 400 + 5.01);  // the start is still in view...
    EXPECT_LE(widest.centre.Y - halfH, 300 + 5.01);
    EXPECT_GE(widest.centre.X + halfW, tx - 5.01);   // ...and the target already is
    EXPECT_GE(widest.centre.Y + halfH, ty - 5.01);

    // The view travels steadily along the line towards the target.
    double lastDist = -1;
    for (size_t i = 0; i < steps.size(); ++i) {
        // The size of one pixel in map units at this step's scale: 10 units at scale 10, one unit
        // at 100.
        const double pixel = 100 / steps[i].scale;
        double dx = steps[i].centre.X - 400.0, dy = steps[i].centre.Y - 300.0;
        // The line has the direction (0.8, 0.6), so this expression is the distance from it in map
        // units. A point on the line, such as (8000, 6000), gives 4800 - 4800 = 0.
        EXPECT_LE(std::fabs(dx * 0.6 - dy * 0.8), pixel) << "off the line at step " << i;
        double dist = std::hypot(dx, dy);
        // The distance may fall back by up to one pixel, since moves by whole pixels can overshoot
        // slightly and be made up for in the next step.
        EXPECT_GE(dist, lastDist - pixel) << "step " << i;
        lastDist = dist;
    }

    EXPECT_DOUBLE_EQ(view.Scale(), 100);
    TMapPoint c = view.ViewCentre();
    EXPECT_NEAR(c.X, tx, 0.05);
    EXPECT_NEAR(c.Y, ty, 0.05);
}

TEST_F(FlyToTest, EndsCentredOnTheTargetAtTheNewScale) {
    struct Case {
        float x, y;
        double scale;
        int32_t speed;
    };
    // Whole-unit distances first, then fractional ones: the last step must land
    // on the target either way.
    const Case cases[] = {
        {8400, 6300, 100, 1},  {8400, 6300, 250, 20},   {-2600, -3700, 40, 100000},
        {400, 300, 200, 5},    {1400, 300, 100, 3},     {1400.6f, 300, 100, 3},
        {-3000, 4000, 40, 100000}, {-20000.3f, 777.7f, 55.5, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.x << "," << c.y << " at " << c.scale << " speed " << c.speed);
        // Each flight starts from the same window, because the previous one left the view at its
        // own target.
        Place(100, 0, 0);
        auto steps = Fly(c.x, c.y, c.scale, c.speed);
        // Stops here on an empty plan, as reading the last element of an empty list below is
        // undefined.
        ASSERT_FALSE(steps.empty());
        EXPECT_DOUBLE_EQ(view.Scale(), c.scale);
        EXPECT_DOUBLE_EQ(steps.back().scale, c.scale);
        TMapPoint centre = view.ViewCentre();
        // At scale 40 half a pixel is 1.25 units, far more than 0.05. Scrolling by whole pixels
        // can't be this exact, so the last step has to place the centre itself.
        EXPECT_NEAR(centre.X, c.x, 0.05);
        EXPECT_NEAR(centre.Y, c.y, 0.05);
        EXPECT_LE(steps.size(), 401u);
    }
}

TEST_F(FlyToTest, LargeSpeedSkipsSamplesButStillArrives) {
    auto slow = Fly(8400, 6300, 100, 1);
    // The first flight left the view at the target. Without going back, the second would have no
    // distance to cover and the comparison would mean nothing.
    Place(100, 0, 0);
    // Samples 25 units apart are 25 pixels at scale 100 and 2.5 at scale 10: above a speed of 1,
    // but far below 400, so many of them are passed over here.
    auto fast = Fly(8400, 6300, 100, 400);
    EXPECT_LT(fast.size(), slow.size());
    EXPECT_DOUBLE_EQ(fast.back().scale, 100);
    TMapPoint c = view.ViewCentre();
    EXPECT_NEAR(c.X, 8400, 0.05);
    EXPECT_NEAR(c.Y, 6300, 0.05);
}

// ============================================================== RotatePoint

TEST(RotatePoint, QuarterTurnTakesRightToUp) {
    float x = 1, y = 0;
    // Map y grows downwards, so a result of -1 in y is up: positive angles turn anticlockwise as
    // seen on the screen.
    urbis::RotatePoint(x, y, 90, 0, 0);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, -1, 1e-6);
}

TEST(RotatePoint, MatchesTheClosedForm) {
    struct Case {
        float x, y;
        double angle, cx, cy;
    };
    // Includes a point that is its own centre, no turn at all, negative angles and 400 degrees,
    // which must act like 40.
    const Case cases[] = {
        {3, 4, 30, 1, -2},        {-5, 2, 45, 0, 0},      {2, 7, 120, 2, 1},      {2, -7, -60, 2, 1},
        {10, 10, 0, 3, 3},        {7, -3, 180, 0, 0},     {5, 5, 400, 1, 1},      {-4, -6, -135, 10, 20},
        {4, 4, 77, 4, 4},         {0, -1, 90, 0, 0},      {-1, 0, 90, 0, 0},      {1000.5f, -250.25f, 12.5, 500, 500},
        {-3, -3, 270, -1, -1},    {6, 0, -90, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << "," << c.y << ") by " << c.angle << " about (" << c.cx
                                        << "," << c.cy << ")");
        const double a = c.angle * std::numbers::pi / 180;
        const double dx = c.x - c.cx, dy = c.y - c.cy;
        // The signs of the sine terms are those for a y axis pointing down. For (0, -1) turned by
        // 90 about the origin, x is -1 * 1 = -1 and y is 0, so up goes to left.
        const double ex = c.cx + dx * std::cos(a) + dy * std::sin(a);
        const double ey = c.cy - dx * std::sin(a) + dy * std::cos(a);
        // RotatePoint writes the result into its arguments, so it works on copies and the table
        // stays unchanged.
        float x = c.x, y = c.y;
        urbis::RotatePoint(x, y, c.angle, c.cx, c.cy);
        // The tolerance is relative for large coordinates and never below 1e-4, because a purely
        // relative one would shrink to nothing for results at or near zero.
        EXPECT_NEAR(x, ex, 1e-4 * std::max(1.0, std::fabs(ex)));
        EXPECT_NEAR(y, ey, 1e-4 * std::max(1.0, std::fabs(ey)));
    }
}

}  // namespace
