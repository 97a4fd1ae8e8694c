/*
 * Collects the vertices of a region in m_region, has the editor select by it and draws its outline
 * over the map. An empty m_region means that no region is under way, and the handlers use that as
 * their state. The polygon tool selects anew on each press and move, while the rectangle tool
 * selects once, on release.
 */
#include "map/interact/region_tools.h"

#include <QPainter>
#include <QPolygonF>

#include "map/interact/map_widget.h"

namespace urbis {

// ---- the common part -------------------------------------------------------------------------------

void TRegionToolBase::Select() {
    Widget().Editor().SelectRegion(m_region);
    Repaint();
}

// The polygon passes false because Select has already reported its changes; the rectangle passes
// true because it never calls Select. The region is emptied before OnAfterRegion, so a handler
// finds the tool idle.
void TRegionToolBase::Finish(bool tellRegion) {
    TMapEditor& editor = Widget().Editor();
    const std::vector<int32_t> selection = editor.SelectRegion(m_region, tellRegion);
    m_region.clear();
    Repaint();
    if (editor.OnAfterRegion) editor.OnAfterRegion(selection);
}

void TRegionToolBase::Clear() {
    if (m_region.empty()) return;
    m_region.clear();
    Repaint();
}

void TRegionToolBase::Paint(QPainter& p) {
    if (m_region.size() < 2) return;
    QPolygonF outline;
    // Vertices stay in map units and are converted at each paint, so the outline keeps its place
    // on the map when the view moves.
    for (const TMapPoint& at : m_region) outline << Widget().ToClient(at);
    // A rubber band that shows on any ground: the picture turned over under a dotted pen.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, Options().WidthRectLinza, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(outline);
    p.restore();
}

// ---- a polygon -----------------------------------------------------------------------------------

TRegionTool::TRegionTool(TMapWidget& widget) : TRegionToolBase(widget, iRegion) {}

void TRegionTool::Press(const TMapToolEvent& e) {
    if (e.Button == Qt::RightButton) {
        if (Options().CancelAction == TCancelAction::mpxRightButton && !m_region.empty()) Finish(false);
        return;
    }
    // A press at A gives A, A, A; moving to B gives A, A, B; a press there appends another B,
    // which then follows the mouse.
    if (m_region.empty()) m_region.assign(3, e.At);
    else m_region.push_back(e.At);
    Select();
}

void TRegionTool::Move(const TMapToolEvent& e) {
    if (m_region.size() < 2) return;
    m_region.back() = e.At;
    Select();
}

void TRegionTool::DoubleClick(const TMapToolEvent&) {
    if (Options().CancelAction == TCancelAction::mpxDblClick && !m_region.empty()) Finish(false);
}

// ---- a rectangle ---------------------------------------------------------------------------------

TRegionRectTool::TRegionRectTool(TMapWidget& widget) : TRegionToolBase(widget, iRegionRect) {}

void TRegionRectTool::Press(const TMapToolEvent& e) {
    if (e.Button != Qt::LeftButton || !m_region.empty()) return;
    m_region.assign(4, e.At);
    Repaint();
}

void TRegionRectTool::Move(const TMapToolEvent& e) {
    if (m_region.size() != 4 || e.Button != Qt::LeftButton) return;
    const TMapPoint p0 = m_region[0];
    // Corners go round in order so the sides do not cross: from (10, 10) to (50, 30) they are (10,
    // 10), (50, 10), (50, 30), (10, 30).
    m_region[1] = {e.At.X, p0.Y};
    m_region[2] = e.At;
    m_region[3] = {p0.X, e.At.Y};
    Repaint();
}

// A click without a move also finishes, with four equal corners.
void TRegionRectTool::Release(const TMapToolEvent&) {
    if (m_region.empty()) return;
    Finish(true);
}

}  // namespace urbis
