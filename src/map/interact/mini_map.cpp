#include "map/interact/mini_map.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace urbis {

TMiniMap::TMiniMap(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(40, 30);
}

TMiniMap::~TMiniMap() { SetMap(nullptr); }

void TMiniMap::SetMap(TMapWidget* map) {
    if (m_map) m_map->OnViewChanged = nullptr;
    m_map = map;
    if (m_map) m_map->OnViewChanged = [this] { UpdateFrame(); };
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
    f.Scale = std::min(100 / (a / w), 100 / (b / h));
    f.Left = map.MinX() + a / 2 - w * 100 / f.Scale / 2;
    f.Top = map.MinY() + b / 2 - h * 100 / f.Scale / 2;
    return f;
}

void TMiniMap::RenderSmallView() {
    if (!CanShow()) return;
    TDataMap& map = m_map->Map();
    TMapHeader& h = map.Header();
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    const Fit fit = Fitting(size);
    // The map's own view and display options are put back afterwards; the
    // reduced picture shows no extrusion, no house numbers, no vertex marks.
    const double scale = h.Scale;
    const float xw = h.XWind, yw = h.YWind;
    const tMpxMapOptions options = map.Options;
    const bool filter = map.Filter();
    auto filtered = map.OnFilteredObject;
    // Every category shows; only the mini-map's own filter (and no notes) leaves objects out.
    const TCategorySet categories = map.VisibleCategories();
    TCategorySet all;
    map.SetVisibleCategories(all);
    map.Options.View3D = map.Options.mpNumberDom = map.Options.ShowPointsObject = false;
    // The main roads stay visible as hairlines in so small a picture.
    map.Options.mpLineWidthMin = std::min(map.Options.mpLineWidthMin, 0.12f);
    map.OnFilteredObject = [this](const TMpxMapObjectMem& rec, bool& visible) {
        if (rec.Kind == cZametka) visible = false;
        else if (OnFilteredObject) OnFilteredObject(rec, visible);
    };
    map.SetFilter(true);
    {
        TMapView view(map);
        view.SetClientSize(size.width(), size.height());
        TMapPainter painter(map, view, m_map->Search());
        painter.BackgroundColor = m_map->Painter().BackgroundColor;
        painter.OnPaintPolyLineEvent = nullptr;  // lines in the standard style
        h.Scale = fit.Scale;
        h.XWind = static_cast<float>(fit.Left);
        h.YWind = static_cast<float>(fit.Top);
        view.SetScale(fit.Scale);
        map.MarkDirty();
        painter.FullRedraw();
        m_picture = painter.MapImage().copy();
    }
    // The reduced view and painter have left the map's hooks: give them back.
    map.SetViewHooks(&m_map->View());
    map.SetRedrawHooks(&m_map->Painter());
    map.OnFilteredObject = filtered;
    map.SetFilter(filter);
    map.SetVisibleCategories(categories);
    map.Options = options;
    // The map's own view kept its factors; only the header it reads changed.
    h.Scale = scale;
    h.XWind = xw;
    h.YWind = yw;
    map.MarkDirty();
    m_rendered = size;
    update();
}

QRect TMiniMap::FrameRect() const {
    if (!CanShow()) return {};
    const Fit f = Fitting(size());
    const double k = f.Scale * 0.01;
    const TMapView& v = m_map->View();
    const double viewW = v.ClientWidth() * 100.0 / v.Scale(), viewH = v.ClientHeight() * 100.0 / v.Scale();
    auto px = [&](double mapDistance) { return static_cast<int>(std::lround(std::round(mapDistance) * k)); };
    const int left = px(v.XWind() - f.Left), right = px(v.XWind() + viewW - f.Left);
    const int top = px(v.YWind() - f.Top), bottom = px(v.YWind() + viewH - f.Top);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void TMiniMap::UpdateFrame() { update(); }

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
    if (m_rendered != size() && !m_busy) {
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
    if (!m_pressed) return;
    CentreFrom(e->position().toPoint());
    update();
}

void TMiniMap::mouseReleaseEvent(QMouseEvent*) { m_pressed = false; }

}  // namespace urbis
