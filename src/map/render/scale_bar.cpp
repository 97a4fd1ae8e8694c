/*
 * Draws a labelled ruler whose line is exactly as long as its text says. DrawScaleBar caps the
 * length in pixels, and ScaleBarFor turns the cap into metres, rounds it down and converts back to
 * pixels. No state is kept between calls, and the painter gets its own back.
 */
#include "map/render/scale_bar.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace urbis {

// For 730 the decade is 100: 5000, 2000 and 1000 are too long, so 500 is returned. The 1e-12 slack
// keeps an exact figure from being lost to rounding.
double RoundScaleLength(double most) {
    if (!(most > 0) || !std::isfinite(most)) return 0;
    const double decade = std::pow(10.0, std::floor(std::log10(most)));
    // log10 may land a hair under a power of ten: look one step up too.
    for (double d : {decade * 10, decade})
        for (double step : {5.0, 2.0, 1.0})
            if (step * d <= most * (1 + 1e-12)) return step * d;
    return decade;
}

QString ScaleBarText(double metres) {
    const QLocale locale;
    if (metres >= 1000)
        return QCoreApplication::translate("ScaleBar", "%1 км").arg(locale.toString(metres / 1000, 'g', 6));
    return QCoreApplication::translate("ScaleBar", "%1 м").arg(locale.toString(metres, 'g', 6));
}

// At 0.25 pixels per metre and 120 pixels at most, 480 m fit, which round to 200 m and 50 pixels.
// An unusable factor leaves the bar at zero length, which DrawScaleBar takes as nothing to draw.
TScaleBar ScaleBarFor(double pixelsPerMetre, double maxPixels) {
    TScaleBar bar;
    if (!(pixelsPerMetre > 0) || !std::isfinite(pixelsPerMetre)) return bar;
    bar.Metres = RoundScaleLength(maxPixels / pixelsPerMetre);
    bar.Pixels = bar.Metres * pixelsPerMetre;
    bar.Text = ScaleBarText(bar.Metres);
    return bar;
}

QRect DrawScaleBar(QPainter& p, const QRect& area, double pixelsPerMetre, double uiScale, Qt::Corner corner) {
    const double u = uiScale > 0 ? uiScale : 1;
    const TScaleBar bar = ScaleBarFor(pixelsPerMetre, std::min(120 * u, area.width() / 3.0));
    if (bar.Metres <= 0 || bar.Pixels < 4 * u) return {};
    QFont font(QStringLiteral("Arial Cyr"));
    font.setPixelSize(static_cast<int>(std::lround(11 * u)));
    const QFontMetricsF metrics(font, p.device());
    const double margin = 10 * u, tick = 5 * u;
    const double textWidth = metrics.horizontalAdvance(bar.Text);
    // The wider of ruler and label sets the offset, so neither crosses the right margin.
    const double x0 = corner == Qt::BottomLeftCorner ? area.left() + margin
                                                     : area.right() - margin - std::max(bar.Pixels, textWidth);
    const double y0 = area.bottom() - margin;
    const QRectF box(x0 - 4 * u, y0 - tick - metrics.height() - 5 * u, std::max(bar.Pixels, textWidth) + 8 * u,
                     tick + metrics.height() + 8 * u);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRoundedRect(box, 3 * u, 3 * u);
    QPen pen(QColor(40, 40, 40), 1.5 * u, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF ruler[] = {{x0, y0 - tick}, {x0, y0}, {x0 + bar.Pixels, y0}, {x0 + bar.Pixels, y0 - tick}};
    p.drawPolyline(ruler, 4);
    p.setFont(font);
    // The text's descent ends 1.5 units below the tops of the ticks, so the label sits between
    // them.
    p.drawText(QPointF(x0 + 3 * u, y0 - tick + 1.5 * u - metrics.descent()), bar.Text);
    p.restore();
    return box.toAlignedRect();
}

}  // namespace urbis
