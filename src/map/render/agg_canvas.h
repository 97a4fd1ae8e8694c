// Antialiased filling and stroking on the picture a QPainter draws on,
// through Anti-Grain Geometry: a rasterizer made for maps, several times
// faster than Qt's raster engine at wide round-joined pens. The painter and
// this canvas draw into the same pixels in turn (Qt's raster engine writes
// at once), so texts and pictures stay Qt's.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPolygon>

#include <memory>
#include <vector>

namespace urbis {

class TAggCanvas {
public:
    TAggCanvas();
    ~TAggCanvas();
    TAggCanvas(const TAggCanvas&) = delete;
    TAggCanvas& operator=(const TAggCanvas&) = delete;

    // Draws on the painter's picture when it is a 32-bit image the painter
    // maps to by a scale and a shift; false (and inactive) otherwise. The
    // painter's clip is read once here: the caller binds again after a change.
    bool Bind(QPainter* painter);
    void Unbind();
    bool Active() const { return m_active; }

    // Fills with the even-odd rule.
    void Fill(const QPolygon& points, QColor color);
    // Strokes with round (or square) caps and round (or mitred) joins;
    // `dashes` alternate drawn and skipped lengths in pixels, starting
    // `dashStart` pixels into the pattern.
    void Stroke(const QPolygon& points, bool closed, QColor color, double width, bool squareEnds,
                const std::vector<double>& dashes = {}, double dashStart = 0);

private:
    // A square-ended, mitred line through the outline renderer; false when
    // it must go through the stroker.
    bool SquareOutline(const QPolygon& points, bool closed, QColor color, double scaled);
    struct TState;
    std::unique_ptr<TState> m;
    bool m_active = false;
};

}  // namespace urbis
