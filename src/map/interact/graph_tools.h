// The graph's instruments and popup commands: iGraphVertex puts, picks and
// drags vertices; iGraphEdge draws edges point by point, picks them and
// drags their points; iGraphModify shows the graph without acting on
// presses. A right press on a vertex, an edge or an edge's point opens that
// item's menu, whose command deletes it.
#pragma once

#include <QMenu>
#include <QString>

#include <array>
#include <memory>

#include "map/interact/map_tool.h"
#include "map/interact/map_widget.h"

namespace urbis {

class TMpxGraph;

enum class TGraphMenuKind { Vertex = 0, Edge = 1, EdgePoint = 2 };

// The three graph menus of one map control; all their items share one
// handler that acts by the item's name.
class TGraphMenus {
public:
    explicit TGraphMenus(TMapWidget& widget) : m_widget(widget) {}
    // The menu, made when first asked for.
    QMenu& Menu(TGraphMenuKind kind);
    // Opens the menu at a client point of the control.
    void Popup(TGraphMenuKind kind, QPoint client);
    // The menu opened last (null before any).
    QMenu* Shown() const { return m_shown; }
    // "DeleteVertex", "DeleteEdge", "DeleteEdgePoint"; other names do nothing.
    void Command(const QString& name);

private:
    TMapWidget& m_widget;
    std::array<std::unique_ptr<QMenu>, 3> m_menus;
    QMenu* m_shown = nullptr;
};

class TGraphTool : public TMapTool {
public:
    TGraphTool(TMapWidget& widget, TInstrument instrument) : TMapTool(widget, instrument), m_menus(widget) {}
    TGraphMenus& Menus() { return m_menus; }

protected:
    TMpxGraph& Graph() const;
    double Scale() const;
    TGraphMenus m_menus;
};

class TGraphVertexTool : public TGraphTool {
public:
    explicit TGraphVertexTool(TMapWidget& widget) : TGraphTool(widget, iGraphVertex) {}
    void Deactivate() override { m_held = m_dragging = false; }
    void Press(const TMapToolEvent& e) override;
    void Move(const TMapToolEvent& e) override;
    void Release(const TMapToolEvent& e) override;
    bool TakesDoubleClicks() const override { return false; }
    int IdleCursor() const override;

private:
    bool m_held = false;      // the left button is down since a press of this tool
    bool m_dragging = false;  // the mouse has left the press pixel far enough
    QPoint m_press;
    TMapPoint m_last;         // the map point the vertex was last moved to follow
};

class TGraphEdgeTool : public TGraphTool {
public:
    explicit TGraphEdgeTool(TMapWidget& widget) : TGraphTool(widget, iGraphEdge) {}
    // An edge being drawn is finished where it stands when the instrument changes.
    void Deactivate() override;
    void Press(const TMapToolEvent& e) override;
    void Move(const TMapToolEvent& e) override;
    void Release(const TMapToolEvent& e) override;
    bool TakesDoubleClicks() const override { return false; }
    int IdleCursor() const override;

private:
    bool m_held = false;
};

// The graph shown for looking at: presses do nothing.
class TGraphModifyTool : public TGraphTool {
public:
    explicit TGraphModifyTool(TMapWidget& widget) : TGraphTool(widget, iGraphModify) {}
};

}  // namespace urbis
