// Plane geometry shared by hit testing and drawing: the even-odd point test,
// the near-segment test, and the flattening of Bézier curves and ellipses.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "map/model/map_types.h"

namespace urbis {

// Even-odd crossing count over the closed outline (a point level with a vertex
// counts the edge ending there).
bool InPolygon(std::span<const TMapPoint> points, float x, float y);

// Whether (x, y) lies within Tol/2 (at least 0.5) of the segment.
bool NearSegment(double tol, double x1, double y1, double x2, double y2, double x, double y);

// Parameter step of the flattening: 20 chords per cubic curve.
constexpr double kFlattenStep = 0.05;

// A poly-Bézier (start point, then two control points and an end point per
// curve) as a polyline; points beyond the last whole curve are ignored, and
// fewer than four points give an empty line.
std::vector<TMapPoint> FlattenBezier(std::span<const TMapPoint> points, double step = kFlattenStep);

// The closed four-curve poly-Bézier of the ellipse inscribed in a quadrilateral
// (top-left, top-right, bottom-right, bottom-left): 13 points.
std::array<TMapPoint, 13> EllipseBezier(std::span<const TMapPoint, 4> corners);

// The box the hit test starts from: the bounds box, with a flat axis widened
// by one map unit on each side so that it can still be hit.
TMapBox HitBox(const TMpxMapObjectMem& rec);

// Distance of a point from the line through a and b, rounded to whole units.
double LineDistance(double ax, double ay, double bx, double by, double x, double y);

// Depth of a point in the 3-D drawing order of a view centred on (cx, cy)
// whose buildings lean `angle` degrees: its distance from the reference line
// far behind the view, across the extrusion direction.
double Depth3D(float cx, float cy, double angle, float x, float y);

// Whether an object's bounds quadrilateral meets a window (either diagonal
// not wholly on one side of it).
bool BoundsMeet(const TMpxMapObjectMem& rec, double left, double top, double right, double bottom);

}  // namespace urbis
