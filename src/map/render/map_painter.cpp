/*
 * Keeps one off-screen image of the map, the labels placed on it and an origin offset, and brings
 * them up to date as cheaply as a change allows. A full rebuild draws everything through a render
 * job and puts the origin back to zero, while scrolling only shifts the origin and draws the
 * strips that came into view. Image, origin and labels have to change together: labels and
 * rectangles are in screen pixels, and only ForEachPiece turns those into image pixels. Composing
 * first refreshes the image, then paints hints, guide lines and the ruler on the caller's painter.
 */
#include "map/render/map_painter.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

#include "map/render/scale_bar.h"
#include "map/view/geometry.h"

namespace urbis {

TMapPainter::TMapPainter(TDataMap& map, TMapView& view, TMapSearch& search)
    : m_map(map), m_view(view), m_search(search) {
    // Registered before the first redraw below. That redraw already runs with the default rules
    // and colours, and its repaint request goes nowhere because OnRepaint is still empty.
    m_map.AddRedrawListener(this);
    OptionsChanged();
}

// The icon library and the raster hold callbacks that capture this painter, so both are detached
// before it goes; otherwise a later change of either would call into a dead object.
TMapPainter::~TMapPainter() {
    SetMpxMapIcon(nullptr);
    if (m_scanMap) m_scanMap->Detach(this);
    m_map.RemoveRedrawListener(this);
}

void TMapPainter::SetMpxMapIcon(TMpxIcon* icons) {
    if (m_icons) m_icons->Detach(this);
    m_icons = icons;
    if (m_icons)
        m_icons->Attach(this, [this](bool destroyed) {
            // The pointer is cleared before the redraw, because the redraw hands m_icons to the
            // render job; with null the job falls back to the built-in library.
            if (destroyed) m_icons = nullptr;
            FullRedraw();
        });
}

void TMapPainter::SetScanMap(TMpxHugeBitmap* raster) {
    // Setting the same raster again costs nothing: no second attachment and no redraw.
    if (raster == m_scanMap) return;
    if (m_scanMap) m_scanMap->Detach(this);
    m_scanMap = raster;
    if (m_scanMap)
        m_scanMap->Attach(this, [this](bool destroyed) {
            // Dropped first, since the redraw copies this pointer into its settings and would
            // otherwise draw from a raster that is going away.
            if (destroyed) m_scanMap = nullptr;
            FullRedraw();
            Repaint();
        });
    FullRedraw();
    Repaint();
}

void TMapPainter::SetBackgroundColor(QColor color) {
    BackgroundColor = color;
    FullRedraw();
}

// Measures the label box from the face and point size that house numbers start from.
// ObjectRedrawRect relies on this size, so it has to be measured again whenever either option
// changes.
void TMapPainter::OptionsChanged() {
    const tMpxMapOptions& o = m_map.Options;
    QFont font(QString::fromStdString(o.FontSystem));
    font.setPointSize(o.mpNumberDomSizeFont);
    m_labelBox = QFontMetrics(font).size(0, "WWWWWWWWWWWWW");
    FullRedraw();
    Repaint();
}

void TMapPainter::Repaint() {
    if (OnRepaint) OnRepaint();
}

// The flag must be cleared first: RedrawMap returns at once for a valid picture of the right size.
// While painting is locked the flag simply stays false, and the first RedrawMap after unlocking
// does the work.
void TMapPainter::FullRedraw() {
    m_imageValid = false;
    RedrawMap();
}

bool TMapPainter::View3D() const { return m_search.View3DActive(); }

QRectF TMapPainter::ViewWindow() const {
    return QRectF(m_view.XWind(), m_view.YWind(), m_view.MapUnits(m_view.ClientWidth()), m_view.MapUnits(m_view.ClientHeight()));
}

TMapRenderSettings TMapPainter::Settings() const {
    TMapRenderSettings s;
    // At least one pixel each way, so a view of 0 x 300 gives 1 x 300. RedrawMap and ScrollPicture
    // clamp alike, which keeps their size comparisons consistent with the picture drawn here.
    s.Size = QSize(std::max(m_view.ClientWidth(), 1), std::max(m_view.ClientHeight(), 1));
    s.Scale = m_view.Scale();
    s.XWind = m_view.XWind();
    s.YWind = m_view.YWind();
    // The view's pixels are the device's: the picture shows the area of the
    // scale's pixels, its lines as wide as theirs, at the screen's density.
    s.OutputFactor = m_view.OutputFactor;
    s.WidthMultiplier = m_view.OutputFactor;
    s.InterfaceScale = InterfaceScale;
    s.Options = m_map.Options;
    if (FastFrames) {
        s.Options.UseGDIPlus = false;
        s.Options.mpNumberDom = false;
    }
    s.BackgroundColor = BackgroundColor;
    s.Texture = Grass;
    s.Filter = m_map.Filter();
    s.VisibleCategories = std::make_shared<const TCategorySet>(m_map.VisibleCategories());
    s.Blink = m_search.BlinkList();
    s.BlinkOn = m_search.BlinkPhase();
    s.Rules = Rules;
    s.ScanMap = m_scanMap;
    // The map's own filter and height events: hit testing asks them too.
    s.ObjectFilter = m_map.OnFilteredObject;
    s.ObjectHeight = m_map.OnHeightObject;
    // Runs last, so the host can override anything set above.
    if (OnSettings) OnSettings(s);
    return s;
}

// Rendering calls host rules, which may call back into the painter; m_inRedraw turns such a nested
// call into a no-op instead of opening a second painter on the same image.
void TMapPainter::RedrawMap() {
    if (!m_paintingEnabled || m_inRedraw) return;
    const QSize size(std::max(m_view.ClientWidth(), 1), std::max(m_view.ClientHeight(), 1));
    if (m_imageValid && m_image.size() == size) return;
    m_inRedraw = true;
    // A new image has undefined pixels; the job's background fill covers them before anything else
    // is drawn.
    if (m_image.size() != size) m_image = QImage(size, QImage::Format_RGB32);
    // The job draws in plain screen order, so the ring has to start at the corner again.
    m_origin = QPoint(0, 0);
    const TMapRenderSettings settings = Settings();
    {
        QPainter p(&m_image);
        TMapRenderJob job(m_map, settings, m_icons, &m_search.Index(), &m_renderer);
        job.Render(p);
        LastListSeconds = job.ListSeconds;
        LastDrawSeconds = job.DrawSeconds;
        LastLabelSeconds = job.LabelSeconds;
        // Replaces the whole list, as every label was placed anew; RedrawRects appends instead.
        m_labels = std::move(job.Placed);
    }
    m_imageValid = true;
    m_inRedraw = false;
}

// The picture is a ring: scrolling moves where the screen's corner sits in
// it instead of moving its pixels, so a screen rectangle lies in the picture
// in up to four pieces, cut where the ring wraps.
template <class F> void TMapPainter::ForEachPiece(const QRect& screen, F&& f) const {
    // Calls f with each piece in screen coordinates and the shift that, added to it, gives its
    // place in the image.
    const int w = m_image.width(), h = m_image.height();
    const QRect r = screen.intersected(QRect(0, 0, w, h));
    if (r.isEmpty()) return;
    // With w = 100 and an origin x of 30, wrapX is 70: screen columns 0..69 lie at 30..99 of the
    // image (shift 30), and columns 70..99 at 0..29 (shift -70).
    const int wrapX = w - m_origin.x(), wrapY = h - m_origin.y();  // screen columns and rows where the ring wraps
    // QRect's right and bottom are inclusive, hence the + 1. Clamping puts a wrap that misses the
    // rectangle on its edge, which leaves an empty piece that the loop skips.
    const int xs[3] = {r.left(), std::clamp(wrapX, r.left(), r.right() + 1), r.right() + 1};
    const int ys[3] = {r.top(), std::clamp(wrapY, r.top(), r.bottom() + 1), r.bottom() + 1};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const QRect piece(QPoint(xs[i], ys[j]), QPoint(xs[i + 1] - 1, ys[j + 1] - 1));
            if (piece.isEmpty()) continue;
            const QPoint shift(piece.left() < wrapX ? m_origin.x() : m_origin.x() - w,
                               piece.top() < wrapY ? m_origin.y() : m_origin.y() - h);
            f(piece, shift);
        }
}

const QImage& TMapPainter::MapImage() const {
    if (m_origin != QPoint(0, 0) && !m_image.isNull()) {
        // Those who read the pixels get them in screen order.
        QImage ordered(m_image.size(), m_image.format());
        QPainter p(&ordered);
        DrawPicture(p);
        // The painter must let go of the image before it is moved from.
        p.end();
        m_image = std::move(ordered);
        m_origin = QPoint(0, 0);
    }
    return m_image;
}

void TMapPainter::DrawPicture(QPainter& p) const {
    ForEachPiece(m_image.rect(), [&](const QRect& piece, QPoint shift) { p.drawImage(piece.topLeft(), m_image, piece.translated(shift)); });
}

// Does nothing while painting is locked or another redraw runs. The rectangles are in screen
// coordinates of the current origin, so a scroll has to move the origin before calling this.
void TMapPainter::RedrawRects(const std::vector<QRect>& rects) {
    if (!m_paintingEnabled || m_inRedraw || m_image.isNull()) return;
    m_inRedraw = true;
    const TMapRenderSettings settings = Settings();
    TMapRenderJob job(m_map, settings, m_icons, &m_search.Index(), &m_renderer);
    // The labels the picture shows keep their places; a rectangle draws
    // their parts inside it again, and places new ones clear of them.
    job.KeepLabels(&m_labels);
    LastListSeconds = LastDrawSeconds = LastLabelSeconds = 0;
    QPainter ring(&m_image);
    // The finished piece replaces the old pixels outright rather than blending with them.
    ring.setCompositionMode(QPainter::CompositionMode_Source);
    // New labels reach past their rectangle: what lies outside it is drawn on the ring afterwards.
    std::vector<std::pair<QRect, size_t>> reaching;
    for (const QRect& wanted : rects) {
        const QRect r = wanted.intersected(QRect(QPoint(0, 0), m_image.size()));
        if (r.isEmpty()) continue;
        // Drawn whole on a picture of its own, then copied into the ring's
        // pieces: a line is cut at the rectangle's edges only, as a full
        // redraw's picture is cut at its own.
        if (m_piece.size() != r.size()) m_piece = QImage(r.size(), m_image.format());
        {
            QPainter p(&m_piece);
            // The job keeps drawing in screen coordinates; the translation brings the rectangle's
            // corner to the piece's pixel (0, 0).
            p.translate(-r.topLeft());
            job.RenderRect(p, r);
        }
        LastListSeconds += job.ListSeconds;
        LastDrawSeconds += job.DrawSeconds;
        LastLabelSeconds += job.LabelSeconds;
        ForEachPiece(r, [&](const QRect& piece, QPoint shift) {
            // For w = 100, an origin x of 30 and a rectangle over columns 60..79, piece columns
            // 0..9 go to image columns 90..99 and piece columns 10..19 to 0..9.
            ring.drawImage(piece.topLeft() + shift, m_piece, piece.translated(-r.topLeft()));
        });
        for (TLabel& label : job.Placed) {
            // An index, not a pointer: m_labels may reallocate as it grows. Adding the labels
            // here, inside the loop, also lets the next rectangle keep clear of them.
            reaching.emplace_back(r, m_labels.size());
            m_labels.push_back(std::move(label));
        }
    }
    // Labels have soft edges and alpha, so they must blend with the map already in the ring.
    ring.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const auto& reach : reaching) {
        const QRect drawnIn = reach.first;  // a plain local: a lambda may not capture a structured binding (clang 14)
        const TLabel& label = m_labels[reach.second];
        const QRect bounds = BoundsOf(label.Box).toAlignedRect().adjusted(-2, -2, 2, 2);
        if (drawnIn.contains(bounds)) continue;
        // Each pixel once: outside the rectangle that drew the rest.
        ForEachPiece(bounds, [&](const QRect& piece, QPoint shift) {
            ring.save();
            ring.translate(shift);
            // Set after the translation, so the clip is in screen coordinates like the label.
            // Leaving out drawnIn keeps translucent pixels from being blended twice.
            ring.setClipRegion(QRegion(piece).subtracted(QRegion(drawnIn)));
            m_renderer.Bind(&ring);
            DrawLabel(m_renderer, label);
            m_renderer.Bind(nullptr);
            ring.restore();
        });
    }
    // RenderRect, unlike Render, does not call this hook, so it is called here. The host may be
    // called up to four times for one redraw, each time in screen coordinates and clipped to one
    // piece of the ring.
    if (settings.Rules.OnAfterRisovan)
        ForEachPiece(m_image.rect(), [&](const QRect& piece, QPoint shift) {
            ring.save();
            ring.translate(shift);
            ring.setClipRect(piece);
            settings.Rules.OnAfterRisovan(ring);
            ring.restore();
        });
    ring.end();
    m_inRedraw = false;
}

// Positive dx and dy move the content right and down. A stale picture, a changed size or a shift
// of a whole width or height leaves nothing to reuse, so the map is drawn in full.
void TMapPainter::ScrollPicture(int32_t dx, int32_t dy) {
    const QSize size(std::max(m_view.ClientWidth(), 1), std::max(m_view.ClientHeight(), 1));
    if (!m_imageValid || m_image.size() != size || std::abs(dx) >= size.width() || std::abs(dy) >= size.height()) {
        FullRedraw();
        return;
    }
    // What the screen showed at x now shows at x + dx: the corner moves the
    // other way round the ring, and no pixel is moved.
    const int w = size.width(), h = size.height();
    // C++'s % keeps the sign, so w is added and the remainder taken again. With w = 100, origin 0
    // and dx = 30 the origin becomes 70, and screen column 30 reads image column 0, which was
    // screen column 0 before.
    m_origin = QPoint(((m_origin.x() - dx) % w + w) % w, ((m_origin.y() - dy) % h + h) % h);
    // The labels move with the picture; those gone out of it are forgotten.
    const QRectF screen(0, 0, w, h);
    // The predicate moves each label as well as testing it, which works because it runs exactly
    // once per element. It has to come before the strips are drawn, since they place new labels
    // around the kept ones.
    std::erase_if(m_labels, [&](TLabel& label) {
        label.X += dx;
        label.Y += dy;
        label.PictureRect.translate(dx, dy);
        for (QPointF& corner : label.Box) corner += QPointF(dx, dy);
        return !BoundsOf(label.Box).intersects(screen);
    });
    // The strips that came into view: a full-height column, and the rest of a row.
    std::vector<QRect> strips;
    // The strips never overlap. On a 100 x 80 screen, dx = 10 and dy = -5 give the column (0, 0,
    // 10, 80) and the row (10, 75, 90, 5).
    if (dx > 0) strips.emplace_back(0, 0, dx, h);
    if (dx < 0) strips.emplace_back(w + dx, 0, -dx, h);
    const int restLeft = dx > 0 ? dx : 0, restWidth = w - std::abs(dx);
    if (dy > 0) strips.emplace_back(restLeft, 0, restWidth, dy);
    if (dy < 0) strips.emplace_back(restLeft, h + dy, restWidth, -dy);
    RedrawRects(strips);
    m_imageValid = true;
    Repaint();
}

// ---------------------------------------------------------------- composition

void TMapPainter::Compose(QPainter& p) {
    RedrawMap();
    DrawPicture(p);
    // With painting locked the last picture is still shown, but without anything over it.
    if (!m_paintingEnabled) return;
    if (OnBeforePaint) OnBeforePaint(p);
    DrawHints(p);
    if (m_map.Options.mpGuideLines) DrawGuideLines(p);
    // Map units are metres: the ruler reads the view's scale.
    if (ShowScaleBar) DrawScaleBar(p, QRect(QPoint(0, 0), m_image.size()), m_view.Transform().K, InterfaceScale);
}

QImage TMapPainter::Compose() {
    // Brings the image to the view's current size before that size is used for the copy; the
    // RedrawMap inside the other Compose then normally finds nothing to do.
    RedrawMap();
    QImage screen(m_image.size(), m_image.format());
    QPainter p(&screen);
    Compose(p);
    return screen;
}

// The anchor stays in map units and is converted at each paint, so a bubble follows its point when
// the view scrolls or zooms.
void TMapPainter::AddHint(float x, float y, const QString& text) { m_hints.push_back({{x, y}, text}); }

void TMapPainter::DrawHints(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(MapHint.Font);
    const QFontMetrics metrics(MapHint.Font);
    for (const THintBubble& hint : m_hints) {
        float x = hint.Anchor.X, y = hint.Anchor.Y;
        m_view.MapToScreen(x, y);
        const QStringList lines = hint.Text.split('\r');
        int width = 0;
        for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
        const int height = metrics.height() * static_cast<int>(lines.size());
        // A rounded box above and right of the anchor, with a pointer down to it.
        const QRectF box(x + 8, y - 12 - height - 8, width + 12, height + 8);
        // The box adds 6 pixels of padding left and right, 4 above and below. For an anchor at
        // (100, 100) and text 50 x 15 it spans 108..170 by 65..88, leaving 12 pixels for the
        // pointer.
        QPainterPath bubble;
        bubble.addRoundedRect(box, 5, 5);
        QPainterPath pointer;
        pointer.moveTo(x, y);
        pointer.lineTo(box.left() + 6, box.bottom() - 1);
        pointer.lineTo(box.left() + 18, box.bottom() - 1);
        pointer.closeSubpath();
        // The pointer's base sits one pixel inside the box, so the two shapes overlap and merge
        // into one outline with no line between them.
        bubble = bubble.united(pointer);
        p.setPen(QPen(MapHint.BorderColor, 1));
        p.setBrush(MapHint.BackgroundColor);
        p.drawPath(bubble);
        p.setPen(MapHint.Font.bold() ? MapHint.BorderColor : QColor(Qt::black));
        // drawText takes the baseline, hence the ascent added to the top of each line.
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(QPointF(box.left() + 6, box.top() + 4 + metrics.ascent() + i * metrics.height()), lines[i]);
    }
    p.restore();
}

void TMapPainter::DrawGuideLines(QPainter& p) {
    const int w = m_view.ClientWidth(), h = m_view.ClientHeight();
    // A zero step would never move the loops below past the edge of the view, and they would not
    // end.
    if (GuideStepX <= 0 || GuideStepY <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(GuideColor, 0, Qt::DotLine));
    QFont font(QString::fromStdString(m_map.Options.FontSystem));
    font.setPointSize(7);
    p.setFont(font);
    const QFontMetrics metrics(font);
    const QLocale locale;
    auto label = [&](double value) { return locale.toString(value, 'f', 2); };
    // Starts with a line on the left edge, while the rows below start one step down. Labels give
    // map coordinates and are left out for steps of 20 pixels or less.
    for (int k = 0, x = 0; x <= w; ++k, x = k * GuideStepX) {
        p.drawLine(x, 0, x, h);
        if (GuideStepX > 20) p.drawText(x + 2, 1 + metrics.ascent(), label(m_view.MapUnits(k * GuideStepX) + m_view.XWind()));
    }
    for (int k = 1; k * GuideStepY <= h; ++k) {
        const int y = k * GuideStepY;
        p.drawLine(0, y, w, y);
        if (GuideStepY > 20) p.drawText(2, y + 2 + metrics.ascent(), label(m_view.MapUnits(k * GuideStepY) + m_view.YWind()));
    }
    p.restore();
}

// A stale picture is left alone, since the next RedrawMap draws these objects anyway. Objects out
// of view give empty rectangles and drop out.
void TMapPainter::RedrawObjects(const std::vector<int32_t>& indexes) {
    if (m_imageValid) {
        std::vector<QRect> rects;
        rects.reserve(indexes.size());
        for (int32_t i : indexes)
            if (QRect r = ObjectRedrawRect(i, false); !r.isEmpty()) rects.push_back(r);
        RedrawRects(rects);
    }
    Repaint();
}

// The list check has to come first, because Object() is then called with this index. The bounds
// test is done in map units, before any rectangle is worked out.
bool TMapPainter::RedrawObject(int32_t index) {
    if (!m_map.InList(index)) return false;
    const QRectF view = ViewWindow();
    if (!BoundsMeet(m_map.Object(index), view.left(), view.top(), view.right(), view.bottom())) return false;
    QRect rect = ObjectRedrawRect(index);
    if (rect.isEmpty()) return false;
    RedrawRects({rect});
    Repaint();
    return true;
}

// Works from the object's bounds in map units, widened by kind, then converts to pixels, adds what
// is drawn at a pixel size or leans out of the outline, and clips to the view. An empty result
// means there is nothing to redraw.
QRect TMapPainter::ObjectRedrawRect(int32_t index, bool withLabel) {
    if (!m_map.InList(index)) return {};
    const TMpxMapObjectMem& rec = m_map.Object(index);
    TMapBox box = BoundsBox(rec);
    const float halfPen = rec.Pen.Width / 2;
    switch (rec.Kind) {
        case cText:
            box = {box.MinX - 10, box.MinY - 5, box.MaxX + 30, box.MaxY + 10};
            break;
        case cBezier:
        case cEllipse:
        case cBezierFill: {
            // A Bezier curve stays within the hull of its control points, so a box around all of
            // them, plus half the pen, holds the stroke. With no points the stored bounds are
            // used.
            auto pts = rec.Points();
            if (!pts.empty()) {
                box = {pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
                for (const auto& p : pts)
                    box = {std::min(box.MinX, p.X), std::min(box.MinY, p.Y), std::max(box.MaxX, p.X), std::max(box.MaxY, p.Y)};
            }
            box = {box.MinX - halfPen, box.MinY - halfPen, box.MaxX + halfPen, box.MaxY + halfPen};
            break;
        }
        case cLine:
            if (rec.Pen.Flags & 1) box = {box.MinX - rec.Pen.Width, box.MinY - rec.Pen.Width, box.MaxX + rec.Pen.Width, box.MaxY + rec.Pen.Width};
            break;
        default:
            break;
    }
    float x0 = box.MinX, y0 = box.MinY, x1 = box.MaxX, y1 = box.MaxY;
    m_view.MapToScreen(x0, y0);
    m_view.MapToScreen(x1, y1);
    QRectF r(QPointF(x0, y0), QPointF(x1, y1));
    if (rec.Kind == cZametka) {
        const QImage& picture = NotePicture(Icons(), rec);
        // A note's size comes from its picture, not its bounds. A 32 x 32 picture gives a
        // half-width of 62, so a rectangle 124 pixels wide around the anchor's centre.
        const double hw = picture.width() + 30, hh = picture.height() + 30;
        r = QRectF(r.center().x() - hw, r.center().y() - hh, 2 * hw, 2 * hh);
    }
    if (rec.Kind == cPolygon && View3D()) {
        float h = rec.Height();
        // The host may change the stored height; the render job asks the same event, so both see
        // the same building.
        if (m_map.OnHeightObject) m_map.OnHeightObject(rec, h);
        if (h > 0) {
            float dx = (h + 1) * static_cast<float>(m_view.K() * m_view.OutputFactor), dy = 0;
            RotatePoint(dx, dy, m_map.Options.View3DAngle, 0, 0);
            // The roof is the base shifted along the view angle, so the rectangle around both also
            // holds the walls between them.
            r = r.united(r.translated(dx, dy));
        }
    }
    const int grow = m_map.Options.SizeRect + 8;
    // Normalized first, as the two converted corners may come out in either order; rounding is
    // outward, so no partly covered pixel is lost.
    QRect out = r.normalized().toAlignedRect().adjusted(-grow, -grow, grow, grow);
    if (rec.HasAddress && withLabel) {
        // The house number is redrawn with its object.
        const QPoint centre = out.center();
        // The larger of the two sizes wins each way: an object of 40 x 20 with a label box of 130
        // x 16 takes 130 x 20.
        const int w = std::max(out.width(), m_labelBox.width()), h = std::max(out.height(), m_labelBox.height());
        out = QRect(centre.x() - w / 2, centre.y() - h / 2, w, h);
    }
    return out.intersected(QRect(0, 0, m_view.ClientWidth(), m_view.ClientHeight()));
}

}  // namespace urbis
