#include "map/render/render_job.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainterPath>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

#include "map/model/cp1251.h"
#include "map/model/categories.h"
#include "map/render/builtin_icons.h"
#include "map/view/geometry.h"

namespace urbis {

namespace {

// Tested in Pen.Flags. A Flags value of -1 has every bit set, so it passes this test as well as
// the line-end test on bit 0.
constexpr int32_t kBorderBit = 2;
constexpr int kPixelRadius = 2;  // pixels around each vertex of a point-mark object
// How far from its anchor a note's picture may reach (half of the largest
// picture a library sensibly holds).
constexpr double kNoteReachPixels = 128;

QString ToQString(std::string_view cp1251Text) {
    const std::string utf8 = cp1251::ToUtf8(cp1251Text);
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

// Darkens each 8-bit channel by itself so that no channel carries into the next: 200 becomes 150
// and 255 becomes 191. Bits above the low 24 are dropped.
int32_t Scaled75(int32_t tcolor) {
    auto part = [&](int shift) { return static_cast<int32_t>(std::lround(((tcolor >> shift) & 0xFF) * 0.75)) << shift; };
    return part(0) | part(8) | part(16);
}

}  // namespace

// ---------------------------------------------------------------- settings

QRectF TMapRenderSettings::ViewWindow() const { return WindowOf(QRect(QPoint(0, 0), Size)); }

// Scale is pixels per 100 map units, so at Scale 200 and OutputFactor 1 a pixel covers 0.5 units.
// A rectangle starting at pixel 40 and 100 pixels wide then begins 20 units right of XWind and
// spans 50 units.
QRectF TMapRenderSettings::WindowOf(const QRect& pixels) const {
    const double perPixel = 100.0 / (Scale * OutputFactor);
    return QRectF(XWind + pixels.left() * perPixel, YWind + pixels.top() * perPixel, pixels.width() * perPixel,
                  pixels.height() * perPixel);
}

// The initialiser of a local static runs once even when several threads make the first call
// together; later calls return the same library.
TMpxIcon& BuiltinIconLibrary() {
    // The built-in pictures stand in only where no library is given, which a
    // started program always gives: they are read when first asked for.
    static TMpxIcon* builtin = [] {
        auto* icons = new TMpxIcon;  // lives as long as the process
        LoadBuiltinIcons(*icons);
        return icons;
    }();
    return *builtin;
}

// A record without block data and a name the library doesn't know both end at the error picture,
// so the caller has an image to draw in either case. The result is a reference, not a copy of the
// image.
const QImage& NotePicture(TMpxIcon& icons, const TMpxMapObjectMem& rec) {
    if (auto block = rec.BlockData()) {
        const TMpxMapZametka z = DecodeZametka(block->Bytes);
        if (const QImage* p = icons.PictureByName(z.NameLib, z.NamePic)) return *p;
    }
    return ErrorPicture();
}

// ---------------------------------------------------------------- the job

TMapRenderJob::TMapRenderJob(const TDataMap& map, const TMapRenderSettings& settings, TMpxIcon* icons,
                             const TMpxMapIndex* index, TDrawObject* renderer)
    : m_map(map),
      m_s(settings),
      m_icons(icons ? *icons : BuiltinIconLibrary()),
      m_index(index),
      m_transform(settings.Transform()),
      m_view3D(settings.View3DActive()) {
    // With no renderer passed in, the job creates one inside itself; a borrowed one has to outlive
    // the job. The quality, smoothing and alpha set below are written to the borrowed renderer too
    // and stay there afterwards.
    if (!renderer) {
        m_ownRenderer.emplace();
        renderer = &*m_ownRenderer;
    }
    m_renderer = renderer;
    m_renderer->SetQuality(m_s.Options.UseGDIPlus);
    m_renderer->SetSmoothing(m_s.Options.AntiAliasing);
    m_renderer->SetAlpha(m_s.Options.AlphaBlending);
}

float TMapRenderJob::HeightOf(const TMpxMapObjectMem& rec) const {
    float h = rec.Height();
    if (m_s.ObjectHeight) m_s.ObjectHeight(rec, h);
    return h;
}

// Depth of a point in the 3-D drawing order: its distance from the reference
// line through the view centre across the extrusion direction.
double TMapRenderJob::Depth3D(float x, float y) const {
    const QPointF centre = m_s.ViewWindow().center();
    return urbis::Depth3D(static_cast<float>(centre.x()), static_cast<float>(centre.y()), m_s.Options.View3DAngle, x, y);
}

// Buildings standing outside a window lean their roofs into it: those on
// the side the roofs lean from.
QRectF TMapRenderJob::DrawWindow(const QRectF& window) const {
    if (!m_view3D) return window;
    float dx = static_cast<float>(7000.0 / m_s.Scale), dy = 0;
    RotatePoint(dx, dy, m_s.Options.View3DAngle, 0, 0);
    constexpr double kMargin = 5;
    return window.adjusted(-kMargin - std::max<double>(dx, 0), -kMargin - std::max<double>(dy, 0),
                           kMargin + std::max<double>(-dx, 0), kMargin + std::max<double>(-dy, 0));
}

// Runs before Draw moves the brush origin to the map's, so a texture is tiled from the origin the
// painter came with.
void TMapRenderJob::FillBackground(QPainter& p, const QRect& rect) {
    if (m_s.Print) return;  // the sheet's paper is already there
    if (m_s.Options.Texture && !m_s.Texture.isNull() && m_s.Texture.width() > 0)
        p.fillRect(rect, QBrush(m_s.Texture));
    else
        p.fillRect(rect, m_s.BackgroundColor);
}

// The raster of the whole view over the picture, with the layer's alpha;
// a redraw of a strip shows the strip's part of it (the painter's clip).
void TMapRenderJob::DrawRaster(QPainter& p) {
    // A sheet's paper shows between the tiles; a screen shows its background.
    const QColor brush = m_s.Print ? QColor(Qt::transparent) : m_s.BackgroundColor;
    const QImage* raster = m_s.ScanMap->GetRaster(m_s.Size, brush, m_s.ViewWindow(), m_transform.K);
    if (!raster) return;
    p.save();
    p.setOpacity(m_s.ScanMap->AlphaBlending() / 255.0);
    p.drawImage(0, 0, *raster);
    p.restore();
}

void TMapRenderJob::Render(QPainter& p) {
    const QRect all(QPoint(0, 0), m_s.Size);
    FillBackground(p, all);
    m_area = all;
    Draw(p, DrawWindow(m_s.ViewWindow()));
    // Asked only after a whole picture; RenderRect doesn't call it. Draw has already unbound the
    // renderer by now, so the host has the painter alone to draw with.
    if (m_s.Rules.OnAfterRisovan) m_s.Rules.OnAfterRisovan(p);
}

// A rectangle reaching outside the picture is cut to it: (-10, 0) sized 50 x 50 becomes (0, 0)
// sized 40 x 50. The clip keeps wide strokes and labels from spilling onto neighbouring pixels
// that aren't being redrawn, and restore also undoes the brush origin that Draw sets.
void TMapRenderJob::RenderRect(QPainter& p, const QRect& r) {
    const QRect rect = r.intersected(QRect(QPoint(0, 0), m_s.Size));
    if (rect.isEmpty()) return;
    p.save();
    p.setClipRect(rect);
    FillBackground(p, rect);
    m_area = rect;
    Draw(p, DrawWindow(m_s.WindowOf(rect)));
    p.restore();
}

void TMapRenderJob::Draw(QPainter& p, const QRectF& drawWindow) {
    using Clock = std::chrono::steady_clock;
    m_renderer->Bind(&p);
    // Hatch patterns are anchored to the map, not to the picture, so that a
    // shifted picture and a redrawn one agree.
    float ox = 0, oy = 0;
    m_transform.MapToScreen(ox, oy);
    p.setBrushOrigin(static_cast<int>(std::lround(ox)), static_cast<int>(std::lround(oy)));
    if (m_s.Rules.OnBeforeRisovan) m_s.Rules.OnBeforeRisovan(p);
    const auto t0 = Clock::now();
    BuildLayerLists(drawWindow);
    const auto t1 = Clock::now();
    if (m_s.Rules.OnPaintBackground) {
        const QRectF view = m_s.ViewWindow();
        m_s.Rules.OnPaintBackground(p, static_cast<float>(view.left()), static_cast<float>(view.top()),
                                    static_cast<float>(view.right()), static_cast<float>(view.bottom()));
    } else if (m_s.ScanMap && m_s.ScanMap->LayerType() == mpxBack) {
        DrawRaster(p);
    }
    m_labels.clear();
    Placed.clear();
    LeftOut.clear();
    DrawLayers();
    if (m_s.ScanMap && m_s.ScanMap->LayerType() == mpxFront) DrawRaster(p);
    const auto t2 = Clock::now();
    PlaceLabels();
    const auto t3 = Clock::now();
    ListSeconds = std::chrono::duration<double>(t1 - t0).count();
    DrawSeconds = std::chrono::duration<double>(t3 - t1).count();
    LabelSeconds = std::chrono::duration<double>(t3 - t2).count();
    m_renderer->Bind(nullptr);
}

// ---------------------------------------------------------------- lists

bool TMapRenderJob::MeetsClip(const TMpxMapObjectMem& rec) const {
    // Valid only after BuildLayerLists has set the clip window for the current drawing.
    return BoundsMeet(rec, m_clip.left(), m_clip.top(), m_clip.right(), m_clip.bottom());
}

void TMapRenderJob::BuildLayerLists(const QRectF& window) {
    for (auto* lists : {&m_flat, &m_extruded})
        for (auto& list : *lists) list.clear();
    m_clip = window;
    const float x0 = static_cast<float>(window.left()), y0 = static_cast<float>(window.top());
    const float x1 = static_cast<float>(window.right()), y1 = static_cast<float>(window.bottom());
    const tMpxMapOptions& o = m_s.Options;
    const double scale = m_s.Scale;
    const bool view3D = m_view3D;
    // A sheet keeps everything in its window: paper shows what a screen
    // pixel could not.
    const bool printing = m_s.Print.has_value();

    auto consider = [&](int32_t i) {
        const TMpxMapObjectMem& rec = m_map.Object(i);
        if (rec.Kind != cZametka && !MeetsClip(rec)) return;
        if (m_s.Filter) {
            bool visible = !m_s.VisibleCategories || m_s.VisibleCategories->Get(rec.Category);
            if (!visible) return;
            if (m_s.ObjectFilter) m_s.ObjectFilter(rec, visible);
            if (!visible) return;
        }
        auto& flat = m_flat[static_cast<size_t>(LayerSlot(rec.Layer))];
        if (printing && !(rec.Kind == cPolygon && view3D)) {
            flat.push_back(i);
            return;
        }
        if (printing) {
            (HeightOf(rec) > 0.000001f ? m_extruded : m_flat)[static_cast<size_t>(LayerSlot(rec.Layer))].push_back(i);
            return;
        }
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
            if (HeightOf(rec) > 0.000001f) {
                m_extruded[static_cast<size_t>(LayerSlot(rec.Layer))].push_back(i);
                return;
            }
        }
        flat.push_back(i);
    };

    const int32_t n = m_map.ObjectCount();
    if (m_index && m_index->IsActive()) {
        // For notes the window is widened by as far as a note's picture
        // reaches: notes are drawn by their pictures, which reach beyond
        // their anchor, so one anchored just outside still shows. Everything
        // else must meet the window itself.
        const double mx = kNoteReachPixels * m_s.WidthMultiplier * 100 / (m_s.Scale * m_s.OutputFactor);
        // The candidates in list order, each once: marked in a bit set and
        // read back in order, which costs less than sorting the cell entries.
        m_candidates.assign((static_cast<size_t>(n) + 63) / 64, 0);
        m_index->ForEachCandidateIn(x0, y0, x1, y1, static_cast<float>(mx), [&](int32_t i) {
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
                for (const auto& p : m_map.Object(i).Points()) key = std::max(key, Depth3D(p.X, p.Y));
                keyed.emplace_back(key, i);
            }
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            for (size_t k = 0; k < list.size(); ++k) list[k] = keyed[k].second;
        }
    }
}

void TMapRenderJob::DrawLayers() {
    // Sorted into a copy because DrawListed looks each object up with a binary search.
    m_blinkSorted = m_s.Blink;
    std::sort(m_blinkSorted.begin(), m_blinkSorted.end());
    const bool view3D = m_view3D;
    // A layer is finished before the next one starts, so a higher slot covers a lower one. Within
    // a layer all first passes come before any second pass: where two bordered roads cross, the
    // wide bands go down first and the inner strokes then run over both, leaving no border across
    // the junction.
    for (size_t li = 0; li < m_flat.size(); ++li) {
        for (int32_t i : m_flat[li]) {
            const TMpxMapObjectMem& rec = m_map.Object(i);
            if (rec.Kind == cZametka || MeetsClip(rec)) DrawListed(i, 0);
        }
        for (int32_t i : m_flat[li]) {
            const TMpxMapObjectMem& rec = m_map.Object(i);
            // Text is left out because it uses the same bit for its halo, which it draws in its
            // single pass.
            if ((rec.Pen.Flags & kBorderBit) && rec.Kind != cText && MeetsClip(rec)) DrawListed(i, 1);
        }
        // Extruded polygons need no second pass: DrawPolygon sends out a polygon with height
        // whole, outline and fill together. They come after the flat objects of their layer so
        // that the roofs stand over them.
        if (view3D)
            for (int32_t i : m_extruded[li]) {
                const TMpxMapObjectMem& rec = m_map.Object(i);
                if (rec.Kind == cZametka || MeetsClip(rec)) DrawListed(i, 0);
            }
    }
}

// The blink step: a blinking object is drawn from a copy, in its "on" phase
// with inverted colours and without the host's say.
void TMapRenderJob::DrawListed(int32_t index, int pass) {
    const TMpxMapObjectMem& rec = m_map.Object(index);
    m_current = index;
    if (m_blinkSorted.empty() || !std::binary_search(m_blinkSorted.begin(), m_blinkSorted.end(), index)) {
        PaintMapObject(rec, pass);
        return;
    }
    TMpxMapObjectMem copy = rec;
    if (m_s.BlinkOn) {
        copy.Pen.Color = ~copy.Pen.Color;
        copy.Brush.Color = copy.Brush.Color ^ 0xFFFFFF;
        if (m_s.Rules.OnBlinkObject) m_s.Rules.OnBlinkObject(copy, copy.Pen.Color, copy.Brush.Color);
        m_hostSuppressed = true;
    }
    PaintMapObject(copy, pass);
    m_hostSuppressed = false;
}

// ---------------------------------------------------------------- drawing one object

void TMapRenderJob::SelectPen(const TMpxMapObjectMem& rec, int p) {
    m_flagBorder = p != 0;
    const int32_t color = p == 0 ? rec.Pen.Color : rec.Brush.Color;
    const double km = m_s.Scale / 100 * m_s.WidthMultiplier;
    // A screen's fixed pixels (hairlines, outlines) are the scale's pixels,
    // as wide on a high-density screen; paper keeps its own device's.
    const int pixel = m_s.Print ? 1 : std::max(1, static_cast<int>(std::lround(m_s.WidthMultiplier)));
    int w = rec.Pen.Width > 0 ? static_cast<int>(std::lround(std::min(rec.Pen.Width * km, 1e6))) : pixel;
    if (rec.Pen.Flags != 0 || (rec.Pen.Style != 0 && rec.Pen.Width > 0)) {
        if ((rec.Pen.Flags & kBorderBit) && rec.Kind != cLine) w += 2 * pixel;
        w += p * pixel;
        m_renderer->SetLineEnd(rec.Pen.Flags & 1);
    } else {
        m_renderer->SetLineEnd(0);
    }
    m_renderer->SetPen(color, rec.Pen.Style, w);
}

// The host's say just before the shape goes out; the alpha it leaves, times
// the map's own, is the object's. Pictures and notes always ask the host.
void TMapRenderJob::Emit(const TMpxMapObjectMem& rec, bool always) {
    // Comes after pen and brush are selected, since the host receives the renderer and may change
    // them, and before the shape goes out. Inside a group the host gets the outermost group as
    // well as the child. With AlphaBlending 200 and an object alpha of 128 the shape is drawn at
    // alpha 100.
    uint8_t alpha = rec.Alpha;
    if (m_s.Rules.OnPaintObject && (always || !m_hostSuppressed))
        m_s.Rules.OnPaintObject(m_group ? *m_group : rec, rec, alpha, *m_renderer, m_flagBorder);
    m_renderer->SetAlpha(static_cast<int>(std::lround(m_s.Options.AlphaBlending * alpha / 255.0)));
}

// The scratch buffer only grows and is overwritten by each conversion; the polygon returned is a
// copy, so it survives the next call. The count comes from the transform because a reduced
// conversion may yield fewer points. Callers that need every point, such as curves, picture
// corners and point marks, pass false.
QPolygon TMapRenderJob::ConvertPoints(std::span<const TMapPoint> points, bool reduced) {
    if (m_points.size() < points.size()) m_points.resize(points.size());
    const int32_t n = reduced ? m_transform.MapToScreenReduced(points, m_points.data())
                              : m_transform.MapToScreenPoints(points, m_points.data());
    QPolygon poly(n);
    for (int32_t i = 0; i < n; ++i) poly[i] = QPoint(m_points[static_cast<size_t>(i)].X, m_points[static_cast<size_t>(i)].Y);
    return poly;
}

QPolygon TMapRenderJob::Convert(const TMpxMapObjectMem& rec, bool reduced) { return ConvertPoints(rec.Points(), reduced); }

void TMapRenderJob::PaintMapObject(const TMpxMapObjectMem& rec, int pass) {
    // Emit leaves the object's own alpha on the renderer, so the previous value is put back at the
    // end. DrawGroup comes back here for each child, and this keeps one child's alpha from
    // reaching the next.
    const int savedAlpha = m_renderer->Alpha();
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
    const bool pixelLine = rec.Kind == cLine && rec.Pen.Flags == -1 && m_s.Rules.OnPixelLineEvent;
    // Runs in each pass, so the label of a bordered shape ends up over the fill laid down in the
    // second pass. A line handed to the host pixel by pixel gets no label, and a group leaves
    // labels to its children.
    if (rec.HasAddress && rec.Kind != cZametka && rec.Kind != cGroup && !pixelLine) DrawAddressLabel(rec);
    m_renderer->SetAlpha(savedAlpha);
}

// The object's own brush; a sheet printed as outlines fills nothing.
void TMapRenderJob::SetObjectBrush(const TMpxMapObjectMem& rec) {
    if (ContourOnly())
        m_renderer->SetClearBrush();
    else
        m_renderer->SetBrush(rec.Brush.Color, rec.Brush.Style);
}

// A bordered shape is outlined in the first pass and filled in the second.
void TMapRenderJob::BorderPass(int pass) {
    // Replaces half of what the caller has just selected, so it belongs after SelectPen and the
    // brush and before Emit.
    if (pass == 0)
        m_renderer->SetClearBrush();
    else
        m_renderer->SetClearPen();
}

void TMapRenderJob::DrawPolygon(const TMpxMapObjectMem& rec, int pass) {
    float height = rec.Height();
    if (m_s.Options.View3D && m_s.ObjectHeight) m_s.ObjectHeight(rec, height);
    QPolygon pts = Convert(rec, true);
    if (pts.size() < 2) return;
    SelectPen(rec, 0);
    const bool border = rec.Pen.Flags & kBorderBit;
    SetObjectBrush(rec);
    if (!border || height != 0) {
        Emit(rec);
        const int h = ExtrusionPixels(height);
        if (m_view3D && h != 0 && pts.size() <= 500)
            DrawExtruded(pts, h);
        else
            m_renderer->Polygon(pts);
        return;
    }
    BorderPass(pass);
    Emit(rec);
    m_renderer->Polygon(pts);
}

// A building's height in pixels, bounded by what the picture can show: at
// the largest scales a tall building would otherwise lay a beam across it.
int TMapRenderJob::ExtrusionPixels(float height) const {
    const double most = std::min(m_s.Size.width(), m_s.Size.height()) / 4.0;
    return static_cast<int>(std::lround(std::clamp(height * m_s.Scale / 100 * m_s.WidthMultiplier, -most, most)));
}

void TMapRenderJob::DrawExtruded(const QPolygon& base, int h) {
    float dx = static_cast<float>(h), dy = 0;
    RotatePoint(dx, dy, m_s.Options.View3DAngle, 0, 0);
    const QPoint d(static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)));
    QPolygon roof = base.translated(d);
    // Walls ordered by their distance along the extrusion: the reference line
    // lies far behind the view, across the extrusion direction.
    const QPointF c(m_s.Size.width() / 2.0, m_s.Size.height() / 2.0);
    float ax = static_cast<float>(c.x() - 1e9), ay = static_cast<float>(c.y() - 1e9);
    float bx = static_cast<float>(c.x() - 1e9), by = static_cast<float>(c.y() + 1e9);
    RotatePoint(ax, ay, m_s.Options.View3DAngle, c.x(), c.y());
    RotatePoint(bx, by, m_s.Options.View3DAngle, c.x(), c.y());
    const int n = base.size();
    // The walls that face away from the viewer lie behind the roof and the
    // walls that face it, which are drawn over them: they are left out. A
    // wall faces away when the roof moves off its outer side, the side away
    // from the inside of the outline (whose turn is the sign of its area).
    double turn = 0;
    for (int i = 0; i < n; ++i) {
        const QPoint a = base[i], b = base[(i + 1) % n];
        turn += double(a.x()) * b.y() - double(b.x()) * a.y();
    }
    std::vector<std::pair<double, int>> walls;
    walls.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const QPoint edge = base[j] - base[i];
        if ((double(edge.x()) * d.y() - double(edge.y()) * d.x()) * turn < 0) continue;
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
    const QColor brush = m_renderer->BrushColor();
    const int32_t own = brush.red() | (brush.green() << 8) | (brush.blue() << 16);
    const uint8_t style = m_renderer->BrushStyle();
    m_renderer->SetBrush(Scaled75(own), style);
    for (auto it = walls.rbegin(); it != walls.rend(); ++it) {
        const int i = it->second, j = (i + 1) % n;
        m_renderer->Polygon(QPolygon({roof[i], roof[j], base[j], base[i]}));
    }
    m_renderer->SetBrush(own, style);
    m_renderer->Polygon(roof);
}

void TMapRenderJob::DrawLine(const TMpxMapObjectMem& rec, int pass) {
    QPolygon pts = Convert(rec, true);
    // The host paints such a line itself, so none of the pen, brush or style handling below is
    // applied.
    if (rec.Pen.Flags == -1 && m_s.Rules.OnPixelLineEvent) {
        Emit(rec);
        DrawPixelLine(rec, pts);
        return;
    }
    if (pts.size() < 2) return;
    const bool border = rec.Pen.Flags & kBorderBit;
    // In the first pass a bordered line is a wider band in the brush colour; the second pass puts
    // the line in its pen colour and own width over the middle.
    SelectPen(rec, pass == 0 && border ? 3 : 0);
    m_renderer->SetBrush(rec.Brush.Color, rec.Brush.Style);
    Emit(rec);
    TMpxLine style = TMpxLine::mpxLineStandart;
    if (m_s.Rules.OnPaintPolyLineEvent) m_s.Rules.OnPaintPolyLineEvent(rec, style, pts);
    if (style == TMpxLine::mpxLineStandart) {
        StrokeClipped(pts);
        return;
    }
    // Railway: a solid line in the pen colour, a dashed one in the brush colour over it.
    const double k = m_s.Scale / 100;
    // The dashes are 2 pixels narrower than the solid line beneath, so a pixel of it shows along
    // each side. With a multiplier of 1, a 4-pixel line gives 7 and 5, and a line of no width
    // gives 5 and 3.
    const double w = std::round(rec.Pen.Width * k);
    const bool thin = rec.Pen.Width <= 0.00001f;
    const int outer = static_cast<int>(std::lround((thin ? 5 : w + 3) * m_s.WidthMultiplier));
    const int inner = static_cast<int>(std::lround((thin ? 3 : w + 1) * m_s.WidthMultiplier));
    m_renderer->SetLineEnd(rec.Pen.Flags & 1);
    m_renderer->SetPen(rec.Pen.Color, 0, outer);
    m_renderer->Polyline(pts);
    m_renderer->SetPen(rec.Brush.Color, 1, inner);
    m_renderer->Polyline(pts);
}

// Only the runs of segments that can reach the area being drawn are stroked,
// so a long road costs what crosses the picture (or the strip) and no more.
// A dashed run starts its pattern where the whole line would be at that point.
void TMapRenderJob::StrokeClipped(const QPolygon& pts) {
    const int reach = std::max(m_renderer->PenWidth(), 1) + 2;  // the pen the shape goes out with
    const QRect area = m_area.adjusted(-reach, -reach, reach, reach);
    if (area.contains(pts.boundingRect())) {
        m_renderer->Polyline(pts);
        return;
    }
    // Marks which sides of the area a point lies beyond: 1 left, 2 right, 4 above, 8 below, and 0
    // inside.
    auto code = [&area](const QPoint& q) {
        return (q.x() < area.left() ? 1 : q.x() > area.right() ? 2 : 0) | (q.y() < area.top() ? 4 : q.y() > area.bottom() ? 8 : 0);
    };
    // Only a dashed pattern needs to know how far along the line a run starts.
    const bool dashed = m_renderer->PenStyle() != 0;
    QPolygon run;
    double along = 0, runStart = 0;
    for (int i = 0; i + 1 < pts.size(); ++i) {
        const double length =
            dashed ? std::hypot(double(pts[i + 1].x() - pts[i].x()), double(pts[i + 1].y() - pts[i].y())) : 0;
        // Two ends beyond the same side can't cross the area: with an area from 0 to 100, (-20,
        // 50) has code 1 and (-5, 300) has code 9, which share bit 1, so the segment ends the run.
        // Ends with no shared side are kept even if the segment turns out to miss; the painter
        // clips it.
        if (code(pts[i]) & code(pts[i + 1])) {
            if (run.size() > 1) m_renderer->Polyline(run, runStart);
            run.clear();
        } else {
            // A new run begins at the near end of its first kept segment, and along still excludes
            // that segment here. If the first segment of 40 pixels is skipped, the run starts its
            // dash pattern at 40.
            if (run.isEmpty()) {
                run << pts[i];
                runStart = along;
            }
            run << pts[i + 1];
        }
        along += length;
    }
    if (run.size() > 1) m_renderer->Polyline(run, runStart);
}

void TMapRenderJob::DrawPixelLine(const TMpxMapObjectMem& rec, const QPolygon& pts) {
    QPainter& canvas = *m_renderer->Painter();
    // Clipped against the whole picture even when only a strip is redrawn, so the pixel numbers
    // passed to the host come out the same in both cases.
    const int w = m_s.Size.width(), h = m_s.Size.height();
    auto code = [w, h](double x, double y) {
        return (x < 0 ? 1 : x > w ? 2 : 0) | (y < 0 ? 4 : y > h ? 8 : 0);
    };
    for (int j = 0; j + 1 < pts.size(); ++j) {
        // Cohen-Sutherland against the client rectangle.
        double x0 = pts[j].x(), y0 = pts[j].y(), x1 = pts[j + 1].x(), y1 = pts[j + 1].y();
        int c0 = code(x0, y0), c1 = code(x1, y1);
        bool visible = false;
        // Each round moves one end onto a side of the rectangle, which normally settles within a
        // few rounds. The limit ends the loop should rounding keep an end outside, and such a
        // segment is not drawn.
        for (int guard = 0; guard < 8; ++guard) {
            if (!(c0 | c1)) {
                visible = true;
                break;
            }
            if (c0 & c1) break;
            // The divisions below can't be by zero: if both ends had the same y beyond the top or
            // bottom, they would share that bit and have been rejected above, and the same holds
            // for x. Moving (-10, 0) towards (30, 20) onto the left side gives (0, 5).
            const int out = c0 ? c0 : c1;
            double x = 0, y = 0;
            if (out & 8) { x = x0 + (x1 - x0) * (h - y0) / (y1 - y0); y = h; }
            else if (out & 4) { x = x0 + (x1 - x0) * (0 - y0) / (y1 - y0); y = 0; }
            else if (out & 2) { y = y0 + (y1 - y0) * (w - x0) / (x1 - x0); x = w; }
            else { y = y0 + (y1 - y0) * (0 - x0) / (x1 - x0); x = 0; }
            // Comparing codes is enough to tell the ends apart, because two equal non-zero codes
            // would already have been rejected.
            if (out == c0) { x0 = x; y0 = y; c0 = code(x0, y0); }
            else { x1 = x; y1 = y; c1 = code(x1, y1); }
        }
        if (!visible) continue;
        // Every pixel from the start up to, not including, the end.
        int x = static_cast<int>(std::lround(x0)), y = static_cast<int>(std::lround(y0));
        const int ex = static_cast<int>(std::lround(x1)), ey = static_cast<int>(std::lround(y1));
        const int sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
        const int ddx = std::abs(ex - x), ddy = -std::abs(ey - y);
        // Steps along the line in integers, with err tracking the drift from the true line. From
        // (0, 0) to (4, 2) the host is called for (0, 0), (1, 1), (2, 1) and (3, 2), numbered 0 to
        // 3. The numbering restarts on each segment, and leaving out the end keeps a shared vertex
        // from being painted twice.
        int err = ddx + ddy, number = 0;
        while (x != ex || y != ey) {
            m_s.Rules.OnPixelLineEvent(rec, x, y, number++, m_s.WidthMultiplier, canvas);
            const int e2 = 2 * err;
            if (e2 >= ddy) { err += ddy; x += sx; }
            if (e2 <= ddx) { err += ddx; y += sy; }
        }
    }
}

void TMapRenderJob::DrawPixel(const TMpxMapObjectMem& rec) {
    m_renderer->SetBrush(rec.Brush.Color, 0);
    SelectPen(rec, 0);
    Emit(rec);
    // Not reduced, so each vertex gets its mark. With a radius of 2, a vertex at (10, 10) fills
    // the 5 x 5 box from 8 to 12.
    const QPolygon pts = Convert(rec, false);
    for (const QPoint& p : pts) m_renderer->Ellipse(QRect(p.x() - kPixelRadius, p.y() - kPixelRadius, 2 * kPixelRadius + 1, 2 * kPixelRadius + 1));
}

void TMapRenderJob::DrawText(const TMpxMapObjectMem& rec) {
    auto block = rec.BlockData();
    if (!block) return;
    const TMpxMapText t = DecodeText(block->Bytes);
    const QString text = ToQString(t.Text);
    const double stored = t.Size * m_s.Scale / 100 * m_s.WidthMultiplier;
    TLabel label;
    label.Object = m_current;
    label.Text = text;
    const bool named = category::IsLabel(rec.Category);
    double size = stored;
    if (named) {
        // The builder's names are drawn at the reader's sizes: one smooth
        // curve over the scales in place of the tiers' steps.
        const double scale = m_s.RuleScale();
        const double k = LabelPixelFactor();
        if (category::LabelKindOf(rec.Category) == category::TLabelCategoryKind::Place) {
            // The tier's own size tells the place's rank: the city's name is the largest.
            const double tierScale = category::kLabelTierFirstScale *
                                     std::pow(category::kLabelTierRatio, category::LabelTierOf(rec.Category));
            const double ratio = t.Size / (category::kLabelBasePixels * 100 / tierScale);
            const int rank = ratio > 1.5 ? 0 : ratio > 1.1 ? 1 : 2;
            size = PlaceNamePixels(scale, rank) * k;
            label.Kind = TLabelKind::Place;
            label.Priority = TLabelPriority::Place;
        } else {
            size = StreetNamePixels(scale) * k;
            label.Kind = TLabelKind::Street;
            label.Priority = TLabelPriority::Street;
        }
    } else {
        label.Kind = t.Angle != 0 ? TLabelKind::Street : TLabelKind::Place;
        label.Priority = TLabelPriority::Street;
    }
    if (m_s.Print && (named || t.Size * m_s.Print->ScreenScale / 100 > 4.5)) {
        // A name the screen shows is legible on paper too, however small the
        // sheet's scale makes its own size (WidthMultiplier: device pixels a millimetre).
        size = std::max(size, kPaperMinTextPoints * 25.4 / 72 * m_s.WidthMultiplier);
    }
    if (!(size > 4.5) || size > 1e5 || std::lround(size) <= 4) {  // texts under five pixels are not drawn
        LeaveOut(label, TLeftOutLabel::Why::Size);
        return;
    }
    const int px = static_cast<int>(std::lround(size));
    label.Halo = rec.Pen.Flags & kBorderBit;
    m_renderer->SetBrush(rec.Brush.Color, ContourOnly() ? 1 : label.Halo ? 6 : rec.Brush.Style);
    m_renderer->SetPen(rec.Pen.Color, 0, 1);
    const std::string& face = t.Font == 1 ? m_s.Options.FontSystem1 : m_s.Options.FontSystem;
    label.Face = QString::fromStdString(face);
    Emit(rec);
    float x = t.X, y = t.Y;
    m_transform.MapToScreen(x, y);
    QFont font(label.Face);
    font.setPixelSize(px);
    const QFontMetricsF metrics = Metrics(font);
    QPointF origin(x, y);
    const QSizeF drawn(metrics.horizontalAdvance(text), metrics.height());
    if (named && std::lround(stored) != px && stored > 0.5) {
        // Drawn at another size than stored: about the same centre.
        QFont storedFont(label.Face);
        storedFont.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(stored, 1e4)))));
        const QFontMetricsF was = Metrics(storedFont);
        const TLabelBox before = TextBox(origin, was.horizontalAdvance(text), was.height(), t.Angle);
        const QPointF centre = (before[0] + before[2]) / 2;
        const TLabelBox around = TextBox(QPointF(0, 0), drawn.width(), drawn.height(), t.Angle);
        origin = centre - (around[0] + around[2]) / 2;
    }
    label.X = static_cast<int>(std::lround(origin.x()));
    label.Y = static_cast<int>(std::lround(origin.y()));
    const double air = label.Halo ? 1.5 : 0.5;  // the halo's reach
    label.Box = TextBox(QPointF(label.X - air, label.Y - air), drawn.width() + 2 * air, drawn.height() + 2 * air, t.Angle);
    label.Height = px;
    label.Angle = t.Angle;
    label.PixelSize = px;
    label.Color = m_renderer->PenColor();
    label.Brush = m_renderer->BrushColor();
    label.BrushStyle = m_renderer->BrushStyle();
    label.Alpha = m_renderer->Alpha();
    m_labels.push_back(std::move(label));
}

// Device pixels of one pixel of the readers' sizes: the interface's scale on
// a screen (whose line widths follow the same ratio through WidthMultiplier);
// on a sheet, a screen pixel's millimetres of paper.
double TMapRenderJob::LabelPixelFactor() const {
    return m_s.InterfaceScale * (m_s.Print ? m_s.WidthMultiplier * m_s.Print->PixelSize : 1.0);
}

QFontMetricsF TMapRenderJob::Metrics(const QFont& font) const {
    QPaintDevice* device = m_renderer->Painter() ? m_renderer->Painter()->device() : nullptr;
    return device ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

void TMapRenderJob::LeaveOut(const TLabel& label, TLeftOutLabel::Why why) {
    LeftOut.push_back({label.Kind, label.Text, why});
}

QImage TMapRenderJob::DecodePicture(const TBitmapData& bmp, double screenWidth) {
    // Wraps the stored bytes without copying them, so the bitmap data has to stay alive until the
    // read below has finished. The decoded image has memory of its own.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(bmp.Image.data()),
                                               static_cast<qsizetype>(bmp.Image.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, bmp.Format == 1 ? "JPEG" : "BMP");
    if (bmp.Format == 1 && reader.size().isValid() && reader.size().width() > 0) {
        // Decode no larger than the screen needs: full, half, quarter or an eighth.
        const double r = screenWidth / reader.size().width();
        // The reduced width doesn't fall below what the screen needs: a JPEG 1600 wide shown at
        // 300 pixels has r = 0.1875, is reduced by 4 and comes out 400 wide. The size has to be
        // set before the read.
        const int reduce = r > 0.5 ? 1 : r > 0.25 ? 2 : r > 0.125 ? 4 : 8;
        if (reduce > 1) reader.setScaledSize(reader.size() / reduce);
    }
    QImage image = reader.read();
    if (image.isNull()) return image;
    // Brought to a format with an alpha channel before one colour is made transparent.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (bmp.Transparent) MakeSeeThrough(image, bmp.TransparentColor);
    return image;
}

void TMapRenderJob::DrawBitmap(const TMpxMapObjectMem& rec) {
    auto bmp = rec.BitmapData();
    if (!bmp) return;
    QPolygon c = ConvertPoints(bmp->Corners, false);
    Emit(rec, true);
    // With no picture stored, the frame and both diagonals mark where it belongs.
    if (bmp->Image.empty()) {
        m_renderer->SetLineEnd(0);
        m_renderer->SetPen(0xFFFFFF, 3, 1);
        m_renderer->Polyline(QPolygon({c[0], c[1], c[2], c[3], c[0]}));
        m_renderer->Polyline(QPolygon({c[0], c[2]}));
        m_renderer->Polyline(QPolygon({c[1], c[3]}));
        return;
    }
    if (bmp->Format > 1) return;
    // Corners 0 and 1 are the ends of the top edge. Its length on screen sets how finely the
    // picture is decoded, and its slope decides how it is drawn.
    const double top = std::hypot(c[1].x() - c[0].x(), c[1].y() - c[0].y());
    const QImage picture = DecodePicture(*bmp, top);
    if (picture.isNull()) return;
    const double angle = std::atan2(c[1].y() - c[0].y(), c[1].x() - c[0].x()) * 180 / M_PI;
    // A turned picture is fitted by three corners, which fix a parallelogram; a level one fills
    // the rectangle between opposite corners 0 and 2, normalised in case corner 2 lies above or to
    // the left.
    if (std::fabs(angle) > 0.0001)
        m_renderer->PictureParallelogram(c[0], c[1], c[3], picture);
    else
        m_renderer->PictureRect(QRect(c[0], c[2]).normalized(), picture);
}

void TMapRenderJob::DrawCurve(const TMpxMapObjectMem& rec, int pass) {
    const bool border = rec.Pen.Flags & kBorderBit;
    if (rec.Kind == cBezier) {
        QPolygon pts = Convert(rec, false);
        // An open curve is bordered the way a line is: a band 2 pixels wider in the brush colour
        // first, then the curve itself.
        SelectPen(rec, pass == 0 && border ? 2 : 0);
        Emit(rec);
        m_renderer->BezierLine(pts);
        return;
    }
    QPolygon pts;
    if (rec.Kind == cEllipse) {
        auto corners = rec.Points();
        // The fixed-size span below needs four points to exist, so a shorter record is dropped
        // here. The curve is built in map units and converted afterwards, without reduction,
        // because dropping a control point would change its shape.
        if (corners.size() < 4) return;
        auto curve = EllipseBezier(std::span<const TMapPoint, 4>(corners.data(), 4));
        pts = ConvertPoints(curve, false);
    } else {
        pts = Convert(rec, false);
    }
    SelectPen(rec, 0);
    if (rec.Kind == cEllipse)
        m_renderer->SetBrush(rec.Brush.Color, rec.Brush.Style);
    else
        SetObjectBrush(rec);
    if (border) BorderPass(pass);
    Emit(rec);
    m_renderer->BezierShape(pts);
}

void TMapRenderJob::DrawNote(const TMpxMapObjectMem& rec) {
    auto block = rec.BlockData();
    if (!block || block->Bytes.size() < 8) return;
    TMapPoint anchor;
    std::memcpy(&anchor, block->Bytes.data(), 8);
    float x = anchor.X, y = anchor.Y;
    m_transform.MapToScreen(x, y);
    const QImage& picture = NotePicture(m_icons, rec);
    const double size = LabelPixelFactor();
    const int w = static_cast<int>(std::lround(picture.width() * size));
    const int h = static_cast<int>(std::lround(picture.height() * size));
    m_renderer->SetClearBrush();
    Emit(rec, true);
    TLabel label;
    label.Object = m_current;
    label.Kind = rec.Category == category::kUserNote   ? TLabelKind::Note
                 : rec.Category == category::kMapBanner ? TLabelKind::Banner
                                                        : TLabelKind::Icon;
    label.Priority = rec.Category == category::kFirmBuilding || rec.Category == category::kRealEstate
                         ? TLabelPriority::Found
                         : TLabelPriority::Icon;
    label.Text = ToQString(DecodeZametka(block->Bytes).Text);
    label.Picture = picture;
    label.PictureRect = QRect(static_cast<int>(std::lround(x)) - w / 2, static_cast<int>(std::lround(y)) - h / 2, w, h);
    const QRectF r = label.PictureRect;
    label.Box = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    label.Alpha = m_renderer->Alpha();
    m_labels.push_back(std::move(label));
}

void TMapRenderJob::DrawGroup(const TMpxMapObjectMem& rec) {
    auto children = rec.Children();
    if (!children) return;
    const TMpxMapObjectMem* outer = m_group;
    // Only the outermost group is recorded, so within nested groups the host is still told the top
    // one. The old value is put back at the end, which makes it null again once the outermost
    // group is done.
    if (!m_group) m_group = &rec;
    const double k = m_s.Scale / 100;
    const int view = m_s.Options.ObjectView;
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
            // DrawListed inverted only the group's own record, so each child is inverted here in a
            // copy that leaves the map unchanged. A nested group does the same for its own
            // children when its turn comes.
            if (m_hostSuppressed) {  // the group blinks in its "on" phase
                copy.Pen.Color = ~copy.Pen.Color;
                copy.Brush.Color ^= 0xFFFFFF;
                if (m_s.Rules.OnBlinkObject) m_s.Rules.OnBlinkObject(copy, copy.Pen.Color, copy.Brush.Color);
            }
            PaintMapObject(copy, 0);
        }
    }
    // The second pass waits until every child has had its first, as in DrawLayers, so inner
    // strokes and fills lie over all the borders of the group.
    for (const auto& child : *children) {
        if ((child.Pen.Flags & kBorderBit) && child.Kind != cZametka && (BoundsBox(child).MaxX - BoundsBox(child).MinX) * k > view)
            PaintMapObject(child, 1);
    }
    m_group = outer;
}

// ---------------------------------------------------------------- labels

// In priority order, each label placed where it meets none placed before it
// (those a scrolled picture keeps first); the rest are left out.
void TMapRenderJob::PlaceLabels() {
    std::stable_sort(m_labels.begin(), m_labels.end(), [](const TLabel& a, const TLabel& b) {
        if (a.Priority != b.Priority) return a.Priority < b.Priority;
        return a.Height > b.Height;  // the larger names of a rank first
    });
    TLabelGrid grid(QRect(QPoint(0, 0), m_s.Size));
    const QRectF area = m_area;
    if (m_kept)
        for (const TLabel& kept : *m_kept) {
            grid.Add(kept.Box);
            // Its part inside the area drawn again: the area was filled anew.
            if (BoundsOf(kept.Box).intersects(area)) DrawLabel(*m_renderer, kept);
        }
    const QRectF picture(QPointF(0, 0), QSizeF(m_s.Size));
    for (const TLabel& label : m_labels) {
        if (m_kept && std::any_of(m_kept->begin(), m_kept->end(), [&](const TLabel& k) { return k.SameAs(label); }))
            continue;  // placed before, and drawn above
        const QRectF bounds = BoundsOf(label.Box);
        if (!bounds.intersects(picture)) continue;
        if (m_s.OverviewLabels && (label.Kind != TLabelKind::Place || !picture.contains(bounds))) {
            LeaveOut(label, TLeftOutLabel::Why::Size);
            continue;
        }
        if (!grid.Fits(label.Box)) {
            LeaveOut(label, TLeftOutLabel::Why::Collision);
            continue;
        }
        grid.Add(label.Box);
        DrawLabel(*m_renderer, label);
        Placed.push_back(label);
    }
}

// ---------------------------------------------------------------- house numbers

QPointF TMapRenderJob::LabelAnchor(const TMpxMapObjectMem& rec) const {
    const auto b = BoundsCorners(rec);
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

void TMapRenderJob::DrawAddressLabel(const TMpxMapObjectMem& rec) {
    const tMpxMapOptions& o = m_s.Options;
    if (!(m_s.Print ? m_s.Print->NumberDom : o.mpNumberDom) || !(m_s.RuleScale() > o.MinScaleAddress)) return;
    const TAdres address = m_map.DecodeAddress(rec);
    std::string text = address.House;
    if (!address.House1.empty()) text += "/" + address.House1;
    QString label = ToQString(cp1251::Trim(text));

    QFont font(QString::fromStdString(o.FontSystem));
    font.setPointSize(o.mpNumberDomSizeFont);
    font.setBold(o.mpNumberDomBold);
    // Measured on the device it is drawn on: a printer's points are many more pixels.
    QPaintDevice* device = m_renderer->Painter() ? m_renderer->Painter()->device() : nullptr;
    const QSize size = (device ? QFontMetrics(font, device) : QFontMetrics(font)).size(0, label);
    QPointF anchor = LabelAnchor(rec);
    float ax = static_cast<float>(anchor.x()), ay = static_cast<float>(anchor.y());
    m_transform.MapToScreen(ax, ay);
    int x = static_cast<int>(std::lround(ax - size.width() / 2.0));
    int y = static_cast<int>(std::lround(ay - size.height() / 2.0));
    bool visible = true;
    const int32_t objectColor = rec.Brush.Color;
    int32_t background = objectColor, border = o.mpNumberDomBorderColor;
    const int brightest = std::max({objectColor & 0xFF, (objectColor >> 8) & 0xFF, (objectColor >> 16) & 0xFF});
    int32_t fontColor = brightest >= 150 ? 0x000000 : 0xFFFFFF;
    int fontSize = o.mpNumberDomSizeFont;
    if (m_s.Rules.OnPaintAddress) m_s.Rules.OnPaintAddress(rec, visible, x, y, objectColor, fontColor, background, border, fontSize, label);
    // On paper the size is points: the window's pixel sizes for the street level would tower over the names.
    if (m_s.Print) fontSize = std::clamp(fontSize, kPaperMinHousePoints, kPaperMaxHousePoints);
    if (!visible || label.isEmpty()) return;

    m_renderer->SetBrush(background, o.mpNumberDomFill ? 0 : 1);
    if (rec.Kind == cPolygon && m_view3D) {
        const float h = HeightOf(rec);
        if (h > 0.000001f) {
            float dx = static_cast<float>(ExtrusionPixels(h)), dy = 0;
            RotatePoint(dx, dy, o.View3DAngle, 0, 0);
            x += static_cast<int>(std::lround(dx));
            y += static_cast<int>(std::lround(dy));
        }
    }
    if (o.mpNumberDomBorder) m_renderer->SetBrush(border, 6);
    const int dpi = m_renderer->Painter() ? m_renderer->Painter()->device()->logicalDpiY() : 96;
    int pixels = static_cast<int>(
        std::lround(((fontSize * dpi + 36) / 72 + (m_renderer->Quality() ? 2 : 4)) * m_s.InterfaceScale));
    // Never taller than the street names of the same view.
    const double streets = StreetNamePixels(m_s.RuleScale()) * LabelPixelFactor() * (m_s.Print ? 1.0 : std::max(dpi, 96) / 96.0);
    pixels = std::min(pixels, static_cast<int>(std::floor(streets)));
    TLabel number;
    number.Object = m_current;
    number.Kind = TLabelKind::House;
    number.Priority = TLabelPriority::House;
    number.Text = label;
    if (pixels <= 4) return LeaveOut(number, TLeftOutLabel::Why::Size);
    number.X = x;
    number.Y = y;
    number.Face = QString::fromStdString(o.FontSystem);
    number.PixelSize = pixels;
    number.Height = pixels;
    number.Bold = o.mpNumberDomBold;
    number.Halo = o.mpNumberDomBorder;
    number.Color = ColorOf(fontColor);
    number.Brush = m_renderer->BrushColor();
    number.BrushStyle = m_renderer->BrushStyle();
    number.Alpha = static_cast<int>(std::lround(o.AlphaBlending * rec.Alpha / 255.0));
    QFont font2(number.Face);
    font2.setPixelSize(pixels);
    font2.setBold(number.Bold);
    const QFontMetricsF m2 = Metrics(font2);
    // Centred on the anchor at the size it is drawn at.
    const double w2 = m2.horizontalAdvance(label), h2 = m2.height();
    number.X = static_cast<int>(std::lround(x + size.width() / 2.0 - w2 / 2));
    number.Y = static_cast<int>(std::lround(y + size.height() / 2.0 - h2 / 2));
    number.Box = TextBox(QPointF(number.X, number.Y), w2, h2, 0);
    m_labels.push_back(std::move(number));
}

}  // namespace urbis
