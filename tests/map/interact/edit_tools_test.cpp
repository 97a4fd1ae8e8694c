// The editing and drawing instruments driven through the map control with
// Qt's mouse events: the selected object's move drag and its thresholds,
// resizing by the handles, turning, node and centre drags, each drawing
// instrument making its object, every gesture undone leaving the map byte
// for byte as it was, and nothing at all with editing off or on a locked
// object.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

#include "map/interact/edit_tools.h"
#include "map/interact/map_widget.h"
#include "map/interact/view_icon.h"
#include "map/model/cp1251.h"
#include "map/model/map_stream.h"
#include "widget_events.h"

namespace urbis {
namespace {

using Bytes = std::vector<uint8_t>;

// At scale 100 one client pixel is one map unit; the view's top-left corner
// is the map point (100, 200).
class EditToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TDataMap& map = Map();
        // The history must hold more than the few entries a test makes, since several tests count
        // the entries and then take them back.
        map.Options.UndoLevels = 50;
        // The tests reach the square by its place in the map, not by its ID. In client pixels its
        // centre is (400, 300), which is where nearly every pick presses.
        m_square = AddRect(450, 450, 550, 550);  // client (350, 250) .. (450, 350)
        AddRect(0, 0, 20, 20);
        AddRect(980, 980, 1000, 1000);
        map.InvalidateBuffer();
        // The size must be set before CentreOn, because the corner of the view follows from it:
        // 500 - 800 / 2 = 100 across and 500 - 600 / 2 = 200 down.
        m_widget.resize(800, 600);
        m_widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_widget));
        m_widget.CentreOn(500, 500, 100);
        // Every expected coordinate below rests on this offset of (100, 200), so the set-up stops
        // here if the view came out differently.
        ASSERT_EQ(At({0, 0}).X, 100);
        ASSERT_EQ(At({0, 0}).Y, 200);
        // Set only after the three rectangles are in, so the counter can hold nothing but what the
        // tests themselves bring about.
        map.OnAfterCreateObject = [this](TMpxMapObjectMem&) { ++m_created; };
        // Comes last, so that a test's first gesture is entry number one; ExpectOneUndoableEntry
        // relies on the count starting from zero.
        m_widget.Editor().History().Clear();
    }

    TDataMap& Map() { return m_widget.Map(); }
    TMapEditor& Editor() { return m_widget.Editor(); }
    // Comparing the written stream catches a change in any stored field, not just in the points a
    // test happens to look at.
    Bytes Stream() { return WriteMapStream(Map()); }
    TMapPoint At(QPoint client) const { return m_widget.ToMap(client); }

    int32_t AddRect(float x1, float y1, float x2, float y2) {
        return testing_support::AddRect(Map(), x1, y1, x2, y2);
    }

    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mousePress(&m_widget, button, mods, at);
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseRelease(&m_widget, button, mods, at);
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(&m_widget, button, {}, at); }
    // Without buttons this is a hover, as the cursor and drawing tests use it; Drag passes the
    // left button to make it part of a gesture.
    void Move(QPoint to, Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        testing_support::SendMouseMove(m_widget, to, buttons, mods);
    }
    // A left drag through the given points.
    void Drag(std::vector<QPoint> path, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The path needs at least one point. The first is only pressed and the last is both moved
        // to and released at, so a path of two points gives a press, one move and a release.
        Press(path.front(), Qt::LeftButton, mods);
        for (size_t i = 1; i < path.size(); ++i) Move(path[i], Qt::LeftButton, mods);
        Release(path.back(), Qt::LeftButton, mods);
    }
    // Selects the square and puts it in an editing mode.
    void SelectSquare(int32_t mode) {
        // Mode 0 gives the resizing handles, 1 the nodes, 2 the turning corners and the centre.
        // The mode is set only once the square is known to be the current object. A failed
        // assertion here leaves this helper but not the calling test.
        m_widget.SetInstrument(iPick);
        Click(QPoint(400, 300));
        ASSERT_EQ(Map().CurrentIndex(), m_square);
        Editor().TypeOperand = mode;
    }
    std::vector<TMapPoint> Points(int32_t index) {
        // A copy, so that points taken before a gesture can be compared with those after it.
        const auto p = Map().Object(index).Points();
        return {p.begin(), p.end()};
    }
    // The newest entry goes back and the map is as it was.
    void ExpectOneUndoableEntry(const Bytes& before) {
        // Exactly one entry is demanded: none would mean the gesture cannot be undone, and two
        // would mean a single drag needs several steps back. It uses that entry up, so a test
        // calls it last or clears the history before its next gesture.
        ASSERT_EQ(Editor().History().UndoCount(), 1u);
        ASSERT_EQ(Editor().Run("Undo"), TEditResult::Done);
        EXPECT_EQ(Stream(), before);
    }

    TMapWidget m_widget;
    // Index of the 100 by 100 square in the map; -1 until SetUp has added it.
    int32_t m_square = -1;
    // How many times OnAfterCreateObject has been called since SetUp.
    int m_created = 0;
};

// ---- moving the selected object -------------------------------------------------------------

struct MoveCase {
    const char* Label;
    QPoint Offset;  // client pixels from the press
    // False when the offset stays under the threshold and the map must not change at all.
    bool Moves;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct; failures then show the label instead of raw bytes. The other case structs below do the
// same.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.Label; }

class MoveDragTest : public EditToolsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveDragTest, SmallSlipsDoNotMoveAndADragIsOneEntry) {
    const MoveCase& c = GetParam();
    m_widget.SetInstrument(iPick);
    const Bytes before = Stream();
    const std::vector<TMapPoint> points = Points(m_square);
    const QPoint from(400, 300);
    // The halfway point makes the drag arrive in two moves. For Right4 the first move is 2 pixels,
    // still a slip, and only the second, at 4, starts the drag.
    Drag({from, from + c.Offset / 2, from + c.Offset});
    ASSERT_EQ(Map().CurrentIndex(), m_square) << "the press picked it";
    const std::vector<TMapPoint> after = Points(m_square);
    for (size_t k = 0; k < points.size(); ++k) {
        // The whole offset counts once the threshold is passed: a drag of 4 pixels moves the
        // square by 4 units, not by what is left over after the threshold. The numbers are small
        // and whole, so exact comparison of floats holds.
        EXPECT_EQ(after[k].X, points[k].X + (c.Moves ? c.Offset.x() : 0));
        EXPECT_EQ(after[k].Y, points[k].Y + (c.Moves ? c.Offset.y() : 0));
    }
    if (c.Moves)
        ExpectOneUndoableEntry(before);
    else
        EXPECT_EQ(Stream(), before);
}

// The threshold is tried in both directions across and downwards: 3 pixels are still a slip, 4 are
// a drag. Diagonal goes well past it and checks both axes at once.
INSTANTIATE_TEST_SUITE_P(Thresholds, MoveDragTest,
                         ::testing::Values(MoveCase{"Right3", {3, 0}, false}, MoveCase{"Right4", {4, 0}, true},
                                           MoveCase{"Left3", {-3, 0}, false}, MoveCase{"Left4", {-4, 0}, true},
                                           MoveCase{"Down3", {0, 3}, false}, MoveCase{"Down4", {0, 4}, true},
                                           MoveCase{"Diagonal", {30, -20}, true}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(EditToolsTest, AShiftDragMovesAlongTheAxisOfItsFirstStep) {
    m_widget.SetInstrument(iPick);
    const std::vector<TMapPoint> points = Points(m_square);
    // The first step is (10, 2), so the drag is bound to the horizontal. The end is (30, 40) from
    // the press, further down than across, yet only the 30 may count; choosing the axis anew at
    // each move would fail here.
    Drag({{400, 300}, {410, 302}, {430, 340}}, Qt::ShiftModifier);
    EXPECT_EQ(Points(m_square)[0].X, points[0].X + 30);
    EXPECT_EQ(Points(m_square)[0].Y, points[0].Y);
}

TEST_F(EditToolsTest, ADragTellsTheHostHowFarItWentAndWhenItEnded) {
    m_widget.SetInstrument(iPick);
    std::vector<double> distances;
    int ended = 0;
    m_widget.OnDragObject = [&](double distance) { distances.push_back(distance); };
    m_widget.OnEndDragObject = [&] { ++ended; };
    Drag({{400, 300}, {402, 301}});  // a slip of the hand: no drag
    EXPECT_TRUE(distances.empty());
    EXPECT_EQ(ended, 0);
    Drag({{400, 300}, {420, 300}, {440, 330}});
    // From the point the object was picked at, one map unit a pixel here.
    ASSERT_EQ(distances.size(), 2u);
    // The distance is the straight line from the press, not the path covered: the second move ends
    // 40 across and 30 down, which gives 50, while the path would be about 56.
    EXPECT_NEAR(distances[0], 20, 1e-3);
    EXPECT_NEAR(distances[1], 50, 1e-3);
    EXPECT_EQ(ended, 1);
}

TEST_F(EditToolsTest, MoveCellPutsTheMouseOnAThreePixelGrid) {
    m_widget.Interact.MoveCell = true;
    m_widget.SetInstrument(iPick);
    const std::vector<TMapPoint> points = Points(m_square);
    // From 399 (grid 399) to 406 (grid 405): six pixels.
    Drag({{399, 300}, {406, 300}});
    // Without the grid the move would be 406 - 399 = 7 units, so the 6 shows that both ends were
    // put on it.
    EXPECT_EQ(Points(m_square)[0].X, points[0].X + 6);
}

// ---- nodes, resizing, turning, the centre ---------------------------------------------------

struct NodeCase {
    const char* Label;
    Qt::KeyboardModifiers Mods;
    std::vector<QPoint> Path;  // from node 2 at client (450, 350)
    // Map coordinates of node 2 after the drag; it starts at (550, 550).
    TMapPoint Expected;
};

void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.Label; }

class NodeDragTest : public EditToolsTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(NodeDragTest, TheNodeFollowsTheMouseAndShiftKeepsOneCoordinate) {
    const NodeCase& c = GetParam();
    SelectSquare(1);
    const Bytes before = Stream();
    Drag(c.Path, c.Mods);
    // Node 2 is the square's lower right corner. The release at client (480, 380) is the map point
    // (580, 580), and under Shift one of the two stays at 550. In the vertical case the first step
    // is (2, 20), so X is kept although the end lies 40 across and only 30 down.
    EXPECT_EQ(Points(m_square)[2], c.Expected);
    EXPECT_EQ(Points(m_square)[0], (TMapPoint{450, 450})) << "only the node moves";
    ExpectOneUndoableEntry(before);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, NodeDragTest,
    ::testing::Values(NodeCase{"Free", Qt::NoModifier, {{450, 350}, {470, 352}, {480, 380}}, {580, 580}},
                      NodeCase{"ShiftHorizontalKeepsY", Qt::ShiftModifier, {{450, 350}, {470, 352}, {480, 380}}, {580, 550}},
                      NodeCase{"ShiftVerticalKeepsX", Qt::ShiftModifier, {{450, 350}, {452, 370}, {490, 380}}, {550, 580}}),
    [](const auto& info) { return std::string(info.param.Label); });

struct ResizeCase {
    const char* Label;
    QPoint Handle;  // client pixels
    QPoint To;
    Qt::KeyboardModifiers Mods;
    // The bounding box in map units after the drag, as least X, least Y, greatest X, greatest Y.
    TMapBox Expected;
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.Label; }

class ResizeTest : public EditToolsTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeTest, TheOppositeSideStaysAndShiftKeepsTheAspect) {
    const ResizeCase& c = GetParam();
    SelectSquare(0);
    const Bytes before = Stream();
    // The path passes through the middle, so the size is worked out more than once in a drag. The
    // expected box is reached only if each step scales from the original shape or makes up for the
    // step before.
    Drag({c.Handle, (c.Handle + c.To) / 2, c.To}, c.Mods);
    const TMapBox b = BoundsBox(Map().Object(m_square));
    // The scaling goes through factors, so the edges are compared with a small allowance, unlike
    // the plain moves above.
    EXPECT_NEAR(b.MinX, c.Expected.MinX, 1e-3);
    EXPECT_NEAR(b.MinY, c.Expected.MinY, 1e-3);
    EXPECT_NEAR(b.MaxX, c.Expected.MaxX, 1e-3);
    EXPECT_NEAR(b.MaxY, c.Expected.MaxY, 1e-3);
    ExpectOneUndoableEntry(before);
}

// With Shift on a corner the smaller of the two factors is used for both axes. ThirdCorner asks
// for 150 by 125, that is 1.5 and 1.25, so Shift gives 125 by 125. FirstCornerShift asks for 120
// by 150 and gets 120 by 120, measured from the fixed corner (550, 550). An edge handle changes
// one axis only: RightEdge ignores the 20 pixels down, and TopEdgeShiftStillOneAxis keeps the
// width although Shift is held.
INSTANTIATE_TEST_SUITE_P(
    Handles, ResizeTest,
    ::testing::Values(
        ResizeCase{"ThirdCorner", {450, 350}, {500, 375}, Qt::NoModifier, {450, 450, 600, 575}},
        ResizeCase{"ThirdCornerShift", {450, 350}, {500, 375}, Qt::ShiftModifier, {450, 450, 575, 575}},
        ResizeCase{"FirstCornerShift", {350, 250}, {330, 200}, Qt::ShiftModifier, {430, 430, 550, 550}},
        ResizeCase{"RightEdge", {450, 300}, {480, 320}, Qt::NoModifier, {450, 450, 580, 550}},
        ResizeCase{"TopEdgeShiftStillOneAxis", {400, 250}, {420, 270}, Qt::ShiftModifier, {450, 470, 550, 550}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(EditToolsTest, AGroupScalesItsMembersAndATextOnlyItsAnchor) {
    TDataMap& map = Map();
    const int32_t a = AddRect(200, 250, 220, 270), b = AddRect(230, 250, 250, 270);
    // The command takes IDs as text, not the indices that AddRect returns.
    ASSERT_EQ(Editor().Run("Group", std::vector<std::string>{std::to_string(map.Object(a).ID),
                                                                std::to_string(map.Object(b).ID)}),
              TEditResult::Done);
    int32_t group = -1;
    // The group is looked up by its kind, so the test does not depend on where grouping puts it in
    // the map.
    for (int32_t i = 0; i < map.ObjectCount(); ++i)
        if (map.Object(i).Kind == cGroup) group = i;
    ASSERT_GE(group, 0);
    // Grouping is itself recorded, and the resize below must be the only entry.
    Editor().History().Clear();
    m_widget.SetInstrument(iPick);
    Click(QPoint(110, 60));  // the first member, map (210, 260)
    // A press on a member picks the whole group, so the handles belong to the box around both
    // members, (200, 250) to (250, 270).
    ASSERT_EQ(map.CurrentIndex(), group);
    Editor().TypeOperand = 0;
    const Bytes before = Stream();
    // The third corner (250, 270) at client (150, 70) goes 50 units right: twice as wide.
    Drag({{150, 70}, {200, 70}});
    const auto& children = *map.Object(group).Children();
    // The box grows from 50 to 100 wide with its left side fixed at 200, so a member's X becomes
    // 200 + 2 * (X - 200): 230 goes to 260 and 250 to 300. Y stays, as the drag was level.
    EXPECT_EQ(children[1].Points()[0], (TMapPoint{260, 250})) << "230 is 30 from the fixed 200";
    EXPECT_EQ(children[1].Points()[2], (TMapPoint{300, 270}));
    ExpectOneUndoableEntry(before);

    // A text keeps its size and moves its anchor.
    ASSERT_EQ(Editor().Run("DrawText", std::vector<std::string>{"600", "300", "20", "Label"}), TEditResult::Done);
    const int32_t text = map.ObjectCount() - 1;
    // GetText and ScaleObject work on the current object, so the text has to be selected first.
    ASSERT_TRUE(Editor().Select(text, false));
    TMpxMapText t0;
    ASSERT_TRUE(map.GetText(t0));
    // The fixed point lies 10 units left of the anchor and the factor across is 2, so the anchor
    // ends 20 units from it, 10 further right than before. The letter size must not take the
    // factor.
    map.ScaleObject(map.Buffer(), t0.X - 10, t0.Y, 2, 1);
    TMpxMapText t1;
    ASSERT_TRUE(map.GetText(t1));
    EXPECT_EQ(t1.X, t0.X + 10);
    EXPECT_EQ(t1.Size, t0.Size);
}

TEST_F(EditToolsTest, ACornerTurnsTheObjectAboutItsCentre) {
    SelectSquare(2);
    const Bytes before = Stream();
    // From the second corner (45 degrees from the centre) to 135 degrees: a quarter turn.
    Drag({{450, 250}, {420, 230}, {350, 250}});
    TMapPoint expected{450, 450};
    // The angle is counted counter-clockwise as seen on the screen, where Y grows downwards. The
    // plain numbers checked below pin that direction, so an error of sign shared by RotatePoint
    // and the tool cannot pass unnoticed.
    RotatePoint(expected.X, expected.Y, 90, 500, 500);
    const std::vector<TMapPoint> p = Points(m_square);
    EXPECT_NEAR(p[0].X, expected.X, 1e-2);
    EXPECT_NEAR(p[0].Y, expected.Y, 1e-2);
    EXPECT_NEAR(p[0].X, 450, 1e-2) << "a quarter turn counter-clockwise takes the top-left corner down";
    EXPECT_NEAR(p[0].Y, 550, 1e-2);
    ExpectOneUndoableEntry(before);
}

TEST_F(EditToolsTest, TheCentreFollowsTheMouse) {
    SelectSquare(2);
    const Bytes before = Stream();
    // The press at client (400, 300) is the square's centre, map (500, 500). In mode 2 the same
    // press that would otherwise move the body takes hold of the centre.
    Drag({{400, 300}, {410, 305}, {420, 310}});
    EXPECT_EQ(Map().Object(m_square).CenterX, 520);
    EXPECT_EQ(Map().Object(m_square).CenterY, 510);
    ExpectOneUndoableEntry(before);
}

TEST_F(EditToolsTest, EveryDragOfOnePickIsItsOwnEntry) {
    SelectSquare(1);
    Drag({{450, 350}, {460, 360}});
    // Starts where the first drag left the node, without picking the square again. Were the two
    // drags joined into one entry, the undo below would bring the node back to (550, 550) instead
    // of (560, 560).
    Drag({{460, 360}, {470, 370}});
    EXPECT_EQ(Editor().History().UndoCount(), 2u);
    ASSERT_EQ(Editor().Run("Undo"), TEditResult::Done);
    EXPECT_EQ(Points(m_square)[2], (TMapPoint{560, 560}));
}

struct CursorCase {
    const char* Label;
    // The value for TypeOperand, see SelectSquare.
    int32_t Mode;
    QPoint At;
    int Cursor;
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.Label; }

class HoverCursorTest : public EditToolsTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(HoverCursorTest, TheCursorTellsWhatAPressWouldGrab) {
    const CursorCase& c = GetParam();
    SelectSquare(c.Mode);
    // No button is down: the cursor has to change from hovering alone. Some of the positions are a
    // pixel or two off the handle, such as (451, 249) for the corner at (450, 250), so a near hit
    // must count as well.
    Move(c.At);
    EXPECT_EQ(m_widget.CurrentCursor(), c.Cursor);
}

INSTANTIATE_TEST_SUITE_P(Cursors, HoverCursorTest,
                         ::testing::Values(CursorCase{"FirstCorner", 0, {350, 250}, crSizeNWSE},
                                           CursorCase{"SecondCorner", 0, {451, 249}, crSizeNESW},
                                           CursorCase{"TopEdge", 0, {400, 252}, crSizeNS},
                                           CursorCase{"LeftEdge", 0, {350, 300}, crSizeWE},
                                           CursorCase{"Inside", 0, {400, 280}, crDefault},
                                           CursorCase{"Node", 1, {450, 350}, crMovePixel},
                                           CursorCase{"RotationCorner", 2, {350, 350}, crRotate},
                                           CursorCase{"Centre", 2, {400, 300}, crSizeAll}),
                         [](const auto& info) { return std::string(info.param.Label); });

// ---- nothing without editing, nothing on a locked object ------------------------------------

TEST_F(EditToolsTest, LockedObjectsAndEditingOffRefuseEveryGesture) {
    struct Case {
        const char* Label;
        bool Edit, Lock;
    };
    // The map is shared by both rounds, so each one sets all three switches anew rather than
    // trusting what the round before left.
    for (const Case& c : {Case{"EditingOff", false, false}, Case{"Locked", true, true}}) {
        SCOPED_TRACE(c.Label);
        Map().Options.mpEdit = c.Edit;
        Map().Options.mpLocked = c.Lock;
        Map().SetAllLocked(c.Lock);
        // Taken after the locks are set, so that only the gestures can make a difference.
        const Bytes before = Stream();
        // Each mode gets a drag from the middle and one from the lower right corner, which
        // together touch the body, the centre, a handle, a node and a turning corner.
        for (int mode = 0; mode < 3; ++mode) {
            m_widget.SetInstrument(iPick);
            Click(QPoint(400, 300));
            Editor().TypeOperand = mode;
            Drag({{400, 300}, {440, 330}});       // body or centre
            Drag({{450, 350}, {500, 400}});       // handle, node or corner
        }
        EXPECT_EQ(Stream(), before);
        // Drawing is tried only with editing off; for the locked round the test makes no claim
        // about new objects.
        if (!c.Edit) {
            // And no drawing instrument makes anything.
            for (TInstrument i : {iPolygon, iLine, iBezier, iBezierFill, iRectangle, iEllipse, iText, iBitmap, iZametka}) {
                m_widget.SetInstrument(i);
                Click(QPoint(200, 100));
                Move(QPoint(250, 150));
                Click(QPoint(250, 150));
                // The right press gives the instruments that end on it their chance to finish an
                // object.
                Click(QPoint(250, 150), Qt::RightButton);
            }
            EXPECT_EQ(Stream(), before);
            EXPECT_EQ(m_created, 0);
        }
        // A refused gesture must not leave an empty entry either, or the user would undo something
        // that never happened.
        EXPECT_EQ(Editor().History().UndoCount(), 0u);
    }
}

// ---- drawing --------------------------------------------------------------------------------

struct TStep {
    // Left, Right and Double press at the point; MoveTo hovers there with no button held, as the
    // mouse does between the presses of a drawing.
    enum Type { Left, Right, MoveTo, Double } Kind;
    QPoint At;
};

struct DrawCase {
    const char* Label;
    TInstrument Instrument;
    // Which press ends the object for the instruments that take any number of points.
    TCancelAction Cancel;
    std::vector<TStep> Steps;
    // The kind stored, which need not be the instrument's own: a rectangle is kept as a polygon,
    // and a polygon of two points as a line.
    uint8_t Kind;
    std::vector<QPoint> Points;  // client pixels of the object's points
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.Label; }

class DrawTest : public EditToolsTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTest, TheInstrumentMakesItsObjectAndUndoTakesItAway) {
    const DrawCase& c = GetParam();
    m_widget.Interact.CancelAction = c.Cancel;
    m_widget.SetInstrument(c.Instrument);
    const Bytes before = Stream();
    const int32_t count = Map().ObjectCount();
    for (const TStep& s : c.Steps) {
        switch (s.Kind) {
            case TStep::Left: Click(s.At); break;
            case TStep::Right: Click(s.At, Qt::RightButton); break;
            case TStep::MoveTo: Move(s.At); break;
            case TStep::Double: QTest::mouseDClick(&m_widget, Qt::LeftButton, {}, s.At); break;
        }
    }
    // A new object goes to the end of the map, so the old count is its index.
    ASSERT_EQ(Map().ObjectCount(), count + 1);
    const TMpxMapObjectMem& rec = Map().Object(count);
    EXPECT_EQ(rec.Kind, c.Kind);
    std::vector<TMapPoint> expected;
    for (QPoint p : c.Points) expected.push_back(At(p));
    // The order of the points is compared too, with nothing missing and none doubled.
    EXPECT_EQ(Points(count), expected);
    // The hook is called once for the whole object, not once for each point.
    EXPECT_EQ(m_created, 1);
    EXPECT_FALSE(Map().SelectedObject) << "nothing stays selected";
    // The next press starts another object.
    const auto& tool = dynamic_cast<const TDrawTool&>(m_widget.CurrentTool());
    EXPECT_FALSE(tool.Creating());
    ExpectOneUndoableEntry(before);
    EXPECT_EQ(Map().ObjectCount(), count);
}

using S = TStep;
const auto kRight = TCancelAction::mpxRightButton;
const auto kDouble = TCancelAction::mpxDblClick;

// A curve of n pressed places stores 3n - 2 points, as inner places appear three times and the
// ends twice: three places give 7, two give 4. BezierFill ends at the last hover, (200, 150), not
// at the right press at (250, 150), and the ellipse likewise ignores (300, 300). The polygon and
// the line do take the place of the ending press: PolygonOfOnePressIsALine hovers at (180, 120)
// but ends at (200, 130).
INSTANTIATE_TEST_SUITE_P(
    Instruments, DrawTest,
    ::testing::Values(
        DrawCase{"Polygon", iPolygon, kRight,
                 {{S::Left, {100, 100}}, {S::MoveTo, {200, 110}}, {S::Left, {200, 100}}, {S::MoveTo, {210, 210}},
                  {S::Left, {200, 200}}, {S::MoveTo, {150, 250}}, {S::Right, {150, 250}}},
                 cPolygon, {{100, 100}, {200, 100}, {200, 200}, {150, 250}}},
        DrawCase{"PolygonOfOnePressIsALine", iPolygon, kRight,
                 {{S::Left, {100, 100}}, {S::MoveTo, {180, 120}}, {S::Right, {200, 130}}},
                 cLine, {{100, 100}, {200, 130}}},
        DrawCase{"Line", iLine, kRight,
                 {{S::Left, {100, 100}}, {S::Left, {200, 100}}, {S::Right, {220, 150}}},
                 cLine, {{100, 100}, {200, 100}, {220, 150}}},
        DrawCase{"PolygonByDoubleClick", iPolygon, kDouble,
                 {{S::Left, {100, 100}}, {S::Left, {200, 100}}, {S::MoveTo, {200, 200}}, {S::Double, {200, 200}}},
                 cPolygon, {{100, 100}, {200, 100}, {200, 200}}},
        DrawCase{"RightPressUnderDoubleClickGoesOn", iLine, kDouble,
                 {{S::Left, {100, 100}}, {S::Right, {150, 150}}, {S::Double, {200, 200}}},
                 cLine, {{100, 100}, {200, 200}}},
        DrawCase{"Bezier", iBezier, kRight,
                 {{S::Left, {100, 100}}, {S::MoveTo, {200, 100}}, {S::Left, {200, 100}}, {S::MoveTo, {300, 150}},
                  {S::Right, {300, 150}}},
                 cBezier, {{100, 100}, {100, 100}, {200, 100}, {200, 100}, {200, 100}, {300, 150}, {300, 150}}},
        DrawCase{"BezierFill", iBezierFill, kRight,
                 {{S::Left, {100, 100}}, {S::MoveTo, {200, 150}}, {S::Right, {250, 150}}},
                 cBezierFill, {{100, 100}, {100, 100}, {200, 150}, {200, 150}}},
        DrawCase{"Rectangle", iRectangle, kRight,
                 {{S::Left, {100, 100}}, {S::MoveTo, {250, 180}}, {S::Left, {250, 180}}},
                 cPolygon, {{100, 100}, {250, 100}, {250, 180}, {100, 180}}},
        DrawCase{"EllipseEndsOnAnyButton", iEllipse, kRight,
                 {{S::Left, {100, 100}}, {S::MoveTo, {160, 140}}, {S::Right, {300, 300}}},
                 cEllipse, {{100, 100}, {160, 100}, {160, 140}, {100, 140}}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(EditToolsTest, PointsSnapToAVertexNearbyWhileTheyAreShown) {
    struct Case {
        bool Shown;
        QPoint Press;
        TMapPoint Expected;
    };
    // The square's first corner is the map point (450, 450), client (350, 250).
    for (const Case& c : {Case{true, {354, 253}, {450, 450}}, Case{true, {358, 253}, {458, 453}},
                          Case{false, {354, 253}, {454, 453}}}) {
        Map().Options.ShowPointsObject = c.Shown;
        m_widget.SetInstrument(iLine);
        Click(c.Press);
        // Ends the line, so each round leaves a finished object at the end of the map and the next
        // press begins a new one.
        Click(QPoint(200, 100), Qt::RightButton);
        EXPECT_EQ(Points(Map().ObjectCount() - 1)[0], c.Expected);
    }
}

TEST_F(EditToolsTest, SwitchingTheInstrumentKeepsTheObjectBeingMade) {
    m_widget.SetInstrument(iPolygon);
    Click(QPoint(100, 100));
    Click(QPoint(200, 100));
    // Going over to another instrument must neither finish nor drop the two points set so far; the
    // two presses after coming back bring the polygon to four.
    m_widget.SetInstrument(iMeasure);
    m_widget.SetInstrument(iPolygon);
    Click(QPoint(200, 200));
    Click(QPoint(100, 200), Qt::RightButton);
    EXPECT_EQ(Points(Map().ObjectCount() - 1).size(), 4u);
    EXPECT_EQ(m_created, 1);
}

// ---- texts ----------------------------------------------------------------------------------

TEST_F(EditToolsTest, ATextIsStoredWithItsFirstLetterAndTheFormFollowsIt) {
    const Bytes before = Stream();
    const int32_t count = Map().ObjectCount();
    m_widget.SetInstrument(iText);
    Click(QPoint(600, 400));
    auto& tool = dynamic_cast<TTextTool&>(m_widget.CurrentTool());
    ASSERT_NE(tool.Form(), nullptr);
    TTextForm& form = *tool.Form();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Текстовая метка"));
    EXPECT_EQ(Map().ObjectCount(), count) << "an empty text is not stored";
    // The hook is called when the text is begun, before the map holds it; the host cannot take
    // this call as a sign that the object count has grown.
    EXPECT_EQ(m_created, 1);

    // Setting the text from code sends the same change signal as typing does, and the first
    // letters are what put the object into the map.
    form.Text()->setText(QStringLiteral("Парк"));
    ASSERT_EQ(Map().ObjectCount(), count + 1);
    TMpxMapText t = DecodeText(Map().Object(count).BlockData()->Bytes);
    EXPECT_EQ(cp1251::ToUtf8(t.Text), "Парк");
    EXPECT_EQ(t.X, At({600, 400}).X);
    EXPECT_EQ(t.Size, 10);
    form.Size()->setValue(25);
    form.Angle()->setValue(900);
    // Decoded again from the record, since the earlier value is a copy that the form's changes do
    // not reach.
    t = DecodeText(Map().Object(count).BlockData()->Bytes);
    EXPECT_EQ(t.Size, 25);
    EXPECT_EQ(t.Angle, 900);
    EXPECT_EQ(Editor().History().UndoCount(), 3u) << "the making and each change";
    // The angle, the size and then the making itself go back, after which no trace of the text may
    // remain.
    for (int k = 0; k < 3; ++k) ASSERT_EQ(Editor().Run("Undo"), TEditResult::Done);
    EXPECT_EQ(Stream(), before);
    // The form does not have to close inside the undo itself. The queue is run twice, so an event
    // posted while handling another is delivered as well.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible()) << "going back let go of its object";
}

TEST_F(EditToolsTest, TheTextFormClosesWhenTheBufferTakesAnotherObjectAndNeverWritesIntoIt) {
    ASSERT_EQ(Editor().Run("DrawText", std::vector<std::string>{"700", "600", "20", "Label"}), TEditResult::Done);
    const int32_t text = Map().ObjectCount() - 1;
    Editor().History().Clear();
    m_widget.SetInstrument(iText);
    // Pressing the text opens the form on it.
    const TMapBox box = BoundsBox(Map().Object(text));
    // The middle of the box is a place sure to lie within the text's bounds, whatever width the
    // font gives it.
    const QPointF middle = m_widget.ToClient({(box.MinX + box.MaxX) / 2, (box.MinY + box.MaxY) / 2});
    Click(middle.toPoint());
    // Taken while the text tool is still the current one; after the switch below CurrentTool()
    // gives another tool, yet the form is needed to try the late changes.
    TTextForm& form = *dynamic_cast<TTextTool&>(m_widget.CurrentTool()).Form();
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.Text()->text(), QStringLiteral("Label"));
    EXPECT_EQ(Map().CurrentIndex(), text);
    // The square is picked: the form goes, and a late change touches nothing.
    m_widget.SetInstrument(iPick);
    Click(QPoint(400, 300));
    ASSERT_EQ(Map().CurrentIndex(), m_square);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    // Taken with the square as the current object. The hidden form still sends its signals, and if
    // it wrote to whatever is current, the square would receive the text's data.
    const Bytes before = Stream();
    form.Text()->setText(QStringLiteral("Other"));
    form.Size()->setValue(50);
    EXPECT_EQ(Stream(), before);
}

// ---- pictures -------------------------------------------------------------------------------

struct PictureCase {
    const char* Label;
    const char* FileName;
    const char* Format;  // what QImage writes
    int PerMetre;        // BMP header
    uint8_t Stored;      // format stored
    QSizeF Size;         // map units
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.Label; }

class BitmapTest : public EditToolsTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(BitmapTest, ThePictureIsPlacedInItsSizeWithItsFormat) {
    const PictureCase& c = GetParam();
    QTemporaryDir dir;
    // The name matters as well as the content: the cases vary the letter case and the ending.
    const QString path = dir.filePath(QString::fromLatin1(c.FileName));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.setDotsPerMeterX(c.PerMetre);
    image.setDotsPerMeterY(c.PerMetre);
    ASSERT_TRUE(image.save(path, c.Format));
    if (c.PerMetre == 0) {
        // A header that gives no density: its pixels count as map units.
        QFile bmp(path);
        ASSERT_TRUE(bmp.open(QIODevice::ReadWrite));
        ASSERT_TRUE(bmp.seek(38));
        // The BMP header keeps its horizontal and vertical density as two four-byte numbers from
        // offset 38, so eight zero bytes clear both. The file closes at the end of this block,
        // before the tool comes to read it.
        ASSERT_EQ(bmp.write(QByteArray(8, '\0')), 8);
    }
    m_widget.SetInstrument(iBitmap);
    auto& tool = dynamic_cast<TBitmapTool&>(m_widget.CurrentTool());
    // Gives the tool its path directly, so no file dialog waits for a user.
    tool.ChooseFile = [&] { return path; };
    const Bytes before = Stream();
    Click(QPoint(300, 100));
    const TMpxMapObjectMem& rec = Map().Object(Map().ObjectCount() - 1);
    ASSERT_EQ(rec.Kind, cBitmap);
    const TBitmapData* data = rec.BitmapData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Format, c.Stored);
    EXPECT_EQ(data->TransparentColor, 0xFFFFFF);
    EXPECT_EQ(data->Transparent, 0);
    // The press places the first corner; the third is the opposite one, so their difference is the
    // size on the map.
    EXPECT_EQ(data->Corners[0], At({300, 100}));
    EXPECT_NEAR(data->Corners[2].X - data->Corners[0].X, c.Size.width(), 1e-3);
    EXPECT_NEAR(data->Corners[2].Y - data->Corners[0].Y, c.Size.height(), 1e-3);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file goes into the map byte for byte. Storing a decoded and newly encoded picture would
    // fail here, even if it looked the same.
    EXPECT_EQ(data->Image, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(m_created, 1);
    ExpectOneUndoableEntry(before);
}

// A BMP is sized in millimetres from its density: 40 pixels at 2000 a metre are 40 * 1000 / 2000 =
// 20 units, and at 4000 they are 10. The JPEG cases ignore the density and take one unit a pixel,
// as does a BMP whose density is zero. The endings .jpeg and .dib show that the stored format does
// not hang on .jpg and .bmp alone.
INSTANTIATE_TEST_SUITE_P(
    Files, BitmapTest,
    ::testing::Values(PictureCase{"BmpInMillimetres", "plan.bmp", "BMP", 2000, 0, {20, 10}},
                      PictureCase{"LowerCaseJpg", "photo.jpg", "JPEG", 2835, 1, {40, 20}},
                      PictureCase{"UpperCaseJpg", "PHOTO.JPG", "JPEG", 2835, 1, {40, 20}},
                      PictureCase{"UpperCaseBmp", "PLAN.BMP", "BMP", 4000, 0, {10, 5}},
                      PictureCase{"JpegByItsBytes", "photo.jpeg", "JPEG", 2835, 1, {40, 20}},
                      PictureCase{"BitmapWithoutHeaderDensity", "plan.dib", "BMP", 0, 0, {40, 20}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(EditToolsTest, NoFileOrNoPictureMakesNothing) {
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.bmp"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all, only words");
    file.close();
    m_widget.SetInstrument(iBitmap);
    auto& tool = dynamic_cast<TBitmapTool&>(m_widget.CurrentTool());
    const Bytes before = Stream();
    // An empty name is a choice called off, the second is a file that exists but does not decode
    // despite its .bmp ending, and the third is not there at all. The click must pass quietly in
    // each case.
    for (const QString& chosen : {QString(), junk, dir.filePath(QStringLiteral("missing.jpg"))}) {
        tool.ChooseFile = [&] { return chosen; };
        Click(QPoint(300, 100));
        EXPECT_EQ(Stream(), before);
    }
    EXPECT_EQ(m_created, 0);
}

// ---- notes ----------------------------------------------------------------------------------

TEST_F(EditToolsTest, ANoteIsKeptOnWriteAndTakenAwayOnCancel) {
    m_widget.SetInstrument(iZametka);
    auto& tool = dynamic_cast<TNoteTool&>(m_widget.CurrentTool());
    TMpxIcon& icons = m_widget.Painter().Icons();
    // LibraryName(0) below needs at least one icon library to be present.
    ASSERT_GT(icons.LibraryCount(), 0u);
    const std::string library = icons.LibraryName(0);
    const Bytes before = Stream();
    const int32_t count = Map().ObjectCount();

    // Cancelled: nothing is left, not even an entry to go forth to.
    bool shown = false;
    // Takes the place of showing the form and waiting: it works the buttons itself and returns
    // whether the form was accepted, which decides if the note stays.
    tool.RunForm = [&](TNoteForm& form) {
        shown = true;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Заметка"));
        EXPECT_EQ(Map().ObjectCount(), count + 1) << "the note shows while the form is open";
        form.Memo()->setPlainText(QStringLiteral("забыть"));
        form.Cancel()->click();
        return form.result() == QDialog::Accepted;
    };
    Click(QPoint(500, 400));
    EXPECT_TRUE(shown);
    EXPECT_EQ(Stream(), before);
    EXPECT_FALSE(Editor().History().CanUndo());
    // The note was in the map while the form was open, so it had to be taken out again. A plain
    // undo would leave an entry to redo and bring the cancelled note back.
    EXPECT_FALSE(Editor().History().CanRedo());
    EXPECT_EQ(m_created, 0);

    // Written: text, address and category as the form has them.
    tool.RunForm = [&](TNoteForm& form) {
        EXPECT_EQ(form.Icons()->NameLib(), IconKey(library));
        form.Memo()->setPlainText(QStringLiteral("Встреча"));
        // Typed: the field shows capitals.
        for (QChar ch : QStringLiteral("  ленина ")) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            // Sent key by key, since the test is about what typing does to the field. The spaces
            // stay visible in it and are dropped only when the address is stored.
            QApplication::sendEvent(form.Street(), &key);
        }
        EXPECT_EQ(form.Street()->text(), QStringLiteral("  ЛЕНИНА "));
        // Fourteen digits with spaces around them: the spaces are dropped first and the rest is
        // cut to 12 characters. Cutting first would count the two leading spaces and leave only
        // ten digits.
        form.House()->setText(QStringLiteral("  12345678901234 "));
        // The category is found by the code kept as the item's data, because the position in the
        // list is a different number.
        form.Category()->setCurrentIndex(form.Category()->findData(110));
        form.Write()->click();
        return form.result() == QDialog::Accepted;
    };
    Click(QPoint(500, 400));
    ASSERT_EQ(Map().ObjectCount(), count + 1);
    const TMpxMapObjectMem& rec = Map().Object(count);
    EXPECT_EQ(rec.Kind, cZametka);
    EXPECT_EQ(rec.Category, 110);
    const TMpxMapZametka note = DecodeZametka(rec.BlockData()->Bytes);
    EXPECT_EQ(cp1251::ToUtf8(note.Text), "Встреча");
    EXPECT_EQ(note.X, At({500, 400}).X);
    // No icon was chosen in the form, so the note gets the first picture of the first library.
    EXPECT_EQ(note.NamePic, icons.PictureName(library, 0));
    const TAdres address = Map().DecodeAddress(rec);
    EXPECT_EQ(cp1251::ToUtf8(address.Street), "ЛЕНИНА");
    EXPECT_EQ(address.House, "123456789012");
    EXPECT_EQ(m_created, 1);
    ExpectOneUndoableEntry(before);
}

TEST_F(EditToolsTest, TheNoteFormListsTheBuiltInCategories) {
    const auto& categories = NoteCategories();
    ASSERT_EQ(categories.size(), 39u);
    EXPECT_EQ(categories.front().Code, 0);
    EXPECT_EQ(categories.back().Code, 116);
    TNoteForm form(m_widget);
    EXPECT_EQ(form.Category()->count(), 39);
    // Codes have gaps, so they cannot be used as positions: the item at 22 carries code 100, and
    // the last of the 39 carries 116.
    EXPECT_EQ(form.Category()->itemData(22).toInt(), 100);
    EXPECT_EQ(form.Icons()->Options().XSizeThumbnail, 42);
}

}  // namespace
}  // namespace urbis
