/*
 * Paints the selection marks in client pixels, leaving the painter's state as it was. The joint
 * box of several objects comes first, then the selected object's own outline, then the handles
 * that TypeOperand calls for; each stage has its own conditions, and a locked object or a map not
 * open to editing stops before the handles. SelectionHandles and OnHandle hold the geometry for
 * hit tests, and the resize squares drawn here come from the same function, so what is seen and
 * what is hit agree.
 */
#include "map/interact/selection_overlay.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace urbis {

namespace {

// Under XOR, ground of exactly the background colour turns black and black ground takes the
// background colour, so the line stands out on both. The corners must come in order round the
// shape; the first is repeated to close it.
void Outline(QPainter& p, const std::array<QPointF, 4>& corners, QColor background) {
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(background, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({corners[0], corners[1], corners[2], corners[3], corners[0]}));
}

// A square handle of half-size s: outlined with the pen, then filled with the brush.
void Handle(QPainter& p, QPointF at, int s) {
    p.drawRect(QRectF(at.x() - s, at.y() - s, 2.0 * s, 2.0 * s));
}

}  // namespace

TSelectionHandles SelectionHandles(const TMpxMapObjectMem& rec,
                                   const std::function<QPointF(const TMapPoint&)>& toClient) {
    TSelectionHandles h;
    const auto corners = BoundsCorners(rec);
    for (size_t k = 0; k < 4; ++k) h.Corners[k] = toClient(corners[k]);
    // Needs all four corners converted, since each middle also reads the next corner. Even slots
    // take corners and odd ones middles: corners 0 and 1 at (0, 0) and (40, 0) put (20, 0) in
    // Resize[1], and the modulo joins corner 3 back to corner 0 for Resize[7].
    for (size_t k = 0; k < 4; ++k) {
        h.Resize[2 * k] = h.Corners[k];
        h.Resize[2 * k + 1] = (h.Corners[k] + h.Corners[(k + 1) % 4]) / 2;
    }
    h.Centre = toClient({rec.CenterX, rec.CenterY});
    return h;
}

// Both ends count: with a half-size of 3, a handle at x = 100 takes 97 to 103.
bool OnHandle(QPointF handle, QPointF client, int halfSize) {
    return std::abs(handle.x() - client.x()) <= halfSize && std::abs(handle.y() - client.y()) <= halfSize;
}

void PaintSelectionOverlay(QPainter& p, const TMapEditor& editor,
                           const std::function<QPointF(const TMapPoint&)>& toClient, QColor background) {
    const TDataMap& map = editor.Map();
    const int s = map.Options.SizeRect;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);

    const auto& selection = editor.SelectionList();
    if (map.Options.ShowRegion && selection.size() >= 2) {
        // The box starts inside out, so the first object's bounds replace all four values. If no
        // index is in the list it stays that way, and the test after the loop draws nothing.
        float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
        for (int32_t i : selection) {
            if (!map.InList(i)) continue;
            const TMapBox b = BoundsBox(map.Object(i));
            minX = std::min(minX, b.MinX);
            minY = std::min(minY, b.MinY);
            maxX = std::max(maxX, b.MaxX);
            maxY = std::max(maxY, b.MaxY);
        }
        if (minX <= maxX)
            Outline(p, {toClient({minX, minY}), toClient({maxX, minY}), toClient({maxX, maxY}), toClient({minX, maxY})},
                    background);
    }
    if (!map.SelectedObject || !map.BufferValid()) {
        p.restore();
        return;
    }
    const TMpxMapObjectMem& rec = map.Buffer();
    std::array<QPointF, 4> c;
    const auto corners = BoundsCorners(rec);
    for (size_t k = 0; k < 4; ++k) c[k] = toClient(corners[k]);
    // With two or more objects selected, the single object's outline is left out.
    if (map.Options.BorderSelectedObject && selection.size() < 2) Outline(p, c, background);
    if (editor.LockedOut(rec) || !map.Options.mpEdit) {
        p.restore();
        return;
    }

    switch (editor.TypeOperand) {
        case 0: {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
            // XOR with black changes nothing, so the squares look hollow and the map shows
            // through.
            p.setBrush(Qt::black);
            for (const QPointF& h : SelectionHandles(rec, toClient).Resize) Handle(p, h, s);
            break;
        }
        case 1: {
            if (!TMapEditor::HasNodes(rec.Kind)) break;
            const auto points = rec.Points();
            if (points.empty()) break;
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            const QPen solid(Qt::white, 1, Qt::SolidLine);
            if (TMapEditor::IsBezier(rec.Kind)) {
                // Anchor, control, control, anchor ...: controls are joined to their anchors.
                for (size_t i = 0; i < points.size(); ++i) {
                    const QPointF at = toClient(points[i]);
                    const size_t role = i % 3;
                    if (role == 0) {
                        p.setPen(solid);
                        p.setBrush(Qt::NoBrush);
                    } else {
                        // The first control belongs to the anchor before it, the second to the one
                        // after: of points 0 to 6, 1 joins 0, 2 joins 3, 4 joins 3 and 5 joins 6.
                        // If the list ends on a second control, min keeps the index in range and
                        // the point joins itself.
                        const size_t anchor = role == 1 ? i - 1 : std::min(i + 1, points.size() - 1);
                        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
                        p.drawLine(at, toClient(points[anchor]));
                        p.setPen(solid);
                        p.setBrush(Qt::blue);
                    }
                    Handle(p, at, s);
                }
            } else {
                p.setPen(solid);
                p.setBrush(Qt::NoBrush);
                for (const TMapPoint& point : points) Handle(p, toClient(point), s);
            }
            break;
        }
        case 2: {
            // These marks are drawn in plain colours, so the XOR mode left by Outline has to be
            // undone.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
            p.setBrush(Qt::NoBrush);
            for (const QPointF& corner : c)
                p.drawEllipse(QRectF(corner.x() - s - 2, corner.y() - s - 2, 2.0 * s + 4, 2.0 * s + 4));
            if (rec.Kind != cZametka) {
                const QPointF centre = toClient({rec.CenterX, rec.CenterY});
                for (int pass = 0; pass < 2; ++pass) {
                    // Black, then white one pixel right and down: seen on any ground.
                    const QPointF at = centre + QPointF(pass, pass);
                    p.setPen(QPen(pass ? Qt::white : Qt::black, 1, Qt::SolidLine));
                    p.drawEllipse(QRectF(at.x() - s, at.y() - s, 2.0 * s + 1, 2.0 * s + 1));
                    // The cross reaches three pixels past the circle at each end: with s = 4 the
                    // circle spans -4 to 5 and the line -7 to 8.
                    p.drawLine(QPointF(at.x(), at.y() - s - 3), QPointF(at.x(), at.y() + s + 4));
                    p.drawLine(QPointF(at.x() - s - 3, at.y()), QPointF(at.x() + s + 4, at.y()));
                }
            }
            break;
        }
        default:
            break;
    }
    p.restore();
}

}  // namespace urbis
