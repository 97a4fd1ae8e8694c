// The instruments' tools driven through the map control with Qt's events:
// how the control hands events to the current tool, what each built tool does
// with a press, move, release, double click and key, what is left of a
// gesture when the instrument changes in the middle of it, and that the
// instruments without a tool of their own do nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include "map/interact/map_tool.h"
#include "map/interact/map_widget.h"
#include "widget_events.h"

namespace urbis {
namespace {

// What the host of the control saw.
struct THostLog {
    // Kept in the order of the calls; a press on empty map adds -1.
    std::vector<int32_t> Picks;
    int Measures = 0, BeforeScrolls = 0, AfterScrolls = 0;
    // A length is not negative, so -1 shows that no measurement has been told yet.
    double MeasuredLength = -1, MeasuredLast = -1;
    QString MeasuredText;
};

// Gestures go in through the helpers as Qt events, and what comes out is read in two places: the
// view and picture of the control, and m_host, which the callbacks set in SetUp fill. Tests that
// need a clean log assign an empty one to m_host. The view starts centred on the middle building,
// and tests that move it go back with CentreOn before they use fixed client points again.
class MapToolTest : public ::testing::Test {
protected:
    // The map: a building in the middle of the view and two small ones in
    // opposite corners that set its bounds to 0..1000; at scale 100 one
    // client pixel is one map unit.
    static constexpr float kMapSize = 1000;

    void SetUp() override {
        TDataMap& map = m_widget.Map();
        // The index is kept because a pick reports objects by it.
        m_building = AddRect(450, 450, 550, 550);
        AddRect(0, 0, 20, 20);
        AddRect(980, 980, kMapSize, kMapSize);
        map.InvalidateBuffer();
        m_widget.resize(800, 600);
        m_widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_widget));
        // This comes after the resize, since the map point under a pixel depends on the control's
        // size: client (400, 300) is now map (500, 500).
        m_widget.CentreOn(kMapSize / 2, kMapSize / 2, 100);
        // At 25 a click zooms by 1.25, which cannot be mistaken for the factor 2 of the doubling
        // setting.
        m_widget.Interact.StepLinza = 25;  // not a halving, so that the doubling setting shows
        m_widget.OnPick = [this](int32_t index) { m_host.Picks.push_back(index); };
        m_widget.OnMeasure = [this](double length, double last, QString& text) {
            ++m_host.Measures;
            m_host.MeasuredLength = length;
            m_host.MeasuredLast = last;
            // The text is taken as the control offers it; nothing is written back, so the
            // control's own wording stands.
            m_host.MeasuredText = text;
        };
        m_widget.OnBeforeScroll = [this] { ++m_host.BeforeScrolls; };
        m_widget.OnAfterScroll = [this] { ++m_host.AfterScrolls; };
    }

    int32_t AddRect(float x1, float y1, float x2, float y2) {
        return testing_support::AddRect(m_widget.Map(), x1, y1, x2, y2);
    }

    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(&m_widget, button, Qt::NoModifier, at);
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(&m_widget, button, Qt::NoModifier, at);
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(&m_widget, button, Qt::NoModifier, at);
    }
    // Sends the double click event by itself, without the press that comes before it on a real
    // screen; the dispatch test counts on a single call.
    void DoubleClick(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseDClick(&m_widget, button, Qt::NoModifier, at);
    }
    // The held buttons are passed explicitly, so a test can also send a move that claims a button
    // after its gesture was dropped.
    void Move(QPoint to, Qt::MouseButtons buttons = Qt::NoButton) { testing_support::SendMouseMove(m_widget, to, buttons); }
    void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        Press(from, button);
        // Four equal steps, the last one at the end point: from (300, 200) to (500, 400) the moves
        // go through (350, 250), (400, 300) and (450, 350). With equal ends this is a click with
        // still moves in it.
        for (int i = 1; i <= 4; ++i) Move(from + (to - from) * i / 4, button);
        Release(to, button);
    }
    void Key(Qt::Key key = Qt::Key_Backspace) { QTest::keyClick(&m_widget, key); }
    void Leave() {
        // The event can live on the stack because sendEvent handles it before it returns.
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&m_widget, &e);
    }

    double Scale() { return m_widget.View().Scale(); }
    TMapPoint Centre() { return m_widget.View().ViewCentre(); }
    // Uses the view as it is now, so points of a gesture that zooms or scrolls must be converted
    // before it.
    TMapPoint At(QPoint client) const { return m_widget.ToMap(client); }
    QImage Picture() { return m_widget.grab().toImage(); }
    static double Distance(const TMapPoint& a, const TMapPoint& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

    TMapWidget m_widget;
    // An object index, unset until SetUp has added the building.
    int32_t m_building = -1;
    // The callbacks write here; it outlasts changes of instrument, so counts add up until a test
    // clears them.
    THostLog m_host;
    // Inside the middle building; on the empty map between the buildings.
    const QPoint m_onBuilding{400, 300}, m_empty{200, 450};
};

// ---- the registry and the control's dispatch ---------------------------------------------------

TEST_F(MapToolTest, EveryInstrumentHasAToolAndOnlyTheBuiltOnesDoSomething) {
    struct Case {
        TInstrument instrument;
        // Whether the instrument has a class of its own rather than the plain base tool.
        bool built;
    };
    const Case cases[] = {
        {iNone, false},      {iMeasure, true},    {iPick, true},         {iPolygon, true},     {iRectangle, true},
        {iLine, true},       {iPixel, false},     {iBezier, true},       {iBezierFill, true},  {iEllipse, true},
        {iText, true},       {iBitmap, true},     {iZametka, true},      {iLinza, true},       {iRegion, true},
        {iRegionRect, true}, {iDragMap, true},    {iGraphVertex, true},  {iGraphEdge, true},   {iGraphModify, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.instrument));
        // This tool is made straight from the registry; the lines after it ask the same of the one
        // the control holds.
        const std::unique_ptr<TMapTool> tool = TMapToolRegistry::Create(c.instrument, m_widget);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->Instrument(), c.instrument);
        // A reference lets typeid see the object's real class without an expression with side
        // effects inside it.
        const TMapTool& t = *tool;
        // An instrument without a tool still gets an object, of the base class itself, so callers
        // need no null check.
        EXPECT_EQ(typeid(t) != typeid(TMapTool), c.built);
        m_widget.SetInstrument(c.instrument);
        EXPECT_EQ(m_widget.Instrument(), c.instrument);
        EXPECT_EQ(m_widget.CurrentTool().Instrument(), c.instrument);
    }
}

// A tool that writes down what the control hands it.
struct TCall {
    std::string What;
    // Left at its defaults for calls that carry no mouse event, such as keys and activation.
    TMapToolEvent Event;
};

// Stands in for the polygon tool and appends each call to a list owned by the fixture, so the
// tests can check which events arrive and in what order.
class TRecordingTool : public TMapTool {
public:
    // The base is told iPolygon, the instrument this tool is registered under, so that
    // Instrument() agrees with the registry.
    TRecordingTool(TMapWidget& widget, std::vector<TCall>& calls) : TMapTool(widget, iPolygon), m_calls(calls) {}
    void Activate() override { Note("activate"); }
    void Deactivate() override { Note("deactivate"); }
    void Reselect() override { Note("reselect"); }
    void Press(const TMapToolEvent& e) override { Note("press", e); }
    void Move(const TMapToolEvent& e) override { Note("move", e); }
    void Release(const TMapToolEvent& e) override { Note("release", e); }
    void DoubleClick(const TMapToolEvent& e) override { Note("double", e); }
    // The key's code becomes part of the name, so a comparison of names also checks which key
    // came.
    void Key(QKeyEvent* e) override { Note("key " + std::to_string(e->key())); }
    void Leave() override { Note("leave"); }
    // Differs from the picking tool's crDefault, so seeing it proves that the control asked this
    // tool.
    int IdleCursor() const override { return crRuler; }
    void Paint(QPainter& p) override {
        Note("paint");
        // A small square in a colour the tests can look for; pixel (12, 12) is in its middle.
        p.fillRect(QRect(10, 10, 5, 5), Qt::magenta);
    }

private:
    void Note(std::string what, const TMapToolEvent& e = {}) { m_calls.push_back({std::move(what), e}); }
    std::vector<TCall>& m_calls;
};

// Swaps the registry's polygon maker for one that makes recording tools, for the length of a test.
class MapToolDispatchTest : public MapToolTest {
protected:
    void SetUp() override {
        MapToolTest::SetUp();
        // The control keeps a tool once it has one, so the maker has to be in place before a test
        // first chooses iPolygon. Register hands back the maker it replaces.
        m_previous = TMapToolRegistry::Register(
            iPolygon, [this](TMapWidget& w) { return std::make_unique<TRecordingTool>(w, m_calls); });
    }
    // The registry is shared by all tests in the program, so the old maker must go back or later
    // tests would get tools that write into a destroyed list.
    void TearDown() override { TMapToolRegistry::Register(iPolygon, m_previous); }

    // The calls since the last look, paints left out (the platform decides when they come).
    std::vector<std::string> Calls() {
        std::vector<std::string> whats;
        for (const TCall& c : m_calls)
            if (c.What != "paint") whats.push_back(c.What);
        // Looking empties the list, so each check covers just what happened since the one before.
        m_calls.clear();
        return whats;
    }
    void ExpectEvent(const TCall& call, const char* what, QPoint client, Qt::MouseButton button) {
        SCOPED_TRACE(what);
        EXPECT_EQ(call.What, what);
        EXPECT_EQ(call.Event.Client, client);
        // The expected map point is worked out now, so this must run before the view moves away
        // from where the event found it.
        EXPECT_NEAR(call.Event.At.X, At(client).X, 1e-3);
        EXPECT_NEAR(call.Event.At.Y, At(client).Y, 1e-3);
        EXPECT_EQ(call.Event.Button, button);
    }

    std::vector<TCall> m_calls;
    TMapToolRegistry::TMaker m_previous;
};

TEST_F(MapToolDispatchTest, TheControlHandsEventsToTheCurrentToolWithMapPoints) {
    m_widget.SetInstrument(iPolygon);
    EXPECT_EQ(Calls(), std::vector<std::string>{"activate"});
    // The recording tool's idle cursor shows as soon as it is chosen, before any mouse event.
    EXPECT_EQ(m_widget.CurrentCursor(), crRuler);

    const QPoint a(300, 200), b(350, 260), c(420, 310);
    Press(a, Qt::RightButton);
    Move(b, Qt::RightButton);
    Release(c, Qt::RightButton);
    ASSERT_EQ(m_calls.size(), 3u);
    ExpectEvent(m_calls[0], "press", a, Qt::RightButton);
    ExpectEvent(m_calls[1], "move", b, Qt::RightButton);  // a move carries the button pressed last
    ExpectEvent(m_calls[2], "release", c, Qt::RightButton);
    m_calls.clear();
    Move(a);
    ASSERT_EQ(m_calls.size(), 1u);
    // No button is held now, yet the event still carries the right one: a tool cannot tell from
    // Button alone that a drag is going on.
    ExpectEvent(m_calls[0], "move", a, Qt::RightButton);
    m_calls.clear();

    // Neither the middle button nor the edge zones reach the tool.
    Press(a, Qt::MiddleButton);
    Release(a, Qt::MiddleButton);
    // The release gets through though its press did not, so a tool must bear a release without a
    // gesture of its own.
    EXPECT_EQ(Calls(), std::vector<std::string>{"release"});
    // The cursor itself is put in the left edge zone too, so that it agrees with the position in
    // the event.
    QCursor::setPos(m_widget.mapToGlobal(QPoint(5, 300)));
    Press(QPoint(5, 300));
    EXPECT_TRUE(m_widget.EdgeScrolling());
    Move(QPoint(6, 300), Qt::LeftButton);
    Release(QPoint(5, 300));
    // The press went to edge scrolling and the move was swallowed by it; again just the release
    // arrives.
    EXPECT_EQ(Calls(), std::vector<std::string>{"release"});
    EXPECT_EQ(m_widget.CurrentCursor(), crRuler);

    // A double click is the tool's, and the press that follows it is the
    // user's next click.
    DoubleClick(b);
    ASSERT_EQ(m_calls.size(), 1u);
    ExpectEvent(m_calls[0], "double", b, Qt::LeftButton);
    m_calls.clear();
    Press(b);
    Release(b);
    Press(c);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"press", "release", "press"}));
    Release(c);
    // Drops the last release so that the next check starts from an empty list.
    Calls();

    Key(Qt::Key_Escape);
    Leave();
    // keyClick sends a press and a release of the key, and the tool hears of it once.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"key " + std::to_string(Qt::Key_Escape), "leave"}));

    // The tool paints over the map.
    const QImage picture = Picture();
    // Grabbing the picture paints the control, so a paint must have been noted.
    EXPECT_FALSE(m_calls.empty());
    EXPECT_EQ(picture.pixelColor(12, 12), QColor(Qt::magenta));

    // Chosen again it is told so; left and chosen later, it is the same tool.
    TMapTool* tool = &m_widget.CurrentTool();
    m_widget.SetInstrument(iPolygon);
    EXPECT_EQ(Calls(), std::vector<std::string>{"reselect"});
    m_widget.SetInstrument(iPick);
    EXPECT_EQ(Calls(), std::vector<std::string>{"deactivate"});
    // Events now go to the picking tool; the tool that was left hears nothing, though the control
    // still holds it.
    Click(a);
    Key();
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(Picture().pixelColor(12, 12), QColor(Qt::magenta));
    m_widget.SetInstrument(iPolygon);
    EXPECT_EQ(Calls(), std::vector<std::string>{"activate"});
    // The same address means that a tool's fields survive while another instrument is chosen, so a
    // tool has to clear its gesture when it is deactivated.
    EXPECT_EQ(&m_widget.CurrentTool(), tool);
}

TEST_F(MapToolDispatchTest, AnInstrumentChangedByTheHostOnAPressGetsThatPress) {
    m_widget.SetInstrument(iPick);
    // The callback runs before the control passes the press on, so the tool is looked up after the
    // host has had its say.
    m_widget.OnMouseDown = [this](QMouseEvent* e) {
        if (e->button() == Qt::RightButton) m_widget.SetInstrument(iPolygon);
    };
    Click(m_onBuilding, Qt::RightButton);
    // The picking tool, current when the button went down, must not see the press as well.
    EXPECT_TRUE(m_host.Picks.empty());
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(calls, (std::vector<std::string>{"activate", "press", "release"}));
}

// ---- instruments without a tool ---------------------------------------------------------------

class UnbuiltInstrumentTest : public MapToolTest, public ::testing::WithParamInterface<TInstrument> {};

TEST_P(UnbuiltInstrumentTest, DoesNothingWithMouseOrKeys) {
    m_widget.SetInstrument(GetParam());
    // The state before the gestures; the comparisons after them are exact, since nothing should
    // have touched the view at all.
    const double scale = Scale();
    const TMapPoint centre = Centre();
    const QImage before = Picture();
    Click(m_onBuilding);
    Click(m_empty, Qt::RightButton);
    // One drag with each button, over a distance that would move the map or draw a rectangle under
    // other instruments.
    Drag(QPoint(300, 200), QPoint(500, 400));
    Drag(QPoint(500, 400), QPoint(300, 200), Qt::RightButton);
    DoubleClick(m_onBuilding);
    Click(m_onBuilding);
    Key();
    Key(Qt::Key_Escape);
    Leave();
    EXPECT_EQ(Scale(), scale);
    EXPECT_EQ(Centre().X, centre.X);
    EXPECT_EQ(Centre().Y, centre.Y);
    EXPECT_TRUE(m_host.Picks.empty());
    EXPECT_EQ(m_host.Measures, 0);
    EXPECT_EQ(m_host.BeforeScrolls, 0);
    EXPECT_EQ(m_host.AfterScrolls, 0);
    EXPECT_TRUE(m_widget.MeasureLine().empty());
    // A pick that finds an object leaves the buffer valid, so this also shows that nothing was
    // picked.
    EXPECT_FALSE(m_widget.Map().BufferValid());
    EXPECT_EQ(m_widget.CurrentCursor(), crDefault);
    EXPECT_TRUE(Picture() == before);
}

// iGraphModify has a class of its own, unlike the other two, but it acts on no input and so must
// pass the same test.
INSTANTIATE_TEST_SUITE_P(Instruments, UnbuiltInstrumentTest,
                         ::testing::Values(iNone, iPixel, iGraphModify));

// ---- idle cursors and double clicks --------------------------------------------------------------

TEST_F(MapToolTest, EachInstrumentShowsItsIdleCursorAfterAGesture) {
    struct Case {
        TInstrument instrument;
        int cursor;
    };
    // Covers a tool that scrolls, one that zooms, one that draws a line and others that leave the
    // view alone.
    for (const Case& c : {Case{iPick, crDefault}, Case{iDragMap, crHand}, Case{iLinza, crLens},
                          Case{iMeasure, crDefault}, Case{iText, crDefault}}) {
        SCOPED_TRACE(static_cast<int>(c.instrument));
        m_widget.SetInstrument(c.instrument);
        EXPECT_EQ(m_widget.CurrentCursor(), c.cursor);
        Move(QPoint(400, 5));  // an edge zone shows its arrow
        EXPECT_EQ(m_widget.CurrentCursor(), crNorth);
        Move(m_empty);
        EXPECT_EQ(m_widget.CurrentCursor(), c.cursor);
        // Twenty pixels each way is a real drag for the lens and the map drag, so the cursor is
        // checked after a finished gesture and not just after a click.
        Drag(QPoint(400, 300), QPoint(420, 320));
        EXPECT_EQ(m_widget.CurrentCursor(), c.cursor);
        // The drag may have zoomed or scrolled, and the next case needs the starting view.
        m_widget.CentreOn(kMapSize / 2, kMapSize / 2, 100);
    }
}

// The press after a double click is the user's next click: it acts under
// every tool (the double click's own press came before the double click).
TEST_F(MapToolTest, ThePressAfterADoubleClickActsUnderEveryTool) {
    struct Case {
        TInstrument instrument;
        bool pressActs;
    };
    for (const Case& c : {Case{iPick, true}, Case{iLinza, true}, Case{iMeasure, true}, Case{iDragMap, true}}) {
        SCOPED_TRACE(static_cast<int>(c.instrument));
        m_widget.SetInstrument(c.instrument);
        m_widget.CentreOn(kMapSize / 2, kMapSize / 2, 100);
        // Clears what the instrument before this one told the host.
        m_host = {};
        // Anything any tool does with a press.
        auto acted = [&, scale = Scale()] {
            // The scale was captured when the lambda was made, before the gestures, which catches
            // a zoom that reports nothing. CentreOn later brings back that same scale, so the
            // lambda stays usable.
            return !m_host.Picks.empty() || m_host.Measures > 0 || m_host.BeforeScrolls > 0 || Scale() != scale;
        };
        DoubleClick(m_onBuilding);
        // The double click came without a press here, and by itself it must do nothing.
        EXPECT_FALSE(acted());
        Click(m_onBuilding);
        EXPECT_EQ(acted(), c.pressActs);
        // Only the one press is left.
        m_widget.CentreOn(kMapSize / 2, kMapSize / 2, 100);
        m_host = {};
        Click(m_onBuilding);
        EXPECT_TRUE(acted());
        // Going through another instrument drops what the last click began, such as a measuring
        // line, before the next case.
        m_widget.SetInstrument(iPick);
    }
}

// ---- picking -------------------------------------------------------------------------------------------

TEST_F(MapToolTest, PickingTellsTheObjectUnderEitherButton) {
    m_widget.SetInstrument(iPick);
    struct Case {
        QPoint at;
        Qt::MouseButton button;
        int32_t picked;
    };
    // Hits and misses alternate, so each miss has to undo the state the hit before it left.
    for (const Case& c : {Case{m_onBuilding, Qt::LeftButton, m_building}, Case{m_empty, Qt::LeftButton, -1},
                          Case{m_onBuilding, Qt::RightButton, m_building}, Case{m_empty, Qt::RightButton, -1}}) {
        SCOPED_TRACE(testing::Message() << c.at.x() << ',' << c.at.y() << " button " << c.button);
        m_host.Picks.clear();
        Press(c.at, c.button);
        EXPECT_EQ(m_host.Picks, std::vector<int32_t>{c.picked});  // on the press, not the release
        Release(c.at, c.button);
        // The buffer is valid after a hit and not after a miss: pressing empty map clears what the
        // last pick left.
        EXPECT_EQ(m_widget.Map().BufferValid(), c.picked >= 0);
        EXPECT_EQ(m_host.Picks.size(), 1u);
    }
}

// ---- dragging the map ----------------------------------------------------------------------------

TEST_F(MapToolTest, DraggingMovesTheViewAgainstTheMouseWithEitherButton) {
    m_widget.SetInstrument(iDragMap);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button);
        m_host = {};
        const TMapPoint c0 = Centre();
        // Map units per pixel of mouse movement; it is 1 at scale 100 on a screen with a device
        // pixel ratio of 1.
        const double k = 100.0 / Scale() * m_widget.devicePixelRatioF();
        // The mouse goes 60 right and 40 up, so at one unit a pixel the centre goes from (500,
        // 500) to (440, 540).
        const QPoint from(400, 300), to(460, 260);
        Press(from, button);
        // The host hears of scrolling at the press, before the mouse has moved.
        EXPECT_EQ(m_host.BeforeScrolls, 1);
        Move(to, button);
        EXPECT_NEAR(Centre().X, c0.X - (to.x() - from.x()) * k, 1.0);
        EXPECT_NEAR(Centre().Y, c0.Y - (to.y() - from.y()) * k, 1.0);
        // The end of scrolling is kept for the release, however many moves come before it.
        EXPECT_EQ(m_host.AfterScrolls, 0);
        Release(to, button);
        EXPECT_EQ(m_host.AfterScrolls, 1);
        // Moves after the release leave the view.
        const TMapPoint c1 = Centre();
        Move(from);
        EXPECT_EQ(Centre().X, c1.X);
        EXPECT_EQ(Centre().Y, c1.Y);
        EXPECT_EQ(m_host.BeforeScrolls, 1);
    }
}

TEST_F(MapToolTest, DraggingStopsAtTheMapsBoundsWhenLocked) {
    m_widget.SetInstrument(iDragMap);
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        // Unlocked runs first, to show that the same drag does leave the map when nothing holds
        // it.
        m_widget.Map().Options.LockScrollOutMap = locked;
        m_widget.CentreOn(kMapSize / 2, kMapSize / 2, 100);
        const TMapPoint c0 = Centre();
        const double k = 100.0 / Scale() * m_widget.devicePixelRatioF();
        const QPoint from(700, 300);
        Press(from);
        // Each move west of the press asks the centre farther east; the last
        // one, past the control's side, asks it past the map's edge.
        double expected = c0.X;
        // At one unit a pixel these ask for a centre at 650, 800 and 1400, and the map ends at
        // 1000. Each is measured from the press, not from the move before.
        for (const int dx : {-150, -300, -900}) {
            Move(from + QPoint(dx, 0), Qt::LeftButton);
            const double asked = c0.X - dx * k;
            // When locked, a move that asks too much is refused whole rather than cut to the edge:
            // the centre stays at 800, where the second move left it, and does not go to 1000.
            if (!locked || asked <= kMapSize) expected = asked;
            EXPECT_NEAR(Centre().X, expected, 1.0) << dx;
        }
        // The release is outside the control, at x = -200, and still ends the drag.
        Release(from + QPoint(-900, 0));
        EXPECT_EQ(Centre().X > kMapSize, !locked);
    }
}

// Leaving ends a drag; the host hears no end of scrolling from it.
TEST_F(MapToolTest, LeavingTheControlEndsADrag) {
    m_widget.SetInstrument(iDragMap);
    Press(QPoint(400, 300));
    Move(QPoint(420, 300), Qt::LeftButton);
    Leave();
    const TMapPoint c = Centre();
    Move(QPoint(480, 300), Qt::LeftButton);
    // The late release belongs to a drag that has ended, so neither the view nor the host's counts
    // may change.
    Release(QPoint(480, 300));
    EXPECT_EQ(Centre().X, c.X);
    EXPECT_EQ(m_host.BeforeScrolls, 1);
    EXPECT_EQ(m_host.AfterScrolls, 0);
}

// ---- the lens ------------------------------------------------------------------------------------------

struct LensCase {
    const char* name;
    Qt::MouseButton button;
    // Equal points make a click; the drag helper then sends its moves without leaving the spot.
    QPoint from, to;
    bool linzaDouble;
    // Says which set of checks applies after the gesture.
    enum { ZoomIn, ZoomOut, Fit } result;
};

class LensTest : public MapToolTest, public ::testing::WithParamInterface<LensCase> {};

TEST_P(LensTest, ClicksZoomAndRectanglesFit) {
    const LensCase& c = GetParam();
    m_widget.SetInstrument(iLinza);
    m_widget.Interact.LinzaDouble = c.linzaDouble;
    const double scale = Scale();
    // The setting is in percent: 25 gives 0.25, a factor of 1.25.
    const double step = m_widget.Interact.StepLinza / 100;
    // Taken before the drag, because the zoom changes which map point lies under a pixel.
    const TMapPoint a = At(c.from), b = At(c.to);
    Drag(c.from, c.to, c.button);
    switch (c.result) {
    // From scale 100 a click leads to 125 by the step, or to 200 when doubling is on.
    case LensCase::ZoomIn:
        // Centred where the button came up.
        EXPECT_NEAR(Scale(), scale * (c.linzaDouble ? 2 : 1 + step), 1e-6);
        EXPECT_NEAR(Distance(Centre(), b), 0, 0.5);
        break;
    // The factor divides: 100 becomes 80 by the step, or 50 when doubling is on. The press point
    // counts even after a drag, unlike the release point of a left click.
    case LensCase::ZoomOut:
        // Centred where the button went down, out by the factor a left click zooms in by.
        EXPECT_NEAR(Scale(), scale / (c.linzaDouble ? 2 : 1 + step), 1e-6);
        EXPECT_NEAR(Distance(Centre(), a), 0, 0.5);
        break;
    // The rectangle alone decides the scale here; neither the step nor the doubling setting enters
    // into it.
    case LensCase::Fit: {
        EXPECT_NEAR(Centre().X, (a.X + b.X) / 2, 0.5);
        EXPECT_NEAR(Centre().Y, (a.Y + b.Y) / 2, 0.5);
        // The rectangle fills the control's width or height and fits in both.
        const QRectF r = QRectF(m_widget.ToClient(a), m_widget.ToClient(b)).normalized();
        EXPECT_LE(r.width(), m_widget.width() + 0.5);
        EXPECT_LE(r.height(), m_widget.height() + 0.5);
        // The side that fits tighter must fill the control: a square of 200 units in 800 by 600
        // grows to 600 by 600, where the width is 200 short and the height exactly full, so the
        // larger difference is 0.
        EXPECT_GT(std::max(r.width() - m_widget.width(), r.height() - m_widget.height()), -0.5);
        break;
    }
    }
    // The gesture is over, so the rectangle must be gone whichever way it ended.
    EXPECT_FALSE(dynamic_cast<TLensTool&>(m_widget.CurrentTool()).RectangleVisible());
    EXPECT_EQ(m_widget.CurrentCursor(), crLens);
}

// The case names become part of the test names, so they have to be unique and made of letters,
// digits or underscores. The flat rectangle is drawn from its lower right corner to the upper
// left, to show that the direction does not matter.
INSTANTIATE_TEST_SUITE_P(
    Gestures, LensTest,
    ::testing::Values(LensCase{"LeftClickZoomsInByTheStep", Qt::LeftButton, {400, 300}, {400, 300}, false, LensCase::ZoomIn},
                      LensCase{"LeftClickDoubles", Qt::LeftButton, {250, 200}, {250, 200}, true, LensCase::ZoomIn},
                      LensCase{"RightClickZoomsOutByTheStep", Qt::RightButton, {400, 300}, {400, 300}, false,
                               LensCase::ZoomOut},
                      LensCase{"RightClickHalves", Qt::RightButton, {500, 350}, {500, 350}, true, LensCase::ZoomOut},
                      // Right drags draw no rectangle.
                      LensCase{"RightDragZoomsOutAtThePress", Qt::RightButton, {300, 200}, {500, 400}, false,
                               LensCase::ZoomOut},
                      LensCase{"RectangleFits", Qt::LeftButton, {300, 200}, {500, 400}, false, LensCase::Fit},
                      LensCase{"FlatRectangleFits", Qt::LeftButton, {520, 380}, {150, 300}, true, LensCase::Fit},
                      // Under 7 map units across it is a click where the button came up.
                      LensCase{"TinyRectangleIsAClick", Qt::LeftButton, {400, 300}, {403, 310}, false,
                               LensCase::ZoomIn}),
    [](const ::testing::TestParamInfo<LensCase>& info) { return std::string(info.param.name); });

TEST_F(MapToolTest, TheLenssLeftThenRightClickComesBackToTheScale) {
    m_widget.SetInstrument(iLinza);
    for (bool linzaDouble : {false, true}) {
        SCOPED_TRACE(linzaDouble);
        m_widget.Interact.LinzaDouble = linzaDouble;
        const double scale = Scale();
        Click(QPoint(400, 300));
        // Makes sure that the click did zoom, or the way back would prove nothing; both 1.25 and 2
        // pass the bound.
        EXPECT_GT(Scale(), scale * 1.1);
        Click(QPoint(400, 300), Qt::RightButton);
        // Holds because one click multiplies and the other divides by the same factor: 100, 125,
        // 100. Taking 25 percent off 125 instead would end at 93.75.
        EXPECT_NEAR(Scale(), scale, scale * 1e-9);
        // And the other way round.
        Click(QPoint(400, 300), Qt::RightButton);
        Click(QPoint(400, 300));
        EXPECT_NEAR(Scale(), scale, scale * 1e-9);
    }
}

TEST_F(MapToolTest, TheLensRectangleShowsWhileItIsDrawn) {
    m_widget.SetInstrument(iLinza);
    // Taken after the instrument is chosen, so that what differs later comes from the rectangle
    // alone.
    const QImage clean = Picture();
    Press(QPoint(300, 200));
    Move(QPoint(500, 400), Qt::LeftButton);
    EXPECT_TRUE(dynamic_cast<TLensTool&>(m_widget.CurrentTool()).RectangleVisible());
    const QImage drawn = Picture();
    // Its sides, not its inside.
    EXPECT_NE(drawn.pixel(400, 200), clean.pixel(400, 200));
    // (400, 200) lies on the top side, (500, 300) on the right side and (400, 300) in the middle.
    EXPECT_NE(drawn.pixel(500, 300), clean.pixel(500, 300));
    EXPECT_EQ(drawn.pixel(400, 300), clean.pixel(400, 300));
    // A right press freezes it; the release still fits the view to it.
    const TMapPoint a = At(QPoint(300, 200)), b = At(QPoint(500, 400));
    const double scale = Scale();
    Press(QPoint(500, 400), Qt::RightButton);
    // The right press zooms out at once, while the left button is still held.
    EXPECT_NEAR(Scale(), scale / (1 + m_widget.Interact.StepLinza / 100), 1e-6);
    Move(QPoint(600, 500), Qt::LeftButton);
    // The release is away from the rectangle's corner and must not stretch it. The centre comes
    // back to map (500, 500), the middle of the rectangle, although the right press had zoomed
    // about another point.
    Release(QPoint(600, 500));
    EXPECT_NEAR(Centre().X, (a.X + b.X) / 2, 0.5);
    EXPECT_NEAR(Centre().Y, (a.Y + b.Y) / 2, 0.5);
}

// ---- measuring ------------------------------------------------------------------------------------------

TEST_F(MapToolTest, MeasuringFollowsTheMouseAndAKeyTakesBackAVertex) {
    m_widget.Map().SetMashtab(2000);  // two metres a map unit
    const double metres = 2.0;
    m_widget.SetInstrument(iMeasure);
    const QPoint a(200, 200), b(500, 200), c(500, 500), d(300, 450);
    // Takes the expected vertices in client pixels and checks the line, both lengths, the host's
    // copy of them and the text. It needs two points or more, because it reads the last segment.
    auto expectLine = [&](std::vector<QPoint> points) {
        ASSERT_EQ(m_widget.MeasureLine().size(), points.size());
        double total = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(Distance(m_widget.MeasureLine()[i], At(points[i])), 0, 1e-3) << i;
            if (i > 0) total += Distance(At(points[i]), At(points[i - 1])) * metres;
        }
        // From the last fixed vertex to the one under the mouse.
        const double last = Distance(At(points.back()), At(points[points.size() - 2])) * metres;
        EXPECT_NEAR(m_widget.MeasureLength(false), total, 1e-3);
        EXPECT_NEAR(m_widget.MeasureLength(true), last, 1e-3);
        EXPECT_NEAR(m_host.MeasuredLength, total, 1e-3);
        EXPECT_NEAR(m_host.MeasuredLast, last, 1e-3);
        // The text tells the last segment and not the whole line: from a to b is 300 map units,
        // which gives "L= 600.0 m.".
        EXPECT_EQ(m_host.MeasuredText, QStringLiteral("L= ") + QString::number(last, 'f', 1) + QStringLiteral(" m."));
        EXPECT_EQ(m_widget.MeasureText(), m_host.MeasuredText);
    };
    // Before the first click there is no line for the mouse to pull, and the host is told nothing.
    Move(a);
    EXPECT_TRUE(m_widget.MeasureLine().empty());
    EXPECT_EQ(m_host.Measures, 0);
    Click(a);
    // The first click puts two vertices in one place: the fixed start, and the one that will
    // follow the mouse.
    expectLine({a, a});
    Move(b);
    expectLine({a, b});
    Click(b);
    // A later click fixes the vertex under the mouse and adds a new one on top of it, so the last
    // segment has no length until the mouse moves.
    expectLine({a, b, b});
    Move(c);
    expectLine({a, b, c});
    Click(c);
    Move(d);
    expectLine({a, b, c, d});
    Key();
    // The key takes back c, the last fixed vertex, and not d, which follows the mouse.
    expectLine({a, b, d});
    // Another key does the same: taking back is not tied to Backspace.
    Key(Qt::Key_Escape);
    expectLine({a, d});
    // The start and the vertex under the mouse stay.
    const int measures = m_host.Measures;
    Key();
    expectLine({a, d});
    // A key that changes nothing must not report a measurement either.
    EXPECT_EQ(m_host.Measures, measures);
}

TEST_F(MapToolTest, TheHostMayRewriteTheMeasuringText) {
    m_widget.SetInstrument(iMeasure);
    // The text is passed by reference, and what the host leaves in it is what the control shows.
    // This host puts the whole length there in place of the last segment.
    m_widget.OnMeasure = [](double length, double, QString& text) { text = QString::number(length, 'f', 0) + " m"; };
    Click(QPoint(200, 200));
    Move(QPoint(200, 320));
    EXPECT_EQ(m_widget.MeasureText(), QString::number(m_widget.MeasureLength(false), 'f', 0) + " m");
}

TEST_F(MapToolTest, TheMeasuringLineIsPaintedInEitherStyle) {
    m_widget.SetInstrument(iMeasure);
    // Taken before the line is begun; both styles are compared with this same picture.
    const QImage clean = Picture();
    Click(QPoint(200, 400));
    Move(QPoint(600, 400));
    for (const TMeasureType type : {TMeasureType::mpxMeasureLastSegment, TMeasureType::mpxMeasureHint}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The style is read when the control paints, so one line can be checked in both without
        // being measured again.
        m_widget.Interact.MeasureType = type;
        const QImage drawn = Picture();
        // Three places along the line, all clear of its ends.
        for (const int x : {250, 400, 550}) EXPECT_NE(drawn.pixel(x, 400), clean.pixel(x, 400)) << x;
        EXPECT_EQ(drawn.pixel(400, 500), clean.pixel(400, 500));
        // Its text: above the middle, or a callout above each vertex.
        int changedAbove = 0;
        // Counts changed pixels in a window 40 wide and 26 high just above the line: around x =
        // 400, its middle, for the segment's text, or around x = 600, its end vertex, for the
        // callout.
        for (int y = 370; y < 396; ++y)
            for (int x = type == TMeasureType::mpxMeasureHint ? 580 : 380; x < (type == TMeasureType::mpxMeasureHint ? 620 : 420); ++x)
                changedAbove += drawn.pixel(x, y) != clean.pixel(x, y);
        // A count and not an exact picture, because the shapes of the letters depend on the font.
        EXPECT_GT(changedAbove, 20);
    }
}

struct CancelCase {
    const char* name;
    TCancelAction setting;
    bool byDoubleClick;  // otherwise by a right click
    bool cancels;
    // 2 after a cancel, when the click begins a new line with its start and the vertex under the
    // mouse; 4 otherwise, one more than the 3 there were.
    size_t afterNextClick;  // vertices after the click that follows
};

class MeasureCancelTest : public MapToolTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(MeasureCancelTest, OnlyTheChosenGestureCancels) {
    const CancelCase& c = GetParam();
    // Each setting is tried with both gestures, so the test shows that the chosen one cancels and
    // that the other does not.
    m_widget.Interact.CancelAction = c.setting;
    m_widget.SetInstrument(iMeasure);
    const QPoint a(200, 200), b(500, 200), at(500, 400);
    Click(a);
    Click(b);
    Move(at);
    const std::vector<TMapPoint> line = m_widget.MeasureLine();
    // Two fixed vertices and the one that follows the mouse.
    ASSERT_EQ(line.size(), 3u);
    const int measures = m_host.Measures;
    if (c.byDoubleClick) DoubleClick(at);
    else Click(at, Qt::RightButton);
    // A cancel is not a measurement, and a gesture that does not cancel adds nothing.
    EXPECT_EQ(m_host.Measures, measures);
    EXPECT_EQ(m_widget.MeasureLine().empty(), c.cancels);
    if (!c.cancels) {
        EXPECT_EQ(m_widget.MeasureLine().size(), line.size());
    }
    // The click after the gesture measures on, from a fresh line when it cancelled.
    Click(a);
    // The same click tells the two outcomes apart by the number of vertices it leaves.
    EXPECT_EQ(m_widget.MeasureLine().size(), c.afterNextClick);
    // One more click shows that measuring goes on and that the cancel is not applied a second
    // time.
    Click(a);
    EXPECT_FALSE(m_widget.MeasureLine().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MeasureCancelTest,
    ::testing::Values(CancelCase{"RightClickUnderRightButton", TCancelAction::mpxRightButton, false, true, 2},
                      CancelCase{"DoubleClickUnderRightButton", TCancelAction::mpxRightButton, true, false, 4},
                      CancelCase{"RightClickUnderDoubleClick", TCancelAction::mpxDblClick, false, false, 4},
                      CancelCase{"DoubleClickUnderDoubleClick", TCancelAction::mpxDblClick, true, true, 2}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// ---- changing the instrument in the middle of a gesture --------------------------------------------------

struct SwitchCase {
    const char* name;
    TInstrument instrument;
    // False for the map drag, which shifts the picture itself; its clean picture has to be taken
    // after the move and not before it.
    bool drawsOverlay;
};

class SwitchMidGestureTest : public MapToolTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchMidGestureTest, TheGestureIsDroppedAndNothingOfItShowsOrActsLater) {
    const SwitchCase& c = GetParam();
    m_widget.SetInstrument(c.instrument);
    // The picture that must come back once the gesture is dropped.
    QImage clean = Picture();
    const QPoint from(300, 200), to(500, 400);
    // Measuring starts with a click; the others with a press held down.
    if (c.instrument == iMeasure) Click(from);
    else Press(from);
    // Measuring follows a free mouse, while the other two need the button held.
    Move(to, c.instrument == iMeasure ? Qt::NoButton : Qt::LeftButton);
    const QImage during = Picture();
    if (c.drawsOverlay) EXPECT_TRUE(during != clean);
    else clean = during;  // a drag moves the picture and draws nothing over it

    // Two ways out, one to an instrument that picks and one to a drawing instrument; the gesture
    // is begun anew for the second.
    for (const TInstrument other : {iPick, iPolygon}) {
        SCOPED_TRACE(static_cast<int>(other));
        m_widget.SetInstrument(other);
        EXPECT_TRUE(m_widget.MeasureLine().empty());
        // Kept to show below that the late release does not tell the end a second time.
        const int afterScrolls = m_host.AfterScrolls;
        // A drag that was under way tells its end once, at the change.
        EXPECT_EQ(afterScrolls, m_host.BeforeScrolls);
        EXPECT_TRUE(Picture() == clean);
        m_widget.SetInstrument(c.instrument);
        // Coming back to the instrument must not bring the old rectangle or line back with it.
        EXPECT_TRUE(Picture() == clean);
        // Moves and the release of the dropped gesture act on nothing.
        const double scale = Scale();
        const TMapPoint centre = Centre();
        Move(QPoint(450, 350), Qt::LeftButton);
        // The user still holds the button through the change, so the tool gets the end of a
        // gesture it has already forgotten.
        Release(QPoint(450, 350));
        EXPECT_EQ(Scale(), scale);
        EXPECT_EQ(Centre().X, centre.X);
        EXPECT_EQ(Centre().Y, centre.Y);
        EXPECT_TRUE(m_widget.MeasureLine().empty());
        EXPECT_EQ(m_host.AfterScrolls, afterScrolls);
        EXPECT_TRUE(Picture() == clean);
        // Start the gesture again for the next change.
        m_widget.CentreOn(kMapSize / 2, kMapSize / 2, 100);
        clean = Picture();
        if (c.instrument == iMeasure) Click(from);
        else Press(from);
        Move(to, c.instrument == iMeasure ? Qt::NoButton : Qt::LeftButton);
        // The drag has just moved the view again, so its clean picture is renewed to match.
        if (!c.drawsOverlay) clean = Picture();
    }
}

INSTANTIATE_TEST_SUITE_P(Instruments, SwitchMidGestureTest,
                         ::testing::Values(SwitchCase{"Lens", iLinza, true}, SwitchCase{"Measure", iMeasure, true},
                                           SwitchCase{"DragMap", iDragMap, false}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(MapToolTest, AHostThatSwitchesBackOnTheReleaseOfATemporaryDragGetsOneEndOfScroll) {
    // As the main window does: a right press under picking drags, and the
    // release comes back to picking.
    m_widget.SetInstrument(iPick);
    // The change is made inside the press, so the drag tool gets that same press and starts the
    // drag with it.
    m_widget.OnMouseDown = [this](QMouseEvent* e) {
        if (m_widget.Instrument() == iPick && e->button() == Qt::RightButton) m_widget.SetInstrument(iDragMap);
    };
    // The change back comes while the drag is ending, so leaving the tool and the release itself
    // could each tell the end of scrolling.
    m_widget.OnMouseUp = [this](QMouseEvent*) {
        if (m_widget.Instrument() == iDragMap) m_widget.SetInstrument(iPick);
    };
    const TMapPoint c0 = Centre();
    Drag(QPoint(400, 300), QPoint(300, 300), Qt::RightButton);
    // The mouse goes 100 pixels left, so at one unit a pixel the centre goes from 500 to 600.
    EXPECT_NEAR(Centre().X, c0.X + 100 * 100.0 / Scale() * m_widget.devicePixelRatioF(), 1.0);
    EXPECT_EQ(m_widget.Instrument(), iPick);
    // Picking was current when the button went down and is again when it comes up, yet it must see
    // no press.
    EXPECT_TRUE(m_host.Picks.empty());
    EXPECT_EQ(m_host.BeforeScrolls, 1);
    // One end for one start, whichever of the two ways told it first.
    EXPECT_EQ(m_host.AfterScrolls, 1);
    EXPECT_EQ(m_widget.CurrentCursor(), crDefault);
}

TEST_F(MapToolTest, AHostMayChangeTheInstrumentFromAToolsOwnEvent) {
    m_widget.SetInstrument(iPick);
    // The picking tool is still inside its own press when this runs, so it has to outlive the
    // change that its report causes.
    m_widget.OnPick = [this](int32_t) { m_widget.SetInstrument(iMeasure); };
    Click(m_onBuilding);
    EXPECT_EQ(m_widget.Instrument(), iMeasure);
    m_widget.OnMeasure = [this](double, double, QString&) { m_widget.SetInstrument(iPick); };
    // The first measurement is told on the press, and the host goes back to picking inside that
    // report. Picking acts on a press, so the release that follows picks nothing and does not
    // switch again.
    Click(m_empty);
    EXPECT_EQ(m_widget.Instrument(), iPick);
    // The line was begun by the same press that reported it, and the change of instrument must
    // still drop it.
    EXPECT_TRUE(m_widget.MeasureLine().empty());
}

}  // namespace
}  // namespace urbis
