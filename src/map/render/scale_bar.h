// The scale bar: a ruler of a round length (1, 2 or 5 × 10ⁿ metres or
// kilometres) drawn in a corner of a map picture. The window, PNG renders
// and printed sheets use the same rule for its figures.
#pragma once

#include <QPainter>
#include <QRect>
#include <QString>

namespace urbis {

// The longest round length (1, 2 or 5 × 10ⁿ) not above `most`; 0 when
// `most` is not a positive finite number.
double RoundScaleLength(double most);

// A ruler's length in metres and the pixels it covers.
struct TScaleBar {
    double Metres = 0;
    double Pixels = 0;
    QString Text;  // "500 м", "2 км"
};

// The ruler for a picture of `pixelsPerMetre`, at most `maxPixels` long.
TScaleBar ScaleBarFor(double pixelsPerMetre, double maxPixels);

// A length as the ruler writes it: metres under a kilometre, else kilometres.
QString ScaleBarText(double metres);

// Draws the ruler in a bottom corner of `area` (the window keeps its
// bottom-left for the mini-map), `uiScale` times the screen's size (a sheet
// passes its device's pixels per screen pixel). Returns the rectangle it covered.
QRect DrawScaleBar(QPainter& p, const QRect& area, double pixelsPerMetre, double uiScale = 1,
                   Qt::Corner corner = Qt::BottomRightCorner);

}  // namespace urbis
