// Drawing the map as a value: TMapRenderSettings says what to draw (the view
// window, scale, picture size, display options, visible categories, the
// host's drawing rules), and TMapRenderJob paints it on any QPainter. The
// screen's picture cache, the mini-map, PNG files and printed sheets are all
// drawn by the same job; none of them changes the map to draw.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "map/model/data_map.h"
#include "map/render/draw_object.h"
#include "map/render/huge_bitmap.h"
#include "map/render/icon_library.h"
#include "map/render/label_placement.h"
#include "map/view/map_index.h"
#include "map/view/view_transform.h"

namespace urbis {

enum class TMpxLine { mpxLineStandart, mpxLineRailRoad };

// The host's say over how objects are drawn. Each unassigned rule means the
// built-in drawing.
struct TMapDrawRules {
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
};

// How a printed sheet differs from a screen picture: the rules that depend on
// the scale read the screen's (the sheet's own factor only sizes things),
// no object is left out for being small, and the printer's settings decide
// outlines, note pictures and house numbers.
// Text sizes on paper, in points: names the screen shows are never smaller
// than legible print, house numbers never larger than the names.
inline constexpr double kPaperMinTextPoints = 6;
inline constexpr int kPaperMinHousePoints = 4, kPaperMaxHousePoints = 5;

struct TMapPrintDrawing {
    double ScreenScale = 100;  // the screen's Scale, for the 3-D view and the house numbers
    bool ConturOnly = false;   // polygons, curves and texts without their fill
    double PixelSize = 0.2;    // millimetres of paper per pixel of a note's picture
    bool NumberDom = false;    // house numbers, in place of the options' own switch
};

// A value: everything a job reads besides the map itself is copied in, so
// that a job can run on another thread while the window goes on changing
// its style (the map and the raster layer are only read, and must not be
// changed while a job runs).
struct TMapRenderSettings {
    QSize Size = QSize(1, 1);   // the picture, in output pixels
    double Scale = 100;          // pixels per 100 map units
    float XWind = 0, YWind = 0;  // the map point at the top-left pixel
    // Multiplies the map-to-pixel factor (printing at the printer's density).
    double OutputFactor = 1;
    // Multiplies pen widths, extrusions and note pictures.
    double WidthMultiplier = 1;
    // The interface's scale (device pixels per interface pixel): labels and
    // icons grow with it.
    double InterfaceScale = 1;
    tMpxMapOptions Options;
    QColor BackgroundColor = QColor(0, 128, 0);
    QImage Texture;  // the background pattern, used with Options.Texture
    // With Filter on, only objects of visible categories that the rules let
    // through are drawn; null categories: every category is visible.
    bool Filter = false;
    std::shared_ptr<const TCategorySet> VisibleCategories;
    // Whether an object passes the display filter (visible comes preset by its category).
    std::function<void(const TMpxMapObjectMem&, bool& visible)> ObjectFilter;
    // An object's height in the 3-D view.
    std::function<void(const TMpxMapObjectMem&, float& height)> ObjectHeight;
    // Objects drawn in their blink colours, and whether the blink is "on".
    std::vector<int32_t> Blink;
    bool BlinkOn = false;
    TMapDrawRules Rules;
    // The raster layer drawn under or over the objects (its LayerType), with its alpha.
    TMpxHugeBitmap* ScanMap = nullptr;
    // Set for a printed sheet: the paper is the printer's, no background is filled.
    std::optional<TMapPrintDrawing> Print;
    // A small picture of the whole city beside the map (the mini-map): only
    // place names are labelled, and only those wholly inside it, so that it
    // is not crowded with street names or cut names at its edges.
    bool OverviewLabels = false;

    // The scale the drawing rules compare against (the screen's while printing).
    double RuleScale() const { return Print ? Print->ScreenScale : Scale; }
    bool View3DActive() const { return Options.View3D && RuleScale() >= Options.MinScale3D; }
    TViewTransform Transform() const { return {Scale * 0.01 * OutputFactor, XWind, YWind, false}; }
    // The map window the picture shows.
    QRectF ViewWindow() const;
    // The map window of a pixel rectangle of the picture.
    QRectF WindowOf(const QRect& pixels) const;
};

// The picture drawn for a note: its library picture, or the "Error!" one.
const QImage& NotePicture(TMpxIcon& icons, const TMpxMapObjectMem& rec);
// The library of built-in pictures, read when first asked for.
TMpxIcon& BuiltinIconLibrary();

class TMapRenderJob {
public:
    // The icons notes are drawn from (null: the built-in library); a grid
    // index over the map, when there is an active one, picks the candidates;
    // a renderer kept by the caller keeps its pens and fonts between jobs.
    TMapRenderJob(const TDataMap& map, const TMapRenderSettings& settings, TMpxIcon* icons = nullptr,
                  const TMpxMapIndex* index = nullptr, TDrawObject* renderer = nullptr);
    TMapRenderJob(const TMapRenderJob&) = delete;
    TMapRenderJob& operator=(const TMapRenderJob&) = delete;

    // The whole picture at (0, 0) of the painter: background, then the map.
    void Render(QPainter& p);
    // Only this pixel rectangle of the picture, clipped to it.
    void RenderRect(QPainter& p, const QRect& rect);

    // Time the last picture or rectangle spent choosing what to draw, and
    // drawing (its labels' placement and drawing included, and on their own).
    double ListSeconds = 0, DrawSeconds = 0, LabelSeconds = 0;

    // Labels a picture already shows (a scrolled screen's): they keep their
    // places, are drawn again where they meet the area, and new labels must
    // keep clear of them. Must outlive the job's drawing.
    void KeepLabels(const std::vector<TLabel>* kept) { m_kept = kept; }
    // What the last picture or rectangle placed (besides the kept ones) and left out.
    std::vector<TLabel> Placed;
    std::vector<TLeftOutLabel> LeftOut;

    // ---- pieces the screen's cache and the tests use ----
    static int32_t LayerSlot(int32_t layer) { return std::clamp(layer, -64, 64) + 64; }
    const std::vector<int32_t>& FlatList(int32_t layer) const { return m_flat[static_cast<size_t>(LayerSlot(layer))]; }
    const std::vector<int32_t>& ExtrudedList(int32_t layer) const {
        return m_extruded[static_cast<size_t>(LayerSlot(layer))];
    }
    void BuildLayerLists(const QRectF& window);
    TDrawObject& Renderer() { return *m_renderer; }
    // The height of a polygon in the 3-D view, with the host's say.
    float HeightOf(const TMpxMapObjectMem& rec) const;

private:
    void Draw(QPainter& p, const QRectF& drawWindow);
    QRectF DrawWindow(const QRectF& window) const;
    void FillBackground(QPainter& p, const QRect& rect);
    void DrawRaster(QPainter& p);
    void DrawLayers();
    void DrawListed(int32_t index, int pass);
    bool MeetsClip(const TMpxMapObjectMem& rec) const;
    void PaintMapObject(const TMpxMapObjectMem& rec, int pass);
    void SelectPen(const TMpxMapObjectMem& rec, int p);
    void Emit(const TMpxMapObjectMem& rec, bool always = false);
    QPolygon Convert(const TMpxMapObjectMem& rec, bool reduced);
    QPolygon ConvertPoints(std::span<const TMapPoint> points, bool reduced);
    void BorderPass(int pass);
    void SetObjectBrush(const TMpxMapObjectMem& rec);
    bool ContourOnly() const { return m_s.Print && m_s.Print->ConturOnly; }
    void DrawPolygon(const TMpxMapObjectMem& rec, int pass);
    void DrawExtruded(const QPolygon& base, int h);
    int ExtrusionPixels(float height) const;
    void DrawLine(const TMpxMapObjectMem& rec, int pass);
    void StrokeClipped(const QPolygon& pts);
    void DrawPixelLine(const TMpxMapObjectMem& rec, const QPolygon& points);
    void DrawPixel(const TMpxMapObjectMem& rec);
    void DrawText(const TMpxMapObjectMem& rec);
    void DrawBitmap(const TMpxMapObjectMem& rec);
    void DrawCurve(const TMpxMapObjectMem& rec, int pass);
    void DrawNote(const TMpxMapObjectMem& rec);
    void DrawGroup(const TMpxMapObjectMem& rec);
    void DrawAddressLabel(const TMpxMapObjectMem& rec);
    void PlaceLabels();
    void LeaveOut(const TLabel& label, TLeftOutLabel::Why why);
    QFontMetricsF Metrics(const QFont& font) const;
    double LabelPixelFactor() const;
    QPointF LabelAnchor(const TMpxMapObjectMem& rec) const;
    QImage DecodePicture(const TBitmapData& bmp, double screenWidth);
    double Depth3D(float x, float y) const;

    const TDataMap& m_map;
    const TMapRenderSettings m_s;  // its own copy: the caller's may change while the job runs
    TMpxIcon& m_icons;
    const TMpxMapIndex* m_index;
    std::optional<TDrawObject> m_ownRenderer;
    TDrawObject* m_renderer;
    TViewTransform m_transform;
    bool m_view3D;
    std::array<std::vector<int32_t>, 129> m_flat, m_extruded;
    QRectF m_clip;
    // The pixel area being drawn: strokes are cut to it before they go out.
    QRect m_area;
    std::vector<uint64_t> m_candidates;  // one bit per object
    std::vector<int32_t> m_blinkSorted;
    bool m_hostSuppressed = false;
    bool m_flagBorder = false;
    const TMpxMapObjectMem* m_group = nullptr;
    std::vector<TScreenPoint> m_points;  // grows to the largest object drawn
    int32_t m_current = -1;              // the listed object being drawn
    std::vector<TLabel> m_labels;        // gathered while the shapes are drawn
    const std::vector<TLabel>* m_kept = nullptr;
};

}  // namespace urbis
