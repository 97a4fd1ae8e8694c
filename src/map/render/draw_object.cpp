#include "map/render/draw_object.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

namespace urbis {

Qt::PenStyle PenStyleOf(uint8_t style) {
    switch (style) {
        case 1: return Qt::DashLine;
        case 2: return Qt::DotLine;
        case 3: return Qt::DashDotLine;
        case 4: return Qt::DashDotDotLine;
        case 5: return Qt::NoPen;
        default: return Qt::SolidLine;  // solid and inside-frame
    }
}

Qt::BrushStyle BrushStyleOf(uint8_t style) {
    switch (style) {
        case 0: return Qt::SolidPattern;
        case 2: return Qt::HorPattern;
        case 3: return Qt::VerPattern;
        case 4: return Qt::FDiagPattern;
        case 5: return Qt::BDiagPattern;
        case 6: return Qt::CrossPattern;
        case 7: return Qt::DiagCrossPattern;
        default: return Qt::NoBrush;  // clear, and anything unknown
    }
}

namespace {

QPainterPath BezierPath(const QPolygon& points, bool close) {
    QPainterPath path;
    // Four points make one curve, and each further three add another from the last end: with 7
    // points the loop takes 1 to 3, then 4 to 6. Points left over are ignored.
    if (points.size() < 4) return path;
    path.moveTo(points[0]);
    for (int i = 1; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (close) path.closeSubpath();
    return path;
}

}  // namespace

void MakeSeeThrough(QImage& image, int32_t tcolor) {
    // Alpha is masked off on both sides, so a pixel matches by colour alone. The image must have
    // 32-bit pixels, since each line is read as QRgb.
    const QRgb key = ColorOf(tcolor).rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
}

void TDrawObject::Bind(QPainter* painter) {
    m_painter = painter;
    if (!painter) m_agg.Unbind();
    Apply();
}

void TDrawObject::SetQuality(bool quality) {
    m_quality = quality;
    Apply();
}

void TDrawObject::Apply() {
    if (!m_painter) return;
    // Smoothing modes 1 (high speed) and 3 (none) draw hard edges.
    const bool smooth = m_quality && m_smoothing != 1 && m_smoothing != 3;
    m_painter->setRenderHint(QPainter::Antialiasing, smooth);
    m_painter->setRenderHint(QPainter::TextAntialiasing, m_quality);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_quality);
    if (smooth)
        m_agg.Bind(m_painter);
    else
        m_agg.Unbind();
}

void TDrawObject::SetPen(int32_t color, uint8_t style, int width) {
    m_penColor = ColorOf(color);
    m_penStyle = style;
    m_penWidth = std::clamp(width, 1, kPenWidthMost);
    if (style >= 1 && style <= 4) m_penWidth = std::min(m_penWidth, kDashedWidthMost);
    m_penClear = style == 5;
}

void TDrawObject::SetClearPen() { m_penClear = true; }

void TDrawObject::SetBrush(int32_t color, uint8_t style) {
    m_brushColor = ColorOf(color);
    m_brushStyle = style;
}

// Style 1 maps to Qt::NoBrush. The colour is kept, and Text still uses it for the halo.
void TDrawObject::SetClearBrush() { m_brushStyle = 1; }

const QPen& TDrawObject::MakePen() {
    static const QPen none(Qt::NoPen);
    if (m_penClear) return none;
    QColor c = m_penColor;
    c.setAlpha(m_alpha);
    // Colour with alpha fills bits 0 to 31, width 32 to 47, style 48 to 51 and the line end bit
    // 52. The width is capped so that it cannot spill into the style bits.
    const uint64_t key = static_cast<uint64_t>(c.rgba()) | static_cast<uint64_t>(std::min(m_penWidth, 0xFFFF)) << 32 |
                         static_cast<uint64_t>(m_penStyle & 0xF) << 48 | static_cast<uint64_t>(m_lineEnd & 1) << 52;
    return m_pens.Get(key, [&] {
        QPen pen(c, m_penWidth, PenStyleOf(m_penStyle), m_lineEnd ? Qt::SquareCap : Qt::RoundCap,
                 m_lineEnd ? Qt::MiterJoin : Qt::RoundJoin);
        // One-pixel lines stay cosmetic so that the fast back-end draws them crisp.
        if (m_penWidth <= 1) pen.setWidth(0);
        return pen;
    });
}

QBrush TDrawObject::MakeBrush() {
    QColor c = m_brushColor;
    c.setAlpha(m_alpha);
    const uint64_t key = static_cast<uint64_t>(c.rgba()) | static_cast<uint64_t>(m_brushStyle) << 32;
    return m_brushes.Get(key, [&] { return QBrush(c, BrushStyleOf(m_brushStyle)); });
}

namespace {

// Qt's dash patterns in pen widths, as AGG's pixels.
std::vector<double> DashesOf(uint8_t style, double width) {
    std::vector<double> unit;
    switch (style) {
        case 1: unit = {4, 2}; break;
        case 2: unit = {1, 2}; break;
        case 3: unit = {4, 2, 1, 2}; break;
        case 4: unit = {4, 2, 1, 2, 1, 2}; break;
        default: return {};
    }
    for (double& d : unit) d *= std::max(width, 1.0);
    return unit;
}

}  // namespace

QColor TDrawObject::WithAlpha(QColor c) const {
    c.setAlpha(m_alpha);
    return c;
}

void TDrawObject::Polygon(const QPolygon& points) {
    if (m_agg.Active() && (m_brushStyle == 0 || m_brushStyle == 1)) {
        if (m_brushStyle == 0) m_agg.Fill(points, WithAlpha(m_brushColor));
        if (!m_penClear)
            m_agg.Stroke(points, true, WithAlpha(m_penColor), m_penWidth, m_lineEnd != 0,
                         DashesOf(m_penStyle, m_penWidth));
        return;
    }
    m_painter->setBrush(MakeBrush());
    m_painter->setPen(MakePen());
    m_painter->drawPolygon(points, Qt::OddEvenFill);
}

void TDrawObject::Polyline(const QPolygon& points, double dashStart) {
    if (m_penClear) return;
    if (m_agg.Active()) {
        m_agg.Stroke(points, false, WithAlpha(m_penColor), m_penWidth, m_lineEnd != 0, DashesOf(m_penStyle, m_penWidth),
                     dashStart);
        return;
    }
    const QPen& pen = MakePen();
    if (dashStart > 0 && pen.style() != Qt::SolidLine) {
        QPen shifted = pen;
        shifted.setDashOffset(dashStart / std::max(pen.widthF(), 1.0));  // the pattern counts in pen widths
        m_painter->setPen(shifted);
    } else {
        m_painter->setPen(pen);
    }
    m_painter->drawPolyline(points);
}

void TDrawObject::BezierLine(const QPolygon& points) {
    if (m_penClear) return;
    m_painter->setPen(MakePen());
    // drawPath also fills, so a brush left from an earlier shape would flood the open curve.
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawPath(BezierPath(points, false));
}

void TDrawObject::BezierShape(const QPolygon& points) {
    m_painter->setPen(MakePen());
    m_painter->setBrush(MakeBrush());
    m_painter->drawPath(BezierPath(points, true));
}

void TDrawObject::Ellipse(const QRect& box) {
    m_painter->setPen(MakePen());
    m_painter->setBrush(MakeBrush());
    m_painter->drawEllipse(box);
}

const QFont& TDrawObject::Font(const QString& face, int pixelSize, bool bold) {
    std::string key = face.toStdString() + '\x1f' + std::to_string(pixelSize) + (bold ? "b" : "r");
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) return it->second;
    if (m_fonts.size() >= 50) m_fonts.clear();  // a redraw rarely needs more than a handful
    QFont font(face);
    font.setPixelSize(std::max(pixelSize, 1));
    font.setBold(bold);
    return m_fonts.emplace(std::move(key), font).first->second;
}

namespace {

// A text's glyphs and the halo around them, in text coordinates.
struct TTextOutline {
    QPainterPath Glyphs;
    QPainterPath Halo;
};

TTextOutline OutlineOf(const QFont& font, QPointF origin, const QString& text, double haloWidth) {
    TTextOutline outline;
    outline.Glyphs.addText(origin, font, text);
    QPainterPathStroker stroker(QPen(Qt::black, haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    outline.Halo = stroker.createStroke(outline.Glyphs);
    outline.Halo.setFillRule(Qt::WindingFill);  // a stroke's pieces overlap
    return outline;
}

}  // namespace

// Turning a text into outlines (shaping, a path per glyph, the halo's
// stroke) and filling them with antialiasing costs far more than copying
// pixels; a street name is drawn again at every redraw, so it is drawn once
// at its angle into a picture of its own, which later redraws copy. A
// translation by whole pixels leaves the coverage of every pixel as it was,
// so the copy matches drawing the outlines in place.
const TDrawObject::TLabelPicture& TDrawObject::LabelPicture(const QFont& font, QPointF origin, const QString& text,
                                                            int angle, QColor color, QColor back) {
    QString key = font.key();
    key += QChar(0x1f);
    key += QString::number(angle);
    key += QChar(0x1f);
    key += QString::number(color.rgba(), 16);
    key += QChar(0x1f);
    key += QString::number(back.rgba(), 16);
    key += m_quality ? QLatin1Char('q') : QLatin1Char('f');
    key += QChar(0x1f);
    key += text;
    auto it = m_labels.find(key);
    if (it != m_labels.end()) return it.value();

    const TTextOutline outline = OutlineOf(font, origin, text, 3);
    QTransform rotation;
    if (angle != 0) rotation.rotate(-angle / 10.0);
    const QRect box = rotation.map(outline.Halo).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    const qsizetype bytes = qsizetype{4} * box.width() * box.height();
    if (m_labelBytes + bytes > kLabelBytesKept) {
        m_labels.clear();
        m_labelBytes = 0;
    }
    TLabelPicture label{QImage(box.size(), QImage::Format_ARGB32_Premultiplied), box.topLeft()};
    label.Picture.fill(Qt::transparent);
    {
        QPainter p(&label.Picture);
        p.setRenderHint(QPainter::Antialiasing, m_quality);
        p.translate(-box.left(), -box.top());
        p.setTransform(rotation, true);
        p.fillPath(outline.Halo, back);
        p.fillPath(outline.Glyphs, color);
    }
    m_labelBytes += bytes;
    return m_labels.insert(key, std::move(label)).value();
}

void TDrawObject::Text(int x, int y, bool halo, const QString& text, int angle, const QString& face, int pixelSize,
                       QColor color, bool bold) {
    QPainter& p = *m_painter;
    const QFont& font = Font(face, pixelSize, bold);
    const QFontMetrics metrics(font);
    const QPoint origin(0, metrics.ascent());
    color.setAlpha(m_alpha);
    QColor back = m_brushColor;
    back.setAlpha(m_alpha);
    const bool paper = (p.device() && p.device()->devType() == QInternal::Printer) ||
                       (p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf);
    if (halo && !paper && p.transform().type() <= QTransform::TxTranslate) {
        // Pictures: the painter moves them by whole pixels only (a picture of
        // the map is never scaled while it is drawn).
        const TLabelPicture& label = LabelPicture(font, origin, text, angle, color, back);
        p.drawImage(QPoint(x, y) + label.Offset, label.Picture);
        return;
    }
    p.save();
    p.translate(x, y);
    if (angle != 0) p.rotate(-angle / 10.0);
    p.setFont(font);
    if (halo) {
        // Paper keeps texts as text: the halo goes out as a shape, the
        // glyphs as a string over it. The halo is as wide as the screen's
        // three pixels would be at the device's density.
        const double width = paper ? 3.0 * std::max(p.device()->logicalDpiY(), 96) / 96.0 : 3.0;
        const TTextOutline outline = OutlineOf(font, origin, text, width);
        p.setRenderHint(QPainter::Antialiasing, m_quality);
        p.fillPath(outline.Halo, back);
        if (paper) {
            p.setPen(color);
            p.drawText(origin, text);
        } else {
            p.fillPath(outline.Glyphs, color);
        }
    } else {
        if (m_brushStyle == 0) p.fillRect(QRect(0, 0, metrics.horizontalAdvance(text), metrics.height()), back);
        p.setPen(color);
        p.drawText(origin, text);
    }
    p.restore();
}

void TDrawObject::PictureRect(const QRect& rect, const QImage& picture) {
    m_painter->save();
    m_painter->setOpacity(m_alpha / 255.0);
    m_painter->drawImage(rect, picture);
    m_painter->restore();
}

void TDrawObject::PictureParallelogram(QPointF ul, QPointF ur, QPointF ll, const QImage& picture) {
    // A null picture has no size, and the divisions below would be by zero.
    if (picture.isNull()) return;
    const double w = picture.width(), h = picture.height();
    // The affine map taking the picture's corners to the parallelogram.
    QTransform t((ur.x() - ul.x()) / w, (ur.y() - ul.y()) / w, (ll.x() - ul.x()) / h, (ll.y() - ul.y()) / h, ul.x(),
                 ul.y());
    m_painter->save();
    m_painter->setOpacity(m_alpha / 255.0);
    // Combined with the painter's current transform, not put in its place. A picture 10 wide whose
    // top edge spans 20 is stretched by 2, and its fourth corner falls at ur + ll - ul.
    m_painter->setTransform(t, true);
    m_painter->drawImage(QPointF(0, 0), picture);
    m_painter->restore();
}

}  // namespace urbis
