/*
 * Turns Qt's paint, mouse, key and timer events into work for the view, the painter and the
 * current tool. Events arrive in logical client pixels, while the view and the painted picture
 * count device pixels, so the conversions pass through Dpr(). A press goes first to the host's
 * hook, then to middle or edge scrolling, and reaches the tool only if neither takes it; while one
 * of the scroll timers runs, the tool gets no moves. Changes to the map or view mark the picture
 * stale or call update(), and paintEvent then composes the picture and lays the overlays on it.
 */
#include "map/interact/map_widget.h"

#include "map/interact/edit_tools.h"
#include "map/interact/map_tool.h"
#include "map/render/graph_painter.h"
#include "map/interact/selection_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

// The cursor pictures live in this library's resources; a static library
// must ask for them by name (at global scope, where the name is declared).
static void InitCursorResources() { Q_INIT_RESOURCE(cursors); }

namespace urbis {

// ---- cursors ---------------------------------------------------------------------------------

namespace {

// Draws one of the SVG resources into a transparent 32 by 32 picture, turned clockwise by the
// angle in degrees about its middle.
QPixmap CursorPicture(const QString& name, qreal angle = 0) {
    QSvgRenderer svg(QStringLiteral(":/urbis/cursors/") + name);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (angle != 0) {
        // The painter applies these to the drawing in reverse order: the middle (16, 16) goes to
        // the origin, the picture turns there, and it goes back. The west arrow's tip at (3, 16)
        // turned by 90 lands at (16, 3), which is the hot spot listed for crNorth.
        p.translate(16, 16);
        p.rotate(angle);
        p.translate(-16, -16);
    }
    svg.render(&p);
    return pixmap;
}

}  // namespace

// Each number is drawn on its first request and then served from a cache that lasts for the whole
// run. The cache has no lock and QPixmap belongs to the GUI thread, so call this from there only.
QCursor MapCursor(int number) {
    static std::map<int, QCursor> cursors;
    if (auto it = cursors.find(number); it != cursors.end()) return it->second;
    QCursor cursor(Qt::ArrowCursor);
    // The edge arrows: the west arrow turned, its hot spot at the tip.
    static const std::map<int, std::pair<qreal, QPoint>> arrows = {
        {crWest, {0, {3, 16}}},        {crNorth, {90, {16, 3}}},      {crEast, {180, {28, 16}}},
        {crSouth, {270, {16, 28}}},    {crNorthWest, {45, {6, 6}}},   {crNorthEast, {135, {25, 6}}},
        {crSouthEast, {225, {25, 25}}}, {crSouthWest, {315, {6, 25}}},
    };
    if (auto a = arrows.find(number); a != arrows.end())
        cursor = QCursor(CursorPicture(QStringLiteral("arrow.svg"), a->second.first), a->second.second.x(),
                         a->second.second.y());
    else if (number == crRuler)
        cursor = QCursor(CursorPicture(QStringLiteral("ruler.svg")), 8, 8);
    else if (number == crPointer)
        cursor = QCursor(CursorPicture(QStringLiteral("pointer.svg")), 2, 2);
    else if (number == crLens)
        cursor = QCursor(CursorPicture(QStringLiteral("lens.svg")), 12, 12);
    else if (number == crHand)
        cursor = QCursor(CursorPicture(QStringLiteral("hand.svg")), 15, 15);
    else if (number == crRotate)
        cursor = QCursor(CursorPicture(QStringLiteral("rotate.svg")), 16, 16);
    else if (number == crMovePixel)
        cursor = QCursor(CursorPicture(QStringLiteral("movepixel.svg")), 16, 16);
    else if (number == crEyedropper)
        cursor = QCursor(CursorPicture(QStringLiteral("eyedropper.svg")), 3, 29);
    else if (number >= crScrollLeft && number <= crScrollLeftDown) {
        // The west picture turned to the direction; its hot spot is the dot.
        static const qreal kAngles[] = {0, 90, 180, 270, 45, 135, 225, 315};
        // The index is the distance from crScrollLeft, so kAngles must keep the order of the enum
        // from crScrollLeft to crScrollLeftDown: crScrollRightDown is 1017 - 1011 = 6, which gives
        // 225 degrees. A new direction needs an entry here as well as in the enum.
        cursor = QCursor(CursorPicture(QStringLiteral("scroll.svg"), kAngles[number - crScrollLeft]), 16, 16);
    } else {
        static const std::map<int, Qt::CursorShape> kShapes = {
            {crSizeNESW, Qt::SizeBDiagCursor}, {crSizeNS, Qt::SizeVerCursor}, {crSizeNWSE, Qt::SizeFDiagCursor},
            {crSizeWE, Qt::SizeHorCursor},     {crSizeAll, Qt::SizeAllCursor}};
        // A number in none of the tables, crDefault among them, keeps the arrow set at the start,
        // and that answer is cached too.
        if (auto shape = kShapes.find(number); shape != kShapes.end()) cursor = QCursor(shape->second);
    }
    cursors.emplace(number, cursor);
    return cursor;
}

// ---- the widget ------------------------------------------------------------------------------

TMapWidget::TMapWidget(QWidget* parent) : QWidget(parent) {
    InitCursorResources();
    m_map.SetTextMeasurer(&m_measurer);
    // Must be set before the listener is added, because MashtabChanged uses the pointer without a
    // check.
    m_printScale.Settings = &PrinterSettings;
    m_map.AddRedrawListener(&m_printScale);
    // Each of these is built on references to the ones before it, so the order of creation is
    // fixed, and the destructor takes them down in reverse.
    m_view = std::make_unique<TMapView>(m_map);
    m_search = std::make_unique<TMapSearch>(m_map, *m_view);
    m_painter = std::make_unique<TMapPainter>(m_map, *m_view, *m_search);
    m_painter->OnRepaint = [this] { update(); };
    m_graph.OnChanged = [this] { update(); };
    m_editor = std::make_unique<TMapEditor>(m_map, *m_search);
    // A full redraw marks the picture stale so that it is rebuilt, while a box redraw only asks
    // for a paint. The box itself is not used: the whole widget is repainted.
    m_editor->OnFullRedraw = [this] { RequestRedraw(); };
    m_editor->OnRedrawBox = [this](const TMapBox&) { update(); };
    m_editor->OnPressEnd = [this] { m_pressed = false; };
    m_menus = std::make_unique<TMapMenus>(*m_editor, this);
    // Without tracking, Qt sends moves only while a button is held, and neither the hover cursors
    // nor the edge arrows would show.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(50, 50);
    m_edgeTimer.setInterval(Interact.DelayScroll);
    connect(&m_edgeTimer, &QTimer::timeout, this, [this] { EdgeStep(); });
    connect(&m_middleTimer, &QTimer::timeout, this, [this] { MiddleStep(); });
    // Comes after the parts above because a tool is made with this widget and may reach for them.
    // From here on m_tool is not null, and the event handlers rely on that without checking.
    m_tool = &ToolFor(m_instrument);
    m_tool->Activate();
    IdleCursor();
}

// The tools in m_tools go only after this body has run, together with the other members, so a
// tool's destructor must not use the view, the search, the painter or the editor.
TMapWidget::~TMapWidget() {
    // The painter and the search leave the map's hooks before the map goes,
    // and the editor's history before them.
    m_menus.reset();
    m_editor.reset();
    m_painter.reset();
    m_search.reset();
    m_view.reset();
    // m_printScale is declared after m_map and so is destroyed before it; the map must not be left
    // holding a pointer to it.
    m_map.RemoveRedrawListener(&m_printScale);
}

// Rounds to the nearest device pixel, halves away from zero: at a ratio of 1.5, a logical 101
// becomes 151.5 and then 152.
QPoint TMapWidget::DevicePixel(QPointF logical) const {
    return QPoint(static_cast<int>(std::lround(logical.x() * Dpr())), static_cast<int>(std::lround(logical.y() * Dpr())));
}

// Not rounded to whole device pixels, unlike DevicePixel, so fractions of a pixel survive into the
// map point. The view converts x and y in place.
TMapPoint TMapWidget::ToMap(QPointF client) const {
    float x = static_cast<float>(client.x() * Dpr()), y = static_cast<float>(client.y() * Dpr());
    m_view->ScreenToMap(x, y);
    return {x, y};
}

QPointF TMapWidget::ToClient(const TMapPoint& p) const {
    float x = p.X, y = p.Y;
    m_view->MapToScreen(x, y);
    return {x / Dpr(), y / Dpr()};
}

void TMapWidget::RequestRedraw() {
    // Requests merge: however many come before the next paint, it rebuilds the picture once.
    m_painter->Invalidate();
    update();
}

// Reads the map point under the pixel before and after the change of scale and shifts the window
// by the difference. If X was 1000 and is 1200 after zooming, XWind moves by -200. As both points
// are read back from the view, the shift fits the scale it really took.
void TMapWidget::ZoomAt(QPoint client, double factor) {
    const TMapPoint before = ToMap(client);
    // Painting is held back while scale and origin change one after another, so that no state in
    // between is shown. Every way out of this stretch has to reach UnlockPainting.
    m_painter->LockPainting();
    m_view->SetScale(m_view->Scale() * factor);
    const TMapPoint after = ToMap(client);
    m_view->SetXWind(m_view->XWind() + (before.X - after.X));
    m_view->SetYWind(m_view->YWind() + (before.Y - after.Y));
    m_painter->UnlockPainting();
    RequestRedraw();
}

void TMapWidget::CentreOn(float x, float y, double scale) {
    // Asked for by the user or the program, so it goes there at once (the
    // scroll lock only holds back scrolling and dragging).
    m_view->SetScale(scale);
    // The scale is set first because the half width and half height are taken in map units at the
    // new scale. If the client spans 4000 units, the left edge goes to x - 2000.
    m_view->SetOrigin(static_cast<float>(x - m_view->MapUnits(m_view->ClientWidth()) / 2),
                      static_cast<float>(y - m_view->MapUnits(m_view->ClientHeight()) / 2));
    RequestRedraw();
}

void TMapWidget::ShowRect(const QRect& client) {
    if (m_editor->SelectionList().size() > 1) update();
    else update(client.intersected(rect()));
}

void TMapWidget::TellDragObject(const TMapPoint& mouse) {
    if (OnDragObject) OnDragObject(std::hypot(mouse.X - m_dragOrigin.X, mouse.Y - m_dragOrigin.Y));
}

void TMapWidget::TellEndDragObject() {
    if (OnEndDragObject) OnEndDragObject();
}

TMapToolEvent TMapWidget::ToolEvent(QPoint client, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) const {
    TMapToolEvent e{client, ToMap(client), {}, button, modifiers};
    e.Cell = e.At;
    // Snaps to a multiple of three client pixels, so (101, 47) becomes (99, 45); At keeps the
    // exact point. The remainder takes the sign of the coordinate, so left of the control -4 goes
    // to -3, towards zero.
    if (Interact.MoveCell) e.Cell = ToMap(QPoint(client.x() - client.x() % 3, client.y() - client.y() % 3));
    return e;
}

TMapTool& TMapWidget::ToolFor(TInstrument instrument) {
    // The lookup creates an empty slot for an instrument not used before, and the reference lets
    // the new tool be stored straight into it. The slot is dereferenced on return, so the registry
    // must supply a tool for the instrument.
    std::unique_ptr<TMapTool>& tool = m_tools[instrument];
    if (!tool) tool = TMapToolRegistry::Create(instrument, *this);
    return *tool;
}

void TMapWidget::SetInstrument(TInstrument instrument) {
    TMapTool& next = ToolFor(instrument);
    if (&next == m_tool) {
        // Choosing the current instrument again does not end and restart its tool; the tool
        // decides in Reselect what that means.
        m_tool->Reselect();
    } else {
        // The tool left ends its gesture while it is still the current one.
        m_tool->Deactivate();
        m_instrument = instrument;
        m_tool = &next;
        m_tool->Activate();
    }
    IdleCursor();
    // The objects' points are drawn for some instruments only.
    if (m_map.Options.ShowPointsObject) m_painter->Invalidate();
    update();
    // Fired last, when the tool and the cursor are already settled, and also when the same
    // instrument was chosen again.
    if (OnChangeInstrument) OnChangeInstrument();
}

// ---- painting --------------------------------------------------------------------------------

void TMapWidget::resizeEvent(QResizeEvent*) {
    // The picture is kept in device pixels, so a high-density screen gets a
    // crisp map of the same area as at one device pixel to the interface's.
    m_view->OutputFactor = static_cast<float>(Dpr());
    m_view->SetClientSize(DevicePixel(QPointF(width(), height())).x(), DevicePixel(QPointF(width(), height())).y());
    m_painter->Invalidate();
}

void TMapWidget::paintEvent(QPaintEvent*) {
    const QSize device = QSize(DevicePixel(QPointF(width(), height())).x(), DevicePixel(QPointF(width(), height())).y());
    // The device pixel ratio can change without a resize, for instance when the window moves to
    // another screen, so size and ratio are compared again on every paint.
    if (m_view->ClientWidth() != device.width() || m_view->ClientHeight() != device.height() ||
        m_view->OutputFactor != static_cast<float>(Dpr())) {
        m_view->OutputFactor = static_cast<float>(Dpr());
        m_view->SetClientSize(device.width(), device.height());
    }
    if (m_painter->InterfaceScale != Dpr()) {
        // Labels and icons follow the interface's scale.
        m_painter->InterfaceScale = Dpr();
        m_painter->FullRedraw();
    }
    // Composed straight into the backing store, which is already the
    // composition buffer: no copy of a whole screen on every paint.
    QPainter p(this);
    p.save();
    // With this scale one painter unit is one device pixel, the unit the picture is kept in: at a
    // ratio of 1.5, a widget 800 wide has a picture 1200 wide, and 1200 / 1.5 is 800 again. The
    // restore below returns to logical pixels for the overlays.
    p.scale(1 / Dpr(), 1 / Dpr());
    m_painter->Compose(p);
    p.restore();
    DrawOverlays(p);
}

// Later layers cover earlier ones: the graph, the selection, the tool's own drawing, the
// middle-scroll mark, then the host's. Only the graph is drawn in device pixels, since the view's
// transform and client size are in them; the rest use client coordinates.
void TMapWidget::DrawOverlays(QPainter& p) {
    p.save();
    p.scale(1 / Dpr(), 1 / Dpr());
    PaintGraph(p, m_graph, m_view->Transform(), QSize(m_view->ClientWidth(), m_view->ClientHeight()),
               m_instrument == iGraphEdge);
    p.restore();
    PaintSelectionOverlay(p, *m_editor, [this](const TMapPoint& at) { return ToClient(at); },
                          m_painter->BackgroundColor);
    p.setRenderHint(QPainter::Antialiasing);
    m_tool->Paint(p);
    if (MiddleScrolling()) {
        // Loaded once, on the first middle scroll; this relies on the constructor having
        // registered the resources.
        static QSvgRenderer glyph(QStringLiteral(":/urbis/cursors/scrollm.svg"));
        glyph.render(&p, QRectF(m_anchor.x() - 16, m_anchor.y() - 16, 32, 32));
    }
    if (OnPaintOverlay) {
        p.save();
        OnPaintOverlay(p);
        p.restore();
    }
}

// ---- measuring ---------------------------------------------------------------------------------

const TMeasureTool* TMapWidget::MeasureTool() const {
    // The measuring tool drops its line when left, so the one kept answers
    // for the control whichever instrument is current.
    auto it = m_tools.find(iMeasure);
    // Null when the measuring tool has not been made yet, or is of another class; the three
    // callers below answer that with an empty line, 0 and an empty text.
    return it == m_tools.end() ? nullptr : dynamic_cast<const TMeasureTool*>(it->second.get());
}

const std::vector<TMapPoint>& TMapWidget::MeasureLine() const {
    // Static, so that the reference returned stays valid when there is no tool to own a line.
    static const std::vector<TMapPoint> kNone;
    const TMeasureTool* tool = MeasureTool();
    return tool ? tool->Line() : kNone;
}

double TMapWidget::MeasureLength(bool lastSegmentOnly) const {
    const TMeasureTool* tool = MeasureTool();
    return tool ? tool->Length(lastSegmentOnly) : 0.0;
}

QString TMapWidget::MeasureText() const {
    const TMeasureTool* tool = MeasureTool();
    return tool ? tool->Text() : QString();
}

// ---- cursors and edge zones --------------------------------------------------------------------

void TMapWidget::SetMapCursor(int cursor) {
    int wanted = cursor;
    bool active = false;
    // The host is asked on every call, even if the cursor then stays the same. What it chooses is
    // what m_cursor keeps, so CurrentCursor reports the host's cursor and not the one proposed.
    if (OnCursorChange) OnCursorChange(wanted, active);
    const int chosen = active ? wanted : cursor;
    if (chosen == m_cursor) return;
    m_cursor = chosen;
    setCursor(MapCursor(chosen));
}

void TMapWidget::IdleCursor() { SetMapCursor(m_tool->IdleCursor()); }

// The result is both the cursor to show and the key to the scroll direction; 0 means no zone. A
// border widens the band on its side: with a zone of 30 and a left border of 10, x from 0 to 40
// counts as left.
int TMapWidget::EdgeZone(QPoint c) const {
    if (Interact.ZoneScroll <= 0 || Interact.NoScroll) return 0;
    const int w = width(), h = height(), z = Interact.ZoneScroll;
    const bool left = c.x() >= 0 && c.x() <= z + Interact.BorderLeft;
    const bool right = c.x() >= w - z - Interact.BorderRight && c.x() <= w;
    const bool top = c.y() >= 0 && c.y() <= z + Interact.BorderTop;
    const bool bottom = c.y() >= h - z - Interact.BorderBottom && c.y() <= h;
    const bool midY = c.y() >= h / 3 && c.y() <= h - h / 3, midX = c.x() >= w / 3 && c.x() <= w - w / 3;
    // The middle third of a side scrolls straight and the outer thirds scroll diagonally. In a 900
    // by 600 widget with 30-pixel zones and no borders, (10, 300) is west while (10, 100) and
    // (200, 10) are both north-west. The straight tests come first, so a point exactly on a
    // third's boundary goes straight.
    if (left && midY) return crWest;
    if (right && midY) return crEast;
    if (top && midX) return crNorth;
    if (bottom && midX) return crSouth;
    if ((left && c.y() <= h / 3) || (c.x() <= w / 3 && top)) return crNorthWest;
    if ((right && c.y() <= h / 3) || (c.x() >= w - w / 3 && top)) return crNorthEast;
    if ((right && c.y() >= h - h / 3) || (c.x() >= w - w / 3 && bottom)) return crSouthEast;
    if ((left && c.y() >= h - h / 3) || (c.x() <= w / 3 && bottom)) return crSouthWest;
    return 0;
}

void TMapWidget::EdgeStep() {
    // Asks for the pointer's position itself, because a mouse held still sends no moves. Outside
    // the zones a step does nothing, but the timer runs on, so scrolling resumes when the pointer
    // comes back.
    const int zone = EdgeZone(mapFromGlobal(QCursor::pos()));
    if (!zone) return;
    static const std::map<int, int> kDirections = {
        {crWest, sdLeft},         {crNorth, sdUp},          {crEast, sdRight},          {crSouth, sdDown},
        {crNorthWest, sdLeftUp}, {crNorthEast, sdRightUp}, {crSouthEast, sdRightDown}, {crSouthWest, sdLeftDown}};
    // at() throws for a missing key, so the table must hold every nonzero value that EdgeZone can
    // return.
    ScrollStep(kDirections.at(zone));
    m_edgeScrolled = true;
    SetMapCursor(zone);
}

void TMapWidget::ScrollStep(int direction) {
    const int step = static_cast<int>(std::lround(Interact.StepScroll * Dpr()));
    m_view->ScrollImage(direction, step, step);
    update();
}

bool TMapWidget::InActiveArea(QPoint c) const {
    // Only the margins the borders set are left out, so that on a side with
    // no margin a gesture may go on past the control's edge.
    const QMargins m(Interact.BorderLeft, Interact.BorderTop, Interact.BorderRight, Interact.BorderBottom);
    // With a left border of 10, x = 9 is outside and x = 10 inside; with a border of 0, even x =
    // -5 counts as inside.
    return !((m.left() > 0 && c.x() < m.left()) || (m.right() > 0 && c.x() > width() - m.right()) ||
             (m.top() > 0 && c.y() < m.top()) || (m.bottom() > 0 && c.y() > height() - m.bottom()));
}

int TMapWidget::HoverCursor(QPoint client) const {
    const int idle = m_tool->IdleCursor();
    // Handles count only when there is a selected object that may be edited, and never while the
    // instrument drags the map.
    if (m_instrument == iDragMap || !m_map.SelectedObject || !m_editor->HasObject()) return idle;
    const TMpxMapObjectMem& rec = m_map.Buffer();
    if (!m_map.Options.mpEdit || m_editor->LockedOut(rec)) return idle;
    const int s = m_map.Options.SizeRect;
    const TSelectionHandles handles = SelectionHandles(rec, [this](const TMapPoint& at) { return ToClient(at); });
    switch (m_editor->TypeOperand) {
        case 0: {
            // Corners 1 and 3 lie on one diagonal, 2 and 4 on the other; then the edges' middles.
            static const int kResize[] = {crSizeNWSE, crSizeNS, crSizeNESW, crSizeWE,
                                          crSizeNWSE, crSizeNS, crSizeNESW, crSizeWE};
            // kResize runs parallel to handles.Resize, with diagonal cursors at even indices and
            // straight ones at odd, so the handles' order and number must match it. Where handles
            // overlap, the first one wins.
            for (size_t k = 0; k < handles.Resize.size(); ++k)
                if (OnHandle(handles.Resize[k], client, s)) return kResize[k];
            break;
        }
        case 1:
            // The nodes the node instruments can take.
            if (TMapEditor::HasNodes(rec.Kind))
                for (const TMapPoint& node : rec.Points())
                    if (OnHandle(ToClient(node), client, s)) return crMovePixel;
            break;
        case 2:
            // The centre is tested before the corners, so on an object small enough for them to
            // overlap it takes the pointer.
            if (OnHandle(handles.Centre, client, s)) return crSizeAll;
            for (const QPointF& corner : handles.Corners)
                if (OnHandle(corner, client, s)) return crRotate;
            break;
        default:
            break;
    }
    return idle;
}

// ---- middle-button scrolling -----------------------------------------------------------------------

TMapWidget::TScrollMove TMapWidget::MiddleScrollMove(QPoint offset) {
    const int dx = offset.x(), dy = offset.y();
    // g is two thirds of the longer side, and a move is diagonal only if both sides exceed it.
    // (30, -25) gives g = 20 and goes right and up by 39, the rounded distance; (30, -10) also
    // gives 20 but goes right by 30.
    const int g = std::max(static_cast<int>(std::lround(2.0 * std::abs(dx) / 3)),
                           static_cast<int>(std::lround(2.0 * std::abs(dy) / 3)));
    const int diagonal = static_cast<int>(std::lround(std::hypot(dx, dy)));
    if (dx > g && dy < -g) return {crScrollRightUp, sdRightUp, diagonal};
    if (dx < -g && dy < -g) return {crScrollLeftUp, sdLeftUp, diagonal};
    if (dx < -g && dy > g) return {crScrollLeftDown, sdLeftDown, diagonal};
    if (dx > g && dy > g) return {crScrollRightDown, sdRightDown, diagonal};
    // Along the axis the mouse went farther on.
    if (dx == 0 && dy == 0) return {};
    // Equal sides get here only for offsets of one pixel each way, where g rounds up to 1 and no
    // side exceeds it; they scroll horizontally.
    if (std::abs(dx) >= std::abs(dy)) {
        if (dx > 0) return {crScrollRight, sdRight, dx};
        return {crScrollLeft, sdLeft, -dx};
    }
    if (dy < 0) return {crScrollUp, sdUp, -dy};
    return {crScrollDown, sdDown, dy};
}

void TMapWidget::StartMiddleScroll(QPoint anchor) {
    if (MiddleScrolling()) return;
    m_anchor = anchor;
    // The host is told before the timer starts, so MiddleScrolling() is still false inside this
    // hook. StopMiddleScroll fires the matching OnAfterScroll.
    if (OnBeforeScroll) OnBeforeScroll();
    m_middleTimer.setInterval(Interact.DelayScroll);
    m_middleTimer.start();
    update();
}

void TMapWidget::MiddleStep() {
    const TScrollMove move = MiddleScrollMove(m_mouse - m_anchor);
    if (move.Direction < 0) return;
    SetMapCursor(move.Cursor);
    // The distance from the anchor is the step of each tick, so scrolling speeds up as the mouse
    // moves away: 40 pixels at a ratio of 1.5 make 60 device pixels per tick.
    const int pixels = static_cast<int>(std::lround(move.Pixels * Dpr()));
    m_view->ScrollImage(move.Direction, pixels, pixels);
    update();
}

void TMapWidget::StopMiddleScroll() {
    if (!MiddleScrolling()) return;
    // The timer is also the flag behind MiddleScrolling(), so stopping it first lets the paint
    // asked for below leave out the anchor mark. Calls with no scroll under way return above and
    // do not reach the host.
    m_middleTimer.stop();
    IdleCursor();
    update();
    if (OnAfterScroll) OnAfterScroll();
}

void TMapWidget::StopEdgeScroll() {
    if (!m_edgeTimer.isActive()) return;
    m_edgeTimer.stop();
    // Set by EdgeStep once it has moved the view; a timer that never scrolled ends without
    // OnAfterScroll.
    if (m_edgeScrolled) {
        m_pressed = false;
        if (OnAfterScroll) OnAfterScroll();
    }
    m_edgeScrolled = false;
}

// ---- mouse and keys --------------------------------------------------------------------------------

void TMapWidget::mousePressEvent(QMouseEvent* e) {
    if (OnMouseDown) OnMouseDown(e);
    setFocus();
    m_pressed = true;
    m_mouse = e->position().toPoint();
    if (!InActiveArea(m_mouse)) {
        SetMapCursor(crDefault);
        return;
    }
    m_press = m_mouse;
    m_view->SetMousePosition(DevicePixel(m_mouse).x(), DevicePixel(m_mouse).y());
    if (e->button() == Qt::MiddleButton) {
        // Moves after middle scrolling still carry the button pressed before it.
        StartMiddleScroll(m_press);
        return;
    }
    if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
    m_button = e->button();
    // A press in an edge zone scrolls until the release instead.
    if (const int zone = EdgeZone(m_press)) {
        // A second button pressed during edge scrolling changes nothing, so OnBeforeScroll is not
        // fired twice for one scroll.
        if (m_edgeTimer.isActive()) return;
        m_edgeScrolled = false;
        if (OnBeforeScroll) OnBeforeScroll();
        m_edgeTimer.setInterval(Interact.DelayScroll);
        m_edgeTimer.start();
        // The first step is taken at once, so even a short click in the zone scrolls without
        // waiting for the timer.
        EdgeStep();
        return;
    }
    // Taken after OnMouseDown, which may have changed the instrument.
    m_tool->Press(ToolEvent(m_press, m_button, e->modifiers()));
}

void TMapWidget::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove) OnMouseMove(e);
    m_mouse = e->position().toPoint();
    // The scrolling timer reads the mouse and sets the cursor itself.
    if (MiddleScrolling()) return;
    // A gesture under way follows the mouse out of the area and the control.
    if (!InActiveArea(m_mouse) && e->buttons() == Qt::NoButton) {
        SetMapCursor(crDefault);
        return;
    }
    m_view->SetMousePosition(DevicePixel(m_mouse).x(), DevicePixel(m_mouse).y());
    // The tool gets no moves over an edge zone, even with a button held; its gesture waits until
    // the mouse leaves the zone.
    if (const int zone = EdgeZone(m_mouse)) {
        SetMapCursor(zone);
        return;
    }
    // The press that started edge scrolling never reached the tool, so moves made before its
    // release are kept from it too.
    if (m_edgeTimer.isActive()) return;
    SetMapCursor(HoverCursor(m_mouse));
    // m_button is the last left or right button pressed and is not cleared on release, so a tool
    // cannot tell from it whether a button is down now.
    m_tool->Move(ToolEvent(m_mouse, m_button, e->modifiers()));
}

void TMapWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseUp) OnMouseUp(e);
    m_mouse = e->position().toPoint();
    m_pressed = false;
    m_graph.PointDrag = false;  // under any instrument
    StopMiddleScroll();
    // A release outside the active area still ends the gesture its press began.
    m_tool->Release(ToolEvent(m_mouse, e->button(), e->modifiers()));
    // Comes after the tool's Release, so EdgeScrolling() still tells the tool that this release
    // ends a scroll. Tools also get releases whose press they never saw, after edge or middle
    // scrolling.
    StopEdgeScroll();
    // Set last, because StopMiddleScroll has put the idle cursor back.
    SetMapCursor(InActiveArea(m_mouse) ? HoverCursor(m_mouse) : crDefault);
}

void TMapWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (OnDblClick) OnDblClick(e);
    const QPoint at = e->position().toPoint();
    if (!InActiveArea(at) || e->button() == Qt::MiddleButton) return;
    // The double click's own press came before it, as every press does; the
    // press after it is the user's next click and acts as any press.
    if (!m_tool->TakesDoubleClicks() || EdgeZone(at)) return;
    // Qt sends this event in place of the second press, and the base handler that would treat it
    // as a press is not called, so the tool gets DoubleClick and no second Press.
    m_tool->DoubleClick(ToolEvent(at, e->button(), e->modifiers()));
}

void TMapWidget::wheelEvent(QWheelEvent* e) {
    m_mouse = e->position().toPoint();
    if (OnMouseWheel) OnMouseWheel(e);
    // A purely horizontal turn has y = 0 and reaches only OnMouseWheel.
    const int turn = e->angleDelta().y();
    if (turn > 0 && OnMouseWheelUp) OnMouseWheelUp(e);
    if (turn < 0 && OnMouseWheelDown) OnMouseWheelDown(e);
}

void TMapWidget::keyPressEvent(QKeyEvent* e) {
    // The tool, the host and the base class each see every key in this order; none of them can
    // keep it from the next.
    m_tool->Key(e);
    if (OnKeyDown) OnKeyDown(e);
    QWidget::keyPressEvent(e);
}

void TMapWidget::enterEvent(QEnterEvent*) {
    if (OnMouseEnter) OnMouseEnter();
}

void TMapWidget::leaveEvent(QEvent*) {
    m_pressed = false;
    // The tool hears of the leave while a scroll may still be running; the timers stop after it.
    m_tool->Leave();
    StopEdgeScroll();
    StopMiddleScroll();
    if (OnMouseLeave) OnMouseLeave();
}

void TMapWidget::focusOutEvent(QFocusEvent* e) {
    // The button's release may go to another window once focus is lost, and the timers would then
    // scroll on. Both calls do nothing when no scroll is running.
    StopEdgeScroll();
    StopMiddleScroll();
    QWidget::focusOutEvent(e);
}

}  // namespace urbis
