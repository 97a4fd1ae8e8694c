// Drawing the graph over the map's picture: edges as polylines with squares
// on their points, vertices as circles, the current ones marked.
#pragma once

#include <QPainter>
#include <QSize>

#include "map/view/map_graph.h"
#include "map/view/view_transform.h"

namespace urbis {

// Draws onto a picture of `size` pixels through the view's transform.
// Vertices go under the edges when `verticesFirst` (while edges are being
// edited), over them otherwise.
void PaintGraph(QPainter& p, const TMpxGraph& graph, const TViewTransform& transform, QSize size, bool verticesFirst);

}  // namespace urbis
