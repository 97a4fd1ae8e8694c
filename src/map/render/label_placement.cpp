/*
 * Gives labels their font sizes, tests whether their boxes collide, and draws them. The sizes
 * follow one curve over the map scale, from which the place and house sizes are derived. TextBox
 * turns a text into four corners, and TLabelGrid keeps the accepted boxes, listed by the cells
 * they cover, so that Fits compares a new box only with those nearby. Add does not test for
 * collisions itself, so a caller asks Fits first, and the order of the calls decides which label
 * wins.
 */
#include "map/render/label_placement.h"

#include <algorithm>
#include <cmath>

#include "map/render/draw_object.h"

namespace urbis {

const char* LabelKindName(TLabelKind kind) {
    switch (kind) {
        case TLabelKind::Place: return "place";
        case TLabelKind::Street: return "street";
        case TLabelKind::House: return "house";
        case TLabelKind::Icon: return "icon";
        case TLabelKind::Banner: return "banner";
        case TLabelKind::Note: return "note";
    }
    return "place";
}

namespace {

// 0 below `from`, 1 above `to`, a smooth step between on a logarithmic scale.
double SmoothBetween(double scale, double from, double to) {
    // Also catches NaN and scales of zero or less before the logarithm.
    if (!(scale > from)) return 0;
    if (scale >= to) return 1;
    // Halfway is the geometric mean: between 60 and 400 a scale of about 155 gives t = 0.5, hence
    // a street name of 13.5 pixels. The cubic is flat at both ends, so sizes start and stop
    // growing without a jump.
    const double t = std::log(scale / from) / std::log(to / from);
    return t * t * (3 - 2 * t);
}

}  // namespace

double StreetNamePixels(double scale) { return 11 + 5 * SmoothBetween(scale, 60, 400); }

double PlaceNamePixels(double scale, int rank) {
    // At the smallest street size of 11 pixels the ranks give 22, 15.4 and 12.65; negative ranks
    // count as 0.
    const double factor = rank <= 0 ? 2.0 : rank == 1 ? 1.4 : 1.15;
    return StreetNamePixels(scale) * factor;
}

double HouseNumberPixels(double scale) { return std::min(StreetNamePixels(scale) * 0.8, StreetNamePixels(scale) - 1); }

// ---- boxes ----

TLabelBox TextBox(QPointF origin, double width, double height, int angle) {
    // An angle of 900 is 90 degrees: the corner at (width, 0) lands `width` pixels above the
    // origin, so the text reads upwards.
    const double a = -angle / 10.0 * M_PI / 180;  // screen y grows downwards
    const double c = std::cos(a), s = std::sin(a);
    auto at = [&](double x, double y) { return QPointF(origin.x() + x * c - y * s, origin.y() + x * s + y * c); };
    return {at(0, 0), at(width, 0), at(width, height), at(0, height)};
}

QRectF BoundsOf(const TLabelBox& box) {
    double x0 = box[0].x(), x1 = x0, y0 = box[0].y(), y1 = y0;
    for (const QPointF& p : box) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

namespace {

// Separating axes: two convex quadrilaterals meet unless one of their edges'
// normals separates their projections. Touching edges do not meet.
bool SeparatedAlongEdgesOf(const TLabelBox& a, const TLabelBox& b) {
    for (int i = 0; i < 4; ++i) {
        const QPointF e = a[(i + 1) % 4] - a[i];
        const QPointF n(-e.y(), e.x());
        // A box without width or height has zero-length edges; their null normal would project
        // everything to 0 and report a false separation.
        if (n.x() == 0 && n.y() == 0) continue;
        double minA = 1e300, maxA = -1e300, minB = 1e300, maxB = -1e300;
        for (const QPointF& p : a) {
            const double d = p.x() * n.x() + p.y() * n.y();
            minA = std::min(minA, d);
            maxA = std::max(maxA, d);
        }
        for (const QPointF& p : b) {
            const double d = p.x() * n.x() + p.y() * n.y();
            minB = std::min(minB, d);
            maxB = std::max(maxB, d);
        }
        // The normals are not of unit length, so the tolerance grows with the projections instead
        // of being a fixed pixel distance.
        const double eps = 1e-9 * std::max(1.0, std::fabs(maxA) + std::fabs(maxB));
        if (maxA <= minB + eps || maxB <= minA + eps) return true;
    }
    return false;
}

}  // namespace

bool BoxesMeet(const TLabelBox& a, const TLabelBox& b) {
    const QRectF ra = BoundsOf(a), rb = BoundsOf(b);
    if (ra.right() <= rb.left() || rb.right() <= ra.left() || ra.bottom() <= rb.top() || rb.bottom() <= ra.top())
        return false;
    // Both boxes' normals are needed: a tilted box can clear a corner of an upright one along its
    // own axes only.
    return !SeparatedAlongEdgesOf(a, b) && !SeparatedAlongEdgesOf(b, a);
}

// Labels may reach past the picture, hence the margin of 256 pixels. The cell count rounds up: a
// width of 1000 becomes 1512, which takes 24 cells of 64.
TLabelGrid::TLabelGrid(QRect area, int cell)
    : m_area(area.adjusted(-256, -256, 256, 256)),
      m_cell(std::max(cell, 8)),
      m_columns(std::max(1, (m_area.width() + m_cell - 1) / m_cell)),
      m_rows(std::max(1, (m_area.height() + m_cell - 1) / m_cell)),
      m_cells(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows)) {}

// Clamping puts boxes beyond the area into the border cells. Fits and Add share this mapping, so
// two overlapping boxes have at least one cell in common.
template <class F> void TLabelGrid::ForCells(const QRectF& b, F&& f) const {
    auto column = [&](double x) { return std::clamp(static_cast<int>(std::floor((x - m_area.left()) / m_cell)), 0, m_columns - 1); };
    auto row = [&](double y) { return std::clamp(static_cast<int>(std::floor((y - m_area.top()) / m_cell)), 0, m_rows - 1); };
    const int c0 = column(b.left()), c1 = column(b.right()), r0 = row(b.top()), r1 = row(b.bottom());
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) f(static_cast<size_t>(r) * static_cast<size_t>(m_columns) + static_cast<size_t>(c));
}

bool TLabelGrid::Fits(const TLabelBox& box) const {
    bool fits = true;
    ForCells(BoundsOf(box), [&](size_t cell) {
        // The cell walk cannot be stopped from here, so the remaining cells are skipped one by
        // one.
        if (!fits) return;
        for (uint32_t i : m_cells[cell])
            if (BoxesMeet(box, m_boxes[i])) {
                fits = false;
                return;
            }
    });
    return fits;
}

void TLabelGrid::Add(const TLabelBox& box) {
    const auto index = static_cast<uint32_t>(m_boxes.size());
    m_boxes.push_back(box);
    ForCells(BoundsOf(box), [&](size_t cell) { m_cells[cell].push_back(index); });
}

// ---- drawing ----

void DrawLabel(TDrawObject& r, const TLabel& label) {
    // The renderer is shared between labels, so its alpha is put back afterwards.
    const int saved = r.Alpha();
    r.SetAlpha(label.Alpha);
    if (!label.Picture.isNull()) {
        r.SetClearBrush();
        r.PictureRect(label.PictureRect, label.Picture);
    } else {
        // The colour is packed with red in the lowest byte: red 255, green 128, blue 0 gives
        // 0x0080FF.
        r.SetBrush(label.Brush.red() | label.Brush.green() << 8 | label.Brush.blue() << 16, label.BrushStyle);
        r.Text(label.X, label.Y, label.Halo, label.Text, label.Angle, label.Face, label.PixelSize, label.Color, label.Bold);
    }
    r.SetAlpha(saved);
}

}  // namespace urbis
