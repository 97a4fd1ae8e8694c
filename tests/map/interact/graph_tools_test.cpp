// The graph's instruments driven by Qt's mouse events on the map control:
// putting, picking and dragging vertices, drawing edges point by point and
// dragging their points, the right-press menus and their commands, and the
// graph drawn over the map.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <cmath>

#include "map/interact/graph_tools.h"
#include "map/interact/map_widget.h"
#include "map/view/map_graph.h"
#include "widget_events.h"

namespace urbis {
namespace {

// Each test gets a fresh control, shown at a fixed size and place on the map. Gestures sent
// through Press, Move and Release pass through the control to its current tool, and the result is
// read back from Graph(). Menu commands run through ShownMenu and Choose, which need a graph tool
// to be current. ExpectPoint and MapAt tie client pixels to map units and hold just for the view
// that SetUp makes.
class GraphToolsTest : public ::testing::Test {
protected:
    // At scale 100 one client pixel is one map unit; the view shows map
    // units 100..900 by 200..800, so client (x, y) is map (x + 100, y + 200).
    void SetUp() override {
        TDataMap& map = m_widget.Map();
        // The rectangle reaches past the view on each side, so a gesture inside the control has
        // the same ground under it wherever it falls.
        testing_support::AddRect(map, 0, 0, 1000, 1000);
        map.InvalidateBuffer();
        m_widget.Interact.NoScroll = true;
        m_widget.resize(800, 600);
        m_widget.show();
        // A fatal failure here makes GoogleTest skip the test's body, so no gesture is sent to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_widget));
        // Half of 800 by 600 is 400 by 300, so centring on (500, 500) puts client (0, 0) at map
        // (100, 200), the offsets MapAt adds.
        m_widget.CentreOn(500, 500, 100);
        Graph().SetVisibleVertex(true);
        Graph().SetVisibleEdge(true);
    }

    // An open popup can take the mouse input meant for the next test's control, so menus left open
    // by a test are hidden here.
    void TearDown() override {
        // The control is a top-level widget too; the cast picks out the menus and leaves it alone.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(w)) w->hide();
    }

    TMpxGraph& Graph() { return m_widget.Graph(); }
    // The offsets follow from the size and centre set in SetUp and must change with them. Client
    // (100, 100) gives map (200, 300).
    static TMapPoint MapAt(QPoint client) { return {client.x() + 100.0f, client.y() + 200.0f}; }

    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mousePress(&m_widget, button, mods, at);
    }
    // Takes no modifiers, so a Click with Shift has Shift on its press and not on its release.
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(&m_widget, button, Qt::NoModifier, at);
    }
    // No button is named here: what makes a move a drag is a Press that has had no Release yet.
    void Move(QPoint at) { QTest::mouseMove(&m_widget, at); }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Press(at, button, mods);
        Release(at, button);
    }

    // The menu the current graph tool opened last, with its one item.
    QMenu* ShownMenu() {
        auto* tool = dynamic_cast<TGraphTool*>(&m_widget.CurrentTool());
        // Tests call this again after the menu was hidden and still expect it, so a menu counts as
        // shown last even when it is closed.
        return tool ? tool->Menus().Shown() : nullptr;
    }
    // The action is looked up by object name, which keeps the tests free of the text the user
    // sees. A failed ASSERT leaves this helper alone, and the calling test goes on.
    void Choose(const char* name) {
        QMenu* menu = ShownMenu();
        ASSERT_NE(menu, nullptr);
        QAction* action = menu->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        // Qt also closes a menu before it runs the chosen command, so the command must work
        // without a visible menu.
        menu->hide();
        action->trigger();
    }

    // The point is in map units and the expected place in client pixels; the tolerance takes up
    // float rounding.
    void ExpectPoint(const TMapPoint& p, QPoint client) {
        EXPECT_NEAR(p.X, MapAt(client).X, 0.01);
        EXPECT_NEAR(p.Y, MapAt(client).Y, 0.01);
    }

    TMapWidget m_widget;
};

TEST_F(GraphToolsTest, TheVertexToolPutsPicksAndDragsVertices) {
    m_widget.SetInstrument(iGraphVertex);
    // Client (100, 100) is map (200, 300), the place checked below.
    Click({100, 100});
    Click({300, 100});
    ASSERT_EQ(Graph().VertexCount(), 2);
    EXPECT_EQ(Graph().Vertex(0).X, 200);
    EXPECT_EQ(Graph().Vertex(0).Y, 300);
    EXPECT_EQ(Graph().CurrentVertex, 1);
    // The two numbers before the points attach the edge's ends to vertices 0 and 1, so the drag
    // below has an end to take along.
    Graph().AddEdge({-1, 0, 0, 1, {MapAt({100, 100}), MapAt({300, 100})}});

    // A press on a vertex picks it; a drag moves it and the end attached to it.
    Press({102, 101});
    EXPECT_EQ(Graph().VertexCount(), 2) << "no new vertex on top of one";
    EXPECT_EQ(Graph().CurrentVertex, 0);
    Move({130, 101});
    // The press was 2 right of and 1 below the vertex, and that offset is kept: a release at (140,
    // 121) leaves the vertex at (138, 120), not under the mouse.
    Move({140, 121});
    Release({140, 121});
    ExpectPoint({Graph().Vertex(0).X, Graph().Vertex(0).Y}, {138, 120});
    ExpectPoint(Graph().Edge(0).Points.front(), {138, 120});
    // The far end belongs to the vertex that was not dragged and stays.
    ExpectPoint(Graph().Edge(0).Points.back(), {300, 100});
    // After the release, moves do not drag.
    Move({200, 200});
    ExpectPoint({Graph().Vertex(0).X, Graph().Vertex(0).Y}, {138, 120});
}

// A press that moves by no more than 3 pixels across or 3 down does not move the vertex.
TEST_F(GraphToolsTest, AShakyClickDoesNotMoveTheVertex) {
    m_widget.SetInstrument(iGraphVertex);
    const struct {
        QPoint Shift;
        bool Moves;
    } cases[] = {{{3, 0}, false}, {{4, 0}, true}, {{0, 3}, false}, {{0, 4}, true}, {{-3, -3}, false}, {{-4, 0}, true}};
    for (const auto& c : cases) {
        Graph().Clear();
        // Map (400, 400) is client (300, 200), so the press lands exactly on the vertex.
        Graph().AddVertex({-1, 400, 400, {}});
        const QPoint at(300, 200);
        Press(at);
        Move(at + c.Shift);
        Release(at + c.Shift);
        const TGraphVertex& v = Graph().Vertex(0);
        // The comparison is exact because a click within the limit must leave the coordinates
        // untouched, not just close.
        EXPECT_EQ(v.X != 400 || v.Y != 400, c.Moves) << c.Shift.x() << ", " << c.Shift.y();
        // Once past the limit the whole shift counts, without taking off the first 3 pixels: a
        // shift of 4 moves the vertex by 4.
        if (c.Moves) ExpectPoint({v.X, v.Y}, at + c.Shift);
    }
}

TEST_F(GraphToolsTest, ARightPressOnAVertexOffersItsDeletion) {
    m_widget.SetInstrument(iGraphVertex);
    Graph().AddVertex({-1, 200, 300, {}});
    Graph().AddVertex({-1, 400, 300, {}});
    Graph().AddEdge({-1, 0, 0, 1, {{200, 300}, {400, 300}}});
    Click({400, 400}, Qt::RightButton);
    EXPECT_EQ(Graph().VertexCount(), 2) << "a right press on empty ground puts nothing";
    EXPECT_EQ(ShownMenu(), nullptr);
    Press({101, 99}, Qt::RightButton);
    // The menu is there after the press, before the button comes up.
    QMenu* menu = ShownMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Удалить узел графа"));
    Release({101, 99}, Qt::RightButton);
    Choose("DeleteVertex");
    ASSERT_EQ(Graph().VertexCount(), 1);
    // The second vertex moves down to index 0, yet the edge still names it by ID 1: IDs are not
    // indices.
    EXPECT_EQ(Graph().Vertex(0).X, 400);
    EXPECT_EQ(Graph().Edge(0).StartVertexID, -1) << "the edge stays, unattached at that end";
    EXPECT_EQ(Graph().Edge(0).EndVertexID, 1);
    // The closed menu's command is run again; the first deletion left no vertex current, so the
    // last vertex must survive.
    Choose("DeleteVertex");
    EXPECT_EQ(Graph().VertexCount(), 1) << "no current vertex: nothing more";
}

TEST_F(GraphToolsTest, TheEdgeToolDrawsAnEdgeBetweenVertices) {
    Graph().AddVertex({-1, 200, 300, {}});  // client (100, 100)
    Graph().AddVertex({-1, 400, 500, {}});  // client (300, 300)
    m_widget.SetInstrument(iGraphEdge);
    Click({101, 101});
    ASSERT_EQ(Graph().EdgeCount(), 1);
    EXPECT_TRUE(Graph().Creating);
    EXPECT_EQ(Graph().Edge(0).StartVertexID, 0) << "started on a vertex: attached there";
    // No button is held: while an edge is being drawn its last point follows the mouse.
    Move({200, 150});
    ExpectPoint(Graph().Edge(0).Points.back(), {200, 150});
    EXPECT_EQ(Graph().Edge(0).EndVertexID, -1) << "the moving end left the start vertex";
    // This click fixes the bend, and a new last point goes on following the mouse.
    Click({200, 150});
    // Two pixels off the second vertex is near enough to attach the end to it.
    Move({298, 302});
    EXPECT_EQ(Graph().Edge(0).EndVertexID, 1);
    // A right click ends the drawing and leaves the last point where it is.
    Click({298, 302}, Qt::RightButton);
    EXPECT_FALSE(Graph().Creating);
    EXPECT_EQ(Graph().CurrentEdge, -1);
    const TGraphEdge& e = Graph().Edge(0);
    ASSERT_EQ(e.Points.size(), 3u);
    ExpectPoint(e.Points[1], {200, 150});
    EXPECT_EQ(e.StartVertexID, 0);
    EXPECT_EQ(e.EndVertexID, 1);
    EXPECT_EQ(Graph().Vertex(0).EdgeIDs, std::vector<int32_t>{e.ID});
    EXPECT_EQ(Graph().Vertex(1).EdgeIDs, std::vector<int32_t>{e.ID});
    // Moves after the end change nothing.
    Move({400, 400});
    ExpectPoint(e.Points.back(), {298, 302});
    // The points stay where the mouse was and are not pulled onto the vertices: from (101, 101) to
    // (200, 150) is 99 by 49, then to (298, 302) is 98 by 152.
    EXPECT_DOUBLE_EQ(e.Length, std::hypot(99.0, 49.0) + std::hypot(98.0, 152.0));
}

TEST_F(GraphToolsTest, PressesOnAnEdgePickItDragItsPointsOrStartANewOneWithShift) {
    Graph().AddEdge({-1, 0, -1, -1, {MapAt({100, 100}), MapAt({200, 200}), MapAt({300, 100})}});
    // Nothing may be current beforehand, or the check after the click would prove nothing about
    // picking.
    Graph().CurrentEdge = -1;
    m_widget.SetInstrument(iGraphEdge);
    // On a segment: picked, nothing new.
    Click({150, 151});
    EXPECT_EQ(Graph().EdgeCount(), 1);
    EXPECT_EQ(Graph().CurrentEdge, 0);
    EXPECT_EQ(Graph().CurrentPoint, -1);
    EXPECT_FALSE(Graph().Creating);
    // On a point: dragged while the button is held.
    Press({201, 199});
    EXPECT_EQ(Graph().CurrentPoint, 1);
    Move({220, 250});
    Release({220, 250});
    // The point goes to the mouse itself. The press was one pixel off it on each axis, and unlike
    // a vertex's drag this one does not keep that offset.
    ExpectPoint(Graph().Edge(0).Points[1], {220, 250});
    Move({260, 260});
    ExpectPoint(Graph().Edge(0).Points[1], {220, 250});  // released: no more dragging
    // With Shift a press on the edge starts another.
    Click({150, 151}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Graph().EdgeCount(), 2);
    EXPECT_TRUE(Graph().Creating);
    // Leaving the instrument ends the drawing where it stands.
    m_widget.SetInstrument(iGraphVertex);
    EXPECT_FALSE(Graph().Creating);
}

TEST_F(GraphToolsTest, RightPressesOnAnEdgeOfferDeletingAPointOrTheEdge) {
    Graph().AddEdge({-1, 0, -1, -1, {MapAt({100, 100}), MapAt({200, 200}), MapAt({300, 100})}});
    m_widget.SetInstrument(iGraphEdge);
    Click({200, 200}, Qt::RightButton);
    ASSERT_NE(ShownMenu(), nullptr);
    EXPECT_EQ(ShownMenu()->actions()[0]->text(), QStringLiteral("Удалить точку ребра графа"));
    Choose("DeleteEdgePoint");
    ASSERT_EQ(Graph().Edge(0).Points.size(), 2u);
    // The former third point has moved up to index 1, which leaves a straight edge from (100, 100)
    // to (300, 100).
    ExpectPoint(Graph().Edge(0).Points[1], {300, 100});
    // This is the middle of the straightened edge, 100 pixels from either end, so the press finds
    // the edge and no point of it.
    Click({200, 100}, Qt::RightButton);
    EXPECT_EQ(ShownMenu()->actions()[0]->text(), QStringLiteral("Удалить ребро графа"));
    Choose("DeleteEdge");
    EXPECT_EQ(Graph().EdgeCount(), 0);
    // With the edge gone the same command must find nothing to delete and do no harm.
    Choose("DeleteEdge");
    EXPECT_EQ(Graph().CurrentEdge, -1);
}

TEST_F(GraphToolsTest, TheGraphIsDrawnOverTheMapUnderEveryInstrument) {
    Graph().AddVertex({-1, 300, 300, {}});  // client (200, 100)
    Graph().AddEdge({-1, 0, -1, -1, {MapAt({300, 300}), MapAt({500, 300})}});
    // With nothing current, the colours below do not depend on a selection.
    Graph().CurrentVertex = Graph().CurrentEdge = -1;
    for (TInstrument instrument : {iPick, iGraphModify, iGraphEdge}) {
        m_widget.SetInstrument(instrument);
        const QImage shown = m_widget.grab().toImage();
        // Two pixels below the vertex's centre is still inside its mark.
        EXPECT_EQ(shown.pixelColor(200, 102), QColor(255, 0, 0)) << "the vertex, instrument " << int(instrument);
        EXPECT_EQ(shown.pixelColor(400, 300), QColor(0, 0, 255)) << "the edge, instrument " << int(instrument);
    }
    // This pixel lies on the ground away from the graph and gives the colour to expect where the
    // hidden graph was.
    const QColor map = m_widget.grab().toImage().pixelColor(600, 500);
    Graph().SetVisibleVertex(false);
    Graph().SetVisibleEdge(false);
    const QImage hidden = m_widget.grab().toImage();
    EXPECT_EQ(hidden.pixelColor(200, 102), map);
    EXPECT_EQ(hidden.pixelColor(400, 300), map);
    // The looking instrument acts on no press.
    m_widget.SetInstrument(iGraphModify);
    Click({500, 400});
    Click({500, 400}, Qt::RightButton);
    EXPECT_EQ(Graph().VertexCount(), 1);
    EXPECT_EQ(Graph().EdgeCount(), 1);
}

}  // namespace
}  // namespace urbis
