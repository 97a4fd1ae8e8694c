// TMapPainter: the map's off-screen image and the rules for rebuilding it —
// fully, by rectangles, by shifting when the view scrolls, for one object —
// which objects are drawn in which order at which scales, and how each kind
// is drawn. The same code paints the screen, PNG files and printer pages.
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
#include "map/view/map_search.h"
#include "map/view/map_view.h"

namespace urbis {

enum class TMpxLine { mpxLineStandart, mpxLineRailRoad };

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
    const QImage& MapImage() const { return m_image; }
    QColor BackgroundColor = QColor(0, 128, 0);
    QImage Grass;  // background texture, used with Options.Texture
    void SetBackgroundColor(QColor color);

    // The icon component notes are drawn from; null: the built-in library.
    void SetMpxMapIcon(TMpxIcon* icons);
    TMpxIcon& Icons();

    // Full redraw when the picture is stale or of another size than the view.
    void RedrawMap();
    // Redraws these screen rectangles of the picture, each clipped to itself.
    void RedrawRects(const std::vector<QRect>& rects);
    // The screen rectangle of one object, redrawn; false when not in view.
    bool RedrawObject(int32_t index);
    QRect ObjectRedrawRect(int32_t index);

    void LockPainting() { m_paintingEnabled = false; }
    void UnlockPainting() { m_paintingEnabled = true; }
    bool PaintingEnabled() const { return m_paintingEnabled; }

    // Applies the renderer options (back-end, alpha, smoothing, label box) and redraws.
    void OptionsChanged() override;
    // Draws the object on a scratch picture: whether that went through.
    bool CanDraw(const TMpxMapObjectMem& rec) override;

    // ---- the layer lists (object numbers per Layer -64..64) ----
    static int32_t LayerSlot(int32_t layer) { return std::clamp(layer, -64, 64) + 64; }
    const std::vector<int32_t>& FlatList(int32_t layer) const { return m_flat[static_cast<size_t>(LayerSlot(layer))]; }
    const std::vector<int32_t>& ExtrudedList(int32_t layer) const {
        return m_extruded[static_cast<size_t>(LayerSlot(layer))];
    }
    void BuildLayerLists(float x0, float y0, float x1, float y1);

    // Draws one object (pass 0 first, pass 1 the second pass of bordered objects).
    void PaintMapObject(const TMpxMapObjectMem& rec, int pass);
    TDrawObject& Renderer() { return m_renderer; }
    double WidthMultiplier = 1.0;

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

    // ---- host hooks ----
    std::function<void(QPainter&)> OnBeforeRisovan;
    std::function<void(QPainter&, float x0, float y0, float x1, float y1)> OnPaintBackground;
    std::function<void(const TMpxMapObjectMem&, int32_t& penColor, int32_t& brushColor)> OnBlinkObject;
    std::function<void(QPainter&)> OnAfterRisovan;
    // Just before a shape is emitted, with the renderer's pen and brush set.
    std::function<void(const TMpxMapObjectMem& group, const TMpxMapObjectMem& object, uint8_t& alpha,
                       TDrawObject& renderer, bool flagBorder)>
        OnPaintObject;
    std::function<void(const TMpxMapObjectMem&, TMpxLine& style, QPolygon& points)> OnPaintPolyLineEvent;
    std::function<void(const TMpxMapObjectMem&, int x, int y, int number, double koef, QPainter&)> OnPixelLineEvent;
    // The host's say over each house-number label, before it is drawn.
    std::function<void(const TMpxMapObjectMem&, bool& visible, int& x, int& y, int32_t objectColor, int32_t& fontColor,
                       int32_t& backgroundColor, int32_t& borderColor, int& fontSize, QString& text)>
        OnPaintAddress;
    // The label box: "WWWWWWWWWWWWW" in the label font, measured whenever the options change.
    QSize LabelBoxSize() const { return m_labelBox; }
    // The screen should show the picture again (the widget repaints).
    std::function<void()> OnRepaint;

    // Time of the last full redraw spent choosing what to draw, and drawing.
    double LastListSeconds = 0, LastDrawSeconds = 0;

    // ---- TMapRedrawHooks ----
    void ViewDirty() override { m_imageValid = false; }
    void Repaint() override;
    void RebuildDrawingLists() override {}
    void ClearDrawingLists() override;
    void UpdateMiniMapFrame() override {}
    void ScrollPicture(int32_t dx, int32_t dy) override;
    void SetPaintLocked(bool locked) override { m_paintingEnabled = !locked; }
    void FullRedraw() override;

private:
    void Redraw(QPainter& p, const QRectF& drawWindow, const QRectF& viewWindow);
    QRectF DrawWindow(const QRectF& view) const;
    QRectF ViewWindow() const;
    void FillBackground(QPainter& p, const QRect& rect);
    void DrawLayers();
    void DrawListed(int32_t index, int pass);
    bool MeetsClip(const TMpxMapObjectMem& rec) const;
    bool View3D() const;
    void SelectPen(const TMpxMapObjectMem& rec, int p);
    void Emit(const TMpxMapObjectMem& rec, bool always = false);
    QPolygon Convert(const TMpxMapObjectMem& rec, bool reduced);
    QPolygon ConvertPoints(std::span<const TMapPoint> points, bool reduced);
    void BorderPass(int pass);
    void DrawPolygon(const TMpxMapObjectMem& rec, int pass);
    void DrawExtruded(const QPolygon& base, int h);
    void DrawLine(const TMpxMapObjectMem& rec, int pass);
    void DrawPixelLine(const TMpxMapObjectMem& rec, const QPolygon& points);
    void DrawPixel(const TMpxMapObjectMem& rec);
    void DrawText(const TMpxMapObjectMem& rec);
    void DrawBitmap(const TMpxMapObjectMem& rec);
    void DrawCurve(const TMpxMapObjectMem& rec, int pass);
    void DrawNote(const TMpxMapObjectMem& rec);
    void DrawGroup(const TMpxMapObjectMem& rec);
    void DrawAddressLabel(const TMpxMapObjectMem& rec);
    QPointF LabelAnchor(const TMpxMapObjectMem& rec) const;
    const QImage& NotePicture(const TMpxMapObjectMem& rec);
    QImage DecodePicture(const TBitmapData& bmp, double screenWidth);

    TDataMap& m_map;
    TMapView& m_view;
    TMapSearch& m_search;
    TDrawObject m_renderer;
    TMpxIcon m_builtin;
    bool m_builtinLoaded = false;
    TMpxIcon* m_icons = nullptr;
    QImage m_image;
    bool m_imageValid = false;
    bool m_paintingEnabled = true;
    bool m_inRedraw = false, m_inLists = false;
    std::array<std::vector<int32_t>, 129> m_flat, m_extruded;
    QRectF m_clip;
    std::vector<uint64_t> m_candidates;  // one bit per object
    std::vector<int32_t> m_blinkSorted;
    bool m_blinkOn = false;
    bool m_hostSuppressed = false;
    bool m_flagBorder = false;
    const TMpxMapObjectMem* m_group = nullptr;
    std::vector<TScreenPoint> m_points;  // grows to the largest object drawn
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
