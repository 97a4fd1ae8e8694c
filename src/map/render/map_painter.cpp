#include "map/render/map_painter.h"

#include <QImageReader>
#include <QBuffer>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

#include "map/model/cp1251.h"
#include "map/render/builtin_icons.h"
#include "map/view/geometry.h"

namespace urbis {

namespace {

constexpr int32_t kBorderBit = 2;
constexpr int kPixelRadius = 2;  // pixels around each vertex of a point-mark object

QString ToQString(std::string_view cp1251Text) {
    const std::string utf8 = cp1251::ToUtf8(cp1251Text);
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

int32_t Scaled75(int32_t tcolor) {
    auto part = [&](int shift) { return static_cast<int32_t>(std::lround(((tcolor >> shift) & 0xFF) * 0.75)) << shift; };
    return part(0) | part(8) | part(16);
}

}  // namespace

TMapPainter::TMapPainter(TDataMap& map, TMapView& view, TMapSearch& search)
    : m_map(map), m_view(view), m_search(search) {
    m_map.SetRedrawHooks(this);
    OptionsChanged();
}

TMapPainter::~TMapPainter() {
    SetMpxMapIcon(nullptr);
    m_map.SetRedrawHooks(nullptr);
}

TMpxIcon& TMapPainter::Icons() {
    if (m_icons) return *m_icons;
    // The built-in pictures stand in only while no library is given, which a
    // started program always gives: they are read when first asked for.
    if (!m_builtinLoaded) {
        LoadBuiltinIcons(m_builtin);
        m_builtinLoaded = true;
    }
    return m_builtin;
}

void TMapPainter::SetMpxMapIcon(TMpxIcon* icons) {
    if (m_icons) m_icons->Detach(this);
    m_icons = icons;
    if (m_icons)
        m_icons->Attach(this, [this](bool destroyed) {
            if (destroyed) m_icons = nullptr;
            FullRedraw();
        });
}

void TMapPainter::SetBackgroundColor(QColor color) {
    BackgroundColor = color;
    FullRedraw();
}

void TMapPainter::OptionsChanged() {
    const tMpxMapOptions& o = m_map.Options;
    m_renderer.SetQuality(o.UseGDIPlus);
    m_renderer.SetAlpha(o.AlphaBlending);
    m_renderer.SetSmoothing(o.AntiAliasing);
    QFont font(QString::fromStdString(o.FontSystem));
    font.setPointSize(o.mpNumberDomSizeFont);
    m_labelBox = QFontMetrics(font).size(0, "WWWWWWWWWWWWW");
    FullRedraw();
    Repaint();
}

bool TMapPainter::CanDraw(const TMpxMapObjectMem& rec) {
    QImage scratch(500, 500, QImage::Format_RGB32);
    QPainter p(&scratch);
    QPainter* bound = m_renderer.Painter();
    const QRectF clip = m_clip;
    m_renderer.Bind(&p);
    m_clip = QRectF(-1e30, -1e30, 2e30, 2e30);
    bool ok = true;
    try {
        PaintMapObject(rec, 0);
    } catch (...) {
        ok = false;
    }
    m_clip = clip;
    m_renderer.Bind(bound);
    return ok;
}

void TMapPainter::Repaint() {
    if (OnRepaint) OnRepaint();
}

void TMapPainter::ClearDrawingLists() {
    for (auto* lists : {&m_flat, &m_extruded})
        for (auto& list : *lists) list.clear();
}

void TMapPainter::FullRedraw() {
    m_imageValid = false;
    m_map.MarkDirty();
    RedrawMap();
}

bool TMapPainter::View3D() const { return m_search.View3DActive(); }

QRectF TMapPainter::ViewWindow() const {
    const double w = m_view.ClientWidth() * 100.0 / m_view.Scale(), h = m_view.ClientHeight() * 100.0 / m_view.Scale();
    return QRectF(m_view.XWind(), m_view.YWind(), w, h);
}

// Buildings standing outside a window lean their roofs into it.
QRectF TMapPainter::DrawWindow(const QRectF& window) const {
    if (!View3D()) return window;
    float dx = static_cast<float>(7000.0 / m_view.Scale()), dy = 0;
    RotatePoint(dx, dy, m_map.Options.View3DAngle, 0, 0);
    const double mx = std::fabs(dx) + 5, my = std::fabs(dy) + 5;
    return window.adjusted(-mx, -my, mx, my);
}

void TMapPainter::FillBackground(QPainter& p, const QRect& rect) {
    if (m_map.Options.Texture && !Grass.isNull() && Grass.width() > 0)
        p.fillRect(rect, QBrush(Grass));
    else
        p.fillRect(rect, BackgroundColor);
}

void TMapPainter::RedrawMap() {
    if (!m_paintingEnabled || m_inRedraw) return;
    const QSize size(std::max(m_view.ClientWidth(), 1), std::max(m_view.ClientHeight(), 1));
    if (m_imageValid && !m_map.NeedsRedraw() && m_image.size() == size) return;
    m_inRedraw = true;
    if (m_image.size() != size) m_image = QImage(size, QImage::Format_RGB32);
    QPainter p(&m_image);
    FillBackground(p, m_image.rect());
    const QRectF view = ViewWindow();
    Redraw(p, DrawWindow(view), view);
    p.end();
    if (OnAfterRisovan) {
        QPainter after(&m_image);
        OnAfterRisovan(after);
    }
    m_map.ClearDirty();
    m_imageValid = true;
    m_inRedraw = false;
}

void TMapPainter::Redraw(QPainter& p, const QRectF& drawWindow, const QRectF& viewWindow) {
    using Clock = std::chrono::steady_clock;
    m_renderer.Bind(&p);
    // Hatch patterns are anchored to the map, not to the picture, so that a
    // shifted picture and a redrawn one agree.
    float ox = 0, oy = 0;
    m_view.MapToScreen(ox, oy);
    p.setBrushOrigin(static_cast<int>(std::lround(ox)), static_cast<int>(std::lround(oy)));
    if (OnBeforeRisovan) OnBeforeRisovan(p);
    auto t0 = Clock::now();
    BuildLayerLists(static_cast<float>(drawWindow.left()), static_cast<float>(drawWindow.top()),
                    static_cast<float>(drawWindow.right()), static_cast<float>(drawWindow.bottom()));
    auto t1 = Clock::now();
    if (OnPaintBackground)
        OnPaintBackground(p, static_cast<float>(viewWindow.left()), static_cast<float>(viewWindow.top()),
                          static_cast<float>(viewWindow.right()), static_cast<float>(viewWindow.bottom()));
    WidthMultiplier = 1.0;
    DrawLayers();
    auto t2 = Clock::now();
    LastListSeconds = std::chrono::duration<double>(t1 - t0).count();
    LastDrawSeconds = std::chrono::duration<double>(t2 - t1).count();
    m_renderer.Bind(nullptr);
}

void TMapPainter::RedrawRects(const std::vector<QRect>& rects) {
    if (!m_paintingEnabled || m_inRedraw || m_image.isNull()) return;
    m_inRedraw = true;
    QPainter p(&m_image);
    const double perPixel = 100.0 / m_view.Scale();
    for (const QRect& r : rects) {
        const QRect rect = r.intersected(m_image.rect());
        if (rect.isEmpty()) continue;
        p.save();
        p.setClipRect(rect);
        FillBackground(p, rect);
        const QRectF window(m_view.XWind() + rect.left() * perPixel, m_view.YWind() + rect.top() * perPixel,
                            rect.width() * perPixel, rect.height() * perPixel);
        Redraw(p, DrawWindow(window), ViewWindow());
        m_renderer.Bind(&p);
        p.restore();
    }
    m_renderer.Bind(nullptr);
    if (OnAfterRisovan) OnAfterRisovan(p);
    p.end();
    m_map.ClearDirty();
    m_inRedraw = false;
}

void TMapPainter::ScrollPicture(int32_t dx, int32_t dy) {
    const QSize size(std::max(m_view.ClientWidth(), 1), std::max(m_view.ClientHeight(), 1));
    if (!m_imageValid || m_image.size() != size || std::abs(dx) >= size.width() || std::abs(dy) >= size.height()) {
        FullRedraw();
        return;
    }
    // Shift the rows in place, in the order that reads each before it is overwritten.
    const int bytesPerPixel = 4;
    const int rowBytes = (size.width() - std::abs(dx)) * bytesPerPixel;
    for (int k = 0; k < size.height() - std::abs(dy); ++k) {
        const int y = dy > 0 ? size.height() - 1 - k : k;
        const uchar* from = m_image.constScanLine(y - dy) + (dx < 0 ? -dx * bytesPerPixel : 0);
        uchar* to = m_image.scanLine(y) + (dx > 0 ? dx * bytesPerPixel : 0);
        std::memmove(to, from, static_cast<size_t>(rowBytes));
    }
    // The strips that came into view: a full-height column, and the rest of a row.
    std::vector<QRect> strips;
    const int w = size.width(), h = size.height();
    if (dx > 0) strips.emplace_back(0, 0, dx, h);
    if (dx < 0) strips.emplace_back(w + dx, 0, -dx, h);
    const int restLeft = dx > 0 ? dx : 0, restWidth = w - std::abs(dx);
    if (dy > 0) strips.emplace_back(restLeft, 0, restWidth, dy);
    if (dy < 0) strips.emplace_back(restLeft, h + dy, restWidth, -dy);
    RedrawRects(strips);
    m_imageValid = true;
    Repaint();
}

// ---------------------------------------------------------------- lists

bool TMapPainter::MeetsClip(const TMpxMapObjectMem& rec) const {
    auto outcode = [this](const TMapPoint& p) {
        int code = p.X < m_clip.left() ? 1 : p.X > m_clip.right() ? 4 : 0;
        return code + (p.Y < m_clip.top() ? 2 : p.Y > m_clip.bottom() ? 8 : 0);
    };
    const auto& b = rec.Bounds;
    if ((outcode(b[0]) & outcode(b[2])) == 0) return true;
    return (outcode(b[1]) & outcode(b[3])) == 0;
}

void TMapPainter::BuildLayerLists(float x0, float y0, float x1, float y1) {
    if (m_inLists) return;
    m_inLists = true;
    ClearDrawingLists();
    m_clip = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    const tMpxMapOptions& o = m_map.Options;
    const double scale = m_view.Scale();
    const bool view3D = View3D();

    auto consider = [&](int32_t i) {
        const TMpxMapObjectMem& rec = m_map.Object(i);
        if (rec.Kind != cZametka && !MeetsClip(rec)) return;
        if (m_map.Filter()) {
            bool visible = m_map.IsCategoryVisible(rec.Category);
            if (!visible) return;
            if (m_map.OnFilteredObject) m_map.OnFilteredObject(rec, visible);
            if (!visible) return;
        }
        auto& flat = m_flat[static_cast<size_t>(LayerSlot(rec.Layer))];
        if (rec.Kind == cLine && rec.Pen.Width > 0) {
            if (rec.Pen.Width * scale / 100 >= o.mpLineWidthMin) flat.push_back(i);
            return;
        }
        if (rec.Kind == cZametka) {
            if (scale >= o.MinScaleIcon) flat.push_back(i);
            return;
        }
        const TMapBox box = BoundsBox(rec);
        if (o.ObjectView >= std::fabs(box.MaxX - box.MinX) * scale / 100 &&
            o.ObjectView >= std::fabs(box.MaxY - box.MinY) * scale / 100)
            return;
        if (rec.Kind == cPolygon && view3D) {
            float h = rec.Height;
            if (m_map.OnHeightObject) m_map.OnHeightObject(rec, h);
            if (h > 0.000001f) {
                m_extruded[static_cast<size_t>(LayerSlot(rec.Layer))].push_back(i);
                return;
            }
        }
        flat.push_back(i);
    };

    const int32_t n = m_map.ObjectCount();
    if (m_search.UseIndex()) {
        // The index answers every object whose cells meet the window, widened
        // by a cell; whatever lies further out cannot meet the window.
        const double mx = 0, my = 0;
        // The candidates in list order, each once: marked in a bit set and
        // read back in order, which costs less than sorting the cell entries.
        m_candidates.assign((static_cast<size_t>(n) + 63) / 64, 0);
        m_search.Index().ForEachCandidateAt(
            static_cast<float>((x0 + x1) / 2), static_cast<float>((y0 + y1) / 2),
            static_cast<float>((x1 - x0) / 2 + mx), static_cast<float>((y1 - y0) / 2 + my), 0, true, [&](int32_t i) {
                if (i >= 0 && i < n) m_candidates[static_cast<size_t>(i) / 64] |= uint64_t{1} << (i % 64);
            });
        for (size_t w = 0; w < m_candidates.size(); ++w)
            for (uint64_t bits = m_candidates[w]; bits; bits &= bits - 1)
                consider(static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
    } else {
        for (int32_t i = 0; i < n; ++i) consider(i);
    }

    if (view3D) {
        // Farther buildings first, nearer ones over them.
        for (auto& list : m_extruded) {
            if (list.size() < 2) continue;
            std::vector<std::pair<double, int32_t>> keyed;
            keyed.reserve(list.size());
            for (int32_t i : list) {
                double key = 0;
                for (const auto& p : m_map.Object(i).Points()) key = std::max(key, m_search.Depth3D(p.X, p.Y));
                keyed.emplace_back(key, i);
            }
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            for (size_t k = 0; k < list.size(); ++k) list[k] = keyed[k].second;
        }
    }
    m_inLists = false;
}

void TMapPainter::DrawLayers() {
    m_blinkSorted = m_map.BlinkList();
    std::sort(m_blinkSorted.begin(), m_blinkSorted.end());
    m_blinkOn = m_search.BlinkPhase();
    const bool view3D = View3D();
    for (size_t li = 0; li < m_flat.size(); ++li) {
        for (int32_t i : m_flat[li]) {
            const TMpxMapObjectMem& rec = m_map.Object(i);
            if (rec.Kind == cZametka || MeetsClip(rec)) DrawListed(i, 0);
        }
        for (int32_t i : m_flat[li]) {
            const TMpxMapObjectMem& rec = m_map.Object(i);
            if ((rec.Pen.Flags & kBorderBit) && rec.Kind != cText && MeetsClip(rec)) DrawListed(i, 1);
        }
        if (view3D)
            for (int32_t i : m_extruded[li]) {
                const TMpxMapObjectMem& rec = m_map.Object(i);
                if (rec.Kind == cZametka || MeetsClip(rec)) DrawListed(i, 0);
            }
    }
}

// The blink step: a blinking object is drawn from a copy, in its "on" phase
// with inverted colours and without the host's say.
void TMapPainter::DrawListed(int32_t index, int pass) {
    const TMpxMapObjectMem& rec = m_map.Object(index);
    if (m_blinkSorted.empty() || !std::binary_search(m_blinkSorted.begin(), m_blinkSorted.end(), index)) {
        PaintMapObject(rec, pass);
        return;
    }
    TMpxMapObjectMem copy = rec;
    if (m_blinkOn) {
        copy.Pen.Color = ~copy.Pen.Color;
        copy.Brush.Color = copy.Brush.Color ^ 0xFFFFFF;
        if (OnBlinkObject) OnBlinkObject(copy, copy.Pen.Color, copy.Brush.Color);
        m_hostSuppressed = true;
    }
    PaintMapObject(copy, pass);
    m_hostSuppressed = false;
}

// ---------------------------------------------------------------- drawing one object

void TMapPainter::SelectPen(const TMpxMapObjectMem& rec, int p) {
    m_flagBorder = p != 0;
    const int32_t color = p == 0 ? rec.Pen.Color : rec.Brush.Color;
    const double km = m_view.Scale() / 100 * WidthMultiplier;
    int w = rec.Pen.Width > 0 ? static_cast<int>(std::lround(std::min(rec.Pen.Width * km, 1e6))) : 1;
    if (rec.Pen.Flags != 0 || (rec.Pen.Style != 0 && rec.Pen.Width > 0)) {
        if ((rec.Pen.Flags & kBorderBit) && rec.Kind != cLine) w += 2;
        w += p;
        m_renderer.SetLineEnd(rec.Pen.Flags & 1);
    } else {
        m_renderer.SetLineEnd(0);
    }
    m_renderer.SetPen(color, rec.Pen.Style, w);
}

// The host's say just before the shape goes out; the alpha it leaves, times
// the map's own, is the object's. Pictures and notes always ask the host.
void TMapPainter::Emit(const TMpxMapObjectMem& rec, bool always) {
    uint8_t alpha = rec.Alpha;
    if (OnPaintObject && (always || !m_hostSuppressed))
        OnPaintObject(m_group ? *m_group : rec, rec, alpha, m_renderer, m_flagBorder);
    m_renderer.SetAlpha(static_cast<int>(std::lround(m_map.Options.AlphaBlending * alpha / 255.0)));
}

QPolygon TMapPainter::ConvertPoints(std::span<const TMapPoint> points, bool reduced) {
    if (m_points.size() < points.size()) m_points.resize(points.size());
    const int32_t n = reduced ? m_view.MapToScreenReduced(points, m_points.data())
                              : m_view.MapToScreenPoints(points, m_points.data());
    QPolygon poly(n);
    for (int32_t i = 0; i < n; ++i) poly[i] = QPoint(m_points[static_cast<size_t>(i)].X, m_points[static_cast<size_t>(i)].Y);
    return poly;
}

QPolygon TMapPainter::Convert(const TMpxMapObjectMem& rec, bool reduced) { return ConvertPoints(rec.Points(), reduced); }

void TMapPainter::PaintMapObject(const TMpxMapObjectMem& rec, int pass) {
    const int savedAlpha = m_renderer.Alpha();
    switch (rec.Kind) {
        case cPolygon: DrawPolygon(rec, pass); break;
        case cLine: DrawLine(rec, pass); break;
        case cPixel: DrawPixel(rec); break;
        case cText: DrawText(rec); break;
        case cBitmap: DrawBitmap(rec); break;
        case cBezier:
        case cEllipse:
        case cBezierFill: DrawCurve(rec, pass); break;
        case cZametka: DrawNote(rec); break;
        case cGroup: DrawGroup(rec); break;
        default: break;
    }
    const bool pixelLine = rec.Kind == cLine && rec.Pen.Flags == -1 && OnPixelLineEvent;
    if (rec.HasAddress && rec.Kind != cZametka && rec.Kind != cGroup && !pixelLine) DrawAddressLabel(rec);
    m_renderer.SetAlpha(savedAlpha);
}

// A bordered shape is outlined in the first pass and filled in the second.
void TMapPainter::BorderPass(int pass) {
    if (pass == 0)
        m_renderer.SetClearBrush();
    else
        m_renderer.SetClearPen();
}

void TMapPainter::DrawPolygon(const TMpxMapObjectMem& rec, int pass) {
    float height = rec.Height;
    if (m_map.Options.View3D && m_map.OnHeightObject) m_map.OnHeightObject(rec, height);
    QPolygon pts = Convert(rec, true);
    if (pts.size() < 2) return;
    SelectPen(rec, 0);
    const bool border = rec.Pen.Flags & kBorderBit;
    m_renderer.SetBrush(rec.Brush.Color, rec.Brush.Style);
    if (!border || height != 0) {
        Emit(rec);
        const int h = static_cast<int>(std::lround(std::clamp(height * m_view.Scale() / 100 * WidthMultiplier, -1e6, 1e6)));
        if (View3D() && h != 0 && pts.size() <= 500)
            DrawExtruded(pts, h);
        else
            m_renderer.Polygon(pts);
        return;
    }
    BorderPass(pass);
    Emit(rec);
    m_renderer.Polygon(pts);
}

void TMapPainter::DrawExtruded(const QPolygon& base, int h) {
    float dx = static_cast<float>(h), dy = 0;
    RotatePoint(dx, dy, m_map.Options.View3DAngle, 0, 0);
    const QPoint d(static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)));
    QPolygon roof = base.translated(d);
    // Walls ordered by their distance along the extrusion: the reference line
    // lies far behind the view, across the extrusion direction.
    const QPointF c(m_view.ClientWidth() / 2.0, m_view.ClientHeight() / 2.0);
    float ax = static_cast<float>(c.x() - 1e9), ay = static_cast<float>(c.y() - 1e9);
    float bx = static_cast<float>(c.x() - 1e9), by = static_cast<float>(c.y() + 1e9);
    RotatePoint(ax, ay, m_map.Options.View3DAngle, c.x(), c.y());
    RotatePoint(bx, by, m_map.Options.View3DAngle, c.x(), c.y());
    const int n = base.size();
    std::vector<std::pair<double, int>> walls;
    walls.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        // The crossing of the wall's diagonals R_i-P_j and R_j-P_i.
        const QPointF p1 = roof[i], p2 = base[j], p3 = roof[j], p4 = base[i];
        const double den = (p1.x() - p2.x()) * (p3.y() - p4.y()) - (p1.y() - p2.y()) * (p3.x() - p4.x());
        QPointF x(0, 0);
        if (den != 0) {
            const double t = ((p1.x() - p3.x()) * (p3.y() - p4.y()) - (p1.y() - p3.y()) * (p3.x() - p4.x())) / den;
            const double u = -((p1.x() - p2.x()) * (p1.y() - p3.y()) - (p1.y() - p2.y()) * (p1.x() - p3.x())) / den;
            if (t > 0 && t < 1 && u > 0 && u < 1) x = p1 + t * (p2 - p1);
        }
        walls.emplace_back(LineDistance(ax, ay, bx, by, x.x(), x.y()), i);
    }
    std::stable_sort(walls.begin(), walls.end());
    const QColor brush = m_renderer.BrushColor();
    const int32_t own = brush.red() | (brush.green() << 8) | (brush.blue() << 16);
    const uint8_t style = m_renderer.BrushStyle();
    m_renderer.SetBrush(Scaled75(own), style);
    for (auto it = walls.rbegin(); it != walls.rend(); ++it) {
        const int i = it->second, j = (i + 1) % n;
        m_renderer.Polygon(QPolygon({roof[i], roof[j], base[j], base[i]}));
    }
    m_renderer.SetBrush(own, style);
    m_renderer.Polygon(roof);
}

void TMapPainter::DrawLine(const TMpxMapObjectMem& rec, int pass) {
    QPolygon pts = Convert(rec, true);
    if (rec.Pen.Flags == -1 && OnPixelLineEvent) {
        Emit(rec);
        DrawPixelLine(rec, pts);
        return;
    }
    if (pts.size() < 2) return;
    const bool border = rec.Pen.Flags & kBorderBit;
    SelectPen(rec, pass == 0 && border ? 3 : 0);
    m_renderer.SetBrush(rec.Brush.Color, rec.Brush.Style);
    Emit(rec);
    TMpxLine style = TMpxLine::mpxLineStandart;
    if (OnPaintPolyLineEvent) OnPaintPolyLineEvent(rec, style, pts);
    if (style == TMpxLine::mpxLineStandart) {
        QPainter* p = m_renderer.Painter();
        // (A dashed line keeps its pattern only when stroked whole.)
        if (!p->hasClipping() || rec.Pen.Style != 0) {
            m_renderer.Polyline(pts);
            return;
        }
        // Redrawing a strip: only the runs of segments that can reach it are
        // stroked, so a long road costs what crosses the strip.
        const int reach = static_cast<int>(std::ceil(p->pen().widthF())) + 2;
        const QRect area = p->clipBoundingRect().toAlignedRect().adjusted(-reach, -reach, reach, reach);
        auto code = [&area](const QPoint& q) {
            return (q.x() < area.left() ? 1 : q.x() > area.right() ? 2 : 0) |
                   (q.y() < area.top() ? 4 : q.y() > area.bottom() ? 8 : 0);
        };
        QPolygon run;
        for (int i = 0; i + 1 < pts.size(); ++i) {
            if (code(pts[i]) & code(pts[i + 1])) {
                if (run.size() > 1) m_renderer.Polyline(run);
                run.clear();
                continue;
            }
            if (run.isEmpty()) run << pts[i];
            run << pts[i + 1];
        }
        if (run.size() > 1) m_renderer.Polyline(run);
        return;
    }
    // Railway: a solid line in the pen colour, a dashed one in the brush colour over it.
    const double k = m_view.Scale() / 100;
    const double w = std::round(rec.Pen.Width * k);
    const bool thin = rec.Pen.Width <= 0.00001f;
    const int outer = static_cast<int>(std::lround((thin ? 5 : w + 3) * WidthMultiplier));
    const int inner = static_cast<int>(std::lround((thin ? 3 : w + 1) * WidthMultiplier));
    m_renderer.SetLineEnd(rec.Pen.Flags & 1);
    m_renderer.SetPen(rec.Pen.Color, 0, outer);
    m_renderer.Polyline(pts);
    m_renderer.SetPen(rec.Brush.Color, 1, inner);
    m_renderer.Polyline(pts);
}

void TMapPainter::DrawPixelLine(const TMpxMapObjectMem& rec, const QPolygon& pts) {
    QPainter& canvas = *m_renderer.Painter();
    const int w = m_view.ClientWidth(), h = m_view.ClientHeight();
    auto code = [w, h](double x, double y) {
        return (x < 0 ? 1 : x > w ? 2 : 0) | (y < 0 ? 4 : y > h ? 8 : 0);
    };
    for (int j = 0; j + 1 < pts.size(); ++j) {
        // Cohen-Sutherland against the client rectangle.
        double x0 = pts[j].x(), y0 = pts[j].y(), x1 = pts[j + 1].x(), y1 = pts[j + 1].y();
        int c0 = code(x0, y0), c1 = code(x1, y1);
        bool visible = false;
        for (int guard = 0; guard < 8; ++guard) {
            if (!(c0 | c1)) {
                visible = true;
                break;
            }
            if (c0 & c1) break;
            const int out = c0 ? c0 : c1;
            double x = 0, y = 0;
            if (out & 8) { x = x0 + (x1 - x0) * (h - y0) / (y1 - y0); y = h; }
            else if (out & 4) { x = x0 + (x1 - x0) * (0 - y0) / (y1 - y0); y = 0; }
            else if (out & 2) { y = y0 + (y1 - y0) * (w - x0) / (x1 - x0); x = w; }
            else { y = y0 + (y1 - y0) * (0 - x0) / (x1 - x0); x = 0; }
            if (out == c0) { x0 = x; y0 = y; c0 = code(x0, y0); }
            else { x1 = x; y1 = y; c1 = code(x1, y1); }
        }
        if (!visible) continue;
        // Every pixel from the start up to, not including, the end.
        int x = static_cast<int>(std::lround(x0)), y = static_cast<int>(std::lround(y0));
        const int ex = static_cast<int>(std::lround(x1)), ey = static_cast<int>(std::lround(y1));
        const int sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
        const int ddx = std::abs(ex - x), ddy = -std::abs(ey - y);
        int err = ddx + ddy, number = 0;
        while (x != ex || y != ey) {
            OnPixelLineEvent(rec, x, y, number++, WidthMultiplier, canvas);
            const int e2 = 2 * err;
            if (e2 >= ddy) { err += ddy; x += sx; }
            if (e2 <= ddx) { err += ddx; y += sy; }
        }
    }
}

void TMapPainter::DrawPixel(const TMpxMapObjectMem& rec) {
    m_renderer.SetBrush(rec.Brush.Color, 0);
    SelectPen(rec, 0);
    Emit(rec);
    const QPolygon pts = Convert(rec, false);
    for (const QPoint& p : pts) m_renderer.Ellipse(QRect(p.x() - kPixelRadius, p.y() - kPixelRadius, 2 * kPixelRadius + 1, 2 * kPixelRadius + 1));
}

void TMapPainter::DrawText(const TMpxMapObjectMem& rec) {
    auto block = rec.BlockData();
    if (!block) return;
    const TMpxMapText t = DecodeText(block->Bytes);
    const double size = t.Size * m_view.Scale() / 100 * WidthMultiplier;
    if (!(size > 4.5) || size > 1e5) return;  // texts under five pixels are not drawn
    const int s = static_cast<int>(std::lround(size));
    if (s <= 4) return;
    const bool halo = rec.Pen.Flags & kBorderBit;
    m_renderer.SetBrush(rec.Brush.Color, halo ? 6 : rec.Brush.Style);
    m_renderer.SetPen(rec.Pen.Color, 0, 1);
    float x = t.X, y = t.Y;
    m_view.MapToScreen(x, y);
    const std::string& face = t.Font == 1 ? m_map.Options.FontSystem1 : m_map.Options.FontSystem;
    Emit(rec);
    m_renderer.Text(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), halo, ToQString(t.Text), t.Angle,
                    QString::fromStdString(face), s, m_renderer.PenColor(), false);
}

QImage TMapPainter::DecodePicture(const TBitmapData& bmp, double screenWidth) {
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(bmp.Image.data()),
                                               static_cast<qsizetype>(bmp.Image.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, bmp.Format == 1 ? "JPEG" : "BMP");
    if (bmp.Format == 1 && reader.size().isValid() && reader.size().width() > 0) {
        // Decode no larger than the screen needs: full, half, quarter or an eighth.
        const double r = screenWidth / reader.size().width();
        const int reduce = r > 0.5 ? 1 : r > 0.25 ? 2 : r > 0.125 ? 4 : 8;
        if (reduce > 1) reader.setScaledSize(reader.size() / reduce);
    }
    QImage image = reader.read();
    if (image.isNull()) return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (bmp.Transparent) MakeSeeThrough(image, bmp.TransparentColor);
    return image;
}

void TMapPainter::DrawBitmap(const TMpxMapObjectMem& rec) {
    auto bmp = rec.BitmapData();
    if (!bmp) return;
    QPolygon c = ConvertPoints(bmp->Corners, false);
    Emit(rec, true);
    if (bmp->Image.empty()) {
        m_renderer.SetLineEnd(0);
        m_renderer.SetPen(0xFFFFFF, 3, 1);
        m_renderer.Polyline(QPolygon({c[0], c[1], c[2], c[3], c[0]}));
        m_renderer.Polyline(QPolygon({c[0], c[2]}));
        m_renderer.Polyline(QPolygon({c[1], c[3]}));
        return;
    }
    if (bmp->Format > 1) return;
    const double top = std::hypot(c[1].x() - c[0].x(), c[1].y() - c[0].y());
    const QImage picture = DecodePicture(*bmp, top);
    if (picture.isNull()) return;
    const double angle = std::atan2(c[1].y() - c[0].y(), c[1].x() - c[0].x()) * 180 / M_PI;
    if (std::fabs(angle) > 0.0001)
        m_renderer.PictureParallelogram(c[0], c[1], c[3], picture);
    else
        m_renderer.PictureRect(QRect(c[0], c[2]).normalized(), picture);
}

void TMapPainter::DrawCurve(const TMpxMapObjectMem& rec, int pass) {
    const bool border = rec.Pen.Flags & kBorderBit;
    if (rec.Kind == cBezier) {
        QPolygon pts = Convert(rec, false);
        SelectPen(rec, pass == 0 && border ? 2 : 0);
        Emit(rec);
        m_renderer.BezierLine(pts);
        return;
    }
    QPolygon pts;
    if (rec.Kind == cEllipse) {
        auto corners = rec.Points();
        if (corners.size() < 4) return;
        auto curve = EllipseBezier(std::span<const TMapPoint, 4>(corners.data(), 4));
        pts = ConvertPoints(curve, false);
    } else {
        pts = Convert(rec, false);
    }
    SelectPen(rec, 0);
    m_renderer.SetBrush(rec.Brush.Color, rec.Brush.Style);
    if (border) BorderPass(pass);
    Emit(rec);
    m_renderer.BezierShape(pts);
}

const QImage& TMapPainter::NotePicture(const TMpxMapObjectMem& rec) {
    auto block = rec.BlockData();
    if (block) {
        const TMpxMapZametka z = DecodeZametka(block->Bytes);
        if (const QImage* p = Icons().PictureByName(z.NameLib, z.NamePic)) return *p;
    }
    return ErrorPicture();
}

void TMapPainter::DrawNote(const TMpxMapObjectMem& rec) {
    auto block = rec.BlockData();
    if (!block || block->Bytes.size() < 8) return;
    TMapPoint anchor;
    std::memcpy(&anchor, block->Bytes.data(), 8);
    float x = anchor.X, y = anchor.Y;
    m_view.MapToScreen(x, y);
    const QImage& picture = NotePicture(rec);
    const int w = static_cast<int>(std::lround(picture.width() * WidthMultiplier));
    const int h = static_cast<int>(std::lround(picture.height() * WidthMultiplier));
    m_renderer.SetClearBrush();
    Emit(rec, true);
    m_renderer.PictureRect(QRect(static_cast<int>(std::lround(x)) - w / 2, static_cast<int>(std::lround(y)) - h / 2, w, h),
                           picture);
}

void TMapPainter::DrawGroup(const TMpxMapObjectMem& rec) {
    auto children = rec.Children();
    if (!children) return;
    const TMpxMapObjectMem* outer = m_group;
    if (!m_group) m_group = &rec;
    const double k = m_view.Scale() / 100;
    const int view = m_map.Options.ObjectView;
    auto small = [&](const TMpxMapObjectMem& c) {
        const TMapBox b = BoundsBox(c);
        return (b.MaxX - b.MinX) * k <= view && (b.MaxY - b.MinY) * k <= view;
    };
    for (const auto& child : *children) {
        if (!MeetsClip(child)) continue;
        if (child.Kind == cZametka) {
            PaintMapObject(child, 0);
        } else if (!small(child)) {
            TMpxMapObjectMem copy = child;
            if (m_hostSuppressed) {  // the group blinks in its "on" phase
                copy.Pen.Color = ~copy.Pen.Color;
                copy.Brush.Color ^= 0xFFFFFF;
                if (OnBlinkObject) OnBlinkObject(copy, copy.Pen.Color, copy.Brush.Color);
            }
            PaintMapObject(copy, 0);
        }
    }
    for (const auto& child : *children) {
        if ((child.Pen.Flags & kBorderBit) && child.Kind != cZametka && (BoundsBox(child).MaxX - BoundsBox(child).MinX) * k > view)
            PaintMapObject(child, 1);
    }
    m_group = outer;
}

// ---------------------------------------------------------------- composition

void TMapPainter::Compose(QPainter& p) {
    RedrawMap();
    p.drawImage(0, 0, m_image);
    if (!m_paintingEnabled) return;
    if (OnBeforePaint) OnBeforePaint(p);
    DrawHints(p);
    if (m_map.Options.mpGuideLines) DrawGuideLines(p);
}

QImage TMapPainter::Compose() {
    RedrawMap();
    QImage screen(m_image.size(), m_image.format());
    QPainter p(&screen);
    Compose(p);
    return screen;
}

void TMapPainter::AddHint(float x, float y, const QString& text) { m_hints.push_back({{x, y}, text}); }

void TMapPainter::DrawHints(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(MapHint.Font);
    const QFontMetrics metrics(MapHint.Font);
    for (const THintBubble& hint : m_hints) {
        float x = hint.Anchor.X, y = hint.Anchor.Y;
        m_view.MapToScreen(x, y);
        const QStringList lines = hint.Text.split('\r');
        int width = 0;
        for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
        const int height = metrics.height() * static_cast<int>(lines.size());
        // A rounded box above and right of the anchor, with a pointer down to it.
        const QRectF box(x + 8, y - 12 - height - 8, width + 12, height + 8);
        QPainterPath bubble;
        bubble.addRoundedRect(box, 5, 5);
        QPainterPath pointer;
        pointer.moveTo(x, y);
        pointer.lineTo(box.left() + 6, box.bottom() - 1);
        pointer.lineTo(box.left() + 18, box.bottom() - 1);
        pointer.closeSubpath();
        bubble = bubble.united(pointer);
        p.setPen(QPen(MapHint.BorderColor, 1));
        p.setBrush(MapHint.BackgroundColor);
        p.drawPath(bubble);
        p.setPen(MapHint.Font.bold() ? MapHint.BorderColor : QColor(Qt::black));
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(QPointF(box.left() + 6, box.top() + 4 + metrics.ascent() + i * metrics.height()), lines[i]);
    }
    p.restore();
}

void TMapPainter::DrawGuideLines(QPainter& p) {
    const int w = m_view.ClientWidth(), h = m_view.ClientHeight();
    if (GuideStepX <= 0 || GuideStepY <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(GuideColor, 0, Qt::DotLine));
    QFont font(QString::fromStdString(m_map.Options.FontSystem));
    font.setPointSize(7);
    p.setFont(font);
    const QFontMetrics metrics(font);
    const QLocale locale;
    auto label = [&](double value) { return locale.toString(value, 'f', 2); };
    for (int k = 0, x = 0; x <= w; ++k, x = k * GuideStepX) {
        p.drawLine(x, 0, x, h);
        if (GuideStepX > 20) p.drawText(x + 2, 1 + metrics.ascent(), label(k * GuideStepX * 100.0 / m_view.Scale() + m_view.XWind()));
    }
    for (int k = 1; k * GuideStepY <= h; ++k) {
        const int y = k * GuideStepY;
        p.drawLine(0, y, w, y);
        if (GuideStepY > 20) p.drawText(2, y + 2 + metrics.ascent(), label(k * GuideStepY * 100.0 / m_view.Scale() + m_view.YWind()));
    }
    p.restore();
}

// ---------------------------------------------------------------- house numbers

QPointF TMapPainter::LabelAnchor(const TMpxMapObjectMem& rec) const {
    const auto& b = rec.Bounds;
    const double minX = b[0].X, minY = b[0].Y, maxX = b[2].X, maxY = b[2].Y;
    QPointF c(minX + std::fabs(maxX - minX) / 2, minY + std::fabs(maxY - minY) / 2);
    if (rec.Kind != cPolygon) return c;
    auto pts = rec.Points();
    if (InPolygon(pts, static_cast<float>(c.x()), static_cast<float>(c.y()))) return c;
    // A box centre outside the outline (an L-shaped building): the nearest
    // point of a 10 x 10 grid over the box that lies inside.
    const double dx = std::fabs(b[1].X - b[0].X) / 10, dy = std::fabs(b[3].Y - b[0].Y) / 10;
    double best = -1;
    QPointF found = c;
    for (int i = 0; i <= 9; ++i)
        for (int j = 1; j <= 10; ++j) {
            const double x = minX + j * dx, y = minY + i * dy;
            if (!InPolygon(pts, static_cast<float>(x), static_cast<float>(y))) continue;
            const double d = std::hypot(x - c.x(), y - c.y());
            if (best < 0 || d < best) {
                best = d;
                found = QPointF(x, y);
            }
        }
    return found;
}

void TMapPainter::DrawAddressLabel(const TMpxMapObjectMem& rec) {
    const tMpxMapOptions& o = m_map.Options;
    if (!o.mpNumberDom || !(m_view.Scale() > o.MinScaleAddress)) return;
    const TAdres address = m_map.DecodeAddress(rec);
    std::string text = address.House;
    if (!address.House1.empty()) text += "/" + address.House1;
    QString label = ToQString(cp1251::Trim(text));

    QFont font(QString::fromStdString(o.FontSystem));
    font.setPointSize(o.mpNumberDomSizeFont);
    font.setBold(o.mpNumberDomBold);
    const QSize size = QFontMetrics(font).size(0, label);
    QPointF anchor = LabelAnchor(rec);
    float ax = static_cast<float>(anchor.x()), ay = static_cast<float>(anchor.y());
    m_view.MapToScreen(ax, ay);
    int x = static_cast<int>(std::lround(ax - size.width() / 2.0));
    int y = static_cast<int>(std::lround(ay - size.height() / 2.0));
    bool visible = true;
    const int32_t objectColor = rec.Brush.Color;
    int32_t background = objectColor, border = o.mpNumberDomBorderColor;
    const int brightest = std::max({objectColor & 0xFF, (objectColor >> 8) & 0xFF, (objectColor >> 16) & 0xFF});
    int32_t fontColor = brightest >= 150 ? 0x000000 : 0xFFFFFF;
    int fontSize = o.mpNumberDomSizeFont;
    if (OnPaintAddress) OnPaintAddress(rec, visible, x, y, objectColor, fontColor, background, border, fontSize, label);
    if (!visible || label.isEmpty()) return;

    m_renderer.SetBrush(background, o.mpNumberDomFill ? 0 : 1);
    if (rec.Kind == cPolygon && View3D()) {
        float h = rec.Height;
        if (m_map.OnHeightObject) m_map.OnHeightObject(rec, h);
        if (h > 0.000001f) {
            float dx = static_cast<float>(std::lround(h * m_view.Scale() / 100 * WidthMultiplier)), dy = 0;
            RotatePoint(dx, dy, o.View3DAngle, 0, 0);
            x += static_cast<int>(std::lround(dx));
            y += static_cast<int>(std::lround(dy));
        }
    }
    if (o.mpNumberDomBorder) m_renderer.SetBrush(border, 6);
    const int dpi = m_renderer.Painter() ? m_renderer.Painter()->device()->logicalDpiY() : 96;
    const int pixels = (fontSize * dpi + 36) / 72 + (m_renderer.Quality() ? 2 : 4);
    const int saved = m_renderer.Alpha();
    m_renderer.SetAlpha(static_cast<int>(std::lround(o.AlphaBlending * rec.Alpha / 255.0)));
    m_renderer.Text(x, y, o.mpNumberDomBorder, label, 0, QString::fromStdString(o.FontSystem), pixels, ColorOf(fontColor),
                    o.mpNumberDomBold);
    m_renderer.SetAlpha(saved);
}

bool TMapPainter::RedrawObject(int32_t index) {
    if (!m_map.InList(index)) return false;
    m_clip = ViewWindow();
    if (!MeetsClip(m_map.Object(index))) return false;
    QRect rect = ObjectRedrawRect(index);
    if (rect.isEmpty()) return false;
    RedrawRects({rect});
    Repaint();
    return true;
}

QRect TMapPainter::ObjectRedrawRect(int32_t index) {
    if (!m_map.InList(index)) return {};
    const TMpxMapObjectMem& rec = m_map.Object(index);
    TMapBox box = BoundsBox(rec);
    const float halfPen = rec.Pen.Width / 2;
    switch (rec.Kind) {
        case cText:
            box = {box.MinX - 10, box.MinY - 5, box.MaxX + 30, box.MaxY + 10};
            break;
        case cBezier:
        case cEllipse:
        case cBezierFill: {
            auto pts = rec.Points();
            if (!pts.empty()) {
                box = {pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
                for (const auto& p : pts)
                    box = {std::min(box.MinX, p.X), std::min(box.MinY, p.Y), std::max(box.MaxX, p.X), std::max(box.MaxY, p.Y)};
            }
            box = {box.MinX - halfPen, box.MinY - halfPen, box.MaxX + halfPen, box.MaxY + halfPen};
            break;
        }
        case cLine:
            if (rec.Pen.Flags & 1) box = {box.MinX - rec.Pen.Width, box.MinY - rec.Pen.Width, box.MaxX + rec.Pen.Width, box.MaxY + rec.Pen.Width};
            break;
        default:
            break;
    }
    float x0 = box.MinX, y0 = box.MinY, x1 = box.MaxX, y1 = box.MaxY;
    m_view.MapToScreen(x0, y0);
    m_view.MapToScreen(x1, y1);
    QRectF r(QPointF(x0, y0), QPointF(x1, y1));
    if (rec.Kind == cZametka) {
        const QImage& picture = NotePicture(rec);
        const double hw = picture.width() * WidthMultiplier + 30, hh = picture.height() * WidthMultiplier + 30;
        r = QRectF(r.center().x() - hw, r.center().y() - hh, 2 * hw, 2 * hh);
    }
    if (rec.Kind == cPolygon && View3D()) {
        float h = rec.Height;
        if (m_map.OnHeightObject) m_map.OnHeightObject(rec, h);
        if (h > 0) {
            float dx = (h + 1) * static_cast<float>(m_view.Scale() / 100), dy = 0;
            RotatePoint(dx, dy, m_map.Options.View3DAngle, 0, 0);
            r = r.united(r.translated(dx, dy));
        }
    }
    const int grow = m_map.Options.SizeRect + 8;
    QRect out = r.normalized().toAlignedRect().adjusted(-grow, -grow, grow, grow);
    if (rec.HasAddress) {
        // The house number is redrawn with its object.
        const QPoint centre = out.center();
        const int w = std::max(out.width(), m_labelBox.width()), h = std::max(out.height(), m_labelBox.height());
        out = QRect(centre.x() - w / 2, centre.y() - h / 2, w, h);
    }
    return out.intersected(QRect(0, 0, m_view.ClientWidth(), m_view.ClientHeight()));
}

}  // namespace urbis
