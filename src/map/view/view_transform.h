// The conversion from map units to output pixels as a plain value: a factor
// and the map point at the top-left pixel. The view window on the screen, a
// render job for any picture and the printer all convert through it.
#pragma once

#include <cstdint>
#include <span>

#include "map/model/map_types.h"

namespace urbis {

struct TScreenPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TScreenPoint&, const TScreenPoint&) = default;
};

struct TViewTransform {
    double K = 1.0;             // pixels per map unit
    float XWind = 0, YWind = 0;  // the map point at pixel (0, 0)
    // Graphics layers with 16-bit coordinates keep every pixel inside -16000..16000.
    bool Clamp = false;

    void MapToScreen(float& x, float& y) const;
    // The nearest whole pixel, finite however far off the point lies.
    TScreenPoint Pixel(const TMapPoint& p) const;
    // Exact conversion (Bézier control points): one pixel per point.
    int32_t MapToScreenPoints(std::span<const TMapPoint> points, TScreenPoint* pixels) const;
    // Conversion that drops points within one pixel of the last kept one.
    int32_t MapToScreenReduced(std::span<const TMapPoint> points, TScreenPoint* pixels) const;
};

}  // namespace urbis
