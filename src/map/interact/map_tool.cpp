/*
 * Turns mouse and key events into the map control's gestures: picking and editing objects,
 * dragging the view, zooming by lens and measuring a line. TMapToolRegistry::Create looks an
 * instrument up in one shared table of makers and falls back to a plain TMapTool that ignores
 * input. Each tool keeps its gesture between Press, Move and Release, reaches the map, view and
 * options through the widget, and asks for a repaint after a change. Lens and measuring points are
 * held in map units and converted to client pixels only in Paint, so the overlays stay on the map
 * when the view changes.
 */
#include "map/interact/map_tool.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>

#include "map/interact/edit_tools.h"
#include "map/interact/graph_tools.h"
#include "map/interact/map_widget.h"
#include "map/interact/region_tools.h"
#include "map/interact/selection_overlay.h"

namespace urbis {

// ---- the base --------------------------------------------------------------------------------

int TMapTool::IdleCursor() const { return crDefault; }

TDataMap& TMapTool::Map() const { return m_widget.Map(); }

TMapView& TMapTool::View() const { return m_widget.View(); }

const TInteractOptions& TMapTool::Options() const { return m_widget.Interact; }

void TMapTool::Repaint() const { m_widget.update(); }

// ---- the registry ----------------------------------------------------------------------------

namespace {

template <class Tool>
std::unique_ptr<TMapTool> Make(TMapWidget& widget) {
    return std::make_unique<Tool>(widget);
}

// The instrument is a template argument so that each instantiation is a plain function fitting
// TMaker, while six instruments share the one TDrawTool class.
template <TInstrument instrument>
std::unique_ptr<TMapTool> Draw(TMapWidget& widget) {
    return std::make_unique<TDrawTool>(widget, instrument);
}

// The table is a function-local static, built at the first call, so a Register made during static
// initialisation elsewhere still finds it filled. Callers get a reference to the table itself, and
// nothing here locks it.
std::map<TInstrument, TMapToolRegistry::TMaker>& Makers() {
    // The built instruments; the editing ones come as their tools are written.
    static std::map<TInstrument, TMapToolRegistry::TMaker> makers = {
        {iPick, Make<TEditPickTool>},
        {iPolygon, Draw<iPolygon>}, {iLine, Draw<iLine>}, {iBezier, Draw<iBezier>}, {iBezierFill, Draw<iBezierFill>},
        {iRectangle, Draw<iRectangle>}, {iEllipse, Draw<iEllipse>},
        {iText, Make<TTextTool>}, {iBitmap, Make<TBitmapTool>}, {iZametka, Make<TNoteTool>},
        {iDragMap, Make<TDragMapTool>},
        {iLinza, Make<TLensTool>},
        {iMeasure, Make<TMeasureTool>},
        {iRegion, Make<TRegionTool>},
        {iRegionRect, Make<TRegionRectTool>},
        {iGraphVertex, Make<TGraphVertexTool>},
        {iGraphEdge, Make<TGraphEdgeTool>},
        {iGraphModify, Make<TGraphModifyTool>},
    };
    return makers;
}

}  // namespace

// The old entry has to be erased first, because emplace leaves an existing key untouched. With an
// empty maker the instrument ends up without an entry, and Create then gives it the base tool. The
// returned maker can be registered again to undo the change.
TMapToolRegistry::TMaker TMapToolRegistry::Register(TInstrument instrument, TMaker maker) {
    auto& makers = Makers();
    TMaker previous;
    if (auto it = makers.find(instrument); it != makers.end()) {
        previous = std::move(it->second);
        makers.erase(it);
    }
    if (maker) makers.emplace(instrument, std::move(maker));
    return previous;
}

// Never returns null: a maker that yields a null tool is treated like a missing one.
std::unique_ptr<TMapTool> TMapToolRegistry::Create(TInstrument instrument, TMapWidget& widget) {
    const auto& makers = Makers();
    if (auto it = makers.find(instrument); it != makers.end())
        if (std::unique_ptr<TMapTool> tool = it->second(widget)) return tool;
    return std::make_unique<TMapTool>(widget, instrument);
}

// ---- picking -----------------------------------------------------------------------------------

TPickTool::TPickTool(TMapWidget& widget) : TMapTool(widget, iPick) {}

namespace {

bool WithinHandle(QPointF handle, QPoint client, int s) { return OnHandle(handle, client, s); }

}  // namespace

QPoint TPickTool::Global(QPoint client) const { return Widget().mapToGlobal(client); }

// Handles are compared in client pixels, so their size on screen doesn't change with the scale.
// Going from the last node down, the later of two overlapping nodes wins. The test `k-- > 0` keeps
// the unsigned index from wrapping and runs no step for an empty object.
int32_t TPickTool::NodeAt(QPoint client) const {
    const auto points = Map().Buffer().Points();
    for (size_t k = points.size(); k-- > 0;)
        if (WithinHandle(Widget().ToClient(points[k]), client, Map().Options.SizeRect)) return static_cast<int32_t>(k);
    return -1;
}

bool TPickTool::OnCentre(QPoint client) const {
    const TMpxMapObjectMem& rec = Map().Buffer();
    return WithinHandle(Widget().ToClient({rec.CenterX, rec.CenterY}), client, Map().Options.SizeRect);
}

// The order matters: the centre or node handles of the selected object come first and end the
// press, then a left press steps the editing mode, and only then is an object picked. TypeOperand
// 1 enables the node handles and 2 the centre; objects that are locked out skip both.
void TPickTool::Press(const TMapToolEvent& e) {
    TMapEditor& editor = Widget().Editor();
    TDataMap& map = Map();
    const bool editing = map.Options.mpEdit;
    const bool selected = map.SelectedObject && editor.HasObject();
    const bool right = e.Button == Qt::RightButton;
    if (editing && selected && !editor.LockedOut(map.Buffer())) {
        if (editor.TypeOperand == 2 && OnCentre(e.Client)) {
            // A left press here drags the centre (the editing instruments).
            if (right) Widget().Menus().PopupCentreMenu(Global(e.Client));
            return;
        }
        if (editor.TypeOperand == 1 && TMapEditor::HasNodes(map.Buffer().Kind)) {
            if (const int32_t node = NodeAt(e.Client); node >= 0) {
                // Set before the callback and the menu, so that both find the pressed node as the
                // current one.
                editor.CurrentNode = node;
                if (!right && Widget().OnNodeClick) Widget().OnNodeClick(map.Buffer(), node);
                // A Bézier's menu opens on its anchors only.
                if (right && (!TMapEditor::IsBezier(map.Buffer().Kind) || node % 3 == 0))
                    Widget().Menus().PopupNodeMenu(Global(e.Client));
                Repaint();
                return;
            }
        }
    }
    if (editing && selected && !right) {
        // Pressing the selected object again steps its editing mode.
        const uint8_t kind = map.Buffer().Kind;
        // A reference, so the assignments below change the editor's mode itself. Most kinds go 0,
        // 1, 2 and back to 0; bitmaps, ellipses and groups switch between 0 and 2, and a cZametka
        // stays at 1. Text never rests at 0: from 2 it wraps to 0 and is moved on to 1.
        int32_t& mode = editor.TypeOperand;
        if (kind == cZametka) mode = 1;
        else if (kind == cBitmap || kind == cEllipse || kind == cGroup) mode = mode == 0 ? 2 : 0;
        else mode = (mode + 1) % 3;
        if (kind == cText && mode == 0) mode = 1;
    }
    // Shift counts for left presses only. A negative index means nothing was hit: no drag origin
    // is set and no menu opens, but OnPick is still told.
    const int32_t index = editor.Pick(e.At.X, e.At.Y, !right && (e.Modifiers & Qt::ShiftModifier));
    if (index >= 0) Widget().SetDragOrigin(e.At);
    if (index >= 0 && right) Widget().Menus().PopupObjectMenu(Global(e.Client));
    Repaint();
    if (Widget().OnPick) Widget().OnPick(index);
}

// ---- dragging the map ----------------------------------------------------------------------------

TDragMapTool::TDragMapTool(TMapWidget& widget) : TMapTool(widget, iDragMap) {}

int TDragMapTool::IdleCursor() const { return crHand; }

void TDragMapTool::Press(const TMapToolEvent& e) {
    m_dragging = true;
    if (Widget().OnBeforeScroll) Widget().OnBeforeScroll();
    // Read after OnBeforeScroll, so a view change made in that callback is part of the starting
    // point.
    m_centre = View().ViewCentre();
    m_press = e.Client;
}

// Each position is worked out from the press, not from the previous move, so rounding doesn't add
// up over a long drag.
void TDragMapTool::Move(const TMapToolEvent& e) {
    if (!m_dragging) return;
    // The client's pixels are the interface's: the view's are the device's.
    const double k = View().MapUnits(Widget().devicePixelRatioF());
    // The centre moves against the mouse, which makes the map follow it: at 2 map units a pixel,
    // 10 pixels to the right take the centre 20 units to the left.
    const float cx = static_cast<float>(m_centre.X - (e.Client.x() - m_press.x()) * k);
    const float cy = static_cast<float>(m_centre.Y - (e.Client.y() - m_press.y()) * k);
    const TDataMap& map = Map();
    // A centre outside the map's bounds drops the whole move instead of being clamped; the drag
    // goes on, and a later move back inside takes effect. A map without objects isn't limited.
    if (map.Options.LockScrollOutMap && map.ObjectCount() > 0 &&
        (cx < map.MinX() || cx > map.MaxX() || cy < map.MinY() || cy > map.MaxY()))
        return;
    View().MoveTo(View().Scale(), cx, cy);
    Repaint();
}

void TDragMapTool::Release(const TMapToolEvent&) {
    // A release that ends edge scrolling belongs to the scrolling, which
    // tells its own end.
    if (!Widget().EdgeScrolling()) EndDrag();
}

void TDragMapTool::Deactivate() { EndDrag(); }

void TDragMapTool::Leave() { m_dragging = false; }

// Reached from both Release and Deactivate. The flag is cleared before the callback, so a callback
// that leads back here doesn't announce the end twice.
void TDragMapTool::EndDrag() {
    if (!m_dragging) return;
    m_dragging = false;
    if (Widget().OnAfterScroll) Widget().OnAfterScroll();
}

// ---- the lens ------------------------------------------------------------------------------------

TLensTool::TLensTool(TMapWidget& widget) : TMapTool(widget, iLinza) {}

int TLensTool::IdleCursor() const { return crLens; }

void TLensTool::Hide() {
    if (!m_visible) return;
    m_visible = false;
    Repaint();
}

void TLensTool::Press(const TMapToolEvent& e) {
    if (e.Button == Qt::LeftButton) {
        // Both corners start at the press, so a click without a move leaves an empty rectangle,
        // which Finish takes for a click.
        m_a = m_b = e.At;
        m_visible = true;
        Repaint();
        return;
    }
    // Out by the factor a click zooms in by, so that a left click and then
    // a right one come back to the scale they started from.
    const double scale = View().Scale();
    // With LinzaDouble on, a right click takes a scale of 300 to 150, and a left click brings it
    // back to 300.
    const double factor = Options().LinzaDouble ? 2 : 1 + Options().StepLinza / 100;
    // A zero step gives a factor of 1, and the click then does nothing.
    if (factor > 1 && scale / factor > 0) Widget().CentreOn(e.At.X, e.At.Y, scale / factor);
}

void TLensTool::Move(const TMapToolEvent& e) {
    // A right press during the rectangle freezes it until the release.
    if (e.Button == Qt::RightButton || !m_visible) return;
    m_b = e.At;
    Repaint();
}

void TLensTool::Release(const TMapToolEvent& e) {
    if (m_visible) Finish(e);
}

void TLensTool::Finish(const TMapToolEvent& e) {
    m_visible = false;
    // A rectangle too small to mean one is a click.
    const float w = std::fabs(m_b.X - m_a.X), h = std::fabs(m_b.Y - m_a.Y);
    // The sides are in map units, and both must reach 7: a rectangle of 40 by 5 is still a click,
    // zooming at the point of release.
    if (w >= 7 && h >= 7) {
        // The corners are sorted because the rectangle may have been drawn in any direction.
        View().FitRect(std::min(m_a.X, m_b.X), std::min(m_a.Y, m_b.Y), std::max(m_a.X, m_b.X), std::max(m_a.Y, m_b.Y));
        Widget().RequestRedraw();
        return;
    }
    const double scale = View().Scale();
    // A StepLinza of 50 at scale 200 adds 100, giving 300. The result is capped at 100000.
    const double step = Options().LinzaDouble ? scale : scale * Options().StepLinza / 100;
    Widget().CentreOn(e.At.X, e.At.Y, std::min(scale + step, 100000.0));
}

void TLensTool::Paint(QPainter& p) {
    if (!m_visible) return;
    const QRectF r = QRectF(Widget().ToClient(m_a), Widget().ToClient(m_b)).normalized();
    p.setPen(QPen(Qt::black, Options().WidthRectLinza, Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    // White dots over the solid black line keep the frame visible on both dark and light maps.
    p.setPen(QPen(Qt::white, Options().WidthRectLinza, Qt::DotLine));
    p.drawRect(r);
}

// ---- measuring ---------------------------------------------------------------------------------

TMeasureTool::TMeasureTool(TMapWidget& widget) : TMapTool(widget, iMeasure) {}

// A Mashtab of 5000 gives 5 metres a unit; zero or less means no usable scale, and lengths stay in
// map units.
double TMeasureTool::MetresPerUnit() const {
    const int32_t mashtab = Map().Header().Mashtab;
    return mashtab > 0 ? mashtab / 1000.0 : 1.0;
}

double TMeasureTool::Length(bool lastSegmentOnly) const {
    double sum = 0;
    // For the last segment the loop starts at the last vertex. With 1 metre a unit, the points
    // (0,0), (3,4), (3,10) give 11 for the whole line and 6 for the last segment. Fewer than two
    // points give 0.
    for (size_t i = lastSegmentOnly && m_line.size() >= 2 ? m_line.size() - 1 : 1; i < m_line.size(); ++i)
        sum += std::hypot(m_line[i].X - m_line[i - 1].X, m_line[i].Y - m_line[i - 1].Y);
    return sum * MetresPerUnit();
}

// Called after each change to the line that leaves it standing. The text holds the last segment
// only, while OnMeasure gets the total as well.
void TMeasureTool::Changed() {
    const double last = Length(true);
    m_text = QStringLiteral("L= ") + QString::number(last, 'f', 1) + QStringLiteral(" m.");
    if (Widget().OnMeasure) Widget().OnMeasure(Length(false), last, m_text);
    Repaint();
}

// The text of the last measurement stays for the host to read; only the line goes.
void TMeasureTool::Clear() {
    m_line.clear();
    Repaint();
}

void TMeasureTool::Deactivate() {
    if (!m_line.empty()) Clear();
}

// A later left press fixes the vertex that was following the mouse and appends a new one to follow
// it, so three clicks leave four points. Other buttons clear the line only when CancelAction says
// so.
void TMeasureTool::Press(const TMapToolEvent& e) {
    if (e.Button != Qt::LeftButton) {
        if (Options().CancelAction == TCancelAction::mpxRightButton) Clear();
        return;
    }
    // The first click fixes the start and a second vertex that follows the mouse.
    if (m_line.empty()) m_line = {e.At, e.At};
    else m_line.push_back(e.At);
    Changed();
}

void TMeasureTool::Move(const TMapToolEvent& e) {
    if (m_line.size() < 2) return;
    m_line.back() = e.At;
    Changed();
}

void TMeasureTool::DoubleClick(const TMapToolEvent&) {
    if (Options().CancelAction == TCancelAction::mpxDblClick) Clear();
}

void TMeasureTool::Key(QKeyEvent*) {
    // Any key takes back the last fixed vertex; the one under the mouse stays.
    if (m_line.size() <= 2) return;
    // The vertex under the mouse overwrites the last fixed one, and the spare copy is dropped: A,
    // B, C, mouse becomes A, B, mouse. The start can't be taken back this way.
    m_line[m_line.size() - 2] = m_line.back();
    m_line.pop_back();
    Changed();
}

void TMeasureTool::Paint(QPainter& p) {
    if (m_line.size() < 2) return;
    QPolygonF line;
    for (const auto& pt : m_line) line << Widget().ToClient(pt);
    p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);
    p.setPen(QPen(Options().MeasureColor, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Leaves out the last point, so the segment still following the mouse can be drawn in yellow
    // over the same black outline.
    p.drawPolyline(line.mid(0, line.size() - 1));
    p.setPen(QPen(Qt::yellow, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(line[line.size() - 2], line.back());
    if (!Options().ShowMeasure) return;
    if (Options().MeasureType == TMeasureType::mpxMeasureHint) PaintHints(p, line);
    else PaintLastSegmentText(p, line);
}

void TMeasureTool::PaintHints(QPainter& p, const QPolygonF& line) const {
    // At every vertex, the distance from the start in a small callout.
    QFont font(QStringLiteral("Arial Cyr"));
    font.setPixelSize(13);
    p.setFont(font);
    double walked = 0;
    const double metres = MetresPerUnit();
    const QColor hint = Options().MeasureHintColor;
    for (size_t i = 0; i < m_line.size(); ++i) {
        // The running sum labels each vertex with its distance from the start. Labels change to
        // kilometres at 1000 metres: 1234 reads "1.23 km.".
        if (i > 0) walked += std::hypot(m_line[i].X - m_line[i - 1].X, m_line[i].Y - m_line[i - 1].Y) * metres;
        const QString text = walked < 1000 ? QString::number(walked, 'f', 0) + QStringLiteral(" m.")
                                           : QString::number(walked / 1000, 'f', 2) + QStringLiteral(" km.");
        const QPointF c = line[static_cast<int>(i)];
        for (const auto& [colour, width] : {std::pair{QColor(Qt::black), 5}, std::pair{hint, 3}}) {
            p.setPen(QPen(colour, width));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, 6, 6);
            p.drawLine(c + QPointF(0, -6), c + QPointF(0, -16));
        }
        const QSizeF size = p.fontMetrics().size(0, text);
        // Three pixels of padding on either side; the bottom edge lies 14 pixels above the vertex,
        // so it covers the tip of the stem, which ends at 16.
        const QRectF box(c.x() - size.width() / 2 - 3, c.y() - size.height() - 18, size.width() + 6, size.height() + 4);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(hint);
        p.drawRoundedRect(box, 5, 5);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, text);
    }
}

void TMeasureTool::PaintLastSegmentText(QPainter& p, const QPolygonF& line) const {
    // The text along the last segment, never upside down.
    QPointF a = line[line.size() - 2], b = line.back();
    double angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / M_PI;
    // Swapping the ends turns the direction by half a circle: 135 degrees becomes -45. Exactly -90
    // becomes 90, so vertical segments read the same way whichever end came first.
    if (angle > 90 || angle <= -90) {
        std::swap(a, b);
        angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / M_PI;
    }
    QFont font(QStringLiteral("Arial Cyr"));
    font.setPixelSize(Options().MeasureFontSize);
    QPainterPath path;
    const double w = QFontMetricsF(font).horizontalAdvance(m_text);
    // Centred on the origin with the baseline 4 pixels above it; the translation and rotation
    // below then place it over the segment's middle.
    path.addText(-w / 2, -4, font, m_text);
    p.save();
    p.translate((a + b) / 2);
    p.rotate(angle);
    p.setPen(QPen(Qt::black, 4));
    // The outline goes first, and the white fill then covers its inner half, leaving a thin black
    // rim around the letters.
    p.drawPath(path);
    p.fillPath(path, Qt::white);
    p.restore();
}

}  // namespace urbis
