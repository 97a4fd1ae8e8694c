/*
 * Draws the whole map into a cached picture the size of the widget and strokes a frame over it for
 * the part the map widget shows. Fitting gives the one scale and origin that picture, frame and
 * mouse share, so a click leads to the place seen under it. A view change reaches the widget
 * through m_follower and only asks for a repaint; paintEvent renders again when size, object
 * count, extents or raster differ from those recorded with the picture, and works out the frame
 * afresh.
 */
#include "map/interact/mini_map.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace urbis {

TMiniMap::TMiniMap(QWidget* parent) : QWidget(parent) {
    m_follower.Owner = this;
    // Qt no longer erases the background, so each branch of paintEvent has to fill the widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(40, 30);
}

// Takes m_follower off the map's listeners before it dies with this widget, so a joined map must
// still be alive here.
TMiniMap::~TMiniMap() { SetMap(nullptr); }

void TMiniMap::SetMap(TMapWidget* map) {
    if (m_map) m_map->Map().RemoveRedrawListener(&m_follower);
    m_map = map;
    if (m_map) m_map->Map().AddRedrawListener(&m_follower);
    // This invalid size matches no widget size, so the next paint renders the new map even if its
    // count and extents equal the old one's.
    m_rendered = QSize();
    update();
}

bool TMiniMap::CanShow() const {
    if (!m_map || m_map->Map().ObjectCount() == 0) return false;
    const TDataMap& map = m_map->Map();
    return map.MaxX() != map.MinX() && map.MaxY() != map.MinY();
}

// The map's extents centred in the mini-map, as large as fits.
TMiniMap::Fit TMiniMap::Fitting(QSize size) const {
    const TDataMap& map = m_map->Map();
    const double a = std::fabs(map.MaxX() - map.MinX()), b = std::fabs(map.MaxY() - map.MinY());
    const double w = std::max(size.width(), 1), h = std::max(size.height(), 1);
    Fit f;
    // Scale is pixels per 100 map units, and the smaller candidate makes both sides fit. Extents
    // of 2000 by 1000 in 200 by 150 pixels give 10 and 15, so 10 is taken; the height then spans
    // 1500 units, and Top becomes MinY - 250 to centre the map.
    f.Scale = std::min(100 / (a / w), 100 / (b / h));
    f.Left = map.MinX() + a / 2 - w * 100 / f.Scale / 2;
    f.Top = map.MinY() + b / 2 - h * 100 / f.Scale / 2;
    return f;
}

TMapRenderSettings TMiniMap::SmallViewSettings() const {
    TMapRenderSettings s = m_map->Painter().Settings();
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    const Fit fit = Fitting(size);
    s.Size = size;
    s.Scale = fit.Scale;
    s.XWind = static_cast<float>(fit.Left);
    s.YWind = static_cast<float>(fit.Top);
    s.OutputFactor = 1;
    s.Options.View3D = s.Options.mpNumberDom = s.Options.ShowPointsObject = false;
    s.OverviewLabels = true;
    // The main roads stay visible as hairlines in so small a picture.
    s.Options.mpLineWidthMin = std::min(s.Options.mpLineWidthMin, 0.12f);
    // Every category shows; only the mini-map's own filter (and no notes) leaves objects out.
    s.Filter = true;
    s.VisibleCategories = nullptr;
    // The filter is copied into the lambda, so the settings do not depend on this widget later.
    // Notes are hidden before it is asked, so it cannot bring them back.
    s.ObjectFilter = [filter = OnFilteredObject](const TMpxMapObjectMem& rec, bool& visible) {
        if (rec.Kind == cZametka) visible = false;
        else if (filter) filter(rec, visible);
    };
    s.Blink.clear();
    s.Rules.OnPaintPolyLineEvent = nullptr;  // lines in the standard style
    return s;
}

void TMiniMap::RenderSmallView() {
    if (!CanShow()) return;
    const TMapRenderSettings settings = SmallViewSettings();
    m_picture = QImage(settings.Size, QImage::Format_RGB32);
    QPainter p(&m_picture);
    TMapRenderJob(m_map->Map(), settings, &m_map->Painter().Icons()).Render(p);
    p.end();
    const TDataMap& map = m_map->Map();
    // The next paint compares against these values. Without them the update below would lead to
    // another render, and so on without end.
    m_rendered = settings.Size;
    m_renderedCount = map.ObjectCount();
    m_renderedExtents = {map.MinX(), map.MinY(), map.MaxX(), map.MaxY()};
    m_renderedRaster = RasterState();
    update();
}

// The pointer tells a replaced raster, the revision one whose contents changed in place.
std::pair<const TMpxHugeBitmap*, uint64_t> TMiniMap::RasterState() const {
    const TMpxHugeBitmap* raster = m_map ? m_map->Painter().ScanMap() : nullptr;
    return {raster, raster ? raster->Revision() : 0};
}

QRect TMiniMap::FrameRect() const {
    if (!CanShow()) return {};
    const Fit f = Fitting(size());
    const double k = f.Scale * 0.01;
    const TMapView& v = m_map->View();
    const double viewW = v.MapUnits(v.ClientWidth()), viewH = v.MapUnits(v.ClientHeight());
    // Distances are rounded to whole map units, then to pixels: at Scale 10, 1234.4 becomes 1234,
    // then 123.
    auto px = [&](double mapDistance) { return static_cast<int>(std::lround(std::round(mapDistance) * k)); };
    const int left = px(v.XWind() - f.Left), right = px(v.XWind() + viewW - f.Left);
    const int top = px(v.YWind() - f.Top), bottom = px(v.YWind() + viewH - f.Top);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void TMiniMap::UpdateFrame() { update(); }

// Inverts Fitting: pixel * 100 / Scale is the distance from the window's corner. The map's present
// scale is passed back, so the zoom stays.
void TMiniMap::CentreFrom(QPoint pixel) {
    if (!CanShow()) return;
    const Fit f = Fitting(size());
    m_map->CentreOn(static_cast<float>(f.Left + pixel.x() * 100 / f.Scale),
                    static_cast<float>(f.Top + pixel.y() * 100 / f.Scale), m_map->View().Scale());
}

void TMiniMap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_map) {
        p.fillRect(rect(), Qt::darkGreen);
        return;
    }
    if (!CanShow()) {
        p.fillRect(rect(), m_map->Painter().BackgroundColor);
        return;
    }
    const TDataMap& map = m_map->Map();
    const std::array<float, 4> extents{map.MinX(), map.MinY(), map.MaxX(), map.MaxY()};
    if ((m_rendered != size() || m_renderedCount != map.ObjectCount() || m_renderedExtents != extents ||
         m_renderedRaster != RasterState()) &&
        !m_busy) {
        // A paint arriving during the render must not start a second one.
        m_busy = true;
        RenderSmallView();
        m_busy = false;
    }
    p.drawImage(0, 0, m_picture);
    const QRect frame = FrameRect();
    const QPoint c = frame.center();
    // Centre lines, then the frame stroked three times.
    p.setPen(QPen(Color, 1, Qt::DotLine));
    p.drawLine(c.x(), 0, c.x(), height());
    p.drawLine(0, c.y(), width(), c.y());
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawLine(c.x() + 1, 0, c.x() + 1, height());
    p.drawLine(0, c.y() + 1, width(), c.y() + 1);
    // Each stroke is narrower than the one before, so dark edges remain around Color.
    for (const auto& [colour, w] : {std::pair{QColor(Qt::black), 5}, std::pair{QColor(Qt::darkBlue), 4}, std::pair{Color, 3}}) {
        p.setPen(QPen(colour, w));
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame);
    }
}

void TMiniMap::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !m_map) return;
    m_pressed = true;
    CentreFrom(e->position().toPoint());
    update();
}

void TMiniMap::mouseMoveEvent(QMouseEvent* e) {
    // Move events carry no button of their own, so the flag tells a drag begun with the left
    // button.
    if (!m_pressed) return;
    CentreFrom(e->position().toPoint());
    update();
}

void TMiniMap::mouseReleaseEvent(QMouseEvent*) { m_pressed = false; }

}  // namespace urbis
