#include "map/interact/map_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QThread>
#include <QWheelEvent>

#include <cmath>
#include <map>

// The cursor pictures live in this library's resources; a static library
// must ask for them by name (at global scope, where the name is declared).
static void InitCursorResources() { Q_INIT_RESOURCE(cursors); }

namespace urbis {

// ---- cursors ---------------------------------------------------------------------------------

namespace {

QPixmap CursorPicture(const QString& name, qreal angle = 0) {
    QSvgRenderer svg(QStringLiteral(":/urbis/cursors/") + name);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (angle != 0) {
        p.translate(16, 16);
        p.rotate(angle);
        p.translate(-16, -16);
    }
    svg.render(&p);
    return pixmap;
}

}  // namespace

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
    cursors.emplace(number, cursor);
    return cursor;
}

// ---- the widget ------------------------------------------------------------------------------

TMapWidget::TMapWidget(QWidget* parent) : QWidget(parent) {
    InitCursorResources();
    m_map.SetTextMeasurer(&m_measurer);
    m_view = std::make_unique<TMapView>(m_map);
    m_search = std::make_unique<TMapSearch>(m_map, *m_view);
    m_painter = std::make_unique<TMapPainter>(m_map, *m_view, *m_search);
    m_painter->OnRepaint = [this] { update(); };
    // A flight is shown step by step as it goes.
    m_view->OnFlyStep = [this] {
        RedrawNow();
        QThread::msleep(10);
    };
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(50, 50);
    m_edgeTimer.setInterval(Interact.DelayScroll);
    connect(&m_edgeTimer, &QTimer::timeout, this, [this] { EdgeStep(); });
    m_blinkTimer.setInterval(m_search->TimerInterval);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] { m_search->BlinkTick(); });
    m_blinkTimer.start();
    IdleCursor();
}

TMapWidget::~TMapWidget() {
    // The painter and the search leave the map's hooks before the map goes.
    m_painter.reset();
    m_search.reset();
    m_view.reset();
}

QPoint TMapWidget::DevicePixel(QPointF logical) const {
    return QPoint(static_cast<int>(std::lround(logical.x() * Dpr())), static_cast<int>(std::lround(logical.y() * Dpr())));
}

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

void TMapWidget::ViewChanged() {
    if (OnViewChanged) OnViewChanged();
}

void TMapWidget::RedrawNow() {
    m_map.MarkDirty();
    m_painter->FullRedraw();
    repaint();
}

void TMapWidget::ZoomAt(QPoint client, double factor) {
    const TMapPoint before = ToMap(client);
    m_painter->LockPainting();
    m_view->SetScale(m_view->Scale() * factor);
    const TMapPoint after = ToMap(client);
    m_view->SetXWind(m_view->XWind() + (before.X - after.X));
    m_view->SetYWind(m_view->YWind() + (before.Y - after.Y));
    m_painter->UnlockPainting();
    m_map.MarkDirty();
    m_painter->FullRedraw();
    update();
    ViewChanged();
}

void TMapWidget::CentreOn(float x, float y, double scale) {
    // Asked for by the user or the program, so it goes there at once (the
    // scroll lock only holds back scrolling and dragging).
    m_view->SetScale(scale);
    const double s = m_view->Scale();
    m_view->SetXWind(static_cast<float>(x - m_view->ClientWidth() * 100.0 / s / 2));
    m_view->SetYWind(static_cast<float>(y - m_view->ClientHeight() * 100.0 / s / 2));
    m_map.MarkDirty();
    m_painter->FullRedraw();
    update();
    ViewChanged();
}

void TMapWidget::SetInstrument(TInstrument instrument) {
    if (m_instrument == iMeasure && instrument != iMeasure && !m_measure.empty()) {
        m_measure.clear();
        update();
    }
    m_instrument = instrument;
    m_lensVisible = false;
    IdleCursor();
    update();
    if (OnChangeInstrument) OnChangeInstrument();
}

// ---- painting --------------------------------------------------------------------------------

void TMapWidget::resizeEvent(QResizeEvent*) {
    // The picture is kept in device pixels, so a high-density screen gets a crisp map.
    m_view->SetClientSize(DevicePixel(QPointF(width(), height())).x(), DevicePixel(QPointF(width(), height())).y());
    m_map.MarkDirty();
    ViewChanged();
}

void TMapWidget::paintEvent(QPaintEvent*) {
    const QSize device = QSize(DevicePixel(QPointF(width(), height())).x(), DevicePixel(QPointF(width(), height())).y());
    if (m_view->ClientWidth() != device.width() || m_view->ClientHeight() != device.height())
        m_view->SetClientSize(device.width(), device.height());
    // Composed straight into the backing store, which is already the
    // composition buffer: no copy of a whole screen on every paint.
    QPainter p(this);
    p.save();
    p.scale(1 / Dpr(), 1 / Dpr());
    m_painter->Compose(p);
    p.restore();
    DrawOverlays(p);
}

void TMapWidget::DrawOverlays(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    if (m_lensVisible) {
        const QRectF r = QRectF(ToClient(m_lensA), ToClient(m_lensB)).normalized();
        p.setPen(QPen(Qt::black, Interact.WidthRectLinza, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setPen(QPen(Qt::white, Interact.WidthRectLinza, Qt::DotLine));
        p.drawRect(r);
    }
    if (m_measure.size() < 2) return;
    QPolygonF line;
    for (const auto& pt : m_measure) line << ToClient(pt);
    p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);
    p.setPen(QPen(Interact.MeasureColor, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line.mid(0, line.size() - 1));
    p.setPen(QPen(Qt::yellow, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(line[line.size() - 2], line.back());
    if (!Interact.ShowMeasure) return;
    if (Interact.MeasureType == TMeasureType::mpxMeasureHint) {
        // At every vertex, the distance from the start in a small callout.
        QFont font(QStringLiteral("Arial Cyr"));
        font.setPixelSize(13);
        p.setFont(font);
        double walked = 0;
        const double metres = m_map.Header().Mashtab > 0 ? m_map.Header().Mashtab / 1000.0 : 1.0;
        for (size_t i = 0; i < m_measure.size(); ++i) {
            if (i > 0)
                walked += std::hypot(m_measure[i].X - m_measure[i - 1].X, m_measure[i].Y - m_measure[i - 1].Y) * metres;
            const QString text = walked < 1000 ? QString::number(walked, 'f', 0) + QStringLiteral(" m.")
                                               : QString::number(walked / 1000, 'f', 2) + QStringLiteral(" km.");
            const QPointF c = line[static_cast<int>(i)];
            for (const auto& [colour, width] : {std::pair{QColor(Qt::black), 5}, std::pair{Interact.MeasureHintColor, 3}}) {
                p.setPen(QPen(colour, width));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(c, 6, 6);
                p.drawLine(c + QPointF(0, -6), c + QPointF(0, -16));
            }
            const QSizeF size = p.fontMetrics().size(0, text);
            const QRectF box(c.x() - size.width() / 2 - 3, c.y() - size.height() - 18, size.width() + 6, size.height() + 4);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Interact.MeasureHintColor);
            p.drawRoundedRect(box, 5, 5);
            p.setPen(Qt::black);
            p.drawText(box, Qt::AlignCenter, text);
        }
        return;
    }
    // The text along the last segment, never upside down.
    QPointF a = line[line.size() - 2], b = line.back();
    double angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / M_PI;
    if (angle > 90 || angle <= -90) {
        std::swap(a, b);
        angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / M_PI;
    }
    QFont font(QStringLiteral("Arial Cyr"));
    font.setPixelSize(Interact.MeasureFontSize);
    QPainterPath path;
    const double w = QFontMetricsF(font).horizontalAdvance(m_measureText);
    path.addText(-w / 2, -4, font, m_measureText);
    p.save();
    p.translate((a + b) / 2);
    p.rotate(angle);
    p.setPen(QPen(Qt::black, 4));
    p.drawPath(path);
    p.fillPath(path, Qt::white);
    p.restore();
}

// ---- measuring ---------------------------------------------------------------------------------

double TMapWidget::MeasureLength(bool lastSegmentOnly) const {
    const double metres = m_map.Header().Mashtab > 0 ? m_map.Header().Mashtab / 1000.0 : 1.0;
    double sum = 0;
    for (size_t i = lastSegmentOnly && m_measure.size() >= 2 ? m_measure.size() - 1 : 1; i < m_measure.size(); ++i)
        sum += std::hypot(m_measure[i].X - m_measure[i - 1].X, m_measure[i].Y - m_measure[i - 1].Y);
    return sum * metres;
}

void TMapWidget::MeasureChanged() {
    const double last = MeasureLength(true);
    m_measureText = QStringLiteral("L= ") + QString::number(last, 'f', 1) + QStringLiteral(" m.");
    if (OnMeasure) OnMeasure(MeasureLength(false), last, m_measureText);
    update();
}

// ---- cursors and edge zones --------------------------------------------------------------------

void TMapWidget::SetMapCursor(int cursor) {
    int wanted = cursor;
    bool active = false;
    if (OnCursorChange) OnCursorChange(wanted, active);
    const int chosen = active ? wanted : cursor;
    if (chosen == m_cursor) return;
    m_cursor = chosen;
    setCursor(MapCursor(chosen));
}

void TMapWidget::IdleCursor() {
    SetMapCursor(m_instrument == iLinza ? crLens : m_instrument == iDragMap ? crHand : crDefault);
}

int TMapWidget::EdgeZone(QPoint c) const {
    if (Interact.ZoneScroll <= 0 || Interact.NoScroll) return 0;
    const int w = width(), h = height(), z = Interact.ZoneScroll;
    const bool left = c.x() >= 0 && c.x() <= z, right = c.x() >= w - z && c.x() <= w;
    const bool top = c.y() >= 0 && c.y() <= z, bottom = c.y() >= h - z && c.y() <= h;
    const bool midY = c.y() >= h / 3 && c.y() <= h - h / 3, midX = c.x() >= w / 3 && c.x() <= w - w / 3;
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
    const int zone = EdgeZone(mapFromGlobal(QCursor::pos()));
    if (!zone) return;
    static const std::map<int, int> kDirections = {
        {crWest, sdLeft},         {crNorth, sdUp},          {crEast, sdRight},          {crSouth, sdDown},
        {crNorthWest, sdLeftUp}, {crNorthEast, sdRightUp}, {crSouthEast, sdRightDown}, {crSouthWest, sdLeftDown}};
    ScrollStep(kDirections.at(zone));
    m_edgeScrolled = true;
    SetMapCursor(zone);
}

void TMapWidget::ScrollStep(int direction) {
    const int step = static_cast<int>(std::lround(Interact.StepScroll * Dpr()));
    m_view->ScrollImage(direction, step, step);
    update();
    ViewChanged();
}

void TMapWidget::StopEdgeScroll() {
    if (!m_edgeTimer.isActive()) return;
    m_edgeTimer.stop();
    if (m_edgeScrolled) {
        m_pressed = false;
        if (OnAfterScroll) OnAfterScroll();
    }
    m_edgeScrolled = false;
}

// ---- mouse and keys --------------------------------------------------------------------------------

void TMapWidget::mousePressEvent(QMouseEvent* e) {
    if (OnMouseDown) OnMouseDown(e);
    if (m_skipNextPress) {
        m_skipNextPress = false;
        return;
    }
    setFocus();
    m_pressed = true;
    m_mouse = m_press = e->position().toPoint();
    m_button = e->button();
    m_view->SetMousePosition(DevicePixel(m_mouse).x(), DevicePixel(m_mouse).y());
    if (m_button != Qt::LeftButton && m_button != Qt::RightButton) return;
    // A press in an edge zone scrolls until the release instead.
    if (const int zone = EdgeZone(m_press)) {
        if (m_edgeTimer.isActive()) return;
        m_edgeScrolled = false;
        if (OnBeforeScroll) OnBeforeScroll();
        m_edgeTimer.setInterval(Interact.DelayScroll);
        m_edgeTimer.start();
        EdgeStep();
        return;
    }
    const TMapPoint at = ToMap(m_press);
    const bool left = m_button == Qt::LeftButton;
    switch (m_instrument) {
    case iMeasure:
        if (!left) {
            if (Interact.CancelAction == TCancelAction::mpxRightButton) {
                m_measure.clear();
                update();
            }
            break;
        }
        if (m_measure.empty()) m_measure = {at, at};
        else m_measure.push_back(at);
        MeasureChanged();
        break;
    case iPick: {
        const int32_t index = m_search->Locate(at.X, at.Y);
        if (index < 0) m_map.InvalidateBuffer();
        update();
        if (OnPick) OnPick(index);
        break;
    }
    case iLinza:
        if (left) {
            m_lensA = m_lensB = at;
            m_lensVisible = true;
            update();
        } else {
            const double scale = m_view->Scale();
            const double step = Interact.LinzaDouble ? scale / 2 : scale * Interact.StepLinza / 100;
            if (scale - step > 0) CentreOn(at.X, at.Y, scale - step);
        }
        break;
    case iDragMap:
        m_dragging = true;
        if (OnBeforeScroll) OnBeforeScroll();
        m_dragCentre = m_view->ViewCentre();
        m_dragPress = m_press;
        break;
    default: break;
    }
}

void TMapWidget::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove) OnMouseMove(e);
    m_mouse = e->position().toPoint();
    m_view->SetMousePosition(DevicePixel(m_mouse).x(), DevicePixel(m_mouse).y());
    if (const int zone = EdgeZone(m_mouse)) {
        SetMapCursor(zone);
        return;
    }
    if (m_edgeTimer.isActive()) return;
    IdleCursor();
    const bool leftOrNone = m_button != Qt::RightButton;
    const TMapPoint at = ToMap(m_mouse);
    switch (m_instrument) {
    case iMeasure:
        if (m_measure.size() >= 2) {
            m_measure.back() = at;
            MeasureChanged();
        }
        break;
    case iLinza:
        if (leftOrNone && m_lensVisible) {
            m_lensB = at;
            update();
        }
        break;
    case iDragMap: {
        if (!m_dragging) break;
        const double k = 100.0 / m_view->Scale() * Dpr();
        const float cx = static_cast<float>(m_dragCentre.X - (m_mouse.x() - m_dragPress.x()) * k);
        const float cy = static_cast<float>(m_dragCentre.Y - (m_mouse.y() - m_dragPress.y()) * k);
        if (m_map.Options.LockScrollOutMap && m_map.ObjectCount() > 0 &&
            (cx < m_map.MinX() || cx > m_map.MaxX() || cy < m_map.MinY() || cy > m_map.MaxY()))
            break;
        m_view->MoveTo(m_view->Scale(), cx, cy);
        update();
        ViewChanged();
        break;
    }
    default: break;
    }
}

void TMapWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseUp) OnMouseUp(e);
    m_mouse = e->position().toPoint();
    m_pressed = false;
    const bool edge = m_edgeTimer.isActive();
    if (m_lensVisible) FinishLens(m_mouse);
    if (!edge && m_dragging) {
        m_dragging = false;
        if (OnAfterScroll) OnAfterScroll();
    }
    StopEdgeScroll();
    IdleCursor();
}

void TMapWidget::FinishLens(QPoint at) {
    m_lensVisible = false;
    const float w = std::fabs(m_lensB.X - m_lensA.X), h = std::fabs(m_lensB.Y - m_lensA.Y);
    if (w >= 7 && h >= 7) {
        m_view->FitRect(std::min(m_lensA.X, m_lensB.X), std::min(m_lensA.Y, m_lensB.Y), std::max(m_lensA.X, m_lensB.X),
                        std::max(m_lensA.Y, m_lensB.Y));
        m_map.MarkDirty();
        update();
        ViewChanged();
        return;
    }
    const double scale = m_view->Scale();
    const double step = Interact.LinzaDouble ? scale : scale * Interact.StepLinza / 100;
    const TMapPoint p = ToMap(at);
    CentreOn(p.X, p.Y, std::min(scale + step, 100000.0));
}

void TMapWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (m_instrument == iLinza || m_instrument == iPick || EdgeZone(e->position().toPoint())) return;
    m_skipNextPress = true;  // the press that belongs to the double click does nothing
    if (Interact.CancelAction != TCancelAction::mpxDblClick) return;
    if (m_instrument == iMeasure) {
        m_measure.clear();
        update();
    }
}

void TMapWidget::wheelEvent(QWheelEvent* e) {
    m_mouse = e->position().toPoint();
    if (OnMouseWheel) OnMouseWheel(e);
}

void TMapWidget::keyPressEvent(QKeyEvent* e) {
    // Under the measuring instrument a key takes back the last fixed vertex.
    if (m_instrument == iMeasure && m_measure.size() > 2) {
        m_measure[m_measure.size() - 2] = m_measure.back();
        m_measure.pop_back();
        MeasureChanged();
    }
    QWidget::keyPressEvent(e);
}

void TMapWidget::enterEvent(QEnterEvent*) {
    if (OnMouseEnter) OnMouseEnter();
}

void TMapWidget::leaveEvent(QEvent*) {
    m_pressed = false;
    m_dragging = false;
    StopEdgeScroll();
    if (OnMouseLeave) OnMouseLeave();
}

void TMapWidget::focusOutEvent(QFocusEvent* e) {
    StopEdgeScroll();
    QWidget::focusOutEvent(e);
}

}  // namespace urbis
