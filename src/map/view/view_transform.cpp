/*
 * Turns map points into pixels: subtract the origin, multiply by K, then limit the result, as
 * fractions in MapToScreen and as whole pixels in Pixel. Both list conversions go through Pixel,
 * so they round alike, and the caller's array needs room for one pixel per point even when fewer
 * are kept.
 */
#include "map/view/view_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace urbis {

namespace {

constexpr float kClampLimit = 16000;

}  // namespace

void TViewTransform::MapToScreen(float& x, float& y) const {
    x = static_cast<float>((x - XWind) * K);
    y = static_cast<float>((y - YWind) * K);
    if (Clamp) {
        x = std::clamp(x, -kClampLimit, kClampLimit);
        y = std::clamp(y, -kClampLimit, kClampLimit);
    }
}

TScreenPoint TViewTransform::Pixel(const TMapPoint& p) const {
    double x = std::nearbyint((p.X - XWind) * K);
    double y = std::nearbyint((p.Y - YWind) * K);
    // Far-off points still convert to a finite pixel: int32 overflow is undefined.
    const double limit = Clamp ? double(kClampLimit) : 1e9;
    x = std::clamp(x, -limit, limit);
    y = std::clamp(y, -limit, limit);
    // std::clamp lets a NaN through, and casting one to int32 is undefined.
    if (std::isnan(x)) x = 0;
    if (std::isnan(y)) y = 0;
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

int32_t TViewTransform::MapToScreenPoints(std::span<const TMapPoint> points, TScreenPoint* pixels) const {
    for (size_t i = 0; i < points.size(); ++i) pixels[i] = Pixel(points[i]);
    return static_cast<int32_t>(points.size());
}

int32_t TViewTransform::MapToScreenReduced(std::span<const TMapPoint> points, TScreenPoint* pixels) const {
    const size_t n = points.size();
    // Short lists convert one for one, which also takes the empty list before pixels[0] is
    // written.
    if (n <= (Clamp ? 5u : 10u)) return MapToScreenPoints(points, pixels);
    int32_t kept = 1;
    pixels[0] = Pixel(points[0]);
    for (size_t i = 1; i < n; ++i) {
        const TScreenPoint p = Pixel(points[i]);
        const TScreenPoint& last = pixels[kept - 1];
        // Unclamped, a step from (5,5) to (6,5) sums to 1 and is dropped, while (6,6) sums to 2
        // and is kept.
        const bool keep = Clamp ? (p.X != last.X || p.Y != last.Y) : (std::abs(p.X - last.X) + std::abs(p.Y - last.Y) > 1);
        // A point not kept is overwritten by the next candidate.
        pixels[kept] = p;
        if (keep) ++kept;
    }
    return kept;
}

}  // namespace urbis
