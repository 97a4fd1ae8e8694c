// Labels: everything on the map that carries a text or a symbol (place and
// district names, street names, house numbers, icons of notes, places and
// stops, map banners). A render job gathers them while it draws the shapes,
// then places them in priority order: a label whose box meets one already
// placed is left out of that picture, never drawn over it. The sizes follow
// the reader: one smooth curve over the scales.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace urbis {

class TDrawObject;

enum class TLabelKind : uint8_t { Place, Street, House, Icon, Banner, Note };
const char* LabelKindName(TLabelKind kind);  // "place", "street", …

// Placement order: lower goes first. The markers of what the user looked
// for (firms, real estate) come before everything.
enum class TLabelPriority : uint8_t { Found = 0, Place = 1, MainRoad = 2, Street = 3, Icon = 4, House = 5 };

// ---- sizes that follow the reader (pixels at the interface's 1×) ----
// A street's name: 11 pixels up to the district scales, growing smoothly
// with the roads' drawn width to 16 at street level; never shrinking as the
// scale grows.
double StreetNamePixels(double scale);
// A place's name: `rank` 0 is the city itself (largest), 1 a district, 2 and
// more the smaller places; always larger than the streets'.
double PlaceNamePixels(double scale, int rank);
// A house number: never taller than the street names of the same view.
double HouseNumberPixels(double scale);

// A label's box: its four corners in picture pixels, in order around it.
using TLabelBox = std::array<QPointF, 4>;
bool BoxesMeet(const TLabelBox& a, const TLabelBox& b);
QRectF BoundsOf(const TLabelBox& box);
// The box of a text drawn from `origin` (its unrotated top-left corner),
// `width` × `height`, turned by `angle` tenths of a degree counter-clockwise
// about the origin.
TLabelBox TextBox(QPointF origin, double width, double height, int angle);

struct TLabel {
    TLabelKind Kind = TLabelKind::Place;
    TLabelPriority Priority = TLabelPriority::Place;
    int32_t Object = -1;  // the map object it belongs to
    QString Text;
    TLabelBox Box{};
    double Height = 0;  // the font's pixels; 0 for a picture
    // A text: drawn from (X, Y) at its angle, in its face and colour over
    // its halo or box in the brush colour.
    int X = 0, Y = 0, Angle = 0;
    QString Face;
    int PixelSize = 0;
    bool Bold = false, Halo = false;
    QColor Color, Brush;
    uint8_t BrushStyle = 1;
    int Alpha = 255;
    // A picture: drawn over this rectangle.
    QImage Picture;
    QRect PictureRect;
    // Two labels are one when they belong to one object and are of one kind.
    bool SameAs(const TLabel& other) const { return Object == other.Object && Kind == other.Kind && Text == other.Text; }
};

// A label left out of the picture, and why.
struct TLeftOutLabel {
    TLabelKind Kind;
    QString Text;
    enum class Why : uint8_t { Collision, Size } Reason;
};

// Draws a placed label with the renderer (bound to the picture's painter).
void DrawLabel(TDrawObject& renderer, const TLabel& label);

// The boxes placed so far, found through a grid of cells.
class TLabelGrid {
public:
    explicit TLabelGrid(QRect area, int cell = 64);
    bool Fits(const TLabelBox& box) const;
    void Add(const TLabelBox& box);

private:
    template <class F> void ForCells(const QRectF& bounds, F&& f) const;
    QRect m_area;
    int m_cell, m_columns, m_rows;
    std::vector<TLabelBox> m_boxes;
    std::vector<std::vector<uint32_t>> m_cells;
};

}  // namespace urbis
