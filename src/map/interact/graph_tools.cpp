/*
 * Turns mouse events on the map into edits of the graph that belongs to the map widget, and runs
 * the popup menus that delete graph items. A press first asks the graph what lies under the mouse;
 * the answer decides between making an item, starting a drag and opening a menu. The current
 * vertex, edge and point and the Creating and PointDrag flags live in the graph, so tools and menu
 * commands meet there, while a tool keeps just its own button and drag state. An edge spans
 * several presses, with moves between them, until a right press or a change of instrument ends it.
 */
#include "map/interact/graph_tools.h"

#include <QCoreApplication>

#include <cmath>

#include "map/interact/map_widget.h"
#include "map/view/map_graph.h"

namespace urbis {

// ---- menus -------------------------------------------------------------------------------------

QMenu& TGraphMenus::Menu(TGraphMenuKind kind) {
    auto& menu = m_menus[static_cast<size_t>(kind)];
    if (!menu) {
        // The order must match the values of TGraphMenuKind, which index this table and m_menus
        // alike. The macro only marks the captions; they are translated once, when the menu is
        // made.
        static const std::array<std::pair<const char*, const char*>, 3> kItems = {{
            {QT_TRANSLATE_NOOP("urbis::TGraphMenus", "Удалить узел графа"), "DeleteVertex"},
            {QT_TRANSLATE_NOOP("urbis::TGraphMenus", "Удалить ребро графа"), "DeleteEdge"},
            {QT_TRANSLATE_NOOP("urbis::TGraphMenus", "Удалить точку ребра графа"), "DeleteEdgePoint"},
        }};
        const auto& [caption, name] = kItems[static_cast<size_t>(kind)];
        menu = std::make_unique<QMenu>();
        QAction* action = menu->addAction(QCoreApplication::translate("urbis::TGraphMenus", caption));
        action->setObjectName(QString::fromLatin1(name));
        // The menu is the connection's context, so the handler goes away with it.
        QObject::connect(action, &QAction::triggered, menu.get(), [this, action] { Command(action->objectName()); });
    }
    return *menu;
}

void TGraphMenus::Popup(TGraphMenuKind kind, QPoint client) {
    QMenu& menu = Menu(kind);
    m_shown = &menu;
    // popup() returns at once: the command runs later and acts on what is current in the graph by
    // then.
    menu.popup(m_widget.mapToGlobal(client));
}

void TGraphMenus::Command(const QString& name) {
    TMpxGraph& graph = m_widget.Graph();
    if (name == QLatin1String("DeleteVertex"))
        graph.DeleteVertex();
    else if (name == QLatin1String("DeleteEdge"))
        graph.DeleteEdge();
    else if (name == QLatin1String("DeleteEdgePoint"))
        graph.DeleteEdgePoint(m_widget.View().Scale());
    else
        return;
    m_widget.update();
}

// ---- the tools ---------------------------------------------------------------------------------

TMpxGraph& TGraphTool::Graph() const { return Widget().Graph(); }

double TGraphTool::Scale() const { return View().Scale(); }

int TGraphVertexTool::IdleCursor() const { return crPointer; }

int TGraphEdgeTool::IdleCursor() const { return crPointer; }

void TGraphVertexTool::Press(const TMapToolEvent& e) {
    TMpxGraph& g = Graph();
    m_held = e.Button == Qt::LeftButton;
    m_dragging = false;
    m_press = e.Client;
    m_last = e.At;
    if (g.FindVertex(e.At.X, e.At.Y, Scale()) >= 0) {
        if (e.Button == Qt::RightButton) m_menus.Popup(TGraphMenuKind::Vertex, e.Client);
    } else if (e.Button == Qt::LeftButton) {
        g.AddVertex({-1, e.At.X, e.At.Y, {}});
    }
    Repaint();
}

void TGraphVertexTool::Move(const TMapToolEvent& e) {
    TMpxGraph& g = Graph();
    if (!m_held || g.CurrentVertex < 0) return;
    // A hand that shakes on a click does not move the vertex.
    if (!m_dragging) {
        // Up to 3 pixels along both axes still counts as a click; 4 along either starts the drag.
        // m_last is still the press point then, so the first step makes up the whole distance.
        if (std::abs(e.Client.x() - m_press.x()) <= 3 && std::abs(e.Client.y() - m_press.y()) < 4) return;
        m_dragging = true;
    }
    g.MoveVertex(g.CurrentVertex, e.At.X - m_last.X, e.At.Y - m_last.Y);
    m_last = e.At;
    Repaint();
}

void TGraphVertexTool::Release(const TMapToolEvent&) { m_held = m_dragging = false; }

void TGraphEdgeTool::Deactivate() {
    TMpxGraph& g = Graph();
    if (g.Creating) {
        g.AttachEnds(g.CurrentEdge, Scale());
        g.Creating = false;
    }
    g.PointDrag = false;
    m_held = false;
}

void TGraphEdgeTool::Press(const TMapToolEvent& e) {
    TMpxGraph& g = Graph();
    const double scale = Scale();
    if (g.Creating && g.CurrentEdge >= 0) {
        if (e.Button == Qt::LeftButton) {
            // The moving last point stays here and a new one follows the mouse.
            const int32_t last = static_cast<int32_t>(g.Edge(g.CurrentEdge).Points.size()) - 1;
            // With points 0 and 1, point 1 is fixed here, point 2 is appended at the same place
            // and becomes the one Move carries.
            g.SetEdgePoint(g.CurrentEdge, last, e.At);
            g.AppendEdgePoint(g.CurrentEdge, e.At);
            g.CurrentPoint = last + 1;
        } else if (e.Button == Qt::RightButton) {
            g.AttachEnds(g.CurrentEdge, scale);
            g.Creating = false;
            g.CurrentEdge = g.CurrentPoint = -1;
        }
        Repaint();
        return;
    }
    g.Creating = false;
    const int32_t hit = g.FindEdge(e.At.X, e.At.Y, scale);
    // Shift starts a new edge even on top of an existing one.
    if (hit < 0 || (e.Modifiers & Qt::ShiftModifier)) {
        if (e.Button == Qt::LeftButton) {
            // Two equal points: the first stays at the press, point 1 follows the mouse.
            const int32_t edge = g.AddEdge({-1, 0, -1, -1, {e.At, e.At}});
            g.CurrentPoint = 1;
            g.Creating = true;
            g.AttachEnds(edge, scale);
        }
        Repaint();
        return;
    }
    if (g.CurrentPoint >= 0) {
        if (e.Button == Qt::RightButton) {
            m_menus.Popup(TGraphMenuKind::EdgePoint, e.Client);
        } else if (e.Button == Qt::LeftButton) {
            g.PointDrag = true;
            m_held = true;
        }
    } else if (e.Button == Qt::RightButton) {
        m_menus.Popup(TGraphMenuKind::Edge, e.Client);
    }
    Repaint();
}

void TGraphEdgeTool::Move(const TMapToolEvent& e) {
    TMpxGraph& g = Graph();
    if (g.CurrentEdge < 0 || !(g.Creating || (g.PointDrag && m_held))) return;
    g.SetEdgePoint(g.CurrentEdge, g.CurrentPoint, e.At);
    g.AttachEnds(g.CurrentEdge, Scale());
    Repaint();
}

// Creating is left set, so an edge being drawn goes on following the mouse between clicks.
void TGraphEdgeTool::Release(const TMapToolEvent&) {
    TMpxGraph& g = Graph();
    g.PointDrag = false;
    m_held = false;
    if (g.CurrentEdge >= 0) g.AttachEnds(g.CurrentEdge, Scale());
}

}  // namespace urbis
