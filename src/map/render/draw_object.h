// TDrawObject: the renderer every map drawing goes through, bound to one
// QPainter at a time (the map image, a mini-map, a PNG file, a printer page).
// Two back-ends: the fast one draws without antialiasing, the quality one
// with antialiasing and smooth pictures.
#pragma once

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QPainterPath>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "map/render/agg_canvas.h"

namespace urbis {

// A colour as the map stores it: 0x00BBGGRR.
inline QColor ColorOf(int32_t tcolor, int alpha = 255) {
    return QColor(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF, alpha);
}

// The map's pen and brush style numbers as Qt's styles.
Qt::PenStyle PenStyleOf(uint8_t style);
Qt::BrushStyle BrushStyleOf(uint8_t style);

// Drawing tools made once and kept: at most 50, the least used giving way.
template <class T> class TToolCache {
public:
    template <class Make> const T& Get(uint64_t key, Make&& make) {
        if (m_last && m_lastKey == key) {
            ++m_last->Uses;
            return m_last->Tool;
        }
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            if (m_entries.size() >= 50) {
                auto least = std::min_element(m_entries.begin(), m_entries.end(),
                                              [](const auto& a, const auto& b) { return a.second.Uses < b.second.Uses; });
                if (&least->second == m_last) m_last = nullptr;
                m_entries.erase(least);
            }
            it = m_entries.emplace(key, Entry{make(), 0}).first;
        }
        ++it->second.Uses;
        m_last = &it->second;
        m_lastKey = key;
        return it->second.Tool;
    }
    size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        T Tool;
        uint32_t Uses;
    };
    std::unordered_map<uint64_t, Entry> m_entries;
    Entry* m_last = nullptr;
    uint64_t m_lastKey = 0;
};

// Pixels of the given colour (0x00BBGGRR) become fully see-through.
void MakeSeeThrough(QImage& argb32, int32_t tcolor);

class TDrawObject {
public:
    void Bind(QPainter* painter);
    QPainter* Painter() const { return m_painter; }

    void SetQuality(bool quality);
    bool Quality() const { return m_quality; }
    void SetSmoothing(int mode) { m_smoothing = mode; Apply(); }
    void SetAlpha(int alpha) { m_alpha = std::clamp(alpha, 0, 255); }
    int Alpha() const { return m_alpha; }
    // 0: round caps and joins; 1: square caps and mitred joins.
    void SetLineEnd(int mode) { m_lineEnd = mode; }

    // Pen and brush from the map's attributes, made once and kept.
    void SetPen(int32_t color, uint8_t style, int width);
    void SetBrush(int32_t color, uint8_t style);
    void SetClearPen();
    void SetClearBrush();
    QColor PenColor() const { return m_penColor; }
    QColor BrushColor() const { return m_brushColor; }
    uint8_t BrushStyle() const { return m_brushStyle; }
    uint8_t PenStyle() const { return m_penStyle; }
    int PenWidth() const { return m_penWidth; }

    void Polygon(const QPolygon& points);
    // `dashStart`: pixels of the whole line before these points, so that a
    // piece of a dashed line continues its pattern.
    void Polyline(const QPolygon& points, double dashStart = 0);
    void BezierLine(const QPolygon& points);
    void BezierShape(const QPolygon& points);
    void Ellipse(const QRect& box);
    // (x, y) is the top-left of the unrotated text; angle in tenths of a
    // degree, counter-clockwise. A halo outlines the text in the brush colour.
    void Text(int x, int y, bool halo, const QString& text, int angle, const QString& face, int pixelSize,
              QColor color, bool bold);
    void PictureRect(const QRect& rect, const QImage& picture);
    void PictureParallelogram(QPointF upperLeft, QPointF upperRight, QPointF lowerLeft, const QImage& picture);

    // Whether smooth shapes go through Anti-Grain Geometry (a 32-bit image
    // without rotation); false: through Qt's own raster engine.
    bool DrawsWithAgg() const { return m_agg.Active(); }
    // A dashed pen is never wider than this: dashes and gaps grow with the
    // pen and would become blobs at the largest scales.
    static constexpr int kDashedWidthMost = 8;
    // No pen is wider than this many pixels.
    static constexpr int kPenWidthMost = 4096;

    size_t CachedFonts() const { return m_fonts.size(); }
    size_t CachedLabels() const { return static_cast<size_t>(m_labels.size()); }
    qsizetype CachedLabelBytes() const { return m_labelBytes; }
    size_t CachedPens() const { return m_pens.Size(); }
    size_t CachedBrushes() const { return m_brushes.Size(); }

private:
    void Apply();
    QColor WithAlpha(QColor c) const;
    const QPen& MakePen();
    QBrush MakeBrush();
    const QFont& Font(const QString& face, int pixelSize, bool bold);
    // A haloed text drawn at its angle; Offset places the picture's corner
    // from the point the text is drawn at.
    struct TLabelPicture {
        QImage Picture;
        QPoint Offset;
    };
    const TLabelPicture& LabelPicture(const QFont& font, QPointF origin, const QString& text, int angle, QColor color,
                                      QColor back);

    QPainter* m_painter = nullptr;
    TAggCanvas m_agg;
    bool m_quality = false;
    int m_smoothing = 0;
    int m_alpha = 255;
    int m_lineEnd = 0;
    QColor m_penColor = Qt::black;
    uint8_t m_penStyle = 0;
    int m_penWidth = 1;
    bool m_penClear = false;
    QColor m_brushColor = Qt::white;
    uint8_t m_brushStyle = 1;
    std::unordered_map<std::string, QFont> m_fonts;
    // Pictures of haloed texts, bounded by their bytes: a street-level
    // view's names fit many times over.
    static constexpr qsizetype kLabelBytesKept = qsizetype{32} << 20;
    QHash<QString, TLabelPicture> m_labels;
    qsizetype m_labelBytes = 0;
    TToolCache<QPen> m_pens;
    TToolCache<QBrush> m_brushes;
};

}  // namespace urbis
