// The map control's mouse and keys beyond the instruments' own gestures:
// selecting by a polygon, a rectangle and Shift clicks, the host's events
// and their arguments, middle-button scrolling, the wheel, hover cursors
// over the selected object's handles, the active area inside the borders,
// the grid the editing drags follow, and ShowRect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "map/interact/map_tool.h"
#include "map/interact/map_widget.h"
#include "map/interact/region_tools.h"
#include "widget_events.h"

namespace urbis {
namespace {

// Holds one shown map control with four rectangles and collects what it tells the host, so a test
// sends mouse, key or wheel events at client points and then compares the selection, the view, the
// cursor or the picture. Each test gets a fresh fixture, so the objects have the IDs 0 to 3 in the
// order they are added, and the tables below use those numbers directly. The two region lists and
// the scroll counters grow through a whole test; tests that loop over cases clear the ones they
// check.
class MouseTest : public ::testing::Test {
protected:
    // At scale 100 centred on (500, 500) in an 800 x 600 control a client
    // pixel is one map unit and client (x, y) is map (x + 100, y + 200).
    void SetUp() override {
        m_a = AddRect(300, 300, 340, 340);  // client 200..240 x 100..140
        m_b = AddRect(400, 300, 440, 340);  // client 300..340 x 100..140
        m_c = AddRect(300, 450, 340, 490);  // client 200..240 x 250..290
        m_d = AddRect(280, 600, 620, 620);  // client 180..520 x 400..420
        m_widget.Map().InvalidateBuffer();
        // Size and exposure come before CentreOn: the client to map offsets used throughout hold
        // only for an 800 x 600 control, whose middle pixel (400, 300) lands on map (500, 500).
        m_widget.resize(800, 600);
        m_widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_widget));
        m_widget.CentreOn(500, 500, 100);
        // The scrolling tests wait just 40 ms before deciding that the view stands still. A delay
        // raised beyond that would let them pass without a single scroll step having had time to
        // run.
        m_widget.Interact.DelayScroll = 10;
        TMapEditor& editor = m_widget.Editor();
        // OnRegion reports a selection as it changes and OnAfterRegion the end of a region. They
        // are kept apart because several tests require the first without the second.
        editor.OnRegion = [this](const std::vector<int32_t>& s) { m_regions.push_back(s); };
        editor.OnAfterRegion = [this](const std::vector<int32_t>& s) { m_afterRegions.push_back(s); };
        m_widget.OnBeforeScroll = [this] { ++m_beforeScrolls; };
        m_widget.OnAfterScroll = [this] { ++m_afterScrolls; };
    }

    int32_t AddRect(float x1, float y1, float x2, float y2) {
        return testing_support::AddRect(m_widget.Map(), x1, y1, x2, y2);
    }

    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mousePress(&m_widget, button, mods, at);
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(&m_widget, button, Qt::NoModifier, at);
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(&m_widget, button, mods, at);
    }
    // Takes the set of buttons held during the move, not the one that caused it. A drag must pass
    // its button here, or the control sees a plain hover.
    void Move(QPoint to, Qt::MouseButtons buttons = Qt::NoButton) { testing_support::SendMouseMove(m_widget, to, buttons); }
    // Moves in quarters of the way, multiplying before dividing so that the last step lands on the
    // end point itself. From (190, 90) to (350, 150) the moves go to (230, 105), (270, 120), (310,
    // 135) and (350, 150).
    void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        Press(from, button);
        for (int i = 1; i <= 4; ++i) Move(from + (to - from) * i / 4, button);
        Release(to, button);
    }
    // The angle is in eighths of a degree, so 120 is one notch of a common wheel; x is horizontal
    // scrolling. The event is delivered before the call returns, so a test can look at the result
    // at once.
    void Wheel(QPoint angle) {
        const QPointF at(400, 300);
        QWheelEvent e(at, m_widget.mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(&m_widget, &e);
    }
    void Leave() {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&m_widget, &e);
    }
    // Sorts a copy, so tests compare which objects are selected and not the order they were added
    // in. The editor's own list keeps its order.
    std::vector<int32_t> Selection() {
        std::vector<int32_t> s = m_widget.Editor().SelectionList();
        std::sort(s.begin(), s.end());
        return s;
    }
    TMapPoint Centre() { return m_widget.View().ViewCentre(); }
    QImage Picture() { return m_widget.grab().toImage(); }
    // Works only while a region instrument is current; with another tool the reference cast throws
    // std::bad_cast and the test fails. Ask again after changing the instrument rather than
    // keeping the reference.
    const std::vector<TMapPoint>& Region() {
        return dynamic_cast<TRegionToolBase&>(m_widget.CurrentTool()).Region();
    }

    TMapWidget m_widget;
    int32_t m_a = -1, m_b = -1, m_c = -1, m_d = -1;
    std::vector<std::vector<int32_t>> m_regions, m_afterRegions;
    int m_beforeScrolls = 0, m_afterScrolls = 0;
};

// ---- selecting by a rectangle and a polygon ------------------------------------------------------------

TEST_F(MouseTest, ARectangleSelectsTheObjectsWhollyInsideIt) {
    struct Case {
        QPoint from, to;
        std::vector<int32_t> expected;
    };
    // IDs 0 to 3 are A to D. An object counts only when its whole extent is inside: A ends at
    // client x 240, so a rectangle ending at 230 leaves it out and one ending at 250 takes it.
    const std::vector<Case> cases = {
        {{190, 90}, {350, 150}, {0, 1}},       // A and B
        {{190, 90}, {230, 150}, {}},           // half of A is not enough
        {{190, 90}, {250, 300}, {0, 2}},       // A and C
        {{350, 300}, {190, 90}, {0, 1, 2}},    // drawn from any corner
        {{150, 80}, {550, 450}, {0, 1, 2, 3}}, // everything
        {{600, 500}, {700, 550}, {}},          // nothing there
    };
    m_widget.SetInstrument(iRegionRect);
    // The same table runs without and with the search index, since the index may change how
    // objects are found but not which ones.
    for (const bool index : {false, true}) {
        m_widget.Search().SetUseIndex(index);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "index " << index << " from " << c.from.x() << ',' << c.from.y());
            m_regions.clear();
            m_afterRegions.clear();
            Press(c.from);
            Move(c.to, Qt::LeftButton);
            // While it is drawn the rectangle follows the mouse and nothing is selected yet.
            ASSERT_EQ(Region().size(), 4u);
            EXPECT_TRUE(m_regions.empty());
            Release(c.to);
            EXPECT_EQ(Selection(), c.expected);
            ASSERT_EQ(m_regions.size(), 1u);
            // Unlike Selection(), the lists told to the host are compared as they come, so they
            // must arrive in ascending ID order here, even for the rectangle drawn from its lower
            // right corner.
            EXPECT_EQ(m_regions[0], c.expected);
            ASSERT_EQ(m_afterRegions.size(), 1u);
            EXPECT_EQ(m_afterRegions[0], c.expected);
            EXPECT_TRUE(Region().empty());
        }
    }
    // A right click or a lone release with no rectangle keeps the selection.
    m_regions.clear();
    Click(QPoint(300, 300), Qt::RightButton);
    Release(QPoint(300, 300), Qt::MiddleButton);
    EXPECT_TRUE(m_regions.empty());
    // The last case in the table left nothing selected, hence the empty list.
    EXPECT_EQ(Selection(), (std::vector<int32_t>{}));
}

TEST_F(MouseTest, TheRectangleIsARubberBandOverThePicture) {
    m_widget.SetInstrument(iRegionRect);
    const QImage clean = Picture();
    Press(QPoint(100, 350));
    Move(QPoint(600, 500), Qt::LeftButton);
    const QImage band = Picture();
    int changedOnSides = 0;
    // A dotted line: about every third pixel along its sides.
    for (int x = 110; x < 590; ++x) changedOnSides += band.pixel(x, 350) != clean.pixel(x, 350);
    for (int y = 360; y < 490; ++y) changedOnSides += band.pixel(600, y) != clean.pixel(600, y);
    EXPECT_GT(changedOnSides, 150);
    // This point is inside the band but below D, which ends at client y 420, so it shows bare
    // background in both pictures.
    EXPECT_EQ(band.pixel(450, 470), clean.pixel(450, 470));  // inside
    // Another instrument drops it.
    m_widget.SetInstrument(iPick);
    EXPECT_TRUE(Picture() == clean);
    m_widget.SetInstrument(iRegionRect);
    EXPECT_TRUE(Region().empty());
    // The button is still down from the press that began the dropped rectangle. Its release must
    // not end a region that no longer exists.
    Release(QPoint(600, 500));
    EXPECT_TRUE(m_afterRegions.empty());
}

TEST_F(MouseTest, ASelectionOfSeveralIsOutlinedWhenShowRegionIsOn) {
    m_widget.SetInstrument(iRegionRect);
    // Between A and B on the line of their top sides, and far from both.
    const QPoint between(270, 100), away(270, 200);
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show);
        m_widget.Map().Options.ShowRegion = show;
        // Clears the selection at the start of each pass; otherwise A and B would still be
        // selected in the second pass and the picture meant as the plain one could differ.
        Drag(QPoint(600, 500), QPoint(650, 550));  // selects nothing
        const QImage none = Picture();
        Drag(QPoint(190, 90), QPoint(350, 150));
        ASSERT_EQ(Selection(), (std::vector<int32_t>{m_a, m_b}));
        const QImage outlined = Picture();
        // A dotted outline: some pixel of a short stretch of the top side changed.
        bool changed = false;
        // Looks at seven neighbouring pixels, because a single one could fall in a gap between the
        // dots.
        for (int x = between.x() - 3; x <= between.x() + 3; ++x)
            changed = changed || outlined.pixel(x, between.y()) != none.pixel(x, between.y());
        EXPECT_EQ(changed, show);
        EXPECT_EQ(outlined.pixel(away), none.pixel(away));
    }
}

// A polygon region goes when another instrument is chosen.
TEST_F(MouseTest, ThePolygonGoesWithItsInstrument) {
    m_widget.SetInstrument(iRegion);
    const QImage clean = Picture();
    Click(QPoint(100, 300));
    // The moves between clicks carry no button: a polygon is drawn by separate clicks, with its
    // loose end following the hovering mouse, unlike the rectangle, which is dragged.
    Move(QPoint(500, 300));
    Click(QPoint(500, 300));
    Move(QPoint(300, 500));
    EXPECT_TRUE(Picture() != clean);
    m_widget.SetInstrument(iMeasure);
    m_widget.SetInstrument(iRegion);
    EXPECT_TRUE(Region().empty());
    EXPECT_TRUE(Picture() == clean);
    // Leaving the instrument abandons the polygon; it does not count as finishing it, so the host
    // is not told of an end.
    EXPECT_TRUE(m_afterRegions.empty());
}

struct PolygonCase {
    // Becomes the last part of the test's name through the generator below, so it must be unique
    // and made of letters and digits.
    const char* name;
    TCancelAction setting;
    bool byDoubleClick;  // otherwise by a right click
    bool finishes;
};

// Runs the one test body for both settings of CancelAction with both gestures. The polygon ends
// only where gesture and setting match, and the other two combinations must leave it open.
class RegionPolygonTest : public MouseTest, public ::testing::WithParamInterface<PolygonCase> {};

TEST_P(RegionPolygonTest, ClicksDrawThePolygonAndTheCancelGestureFinishesIt) {
    const PolygonCase& c = GetParam();
    m_widget.Interact.CancelAction = c.setting;
    m_widget.SetInstrument(iRegion);
    // A triangle with A inside; B and C each have a corner outside it.
    const QPoint p1(190, 90), p2(350, 90), p3(190, 300);
    Click(p1);
    // One click already gives three points and the second click adds one, making four below. The
    // last point is the loose end that follows the mouse.
    EXPECT_EQ(Region().size(), 3u);
    Move(p2);
    Click(p2);
    // Through (300, 300) the polygon holds A and B.
    Move(QPoint(340, 300));
    EXPECT_EQ(Selection(), (std::vector<int32_t>{m_a, m_b}));
    Move(p3);
    ASSERT_EQ(Region().size(), 4u);
    EXPECT_NEAR(Region().back().X, m_widget.ToMap(p3).X, 1e-3);
    // The selection follows every press and move.
    EXPECT_EQ(m_regions.size(), 5u);
    EXPECT_EQ(m_regions.back(), std::vector<int32_t>{m_a});
    EXPECT_EQ(Selection(), std::vector<int32_t>{m_a});
    EXPECT_TRUE(m_afterRegions.empty());
    // Remembered because finishing tells only OnAfterRegion; the selection was already reported by
    // the last move and is not sent again.
    const size_t told = m_regions.size();
    if (c.byDoubleClick) QTest::mouseDClick(&m_widget, Qt::LeftButton, Qt::NoModifier, p3);
    else Click(p3, Qt::RightButton);
    if (c.finishes) {
        EXPECT_EQ(m_afterRegions, std::vector<std::vector<int32_t>>{{m_a}});
        EXPECT_TRUE(Region().empty());
        EXPECT_EQ(m_regions.size(), told);
    } else {
        // The gesture that does not match must neither close the polygon nor throw it away.
        EXPECT_TRUE(m_afterRegions.empty());
        EXPECT_FALSE(Region().empty());
    }
    EXPECT_EQ(Selection(), std::vector<int32_t>{m_a});
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RegionPolygonTest,
    ::testing::Values(PolygonCase{"RightClickUnderRightButton", TCancelAction::mpxRightButton, false, true},
                      PolygonCase{"DoubleClickUnderRightButton", TCancelAction::mpxRightButton, true, false},
                      PolygonCase{"RightClickUnderDoubleClick", TCancelAction::mpxDblClick, false, false},
                      PolygonCase{"DoubleClickUnderDoubleClick", TCancelAction::mpxDblClick, true, true}),
    [](const ::testing::TestParamInfo<PolygonCase>& info) { return std::string(info.param.name); });

TEST_F(MouseTest, ShiftClicksToggleObjectsInTheSelection) {
    m_widget.SetInstrument(iPick);
    struct Step {
        QPoint at;
        bool shift;
        std::vector<int32_t> selection;
        // Whether the map still has a selected object after the click, not whether the clicked one
        // is selected. The fourth step takes A out and this stays true because B and C remain.
        bool selected;
    };
    const QPoint onA(220, 120), onB(320, 120), onC(220, 270), empty(600, 200);
    // Shift adds an object or takes it out if it is already in: {0, 1, 2} without 0 gives {1, 2}.
    // A plain click replaces the whole list, and a click on empty ground clears it with or without
    // Shift.
    const std::vector<Step> steps = {
        {onA, false, {0}, true},  {onB, true, {0, 1}, true}, {onC, true, {0, 1, 2}, true},
        {onA, true, {1, 2}, true}, {onB, false, {1}, true},  {empty, true, {}, false},
        {onC, false, {2}, true},  {empty, false, {}, false},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        m_regions.clear();
        Click(s.at, Qt::LeftButton, s.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(Selection(), s.selection);
        EXPECT_EQ(m_widget.Map().SelectedObject, s.selected);
        // Each click on an object tells the host the list.
        if (s.selected) {
            ASSERT_EQ(m_regions.size(), 1u);
            // Sorted first, since the order in which clicks build the list is not part of what is
            // promised here.
            std::vector<int32_t> told = m_regions[0];
            std::sort(told.begin(), told.end());
            EXPECT_EQ(told, s.selection);
        }
    }
}

// ---- the host's events ------------------------------------------------------------------------------

TEST_F(MouseTest, DoubleClicksKeysAndTheWheelReachTheHost) {
    std::vector<std::string> log;
    m_widget.OnDblClick = [&](QMouseEvent* e) {
        log.push_back("dbl " + std::to_string(e->position().toPoint().x()) + "," +
                      std::to_string(e->position().toPoint().y()));
    };
    m_widget.OnKeyDown = [&](QKeyEvent* e) {
        // After the instrument's own handling: measuring has taken its vertex back.
        log.push_back("key " + std::to_string(e->key()) + " line " + std::to_string(m_widget.MeasureLine().size()));
    };
    m_widget.OnMouseWheel = [&](QWheelEvent* e) { log.push_back("wheel " + std::to_string(e->angleDelta().y())); };
    m_widget.OnMouseWheelUp = [&](QWheelEvent*) { log.push_back("up"); };
    m_widget.OnMouseWheelDown = [&](QWheelEvent*) { log.push_back("down"); };

    m_widget.SetInstrument(iMeasure);
    Click(QPoint(100, 100));
    Click(QPoint(300, 100));
    Move(QPoint(300, 300));
    QTest::keyClick(&m_widget, Qt::Key_Backspace);
    QTest::mouseDClick(&m_widget, Qt::LeftButton, Qt::NoModifier, QPoint(250, 260));
    EXPECT_EQ(log, (std::vector<std::string>{"key " + std::to_string(Qt::Key_Backspace) + " line 2", "dbl 250,260"}));

    struct WheelCase {
        QPoint angle;
        std::vector<std::string> told;
    };
    const double scale = m_widget.View().Scale();
    // The general event comes first and then the one for the direction. A turn of -240 gives a
    // single "down", not one for each notch, and a purely horizontal turn has a vertical delta of
    // 0 and so no direction.
    for (const WheelCase& c : {WheelCase{{0, 120}, {"wheel 120", "up"}}, WheelCase{{0, -240}, {"wheel -240", "down"}},
                               WheelCase{{120, 0}, {"wheel 0"}}}) {
        log.clear();
        Wheel(c.angle);
        EXPECT_EQ(log, c.told);
    }
    // The control itself leaves the wheel alone.
    EXPECT_EQ(m_widget.View().Scale(), scale);
}

TEST_F(MouseTest, ANodeClickTellsTheObjectAndTheNode) {
    m_widget.SetInstrument(iPick);
    std::vector<std::pair<int32_t, int32_t>> clicks;  // object ID, node
    m_widget.OnNodeClick = [&](const TMpxMapObjectMem& rec, int32_t node) { clicks.push_back({rec.ID, node}); };
    // The object is picked first, and its ID is then read from the map's buffer, so the clicks on
    // its nodes can be checked against it.
    Click(QPoint(220, 120));
    const int32_t id = m_widget.Map().Buffer().ID;
    m_widget.Editor().TypeOperand = 1;
    struct Case {
        QPoint at;
        int32_t node;
    };
    // Nodes are numbered clockwise on screen from the top left corner. Two of the points miss
    // their node on purpose, (241, 99) by one pixel and (203, 137) by three, and must still hit
    // it.
    for (const Case& c : {Case{{200, 100}, 0}, Case{{241, 99}, 1}, Case{{240, 140}, 2}, Case{{203, 137}, 3}}) {
        clicks.clear();
        Click(c.at);
        EXPECT_EQ(clicks, (std::vector<std::pair<int32_t, int32_t>>{{id, c.node}})) << c.node;
        EXPECT_EQ(m_widget.Editor().CurrentNode, c.node);
    }
    // Not in the other modes.
    clicks.clear();
    m_widget.Editor().TypeOperand = 0;
    // The same corner that was node 0 above is now a handle of the object, so a press there must
    // not be reported as a node click.
    Press(QPoint(200, 100));
    Release(QPoint(200, 100));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(MouseTest, DragDistancesAreMeasuredFromThePressThatPickedTheObject) {
    m_widget.SetInstrument(iPick);
    std::vector<double> told;
    int ends = 0;
    m_widget.OnDragObject = [&](double d) { told.push_back(d); };
    m_widget.OnEndDragObject = [&] { ++ends; };
    Click(QPoint(220, 120));
    // The origin is kept in map units, not in client pixels, so the distances told to the host are
    // map distances too.
    const TMapPoint origin = m_widget.ToMap(QPoint(220, 120));
    EXPECT_NEAR(m_widget.DragOrigin().X, origin.X, 1e-3);
    EXPECT_NEAR(m_widget.DragOrigin().Y, origin.Y, 1e-3);
    // An offset of 3 and 4 from the origin is a distance of 5. The tell methods are called
    // directly, which checks the arithmetic without an editing drag.
    m_widget.TellDragObject({origin.X + 3, origin.Y + 4});
    m_widget.TellEndDragObject();
    EXPECT_EQ(told, std::vector<double>{5.0});
    EXPECT_EQ(ends, 1);
    // A click on nothing keeps the origin of the last pick.
    Click(QPoint(600, 200));
    EXPECT_NEAR(m_widget.DragOrigin().X, origin.X, 1e-3);
}

// ---- middle-button scrolling ------------------------------------------------------------------------

TEST(MiddleScrollMoveTest, TheOffsetFromTheAnchorChoosesDirectionCursorAndStep) {
    struct Case {
        QPoint offset;
        int cursor, direction, pixels;
    };
    // On a diagonal the step is the straight distance from the anchor, here hypot(40, 30) = 50,
    // while along an axis it is just the offset on that axis.
    const int diag = static_cast<int>(std::lround(std::hypot(40, 30)));
    const Case cases[] = {
        {{0, 0}, crDefault, -1, 0},
        {{40, 0}, crScrollRight, sdRight, 40},
        {{-25, 0}, crScrollLeft, sdLeft, 25},
        {{0, -30}, crScrollUp, sdUp, 30},
        {{0, 12}, crScrollDown, sdDown, 12},
        {{40, -30}, crScrollRightUp, sdRightUp, diag},
        {{-40, -30}, crScrollLeftUp, sdLeftUp, diag},
        {{-40, 30}, crScrollLeftDown, sdLeftDown, diag},
        {{40, 30}, crScrollRightDown, sdRightDown, diag},
        // Far from a diagonal: along the axis the mouse went farther on.
        {{40, 5}, crScrollRight, sdRight, 40},
        {{5, 40}, crScrollDown, sdDown, 40},
        {{-3, -50}, crScrollUp, sdUp, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x() << ',' << c.offset.y());
        // Needs no control, as the answer depends on the offset alone. Client y grows downwards,
        // so a negative y means up. The offset (40, 30), about 37 degrees off the axis, counts as
        // a diagonal; (40, 5), about 7 degrees off, does not.
        const TMapWidget::TScrollMove m = TMapWidget::MiddleScrollMove(c.offset);
        EXPECT_EQ(m.Cursor, c.cursor);
        EXPECT_EQ(m.Direction, c.direction);
        EXPECT_EQ(m.Pixels, c.pixels);
    }
}

TEST_F(MouseTest, TheMiddleButtonScrollsTowardsTheMouseUntilReleased) {
    struct Case {
        TInstrument instrument;
        int idle;
    };
    const QPoint anchor(400, 300);
    for (const Case& c : {Case{iPick, crDefault}, Case{iLinza, crLens}}) {
        SCOPED_TRACE(static_cast<int>(c.instrument));
        m_widget.SetInstrument(c.instrument);
        // The earlier pass scrolled the view away, so it is brought back before the still picture
        // and the starting centre are taken.
        m_widget.CentreOn(500, 500, 100);
        m_beforeScrolls = m_afterScrolls = 0;
        const QImage still = Picture();
        const TMapPoint c0 = Centre();
        Press(anchor, Qt::MiddleButton);
        EXPECT_TRUE(m_widget.MiddleScrolling());
        EXPECT_EQ(m_beforeScrolls, 1);
        // Held still at the anchor nothing moves, and the glyph marks the anchor.
        QTest::qWait(40);
        EXPECT_EQ(Centre().X, c0.X);
        const QImage glyph = Picture();
        EXPECT_NE(glyph.pixel(anchor + QPoint(0, -9)), still.pixel(anchor + QPoint(0, -9)));
        Move(anchor + QPoint(-60, 0), Qt::MiddleButton);
        // One pixel is one map unit here and the mouse is 60 pixels from the anchor, so going more
        // than 100 units takes repeated steps while the mouse itself stays still.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Centre().X < c0.X - 100; }, 2000));  // the view went west
        EXPECT_EQ(Centre().Y, c0.Y);
        EXPECT_EQ(m_widget.CurrentCursor(), crScrollLeft);
        Move(anchor + QPoint(0, 60), Qt::MiddleButton);
        // Taken after the turn downwards, so the distance is counted from where the westward
        // scrolling had got to.
        const TMapPoint c1 = Centre();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Centre().Y > c1.Y + 100; }, 2000));
        EXPECT_EQ(m_widget.CurrentCursor(), crScrollDown);
        // However many steps and turns there were, the whole scroll is one pair of events: before
        // at the press and after at the release.
        EXPECT_EQ(m_afterScrolls, 0);
        Release(anchor + QPoint(0, 60), Qt::MiddleButton);
        EXPECT_FALSE(m_widget.MiddleScrolling());
        EXPECT_EQ(m_afterScrolls, 1);
        EXPECT_EQ(m_widget.CurrentCursor(), c.idle);
        const TMapPoint c2 = Centre();
        // Time for several delays of 10 to pass, so a timer left running would show as a moved
        // centre.
        QTest::qWait(40);
        EXPECT_EQ(Centre().X, c2.X);
        EXPECT_EQ(Centre().Y, c2.Y);
    }
}

TEST_F(MouseTest, MiddleScrollingStopsWhenTheMouseLeavesOrTheFocusGoes) {
    for (const bool leave : {true, false}) {
        SCOPED_TRACE(leave);
        m_widget.activateWindow();
        // Each pass starts with the control active and focused, so that the second one has a focus
        // to lose.
        m_widget.setFocus();
        m_afterScrolls = 0;
        Press(QPoint(400, 300), Qt::MiddleButton);
        Move(QPoint(450, 300), Qt::MiddleButton);
        ASSERT_TRUE(m_widget.MiddleScrolling());
        if (leave) {
            Leave();
        } else {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(&m_widget, &out);
        }
        EXPECT_FALSE(m_widget.MiddleScrolling());
        EXPECT_EQ(m_afterScrolls, 1);
        const TMapPoint c = Centre();
        QTest::qWait(40);
        EXPECT_EQ(Centre().X, c.X);
        Release(QPoint(450, 300), Qt::MiddleButton);
        // The scroll already ended when the mouse left or the focus went. The late release of the
        // button must not report the end a second time.
        EXPECT_EQ(m_afterScrolls, 1);
    }
}

TEST_F(MouseTest, AfterMiddleScrollingTheRubberBandsFollowTheMouseAgain) {
    m_widget.SetInstrument(iMeasure);
    Click(QPoint(100, 100));
    Move(QPoint(200, 100));
    // A middle click in the midst of measuring starts and ends a scroll with no movement. It must
    // add no vertex: the line still has its one clicked point and the loose end.
    Click(QPoint(400, 300), Qt::MiddleButton);
    EXPECT_FALSE(m_widget.MiddleScrolling());
    Move(QPoint(300, 250));
    ASSERT_EQ(m_widget.MeasureLine().size(), 2u);
    EXPECT_NEAR(m_widget.MeasureLine().back().X, m_widget.ToMap(QPoint(300, 250)).X, 1e-3);
    EXPECT_NEAR(m_widget.MeasureLine().back().Y, m_widget.ToMap(QPoint(300, 250)).Y, 1e-3);
}

// ---- hover cursors -------------------------------------------------------------------------------------

TEST_F(MouseTest, TheCursorOverTheSelectedObjectShowsWhatAPressThereDoes) {
    struct Case {
        int mode;
        QPoint at;
        int cursor;
    };
    // A spans client 200..240 x 100..140; its centre is (220, 120).
    const Case cases[] = {
        {0, {200, 100}, crSizeNWSE}, {0, {221, 97}, crSizeNS},   {0, {240, 100}, crSizeNESW},
        {0, {243, 120}, crSizeWE},   {0, {240, 140}, crSizeNWSE}, {0, {220, 140}, crSizeNS},
        {0, {200, 140}, crSizeNESW}, {0, {200, 120}, crSizeWE},   {0, {220, 120}, crDefault},
        {0, {210, 110}, crDefault},  {1, {200, 100}, crMovePixel}, {1, {238, 142}, crMovePixel},
        {1, {220, 100}, crDefault},  {2, {220, 120}, crSizeAll},  {2, {240, 140}, crRotate},
        {2, {200, 100}, crRotate},   {2, {220, 100}, crDefault},
    };
    m_widget.SetInstrument(iPick);
    Click(QPoint(220, 120));
    ASSERT_TRUE(m_widget.Map().SelectedObject);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.at.x() << ',' << c.at.y());
        m_widget.Editor().TypeOperand = c.mode;
        // Goes off the object first, so the cursor read next comes from entering the point and is
        // not left over from the previous case.
        Move(QPoint(600, 500));
        Move(c.at);
        EXPECT_EQ(m_widget.CurrentCursor(), c.cursor);
    }
    // Handles show nothing for a locked object, with editing off, or while the map is dragged.
    m_widget.Editor().TypeOperand = 0;
    const QPoint corner(200, 100);
    struct Off {
        const char* name;
        std::function<void()> set, reset;
        int cursor;
    };
    TDataMap& map = m_widget.Map();
    // Each entry is undone and checked again, which also shows that A stayed selected throughout.
    // Locking takes both the object's flag and the map option. The lens is the exception in the
    // list: the handles keep their cursors under it.
    const Off offs[] = {
        {"locked", [&] { map.Buffer().Locked = 1, map.Options.mpLocked = true; },
         [&] { map.Buffer().Locked = 0, map.Options.mpLocked = false; }, crDefault},
        {"no editing", [&] { map.Options.mpEdit = false; }, [&] { map.Options.mpEdit = true; }, crDefault},
        {"drag", [&] { m_widget.SetInstrument(iDragMap); }, [&] { m_widget.SetInstrument(iPick); }, crHand},
        {"lens", [&] { m_widget.SetInstrument(iLinza); }, [&] { m_widget.SetInstrument(iPick); }, crSizeNWSE},
    };
    for (const Off& o : offs) {
        SCOPED_TRACE(o.name);
        o.set();
        Move(QPoint(600, 500));
        Move(corner);
        EXPECT_EQ(m_widget.CurrentCursor(), o.cursor);
        o.reset();
        Move(QPoint(600, 500));
        Move(corner);
        EXPECT_EQ(m_widget.CurrentCursor(), crSizeNWSE);
    }
    // Away from the object every instrument shows its own.
    m_widget.SetInstrument(iLinza);
    Move(QPoint(600, 500));
    EXPECT_EQ(m_widget.CurrentCursor(), crLens);
}

TEST(MapCursorTest, EveryCursorNumberHasItsOwnPictureOrThePlatformsShape) {
    struct Case {
        int number;
        Qt::CursorShape shape;
    };
    // The last entry is a number with no cursor of its own, which must fall back to the arrow.
    // Cursors with a platform shape are checked by shape alone, having no picture to compare.
    const Case cases[] = {
        {crRotate, Qt::BitmapCursor},         {crMovePixel, Qt::BitmapCursor},      {crScrollLeft, Qt::BitmapCursor},
        {crScrollUp, Qt::BitmapCursor},       {crScrollRight, Qt::BitmapCursor},    {crScrollDown, Qt::BitmapCursor},
        {crScrollLeftUp, Qt::BitmapCursor},   {crScrollRightUp, Qt::BitmapCursor},  {crScrollRightDown, Qt::BitmapCursor},
        {crScrollLeftDown, Qt::BitmapCursor}, {crEyedropper, Qt::BitmapCursor},     {crSizeNESW, Qt::SizeBDiagCursor},
        {crSizeNS, Qt::SizeVerCursor},        {crSizeNWSE, Qt::SizeFDiagCursor},    {crSizeWE, Qt::SizeHorCursor},
        {crSizeAll, Qt::SizeAllCursor},       {12345, Qt::ArrowCursor},
    };
    std::vector<QImage> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QCursor cursor = MapCursor(c.number);
        EXPECT_EQ(cursor.shape(), c.shape);
        if (c.shape != Qt::BitmapCursor) continue;
        const QImage picture = cursor.pixmap().toImage();
        ASSERT_FALSE(picture.isNull());
        // A hot spot outside the picture would make clicks land away from what the user sees.
        EXPECT_TRUE(QRect(0, 0, 32, 32).contains(cursor.hotSpot()));
        // No two pictures alike: each direction is turned its own way.
        for (const QImage& other : pictures) EXPECT_TRUE(picture != other);
        pictures.push_back(picture);
    }
}

// ---- the active area and the edge zones ------------------------------------------------------------

TEST_F(MouseTest, PressesOutsideTheBordersAreIgnoredAndTheEdgeZonesReachInside) {
    m_widget.Interact.BorderLeft = 100;
    m_widget.Interact.BorderTop = 50;
    m_widget.SetInstrument(iLinza);
    struct Case {
        QPoint at;
        enum { Ignored, EdgeScroll, Acts } result;
        int cursor;  // after a move there
    };
    // Left zone: x 0..130 (ZoneScroll 30 + 100), the area from x 100 on;
    // top zone: y 0..80, the area from y 50 on.
    const Case cases[] = {
        {{50, 300}, Case::Ignored, crDefault},  {{99, 300}, Case::Ignored, crDefault},
        {{120, 300}, Case::EdgeScroll, crWest}, {{200, 300}, Case::Acts, crLens},
        {{400, 20}, Case::Ignored, crDefault},  {{400, 70}, Case::EdgeScroll, crNorth},
        {{400, 90}, Case::Acts, crLens},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << ',' << c.at.y());
        // An edge press may already have scrolled the view, so each case starts from the same
        // place.
        m_widget.CentreOn(500, 500, 100);
        m_beforeScrolls = 0;
        Move(c.at);
        EXPECT_EQ(m_widget.CurrentCursor(), c.cursor);
        // The events sent by the test do not move the real pointer. It is put at the same point so
        // that anything asking the system for its position gets the same answer.
        QCursor::setPos(m_widget.mapToGlobal(c.at));
        Press(c.at);
        EXPECT_EQ(m_widget.EdgeScrolling(), c.result == Case::EdgeScroll);
        // The lens shows its rectangle only for a press it was given, so this tells whether the
        // press reached the tool.
        EXPECT_EQ(dynamic_cast<TLensTool&>(m_widget.CurrentTool()).RectangleVisible(), c.result == Case::Acts);
        if (c.result == Case::Ignored) {
            EXPECT_EQ(m_widget.CurrentCursor(), crDefault);
        }
        Release(c.at);
        EXPECT_FALSE(m_widget.EdgeScrolling());
        EXPECT_EQ(m_beforeScrolls, c.result == Case::EdgeScroll ? 1 : 0);
    }
}

// A tool that keeps the events it is handed.
class TKeepingTool : public TMapTool {
public:
    // Stores a reference to the caller's list, which must outlive the tool. Release is not
    // overridden, so a press, a move and a release leave two events.
    TKeepingTool(TMapWidget& widget, std::vector<TMapToolEvent>& events) : TMapTool(widget, iPixel), m_events(events) {}
    void Press(const TMapToolEvent& e) override { m_events.push_back(e); }
    void Move(const TMapToolEvent& e) override { m_events.push_back(e); }

private:
    std::vector<TMapToolEvent>& m_events;
};

TEST_F(MouseTest, MoveCellPutsTheEditingPointOnAThreePixelGrid) {
    std::vector<TMapToolEvent> events;
    // Registering replaces the maker of a tool for the whole program and returns the earlier one.
    // It has to happen before SetInstrument, which is what brings the new tool into use.
    const auto previous = TMapToolRegistry::Register(
        iPixel, [&](TMapWidget& w) { return std::make_unique<TKeepingTool>(w, events); });
    m_widget.SetInstrument(iPixel);
    struct Case {
        bool moveCell;
        QPoint at, cell;
    };
    // With the grid on, client coordinates go down to a multiple of three, not to the nearest: 302
    // becomes 300 rather than 303, and 305 becomes 303 rather than 306. Multiples such as (306,
    // 300) stay, and with the grid off nothing changes.
    for (const Case& c : {Case{false, {301, 302}, {301, 302}}, Case{true, {301, 302}, {300, 300}},
                          Case{true, {305, 299}, {303, 297}}, Case{true, {306, 300}, {306, 300}}}) {
        SCOPED_TRACE(testing::Message() << c.moveCell << ' ' << c.at.x() << ',' << c.at.y());
        m_widget.Interact.MoveCell = c.moveCell;
        events.clear();
        Press(c.at);
        Move(c.at, Qt::LeftButton);
        Release(c.at);
        ASSERT_EQ(events.size(), 2u);
        for (const TMapToolEvent& e : events) {
            // Client and At keep the true mouse position while Cell alone is snapped, so a tool
            // can choose between them.
            EXPECT_EQ(e.Client, c.at);
            EXPECT_NEAR(e.At.X, m_widget.ToMap(c.at).X, 1e-3);  // the mouse itself is not moved
            EXPECT_NEAR(e.Cell.X, m_widget.ToMap(c.cell).X, 1e-3);
            EXPECT_NEAR(e.Cell.Y, m_widget.ToMap(c.cell).Y, 1e-3);
        }
    }
    // Leaves the keeping tool before its list goes out of scope, then puts the earlier maker back
    // so that later tests get the usual tool.
    m_widget.SetInstrument(iPick);
    TMapToolRegistry::Register(iPixel, previous);
}

// ---- ShowRect ---------------------------------------------------------------------------------------

// Records the regions the control paints.
class TPaintSpy : public QObject {
public:
    std::vector<QRegion> Painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) Painted.push_back(static_cast<QPaintEvent*>(e)->region());
        // False lets the event go on to the control, which still paints as usual.
        return false;
    }
};

TEST_F(MouseTest, ShowRectRepaintsOneRectangleOrAllForASelectionOfSeveral) {
    TPaintSpy spy;
    // Paints still waiting from showing and centring the control are handled before the spy is
    // installed, or they would be counted as the first case's.
    QApplication::processEvents();
    m_widget.installEventFilter(&spy);
    struct Case {
        std::vector<int32_t> selection;
        QRect asked, painted;
    };
    // Expected when two or more objects are selected, whatever rectangle was asked for. With none
    // or one selected only the asked part is painted, cut at the control's edge: 100 pixels from x
    // 780 leave 20 of the 800.
    const QRect all = m_widget.rect();
    for (const Case& c : {Case{{}, {10, 20, 50, 40}, {10, 20, 50, 40}}, Case{{m_a}, {300, 200, 30, 30}, {300, 200, 30, 30}},
                          Case{{}, {780, 580, 100, 100}, {780, 580, 20, 20}},  // clipped to the control
                          Case{{m_a, m_b}, {10, 20, 50, 40}, all}}) {
        SCOPED_TRACE(testing::Message() << c.asked.x() << ',' << c.asked.y() << " selected " << c.selection.size());
        // Written straight into the editor's list, without clicks, so that choosing the selection
        // causes no repainting of its own to be counted.
        m_widget.Editor().SelectionList() = c.selection;
        spy.Painted.clear();
        m_widget.ShowRect(c.asked);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !spy.Painted.empty(); }, 1000));
        // The request must lead to exactly one paint event; its bounding box is then the whole of
        // what was repainted.
        ASSERT_EQ(spy.Painted.size(), 1u);
        EXPECT_EQ(spy.Painted[0].boundingRect(), c.painted);
    }
    m_widget.removeEventFilter(&spy);
}

}  // namespace
}  // namespace urbis
