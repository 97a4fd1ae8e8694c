#include "map/render/agg_canvas.h"

#include <QImage>
#include <QPaintEngine>

#include <agg_basics.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_outline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_trans_affine.h>

#include <cmath>

namespace urbis {

namespace {

// A QPolygon as AGG's vertex source, without copying it.
class TPolygonSource {
public:
    TPolygonSource(const QPolygon& points, bool closed) : m_points(points), m_closed(closed) {}
    void rewind(unsigned) { m_next = 0; }
    unsigned vertex(double* x, double* y) {
        const int n = static_cast<int>(m_points.size());
        *x = *y = 0;
        if (m_next < n) {
            *x = m_points[m_next].x();
            *y = m_points[m_next].y();
            return m_next++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
        }
        if (m_closed && m_next == n) {
            ++m_next;
            return static_cast<unsigned>(agg::path_cmd_end_poly) | static_cast<unsigned>(agg::path_flags_close);
        }
        return agg::path_cmd_stop;
    }

private:
    const QPolygon& m_points;
    bool m_closed;
    int m_next = 0;
};

// Solid lines up to this many pixels wide go through the outline renderer.
constexpr double kOutlineWidthMost = 3.0;

agg::rgba8 Premultiplied(QColor c) {
    agg::rgba8 color(static_cast<agg::int8u>(c.red()), static_cast<agg::int8u>(c.green()),
                     static_cast<agg::int8u>(c.blue()), static_cast<agg::int8u>(c.alpha()));
    color.premultiply();
    return color;
}

}  // namespace

struct TAggCanvas::TState {
    using PixelFormat = agg::pixfmt_bgra32_pre;  // QImage's 32-bit formats in memory on little-endian machines
    agg::rendering_buffer Buffer;
    PixelFormat Pixels{Buffer};
    agg::renderer_base<PixelFormat> Base{Pixels};
    agg::renderer_scanline_aa_solid<agg::renderer_base<PixelFormat>> Solid{Base};
    // Clipped in doubles before AGG's fixed point: a road at a large scale
    // reaches far past the picture.
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> Rasterizer;
    agg::scanline_p8 Scanline;
    agg::trans_affine Transform;
    // Thin solid lines: AGG's outline renderer draws them without the
    // stroker's polygon, several times faster.
    agg::line_profile_aa Profile;
    agg::renderer_outline_aa<agg::renderer_base<PixelFormat>> Outline{Base, Profile};
    agg::rasterizer_outline_aa<agg::renderer_outline_aa<agg::renderer_base<PixelFormat>>> OutlineRasterizer{Outline};
    double ProfileWidth = -1;
    QRect Clip;

    template <class Source> void Render(Source& source, QColor color) {
        Rasterizer.reset();
        agg::conv_transform<Source> mapped(source, Transform);
        Rasterizer.add_path(mapped);
        Solid.color(Premultiplied(color));
        agg::render_scanlines(Rasterizer, Scanline, Solid);
    }
};

TAggCanvas::TAggCanvas() : m(std::make_unique<TState>()) {}
TAggCanvas::~TAggCanvas() = default;

bool TAggCanvas::Bind(QPainter* painter) {
    m_active = false;
    if (!painter || !painter->isActive() || !painter->device() || painter->device()->devType() != QInternal::Image)
        return false;
    if (painter->paintEngine() && painter->paintEngine()->type() != QPaintEngine::Raster) return false;
    if (painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() < 1) return false;
    auto* image = static_cast<QImage*>(painter->device());
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) return false;
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) return false;
    const QTransform t = painter->deviceTransform();
    if (t.type() > QTransform::TxScale) return false;
    // The painter has made the picture its own already: its pixels are not shared.
    uchar* bits = const_cast<uchar*>(image->constBits());
    m->Buffer.attach(bits, static_cast<unsigned>(image->width()), static_cast<unsigned>(image->height()),
                     static_cast<int>(image->bytesPerLine()));
    m->Pixels.attach(m->Buffer);
    m->Base.attach(m->Pixels);
    QRect clip(0, 0, image->width(), image->height());
    if (painter->hasClipping()) clip &= t.mapRect(painter->clipBoundingRect()).toAlignedRect();
    if (clip.isEmpty()) return false;
    m->Base.clip_box(clip.left(), clip.top(), clip.right(), clip.bottom());
    m->Clip = clip;
    m->Outline.clip_box(clip.left() - 2, clip.top() - 2, clip.right() + 3, clip.bottom() + 3);
    m->Rasterizer.clip_box(clip.left() - 1, clip.top() - 1, clip.right() + 2, clip.bottom() + 2);
    m->Transform = agg::trans_affine(t.m11(), 0, 0, t.m22(), t.dx(), t.dy());
    m_active = true;
    return true;
}

void TAggCanvas::Unbind() { m_active = false; }

void TAggCanvas::Fill(const QPolygon& points, QColor color) {
    if (!m_active || points.size() < 3 || color.alpha() == 0) return;
    TPolygonSource source(points, true);
    m->Rasterizer.filling_rule(agg::fill_even_odd);
    m->Render(source, color);
}

void TAggCanvas::Stroke(const QPolygon& points, bool closed, QColor color, double width, bool squareEnds,
                        const std::vector<double>& dashes, double dashStart) {
    if (!m_active || points.size() < 2 || color.alpha() == 0) return;
    m->Rasterizer.filling_rule(agg::fill_non_zero);
    TPolygonSource source(points, closed);
    const double scaled = width * m->Transform.scale();
    if (dashes.empty() && scaled <= kOutlineWidthMost && !squareEnds) {
        // The outline renderer counts in 24.8 fixed point: only for what lies near the picture.
        double x0 = points.boundingRect().left(), y0 = points.boundingRect().top();
        double x1 = points.boundingRect().right(), y1 = points.boundingRect().bottom();
        m->Transform.transform(&x0, &y0);
        m->Transform.transform(&x1, &y1);
        constexpr double kNear = 1e6;
        if (std::fabs(x0) < kNear && std::fabs(y0) < kNear && std::fabs(x1) < kNear && std::fabs(y1) < kNear) {
            if (m->ProfileWidth != scaled) {
                m->Profile.width(scaled);
                m->ProfileWidth = scaled;
            }
            m->Outline.color(Premultiplied(color));
            m->OutlineRasterizer.round_cap(true);
            m->OutlineRasterizer.line_join(agg::outline_round_join);
            agg::conv_transform<TPolygonSource> mapped(source, m->Transform);
            m->OutlineRasterizer.add_path(mapped);
            return;
        }
    }
    auto style = [&](auto& stroke) {
        stroke.width(std::max(width, 1.0));
        stroke.line_cap(squareEnds ? agg::square_cap : agg::round_cap);
        stroke.line_join(squareEnds ? agg::miter_join : agg::round_join);
        stroke.approximation_scale(std::max(m->Transform.scale(), 1.0));
    };
    if (dashes.size() >= 2) {
        agg::conv_dash<TPolygonSource> dashed(source);
        for (size_t i = 0; i + 1 < dashes.size(); i += 2) dashed.add_dash(dashes[i], dashes[i + 1]);
        dashed.dash_start(dashStart);
        agg::conv_stroke<agg::conv_dash<TPolygonSource>> stroke(dashed);
        style(stroke);
        m->Render(stroke, color);
        return;
    }
    agg::conv_stroke<TPolygonSource> stroke(source);
    style(stroke);
    m->Render(stroke, color);
}

}  // namespace urbis
