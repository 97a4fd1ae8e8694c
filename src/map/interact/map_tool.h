// The instruments of the map control as objects. The control hands every
// mouse and key event to the tool of the current instrument; the tool keeps
// what its gesture needs (a drag's start, the lens rectangle, the measuring
// line) and paints its own overlay over the map. A new instrument is a new
// class and one line in the registry; instruments without a tool get one
// that does nothing.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "map/model/map_types.h"

class QKeyEvent;
class QPainter;
class QPolygonF;

namespace urbis {

class TDataMap;
class TMapView;
class TMapWidget;
struct TInteractOptions;
enum TInstrument : uint8_t;

// What a tool learns of a mouse event.
struct TMapToolEvent {
    QPoint Client;  // client pixels
    TMapPoint At;   // the same point in map units
    // The point on the 3-pixel grid in map units when MoveCell is on, else
    // At: what moving, resizing and rotating the selected object follow.
    TMapPoint Cell;
    // The button pressed or released; on a move, the one pressed last.
    Qt::MouseButton Button = Qt::NoButton;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
};

class TMapTool {
public:
    TMapTool(TMapWidget& widget, TInstrument instrument) : m_widget(widget), m_instrument(instrument) {}
    virtual ~TMapTool() = default;
    TMapTool(const TMapTool&) = delete;
    TMapTool& operator=(const TMapTool&) = delete;

    TInstrument Instrument() const { return m_instrument; }

    // The instrument becomes current, or stops being so: a tool left drops
    // the gesture it was in, so that nothing of it shows or acts later.
    virtual void Activate() {}
    virtual void Deactivate() {}
    // The current instrument was chosen again.
    virtual void Reselect() {}

    // Presses of the left and right buttons outside the edge zones.
    virtual void Press(const TMapToolEvent&) {}
    // Moves outside the edge zones while no edge scrolling runs.
    virtual void Move(const TMapToolEvent&) {}
    virtual void Release(const TMapToolEvent&) {}
    // Whether double clicks are this tool's: when they are, the press that
    // follows one belongs to it and is ignored. Tools that act on each press
    // alone leave them.
    virtual bool TakesDoubleClicks() const { return true; }
    virtual void DoubleClick(const TMapToolEvent&) {}
    virtual void Key(QKeyEvent*) {}
    // The mouse left the control.
    virtual void Leave() {}

    // The cursor number (TMapCursor) over the map while nothing is pressed.
    virtual int IdleCursor() const;
    // Draws the tool's overlay in client pixels, over the map's picture.
    virtual void Paint(QPainter&) {}

protected:
    TMapWidget& Widget() const { return m_widget; }
    TDataMap& Map() const;
    TMapView& View() const;
    const TInteractOptions& Options() const;
    // Asks for a repaint of the control.
    void Repaint() const;

private:
    TMapWidget& m_widget;
    const TInstrument m_instrument;
};

// Picks the object under a press.
// With editing on, a right press opens the object's popup menu, or the
// node's or the rotation centre's when it lands on one of those of the
// selected object; a left press on the selected object again steps its
// editing mode (move, nodes, rotation). Shift adds to the selection or takes
// out of it.
class TPickTool : public TMapTool {
public:
    explicit TPickTool(TMapWidget& widget);
    void Press(const TMapToolEvent& e) override;
    bool TakesDoubleClicks() const override { return false; }

protected:
    // The selected object's node under a client point, tested from the last; -1 none.
    int32_t NodeAt(QPoint client) const;
    bool OnCentre(QPoint client) const;
    QPoint Global(QPoint client) const;
};

// Drags the map with either button.
class TDragMapTool : public TMapTool {
public:
    explicit TDragMapTool(TMapWidget& widget);
    void Deactivate() override;
    void Press(const TMapToolEvent& e) override;
    void Move(const TMapToolEvent& e) override;
    void Release(const TMapToolEvent& e) override;
    void Leave() override;
    int IdleCursor() const override;
    bool Dragging() const { return m_dragging; }

private:
    void EndDrag();

    bool m_dragging = false;
    TMapPoint m_centre;  // the view centre at the press
    QPoint m_press;      // the client point of the press
};

// The lens: a left click zooms in at the point, a right click out, and a
// rectangle drawn with the left button fits the view to it.
class TLensTool : public TMapTool {
public:
    explicit TLensTool(TMapWidget& widget);
    void Deactivate() override { Hide(); }
    void Reselect() override { Hide(); }
    void Press(const TMapToolEvent& e) override;
    void Move(const TMapToolEvent& e) override;
    void Release(const TMapToolEvent& e) override;
    bool TakesDoubleClicks() const override { return false; }
    int IdleCursor() const override;
    void Paint(QPainter& p) override;
    bool RectangleVisible() const { return m_visible; }

private:
    void Hide();
    void Finish(const TMapToolEvent& e);

    bool m_visible = false;
    TMapPoint m_a, m_b;  // the rectangle's corners, map units
};

// Measures a line of clicks: the last vertex follows the mouse, a key takes
// back the last fixed vertex, a right click or a double click (as set)
// cancels.
class TMeasureTool : public TMapTool {
public:
    explicit TMeasureTool(TMapWidget& widget);
    void Deactivate() override;
    void Press(const TMapToolEvent& e) override;
    void Move(const TMapToolEvent& e) override;
    void DoubleClick(const TMapToolEvent& e) override;
    void Key(QKeyEvent* e) override;
    void Paint(QPainter& p) override;

    const std::vector<TMapPoint>& Line() const { return m_line; }
    // In metres: the whole line, or its last segment.
    double Length(bool lastSegmentOnly) const;
    const QString& Text() const { return m_text; }

private:
    double MetresPerUnit() const;
    void Changed();
    void Clear();
    void PaintHints(QPainter& p, const QPolygonF& line) const;
    void PaintLastSegmentText(QPainter& p, const QPolygonF& line) const;

    std::vector<TMapPoint> m_line;
    QString m_text;
};

// Makes the tool of each instrument.
class TMapToolRegistry {
public:
    using TMaker = std::function<std::unique_ptr<TMapTool>(TMapWidget&)>;
    // Sets the maker of an instrument's tool (an empty one removes it) and
    // returns the maker it replaces.
    static TMaker Register(TInstrument instrument, TMaker maker);
    // A new tool for the instrument; one that does nothing if it has no maker.
    static std::unique_ptr<TMapTool> Create(TInstrument instrument, TMapWidget& widget);
};

}  // namespace urbis
