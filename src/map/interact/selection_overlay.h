// The selection drawn over the map on every paint (never part of the map's
// picture): the outline around several selected objects, the selected
// object's outline, and the handles of its editing mode.
#pragma once

#include <QColor>
#include <QPointF>

#include <functional>

#include "map/interact/edit_commands.h"

class QPainter;

namespace urbis {

// `toClient` turns map points into the painter's pixels; `background` is the
// map's background colour, which the outlines are drawn in (XOR).
void PaintSelectionOverlay(QPainter& p, const TMapEditor& editor,
                           const std::function<QPointF(const TMapPoint&)>& toClient, QColor background);

}  // namespace urbis
