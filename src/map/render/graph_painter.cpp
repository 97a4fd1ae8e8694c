/*
 * Draws a graph's edges and vertices over a map view with a caller's painter. Map points are
 * turned into pixels through the view transform, and edges and vertices outside a slightly widened
 * view are passed over in the main loops. The current edge, point and vertex are painted again
 * after the ordinary ones, in complementary or fixed colours, so that they lie on top. The graph
 * is only read, and the painter gets its own state back at the end.
 */
#include "map/render/graph_painter.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "map/render/draw_object.h"

namespace urbis {

namespace {

// The width is rounded before `extraWidth` is added and never falls below 1. The complement flips
// every colour bit; ColorOf masks out the high byte, so 0x0000FF (red) becomes cyan.
QPen PenOf(const TMpxMapPen& pen, int extraWidth = 0, bool complement = false) {
    QPen q(ColorOf(complement ? ~pen.Color : pen.Color), std::max(1, static_cast<int>(std::lround(pen.Width)) + extraWidth),
           PenStyleOf(pen.Style));
    return q;
}

QBrush BrushOf(const TMpxMapBrush& brush, bool complement = false) {
    return QBrush(ColorOf(complement ? brush.Color ^ 0xFFFFFF : brush.Color), BrushStyleOf(brush.Style));
}

void Square(QPainter& p, QPoint c, int half) {
    half = std::max(half, 0);
    p.drawRect(QRect(c.x() - half, c.y() - half, 2 * half, 2 * half));
}

}  // namespace

void PaintGraph(QPainter& p, const TMpxGraph& graph, const TViewTransform& transform, QSize size, bool verticesFirst) {
    // The visibility window: the view widened by 3 map units on every side.
    const double w = size.width() / transform.K, h = size.height() / transform.K;
    // K is pixels per map unit: 800 pixels at K = 2 span 400 units, so x runs from XWind - 3 to
    // XWind + 403.
    const double x0 = transform.XWind - 3, y0 = transform.YWind - 3, x1 = transform.XWind + w + 3,
                 y1 = transform.YWind + h + 3;
    auto pixel = [&](const TMapPoint& m) {
        const TScreenPoint s = transform.Pixel(m);
        return QPoint(s.X, s.Y);
    };
    auto polyline = [&](const TGraphEdge& e) {
        QPolygon poly;
        poly.reserve(static_cast<int>(e.Points.size()));
        for (const TMapPoint& m : e.Points) poly << pixel(m);
        return poly;
    };
    // Compares bounding boxes, so an edge that crosses the view with no point inside it is still
    // drawn.
    auto inWindow = [&](const TGraphEdge& e) { return !(e.MaxX < x0 || e.MinX > x1 || e.MaxY < y0 || e.MinY > y1); };

    auto drawEdges = [&] {
        if (graph.VisibleEdge()) {
            for (int32_t i = 0; i < graph.EdgeCount(); ++i) {
                const TGraphEdge& e = graph.Edge(i);
                if (!inWindow(e)) continue;
                // Path holds pointers, so membership goes by the edge's address, not its contents.
                const bool onPath = std::find(graph.Path.begin(), graph.Path.end(), &e) != graph.Path.end();
                const QPolygon poly = polyline(e);
                p.setPen(PenOf(graph.EdgePen(), onPath ? 5 : 0));
                p.setBrush(Qt::NoBrush);
                p.drawPolyline(poly);
                // A plain one-pixel pen keeps the edge pen's width and dashes off the point
                // squares.
                p.setPen(QPen(ColorOf(graph.EdgePen().Color), 1));
                p.setBrush(QColor(255, 0, 0));
                for (const QPoint& pt : poly) Square(p, pt, graph.SizePoint() - 2);
            }
            if (graph.CurrentEdge >= 0 && graph.CurrentEdge < graph.EdgeCount()) {
                const TGraphEdge& e = graph.Edge(graph.CurrentEdge);
                const QPolygon poly = polyline(e);
                p.setPen(PenOf(graph.EdgePen(), 0, true));
                p.setBrush(Qt::NoBrush);
                p.drawPolyline(poly);
                p.setPen(QPen(ColorOf(~graph.EdgePen().Color), 1));
                p.setBrush(QColor(255, 255, 0));
                for (const QPoint& pt : poly) Square(p, pt, graph.SizePoint());
                // CurrentPoint can index the pixels directly because `polyline` keeps one pixel
                // point for each map point, in order.
                if (graph.CurrentPoint >= 0 && graph.CurrentPoint < poly.size()) {
                    p.setBrush(QColor(0, 0, 255));
                    Square(p, poly[graph.CurrentPoint], graph.SizePoint() + 1);
                }
            }
        } else if (graph.VisiblePath()) {
            // With the edges hidden, the path alone is drawn, as wide as it would be among them.
            p.setPen(PenOf(graph.EdgePen(), 5));
            p.setBrush(Qt::NoBrush);
            for (const TGraphEdge* e : graph.Path) p.drawPolyline(polyline(*e));
        }
    };
    auto drawVertices = [&] {
        if (!graph.VisibleVertex()) return;
        const int r = graph.VertexSize();
        auto circle = [&](const TGraphVertex& v, bool complement) {
            const QPoint c = pixel({v.X, v.Y});
            p.setPen(PenOf(graph.VertexPen(), 0, complement));
            p.setBrush(BrushOf(graph.VertexBrush(), complement));
            p.drawEllipse(c, r, r);
            // The text takes the pen set above, so a current vertex's distance is complemented
            // too.
            if (graph.ShowLength()) p.drawText(c, QString::number(v.Distance, 'f', 0));
        };
        for (int32_t i = 0; i < graph.VertexCount(); ++i) {
            const TGraphVertex& v = graph.Vertex(i);
            if (v.X < x0 || v.X > x1 || v.Y < y0 || v.Y > y1) continue;
            circle(v, false);
        }
        if (graph.CurrentVertex >= 0 && graph.CurrentVertex < graph.VertexCount())
            circle(graph.Vertex(graph.CurrentVertex), true);
    };

    p.save();
    // Whatever is drawn second covers the first.
    if (verticesFirst) {
        drawVertices();
        drawEdges();
    } else {
        drawEdges();
        drawVertices();
    }
    p.restore();
}

}  // namespace urbis
