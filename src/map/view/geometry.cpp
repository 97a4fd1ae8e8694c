/*
 * Stateless geometry on map points, with float coordinates widened to double where products and
 * differences need it. EllipseBezier lays its points out as FlattenBezier reads them, so an
 * ellipse becomes a polyline by passing one result to the other. Depth3D builds a far reference
 * line and leaves the measuring to LineDistance. HitBox and BoundsMeet work on an object's bounds
 * rather than its outline.
 */
#include "map/view/geometry.h"

#include <algorithm>
#include <cmath>

namespace urbis {

bool InPolygon(std::span<const TMapPoint> points, float x, float y) {
    if (points.empty()) return false;
    const double X = x, Y = y;
    bool inside = false;
    const size_t n = points.size();
    for (size_t j = 0; j < n; ++j) {
        const TMapPoint& a = points[j];
        const TMapPoint& b = points[j + 1 < n ? j + 1 : 0];
        const double y1 = a.Y, y2 = b.Y;
        // A level edge has no single crossing, and would divide by zero below.
        if (y1 == y2) continue;
        if (Y > y1 && Y > y2) continue;
        if (std::max(y1, y2) == Y) {
            inside = !inside;
            continue;
        }
        if (std::min(y1, y2) == Y) continue;
        const double t = (Y - y1) / (y2 - y1);
        if (!(t > 0 && t < 1)) continue;
        // Only crossings at or to the right of the point count. In a square from 0 to 10, the
        // point (5, 5) counts the side at 10 but not the one at 0: one crossing, so inside.
        if (a.X + t * (static_cast<double>(b.X) - a.X) >= X) inside = !inside;
    }
    return inside;
}

// The distance is the height of the triangle formed by the point and the segment, from Heron's
// formula. That height belongs to the endless line, so the box test is what stops hits far beyond
// the ends.
bool NearSegment(double tol, double x1, double y1, double x2, double y2, double x, double y) {
    const double h = tol == 0 ? 0.5 : tol / 2;
    if (x < std::min(x1, x2) - h || x > std::max(x1, x2) + h) return false;
    if (y < std::min(y1, y2) - h || y > std::max(y1, y2) + h) return false;
    double len = std::hypot(x2 - x1, y2 - y1);
    // For a segment shrunk to a point, this tiny base avoids a division by zero, and the height
    // still comes out close to the plain distance to that point.
    if (len == 0) len = 0.001;
    const double d1 = std::hypot(x - x1, y - y1), d2 = std::hypot(x - x2, y - y2);
    const double s = (len + d1 + d2) / 2;
    // Rounding can make the product slightly negative for a point in line with
    // the segment; that point is on the line, not lost.
    const double area2 = 2 * std::sqrt(std::max(0.0, s * (s - len) * (s - d1) * (s - d2)));
    // Rounded to whole units: a tol of 3 accepts distances that round to 0 or 1, and a tol of 0
    // those that round to 0.
    const double distance = std::nearbyint(area2 / len);
    return tol / 2 >= distance;
}

std::vector<TMapPoint> FlattenBezier(std::span<const TMapPoint> points, double step) {
    std::vector<TMapPoint> line;
    if (points.size() < 4) return line;
    const size_t curves = (points.size() - 1) / 3;
    // The step must be positive. The default 0.05 gives 20 chords, so the 13 points of an ellipse
    // become 4 × 20 + 1 = 81.
    const int chords = std::max(1, static_cast<int>(std::lround(1.0 / step)));
    line.reserve(curves * static_cast<size_t>(chords) + 1);
    line.push_back(points[0]);
    for (size_t c = 0; c < curves; ++c) {
        const TMapPoint& p0 = points[3 * c];
        const TMapPoint& p1 = points[3 * c + 1];
        const TMapPoint& p2 = points[3 * c + 2];
        const TMapPoint& p3 = points[3 * c + 3];
        // Starting at 1 avoids repeating the point shared with the previous curve; the last chord
        // has t exactly 1 and so ends on p3.
        for (int k = 1; k <= chords; ++k) {
            const double t = static_cast<double>(k) / chords, u = 1 - t;
            const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
            line.push_back({static_cast<float>(b0 * p0.X + b1 * p1.X + b2 * p2.X + b3 * p3.X),
                            static_cast<float>(b0 * p0.Y + b1 * p1.Y + b2 * p2.Y + b3 * p3.Y)});
        }
    }
    return line;
}

std::array<TMapPoint, 13> EllipseBezier(std::span<const TMapPoint, 4> c) {
    // Anchors at the midpoints of the sides; each control point lies on the
    // side its anchor halves, moved towards the shared corner by kappa/2 of
    // that side (kappa = 4/3 (sqrt 2 - 1)).
    constexpr double k = 0.2761423749154;
    auto mid = [](TMapPoint a, TMapPoint b) { return TMapPoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2}; };
    auto towards = [](TMapPoint from, TMapPoint a, TMapPoint b, TMapPoint corner) {
        const double side = std::hypot(static_cast<double>(b.X) - a.X, static_cast<double>(b.Y) - a.Y);
        const double dx = static_cast<double>(corner.X) - from.X, dy = static_cast<double>(corner.Y) - from.Y;
        const double len = std::hypot(dx, dy);
        if (len == 0) return from;
        // From a midpoint the corner is half a side away, so f is about 0.552. On a side from (0,
        // 0) to (100, 0), the anchor (50, 0) gives a control point near (77.6, 0).
        const double f = k * side / len;
        return TMapPoint{static_cast<float>(from.X + dx * f), static_cast<float>(from.Y + dy * f)};
    };
    std::array<TMapPoint, 13> out;
    std::array<TMapPoint, 4> m = {mid(c[0], c[1]), mid(c[1], c[2]), mid(c[2], c[3]), mid(c[3], c[0])};
    out[0] = m[0];
    for (int s = 0; s < 4; ++s) {
        // From the anchor of side s to the anchor of side s+1, round corner s+1.
        const int corner = (s + 1) % 4;
        const TMapPoint& a = m[s];
        const TMapPoint& b = m[(s + 1) % 4];
        out[3 * s + 1] = towards(a, c[s], c[(s + 1) % 4], c[corner]);
        out[3 * s + 2] = towards(b, c[corner], c[(corner + 1) % 4], c[corner]);
        // The last round writes m[0] into out[12], which closes the curve.
        out[3 * s + 3] = b;
    }
    return out;
}

TMapBox HitBox(const TMpxMapObjectMem& rec) {
    TMapBox box = BoundsBox(rec);
    if (box.MinX == box.MaxX) {
        box.MinX -= 1;
        box.MaxX += 1;
    }
    if (box.MinY == box.MaxY) {
        box.MinY -= 1;
        box.MaxY += 1;
    }
    return box;
}

// The cross product divided by the base length. For a line along the X axis, the point (3, 4) is 4
// away wherever the two points lie on it; if they coincide, the distance to that point is used.
double LineDistance(double ax, double ay, double bx, double by, double x, double y) {
    const double dx = bx - ax, dy = by - ay;
    const double base = std::hypot(dx, dy);
    if (base == 0) return std::nearbyint(std::hypot(x - ax, y - ay));
    return std::nearbyint(std::fabs(dx * (y - ay) - dy * (x - ax)) / base);
}

// The result is on the order of 1e9, so it is useful only for comparing points measured with the
// same centre and angle.
double Depth3D(float cx, float cy, double angle, float x, float y) {
    float ax = cx - 1e9f, ay = cy - 1e9f, bx = cx - 1e9f, by = cy + 1e9f;
    RotatePoint(ax, ay, angle, cx, cy);
    RotatePoint(bx, by, angle, cx, cy);
    return LineDistance(ax, ay, bx, by, x, y);
}

bool BoundsMeet(const TMpxMapObjectMem& rec, double left, double top, double right, double bottom) {
    // One bit for each side of the window. The sum acts as a bitwise OR, because a point can't be
    // both left and right, or both above and below.
    auto outcode = [&](const TMapPoint& p) {
        return (p.X < left ? 1 : p.X > right ? 4 : 0) + (p.Y < top ? 2 : p.Y > bottom ? 8 : 0);
    };
    // The axis box settles most objects; a text's rotated box, the rest.
    const TMapBox& box = rec.Box;
    if (box.MaxX < left || box.MinX > right || box.MaxY < top || box.MinY > bottom) return false;
    if (rec.Kind != cText || (box.MinX >= left && box.MaxX <= right && box.MinY >= top && box.MaxY <= bottom)) return true;
    const auto b = BoundsCorners(rec);
    // A shared bit means both ends lie past the same side. The test errs towards true: a diagonal
    // with one end only left and the other only above passes even if it misses the corner.
    return (outcode(b[0]) & outcode(b[2])) == 0 || (outcode(b[1]) & outcode(b[3])) == 0;
}

}  // namespace urbis
