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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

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

// One open run of points in doubles (a piece of a line cut to the picture),
// kept by the canvas so that its stroker is made once.
class TRunSource {
public:
    void Clear() { m_points.clear(); }
    void Add(double x, double y) { m_points.push_back({x, y}); }
    size_t Size() const { return m_points.size(); }
    const std::vector<agg::point_d>& Points() const { return m_points; }
    // Moves both ends outwards along the line by `length`; false when the
    // run has no length to give them a direction.
    bool ExtendEnds(double length) {
        const int n = static_cast<int>(m_points.size());
        auto extend = [&](int end, int from, int step) {
            for (int k = from; k >= 0 && k < n; k += step) {
                const double dx = m_points[end].x - m_points[k].x, dy = m_points[end].y - m_points[k].y;
                const double d = std::hypot(dx, dy);
                if (d > 1e-9) {
                    m_points[static_cast<size_t>(end)].x += dx / d * length;
                    m_points[static_cast<size_t>(end)].y += dy / d * length;
                    return true;
                }
            }
            return false;
        };
        return n >= 2 && extend(0, 1, 1) && extend(n - 1, n - 2, -1);
    }
    void rewind(unsigned) { m_next = 0; }
    unsigned vertex(double* x, double* y) {
        if (m_next >= m_points.size()) return agg::path_cmd_stop;
        *x = m_points[m_next].x;
        *y = m_points[m_next].y;
        return m_next++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
    }

private:
    std::vector<agg::point_d> m_points;
    size_t m_next = 0;
};

// Lines and dashes up to this many pixels wide (roads and their casings up
// to a street's scale) go through AGG's outline renderer, several times
// faster than the stroker's polygon and the scanline sweep; wider, the
// sweep's solid runs cost less than the outline renderer's profile.
constexpr double kOutlineWidthMost = 16.0;

agg::rgba8 Premultiplied(QColor c) {
    agg::rgba8 color(static_cast<agg::int8u>(c.red()), static_cast<agg::int8u>(c.green()),
                     static_cast<agg::int8u>(c.blue()), static_cast<agg::int8u>(c.alpha()));
    color.premultiply();
    return color;
}

}  // namespace

// The outline renderer's mitres. Its plain one gives a gentle turn (within
// one quadrant) no join at all, only the two square cuts: under half a pixel
// off on a line up to three pixels, a notch on a wider one, which takes the
// mitre at every vertex.
agg::outline_aa_join_e MitreOf(double width) {
    return width <= 3 ? agg::outline_miter_join : agg::outline_miter_accurate_join;
}

// The stroker cuts a mitre that would reach past four half widths (AGG's
// own limit); the cosine of the angle between two segments at that limit.
constexpr double kMitreLimit = 4;
constexpr double kMitreCosMost = 1 - 2 / (kMitreLimit * kMitreLimit);

struct TAggCanvas::TState {
    using PixelFormat = agg::pixfmt_bgra32_pre;  // QImage's 32-bit formats in memory on little-endian machines
    agg::rendering_buffer Buffer;
    PixelFormat Pixels{Buffer};
    agg::renderer_base<PixelFormat> Base{Pixels};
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
    // The stroker and the dasher over a run, made once: each of them keeps
    // its vertex stores between strokes.
    TRunSource Run;
    agg::conv_stroke<TRunSource> RunStroke{Run};
    agg::conv_dash<TRunSource> RunDash{Run};
    agg::conv_stroke<agg::conv_dash<TRunSource>> DashStroke{RunDash};
    TRunSource Piece;
    std::vector<std::array<agg::point_d, 5>> Wedges;
    // An open line in the picture's pixels through the outline renderer
    // (its width, colour and ends set), mitred, and cut into pieces at each
    // turn sharper than the angle whose cosine is given. Round ends make a
    // round join of a cut; butt ends (a square-ended line's, moved out
    // already) get the bevel the stroker would give the turn.
    void OutlinePieces(const std::vector<agg::point_d>& points, double cosMost, bool butt, double half,
                       QColor color) {
        const size_t n = points.size();
        if (n < 2) return;
        OutlineRasterizer.add_vertex(points[0].x, points[0].y, agg::path_cmd_move_to);
        Wedges.clear();
        for (size_t i = 1; i < n; ++i) {
            OutlineRasterizer.add_vertex(points[i].x, points[i].y, agg::path_cmd_line_to);
            if (i + 1 == n) break;
            const double ux = points[i].x - points[i - 1].x, uy = points[i].y - points[i - 1].y;
            const double vx = points[i + 1].x - points[i].x, vy = points[i + 1].y - points[i].y;
            const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
            // The angle at the vertex between the two segments: its cosine is -cos(turn).
            if (lu == 0 || lv == 0 || -(ux * vx + uy * vy) <= cosMost * lu * lv) continue;
            OutlineRasterizer.add_vertex(points[i].x, points[i].y, agg::path_cmd_move_to);
            if (!butt) continue;
            // The outer side of the turn, where the two butt ends leave a
            // wedge: filled as the stroker's mitre cut at its limit.
            const double side = ux * vy - uy * vx > 0 ? -1 : 1;
            const double c1x = -side * uy / lu, c1y = side * ux / lu, c2x = -side * vy / lv, c2y = side * vx / lv;
            const agg::point_d v = points[i], corner1{v.x + c1x * half, v.y + c1y * half},
                               corner2{v.x + c2x * half, v.y + c2y * half};
            const double dot = c1x * c2x + c1y * c2y, limit = kMitreLimit * half;
            agg::point_d cut1, cut2;
            if (1 + dot > 1e-9) {
                // The mitre's tip, and the cut across it at the limit's distance.
                const agg::point_d tip{v.x + (c1x + c2x) * half / (1 + dot), v.y + (c1y + c2y) * half / (1 + dot)};
                const double halfCos = std::sqrt((1 + dot) / 2), toTip = half / halfCos, toBevel = half * halfCos;
                const double k = std::min(1.0, (limit - toBevel) / (toTip - toBevel));
                cut1 = {corner1.x + (tip.x - corner1.x) * k, corner1.y + (tip.y - corner1.y) * k};
                cut2 = {corner2.x + (tip.x - corner2.x) * k, corner2.y + (tip.y - corner2.y) * k};
            } else {  // straight back: the limit along the line
                cut1 = {corner1.x + ux / lu * limit, corner1.y + uy / lu * limit};
                cut2 = {corner2.x - vx / lv * limit, corner2.y - vy / lv * limit};
            }
            Wedges.push_back({v, corner1, cut1, cut2, corner2});
        }
        OutlineRasterizer.render(false);
        if (Wedges.empty()) return;
        // The wedges are in pixels already: drawn through a plain transform.
        const agg::trans_affine saved = Transform;
        Transform.reset();
        for (const auto& wedge : Wedges) {
            Piece.Clear();
            for (const agg::point_d& p : wedge) Piece.Add(p.x, p.y);
            Render(Piece, color, agg::fill_non_zero);
        }
        Transform = saved;
    }
    // A solid line at most one pixel wide, drawn pixel by pixel: through
    // the outline renderer (its profile, joins and clipping per segment)
    // the thousands of small building outlines were most of a district's
    // frame; this takes about half of that.
    // A pixel takes the pen's weight times one less its distance from the
    // line (the outline renderer's one-pixel profile: as much ink as a
    // one-pixel pen at any angle). Each segment owns the pixels between the
    // bisectors of its two corners (a mitre), so a corner is blended once
    // and has no gap; an open line's ends are cut square half a pixel out,
    // the ink of a round or square end. False, drawing nothing, when a turn
    // is too sharp for a mitre (those take the outline renderer's round
    // join) or the line lies far off the picture.
    bool Hairline(const QPolygon& points, bool closed, QColor color, double scaled) {
        std::vector<agg::point_d>& p = HairPoints;
        p.clear();
        for (const QPoint& q : points) {
            double x = q.x(), y = q.y();
            Transform.transform(&x, &y);
            constexpr double kNear = 1e6;
            if (std::fabs(x) > kNear || std::fabs(y) > kNear) return false;
            if (p.empty() || p.back().x != x || p.back().y != y) p.push_back({x, y});
        }
        if (closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
        const size_t n = p.size();
        if (n < 2 || (closed && n < 3)) return false;
        const size_t segments = closed ? n : n - 1;
        // Unit directions of the segments.
        std::vector<agg::point_d>& d = HairDirections;
        d.resize(segments);
        for (size_t i = 0; i < segments; ++i) {
            const agg::point_d a = p[i], b = p[(i + 1) % n];
            const double l = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
            d[i] = {(b.x - a.x) / l, (b.y - a.y) / l};
        }
        // Segments meeting at less than 60 degrees: the mitre would reach
        // out past a round join by more than half a pixel.
        for (size_t i = closed ? 0 : 1; i < segments; ++i) {
            const agg::point_d u = d[(i + segments - 1) % segments], v = d[i];
            if (u.x * v.x + u.y * v.y < -0.5) return false;
        }
        const agg::rgba8 pen = Premultiplied(color);
        const double weight = std::min(scaled, 1.0) * static_cast<double>(agg::cover_full);
        const int xmin = Base.xmin(), xmax = Base.xmax(), ymin = Base.ymin(), ymax = Base.ymax();
        for (size_t i = 0; i < segments; ++i) {
            const agg::point_d a = p[i], b = p[(i + 1) % n], u = d[i];
            // The cuts: a point belongs to the segment where (P - from) . fromNormal >= 0
            // and (P - to) . toNormal < 0.
            agg::point_d from = a, fromNormal = u, to = b, toNormal = u;
            if (closed || i > 0) {
                const agg::point_d v = d[(i + segments - 1) % segments];
                fromNormal = {v.x + u.x, v.y + u.y};
            } else {
                from = {a.x - u.x / 2, a.y - u.y / 2};
            }
            if (closed || i + 1 < segments) {
                const agg::point_d v = d[(i + 1) % segments];
                toNormal = {v.x + u.x, v.y + u.y};
            } else {
                to = {b.x + u.x / 2, b.y + u.y / 2};
            }
            const bool steep = std::fabs(u.y) > std::fabs(u.x);
            // Along the major axis (a) and across it (c), in pixel centres.
            const double a0 = steep ? a.y : a.x, c0 = steep ? a.x : a.y;
            const double ua = steep ? u.y : u.x, uc = steep ? u.x : u.y;
            const double slope = uc / ua, across = 1 / std::fabs(ua), cosine = std::fabs(ua);
            // How far along the segment its pixels lie: from where its first
            // cut crosses the two edges of the one-pixel band about it to
            // where its last cut does.
            auto along = [&](agg::point_d q, agg::point_d normal, double side) {
                const double px = a.x - side * u.y, py = a.y + side * u.x;
                return ((q.x - px) * normal.x + (q.y - py) * normal.y) / (u.x * normal.x + u.y * normal.y);
            };
            const double t0 = std::min(along(from, fromNormal, 1), along(from, fromNormal, -1)),
                         t1 = std::max(along(to, toNormal, 1), along(to, toNormal, -1));
            const double m0 = a0 + t0 * ua, m1 = a0 + t1 * ua;
            int first = static_cast<int>(std::floor(std::min(m0, m1) - 0.5)),
                last = static_cast<int>(std::floor(std::max(m0, m1) + 0.5));
            first = std::max(first, steep ? ymin : xmin);
            last = std::min(last, steep ? ymax : xmax);
            const int crossMin = steep ? xmin : ymin, crossMax = steep ? xmax : ymax;
            // The cuts in the major and cross coordinates: f(m, c) = (m - fm) * nm + (c - fc) * nc.
            const double fm = steep ? from.y : from.x, fc = steep ? from.x : from.y;
            const double fnm = steep ? fromNormal.y : fromNormal.x, fnc = steep ? fromNormal.x : fromNormal.y;
            const double tm = steep ? to.y : to.x, tc = steep ? to.x : to.y;
            const double tnm = steep ? toNormal.y : toNormal.x, tnc = steep ? toNormal.x : toNormal.y;
            const double fromSpread = std::fabs(fnc) * across, toSpread = std::fabs(tnc) * across;
            // Column by column, each a step along the major axis.
            const double start = first + 0.5;
            double c = c0 + (start - a0) * slope;
            double fromHere = (start - fm) * fnm + (c - fc) * fnc, toHere = (start - tm) * tnm + (c - tc) * tnc;
            const double fromStep = fnm + slope * fnc, toStep = tnm + slope * tnc;
            auto floorOf = [](double v) {
                const int i = static_cast<int>(v);
                return i - (v < i);
            };
            for (int k = first; k <= last; ++k, c += slope, fromHere += fromStep, toHere += toStep) {
                // A column whose whole band lies within both cuts needs no test per pixel.
                if (fromHere + fromSpread < 0 || toHere - toSpread >= 0) continue;
                const bool cut = fromHere - fromSpread < 0 || toHere + toSpread >= 0;
                // The pixels whose centres lie less than a pixel from the line:
                // two or three across it (two when it runs along the axis).
                const int j0 = std::max(floorOf(c - across + 0.5), crossMin),
                          j1 = std::min(floorOf(c + across - 0.5), crossMax);
                double offset = j0 + 0.5 - c;
                for (int j = j0; j <= j1; ++j, offset += 1) {
                    if (cut && (fromHere + offset * fnc < 0 || toHere + offset * tnc >= 0)) continue;
                    const double distance = std::min(std::fabs(offset) * cosine, 1.0);
                    const auto cover = static_cast<agg::int8u>(weight * (1 - distance) + 0.5);
                    if (steep) Pixels.blend_pixel(j, k, pen, cover);
                    else Pixels.blend_pixel(k, j, pen, cover);
                }
            }
        }
        return true;
    }
    std::vector<agg::point_d> HairPoints, HairDirections;
    // A stroke's outline turns the same way wherever the line goes: the
    // non-zero rule fills where its pieces overlap once.
    template <class Source> void StrokeNow(Source& source, QColor color) {
        Render(source, color, agg::fill_non_zero);
    }
    template <class Source> void Render(Source& source, QColor color, agg::filling_rule_e rule) {
        Rasterizer.reset();
        Rasterizer.filling_rule(rule);
        agg::conv_transform<Source> mapped(source, Transform);
        Rasterizer.add_path(mapped);
        Sweep(Premultiplied(color));
    }
    // AGG's solid scanline renderer, but a run of fully covered pixels of an
    // opaque colour is written a whole pixel at a time: AGG writes such a
    // pixel in three stores, which made that loop a quarter of a frame.
    void Sweep(agg::rgba8 color) {
        if (!Rasterizer.rewind_scanlines()) return;
        Scanline.reset(Rasterizer.min_x(), Rasterizer.max_x());
        const bool opaque = color.a == 255;
        // agg::order_bgra: blue, green, red, alpha in memory, one little-endian word.
        const uint32_t word = uint32_t{color.b} | uint32_t{color.g} << 8 | uint32_t{color.r} << 16 | 0xFF000000u;
        while (Rasterizer.sweep_scanline(Scanline)) {
            const int y = Scanline.y();
            unsigned spans = Scanline.num_spans();
            for (auto span = Scanline.begin(); spans > 0; --spans, ++span) {
                if (span->len > 0) {
                    Base.blend_solid_hspan(span->x, y, span->len, color, span->covers);
                    continue;
                }
                const int x0 = span->x, x1 = span->x - span->len - 1;
                if (!opaque || *span->covers != agg::cover_full) {
                    Base.blend_hline(x0, y, x1, color, *span->covers);
                    continue;
                }
                if (y < Base.ymin() || y > Base.ymax()) continue;
                const int from = std::max(x0, Base.xmin()), to = std::min(x1, Base.xmax());
                if (from > to) continue;
                auto* row = reinterpret_cast<uint32_t*>(Buffer.row_ptr(y));
                std::fill(row + from, row + to + 1, word);
            }
        }
    }
    // The picture's clip in the painter's coordinates, grown by `margin` of them.
    agg::rect_d UserClip(double margin) const {
        agg::trans_affine inverse = Transform;
        inverse.invert();
        double x0 = Clip.left(), y0 = Clip.top(), x1 = Clip.right() + 1.0, y1 = Clip.bottom() + 1.0;
        inverse.transform(&x0, &y0);
        inverse.transform(&x1, &y1);
        return agg::rect_d(std::min(x0, x1) - margin, std::min(y0, y1) - margin, std::max(x0, x1) + margin,
                           std::max(y0, y1) + margin);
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

// A district's frame is mostly small buildings, a fill and a one-pixel
// outline each, at about a microsecond apiece. Measured and slower: a
// convex building as two fills (grown by half the pen in the pen's colour,
// shrunk in the fill's), whose half-pixel edges are all partly covered.
// Measured and within the noise: reusing one polygon's storage for every
// object's points, and a segment-by-segment mitre that skips the cut where
// a wide line goes on almost straight.
void TAggCanvas::Fill(const QPolygon& points, QColor color) {
    if (!m_active || points.size() < 3 || color.alpha() == 0) return;
    TPolygonSource source(points, true);
    m->Render(source, color, agg::fill_even_odd);
}

// A square-ended line goes through the outline renderer with butt ends moved
// out by half the width, which are the square ends.
bool TAggCanvas::SquareOutline(const QPolygon& points, bool closed, QColor color, double scaled) {
    const int n = static_cast<int>(points.size());
    // The stroker bevels a turn whose mitre would reach past four half widths;
    // the outline renderer would not: an open line is cut there and given
    // the bevel, a closed one stays with the stroker.
    for (int i = 0; i < n && closed; ++i) {
        const QPoint b = points[i], a = points[(i + n - 1) % n], c = points[(i + 1) % n];
        const double ux = a.x() - b.x(), uy = a.y() - b.y(), vx = c.x() - b.x(), vy = c.y() - b.y();
        const double lengths = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
        if (lengths > 0 && ux * vx + uy * vy > kMitreCosMost * lengths) return false;
    }
    m->Run.Clear();
    for (const QPoint& p : points) {
        double x = p.x(), y = p.y();
        m->Transform.transform(&x, &y);
        // The outline renderer counts in 24.8 fixed point: only for what lies near the picture.
        constexpr double kNear = 1e6;
        if (std::fabs(x) > kNear || std::fabs(y) > kNear) return false;
        m->Run.Add(x, y);
    }
    if (!closed && !m->Run.ExtendEnds(scaled / 2)) return false;
    if (m->ProfileWidth != scaled) {
        m->Profile.width(scaled);
        m->ProfileWidth = scaled;
    }
    m->Outline.color(Premultiplied(color));
    m->OutlineRasterizer.round_cap(false);
    m->OutlineRasterizer.line_join(MitreOf(scaled));
    if (!closed) {
        m->OutlinePieces(m->Run.Points(), kMitreCosMost, true, scaled / 2, color);
        return true;
    }
    m->Run.rewind(0);
    double x = 0, y = 0;
    for (unsigned command; !agg::is_stop(command = m->Run.vertex(&x, &y));)
        m->OutlineRasterizer.add_vertex(x, y, command);
    m->OutlineRasterizer.add_vertex(
        0, 0, static_cast<unsigned>(agg::path_cmd_end_poly) | static_cast<unsigned>(agg::path_flags_close));
    return true;
}

void TAggCanvas::Stroke(const QPolygon& points, bool closed, QColor color, double width, bool squareEnds,
                        const std::vector<double>& dashes, double dashStart) {
    if (!m_active || points.size() < 2 || color.alpha() == 0) return;
    const double scaled = width * m->Transform.scale();
    if (dashes.empty() && scaled <= 1 && m->Hairline(points, closed, color, scaled)) return;
    if (dashes.empty() && scaled <= kOutlineWidthMost && !squareEnds) {
        // The outline renderer counts in 24.8 fixed point: only for what lies near the picture.
        const QRect bounds = points.boundingRect();
        double x0 = bounds.left(), y0 = bounds.top(), x1 = bounds.right(), y1 = bounds.bottom();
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
            // Mitred joins: a round join costs a pie of pixels at every
            // vertex, and differs from a mitre by less than half a pixel but
            // at sharp turns (the wider the line, the gentler); there the
            // line is cut into pieces with round ends, which make a round join.
            m->OutlineRasterizer.line_join(MitreOf(scaled));
            const int n = static_cast<int>(points.size());
            const double half = scaled / (scaled + 1);  // the sine of half the sharpest angle mitred
            const double cosLimit = 1 - 2 * half * half;
            auto sharp = [&](int i) {
                if (!closed && (i == 0 || i == n - 1)) return false;
                const QPoint b = points[i], a = points[(i + n - 1) % n], c = points[(i + 1) % n];
                const double ux = a.x() - b.x(), uy = a.y() - b.y(), vx = c.x() - b.x(), vy = c.y() - b.y();
                const double lengths = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
                return lengths > 0 && ux * vx + uy * vy > cosLimit * lengths;
            };
            int first = -1;
            for (int i = 0; i < n && first < 0; ++i)
                if (sharp(i)) first = i;
            if (first < 0) {
                TPolygonSource source(points, closed);
                agg::conv_transform<TPolygonSource> mapped(source, m->Transform);
                m->OutlineRasterizer.add_path(mapped);
                return;
            }
            auto put = [&](int i, unsigned command) {
                double x = points[i].x(), y = points[i].y();
                m->Transform.transform(&x, &y);
                m->OutlineRasterizer.add_vertex(x, y, command);
            };
            // A closed outline starts at its first sharp turn and goes round to it.
            const int start = closed ? first : 0, steps = closed ? n : n - 1;
            put(start, agg::path_cmd_move_to);
            for (int step = 1; step <= steps; ++step) {
                const int i = (start + step) % n;
                put(i, agg::path_cmd_line_to);
                if (step < steps && sharp(i)) put(i, agg::path_cmd_move_to);
            }
            m->OutlineRasterizer.render(false);
            return;
        }
    }
    if (dashes.empty() && squareEnds && scaled <= kOutlineWidthMost && SquareOutline(points, closed, color, scaled))
        return;
    auto style = [&](auto& stroke) {
        stroke.width(std::max(width, 1.0));
        stroke.line_cap(squareEnds ? agg::square_cap : agg::round_cap);
        stroke.line_join(squareEnds ? agg::miter_join : agg::round_join);
        stroke.approximation_scale(std::max(m->Transform.scale(), 1.0));
    };
    if (dashes.size() >= 2 && !closed) {
        // Cut to the picture (grown by the pen) before dashing: the dasher
        // makes every dash of a long road, also the thousands beyond the
        // picture. Each piece starts its pattern where the whole line is there.
        agg::conv_dash<TRunSource>& dashed = m->RunDash;
        // Dashes as wide as the outline renderer takes go through it, each
        // dash a line of its own: a square end is a butt end moved out by
        // half the width, so each dash grows by the width, each gap shrinks
        // by it, and the run's ends move out by half of it.
        const double drawn = std::max(width, 1.0), drawnScaled = drawn * m->Transform.scale();
        bool outline = drawnScaled <= kOutlineWidthMost;
        for (size_t i = 0; i + 1 < dashes.size() && squareEnds; i += 2) outline = outline && dashes[i + 1] > drawn;
        dashed.remove_all_dashes();
        const double grow = outline && squareEnds ? drawn : 0;
        for (size_t i = 0; i + 1 < dashes.size(); i += 2) dashed.add_dash(dashes[i] + grow, dashes[i + 1] - grow);
        style(m->DashStroke);
        if (outline) {
            if (m->ProfileWidth != drawnScaled) {
                m->Profile.width(drawnScaled);
                m->ProfileWidth = drawnScaled;
            }
            m->Outline.color(Premultiplied(color));
            m->OutlineRasterizer.round_cap(!squareEnds);
            m->OutlineRasterizer.line_join(MitreOf(drawnScaled));
        }
        // Where a mitre would reach out more than half a pixel past a round
        // join (round ends), or past the stroker's mitre limit (square ends).
        const double half = drawnScaled / (drawnScaled + 1);
        const double cosMost = squareEnds ? kMitreCosMost : 1 - 2 * half * half;
        const double unit = 1 / std::max(m->Transform.scale(), 1e-9);
        const agg::rect_d box = m->UserClip(drawn + 2 * unit);
        double along = 0, runStart = 0;
        std::vector<agg::point_d> dash;
        auto endRun = [&] {
            if (m->Run.Size() >= 2) {
                dashed.dash_start(dashStart + runStart);
                if (!outline) {
                    m->StrokeNow(m->DashStroke, color);
                } else if (grow == 0 || m->Run.ExtendEnds(grow / 2)) {
                    // Dash by dash, each cut where it turns too sharply for a mitre.
                    agg::conv_transform<agg::conv_dash<TRunSource>> mapped(dashed, m->Transform);
                    mapped.rewind(0);
                    double x = 0, y = 0;
                    dash.clear();
                    for (unsigned command;;) {
                        command = mapped.vertex(&x, &y);
                        if (agg::is_stop(command) || agg::is_move_to(command)) {
                            m->OutlinePieces(dash, cosMost, squareEnds, drawnScaled / 2, color);
                            dash.clear();
                        }
                        if (agg::is_stop(command)) break;
                        if (agg::is_vertex(command)) dash.push_back({x, y});
                    }
                }
            }
            m->Run.Clear();
        };
        m->Run.Clear();
        for (int i = 0; i + 1 < points.size(); ++i) {
            const double ax = points[i].x(), ay = points[i].y();
            const double dx = points[i + 1].x() - ax, dy = points[i + 1].y() - ay;
            const double length = std::hypot(dx, dy);
            // Liang-Barsky: the part of the segment inside the box, as t0..t1.
            double t0 = 0, t1 = 1;
            bool inside = true;
            auto edge = [&](double p, double q) {
                if (p == 0) {
                    if (q < 0) inside = false;
                    return;
                }
                const double r = q / p;
                if (p < 0) {
                    if (r > t1) inside = false;
                    else if (r > t0) t0 = r;
                } else {
                    if (r < t0) inside = false;
                    else if (r < t1) t1 = r;
                }
            };
            edge(-dx, ax - box.x1);
            edge(dx, box.x2 - ax);
            edge(-dy, ay - box.y1);
            edge(dy, box.y2 - ay);
            if (!inside || t0 > t1) {
                endRun();
            } else {
                if (t0 > 0 || m->Run.Size() == 0) {
                    endRun();
                    runStart = along + t0 * length;
                    m->Run.Add(ax + t0 * dx, ay + t0 * dy);
                }
                m->Run.Add(ax + t1 * dx, ay + t1 * dy);
                if (t1 < 1) endRun();
            }
            along += length;
        }
        endRun();
        return;
    }
    if (dashes.size() >= 2) {
        TPolygonSource source(points, closed);
        agg::conv_dash<TPolygonSource> dashed(source);
        for (size_t i = 0; i + 1 < dashes.size(); i += 2) dashed.add_dash(dashes[i], dashes[i + 1]);
        dashed.dash_start(dashStart);
        agg::conv_stroke<agg::conv_dash<TPolygonSource>> stroke(dashed);
        style(stroke);
        m->StrokeNow(stroke, color);
        return;
    }
    if (closed) {
        TPolygonSource source(points, closed);
        agg::conv_stroke<TPolygonSource> stroke(source);
        style(stroke);
        m->StrokeNow(stroke, color);
        return;
    }
    m->Run.Clear();
    for (const QPoint& p : points) m->Run.Add(p.x(), p.y());
    style(m->RunStroke);
    m->StrokeNow(m->RunStroke, color);
}

}  // namespace urbis
