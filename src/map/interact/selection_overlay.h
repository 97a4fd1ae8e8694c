// The selection drawn over the map on every paint (never part of the map's
// picture): the outline around several selected objects, the selected
// object's outline, and the handles of its editing mode.
#pragma once

#include <QColor>
#include <QPointF>

#include <array>
#include <functional>

#include "map/interact/edit_commands.h"

class QPainter;

namespace urbis {

// Where the selected object's handles are on the screen: what presses and
// the hover cursor test, and what the overlay draws.
struct TSelectionHandles {
    // Move and resize mode, in the order presses test them: first corner,
    // middle of the top edge, second corner, middle of the right edge, third
    // corner, middle of the bottom edge, fourth corner, middle of the left edge.
    std::array<QPointF, 8> Resize;
    std::array<QPointF, 4> Corners;  // the bounds corners, rotation handles in rotation mode
    QPointF Centre;                  // the rotation centre
};
TSelectionHandles SelectionHandles(const TMpxMapObjectMem& rec,
                                   const std::function<QPointF(const TMapPoint&)>& toClient);
// Whether a client point lies on a handle: within `halfSize` pixels of it along both axes.
bool OnHandle(QPointF handle, QPointF client, int halfSize);

// `toClient` turns map points into the painter's pixels; `background` is the
// map's background colour, which the outlines are drawn in (XOR).
void PaintSelectionOverlay(QPainter& p, const TMapEditor& editor,
                           const std::function<QPointF(const TMapPoint&)>& toClient, QColor background);

}  // namespace urbis
