// TMapPainter: the screen's picture of the map and the rules for rebuilding
// it — fully, by rectangles, by shifting when the view scrolls, for one
// object — with what the screen shows over it (hints, guide lines, the
// host's drawing). The picture itself is drawn by a render job from the
// settings the map, its view and the host's drawing rules make now.
#pragma once

#include <QImage>
#include <QPolygon>
#include <QRect>

#include <array>
#include <functional>
#include <vector>

#include "map/model/data_map.h"
#include "map/render/draw_object.h"
#include "map/render/icon_library.h"
#include "map/render/render_job.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"

namespace urbis {

// How hint bubbles look.
struct TMpxHint {
    QColor BackgroundColor = QColor(255, 255, 225);
    QColor BorderColor = Qt::black;
    QFont Font = QFont("Arial Cyr", 9);
};

class TMapPainter : public TMapRedrawHooks {
public:
    TMapPainter(TDataMap& map, TMapView& view, TMapSearch& search);
    ~TMapPainter() override;
    TMapPainter(const TMapPainter&) = delete;
    TMapPainter& operator=(const TMapPainter&) = delete;

    // ---- the picture ----
    // In screen order (a scrolled picture is put in order first).
    const QImage& MapImage() const;
    QColor BackgroundColor = QColor(0, 128, 0);
    QImage Grass;  // background texture, used with Options.Texture
    void SetBackgroundColor(QColor color);
    // The host's drawing rules; which objects show, and their heights, are
    // the map's own filter and height events (hit testing asks them too).
    TMapDrawRules Rules;

    // The icon component notes are drawn from; null: the built-in library.
    void SetMpxMapIcon(TMpxIcon* icons);
    TMpxIcon& Icons() { return m_icons ? *m_icons : BuiltinIconLibrary(); }

    // The raster layer under or over the objects (null: none). Several maps
    // may share one; a layer that goes away leaves its maps without one.
    void SetScanMap(TMpxHugeBitmap* raster);
    TMpxHugeBitmap* ScanMap() const { return m_scanMap; }

    // What the screen shows now, as a value a render job draws: the view,
    // the options, the categories, the blink, the rules.
    TMapRenderSettings Settings() const;
    // The host's say over each picture's settings: a host whose drawing
    // state changes puts a copy of it into the rules and the filter here,
    // so that the settings stay a value.
    std::function<void(TMapRenderSettings&)> OnSettings;
    // Frames of an animation: drawn by the fast back-end without house
    // numbers, whatever the map's options say (they stay as they are).
    bool FastFrames = false;

    // Full redraw when the picture is stale or of another size than the view.
    void RedrawMap();
    // The picture's one dirty flag: whatever changes the map, the view or the
    // rules marks it stale, and the next paint (RedrawMap) rebuilds it once.
    void Invalidate() { m_imageValid = false; }
    bool PictureValid() const { return m_imageValid; }
    // Redraws these screen rectangles of the picture, each clipped to itself.
    void RedrawRects(const std::vector<QRect>& rects);
    // The screen rectangle of one object, redrawn; false when not in view.
    bool RedrawObject(int32_t index);
    // The screen rectangle an object's redraw takes: its pixels, and unless
    // `withLabel` is off the box its house number may take around its centre
    // (a blink changes the object's colours only, never its label).
    QRect ObjectRedrawRect(int32_t index, bool withLabel = true);

    void LockPainting() { m_paintingEnabled = false; }
    void UnlockPainting() { m_paintingEnabled = true; }
    bool PaintingEnabled() const { return m_paintingEnabled; }

    // Applies the renderer options (back-end, alpha, smoothing, label box) and redraws.
    void OptionsChanged() override;
    TDrawObject& Renderer() { return m_renderer; }

    // ---- what the screen shows over the picture ----
    // The picture with the layers that change without a redraw: the host's
    // own drawing, hint bubbles and guide lines. The painter's target is the
    // composition buffer (a widget's is its backing store), at one target
    // pixel per picture pixel; the picture itself is never drawn on.
    void Compose(QPainter& p);
    // The same into a new image of the picture's size.
    QImage Compose();
    QColor GuideColor = QColor(0xC0, 0xC0, 0xC0);
    int GuideStepX = 50, GuideStepY = 50;
    TMpxHint MapHint;
    // A bubble pointing at a map point; lines of the text are separated by "\r".
    void AddHint(float x, float y, const QString& text);
    void ClearHints() { m_hints.clear(); }
    std::function<void(QPainter&)> OnBeforePaint;
    // A ruler of round length in the bottom-left corner.
    bool ShowScaleBar = true;
    // Device pixels per interface pixel (a high-density screen's ratio):
    // labels, icons and the ruler grow with it, drawn sharp at the device's pixels.
    double InterfaceScale = 1;

    // The label box: "WWWWWWWWWWWWW" in the label font, measured whenever the options change.
    QSize LabelBoxSize() const { return m_labelBox; }
    // The screen should show the picture again (the widget repaints).
    std::function<void()> OnRepaint;

    // Time the last full redraw (or redraw of rectangles) spent choosing what to draw, and drawing.
    double LastListSeconds = 0, LastDrawSeconds = 0, LastLabelSeconds = 0;
    // The labels the picture shows now, in screen pixels.
    const std::vector<TLabel>& Labels() const { return m_labels; }

    // ---- TMapRedrawHooks ----
    void ViewDirty() override { m_imageValid = false; }
    void Repaint() override;
    void ScrollPicture(int32_t dx, int32_t dy) override;
    void SetPaintLocked(bool locked) override { m_paintingEnabled = !locked; }
    void FullRedraw() override;
    // The rectangles of these objects redrawn into the picture, the rest kept.
    void RedrawObjects(const std::vector<int32_t>& indexes) override;

private:
    QRectF ViewWindow() const;
    bool View3D() const;
    template <class F> void ForEachPiece(const QRect& screen, F&& f) const;
    void DrawPicture(QPainter& p) const;

    TDataMap& m_map;
    TMapView& m_view;
    TMapSearch& m_search;
    TDrawObject m_renderer;  // keeps its pens and fonts from picture to picture
    TMpxIcon* m_icons = nullptr;
    TMpxHugeBitmap* m_scanMap = nullptr;
    // A ring: the screen's top-left corner is at m_origin of the picture.
    mutable QImage m_image;
    mutable QPoint m_origin;
    QImage m_piece;  // a rectangle being redrawn, before it goes into the ring
    std::vector<TLabel> m_labels;
    bool m_imageValid = false;
    bool m_paintingEnabled = true;
    bool m_inRedraw = false;
    QSize m_labelBox;
    struct THintBubble {
        TMapPoint Anchor;
        QString Text;
    };
    std::vector<THintBubble> m_hints;
    void DrawHints(QPainter& p);
    void DrawGuideLines(QPainter& p);
};

}  // namespace urbis
