// The map control on the screen: the map, its view, search and picture in a
// widget that paints the picture with its overlays, blinks found objects,
// scrolls at its edges, and hands mouse and keys to the tool of the current
// instrument (map_tool.h) — picking, dragging the map, the lens, measuring,
// region selection. The middle button scrolls towards the mouse under any
// instrument; the scrolling waits run from timers, never a nested loop.
#pragma once

#include <QCursor>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "map/interact/edit_commands.h"
#include "map/interact/map_menus.h"
#include "map/interact/map_print.h"
#include "map/model/data_map.h"
#include "map/render/icon_library.h"
#include "map/render/map_painter.h"
#include "map/render/text_measurer.h"
#include "map/view/map_graph.h"
#include "map/view/map_search.h"
#include "map/view/map_view.h"

namespace urbis {

class TMapTool;
class TMeasureTool;
struct TMapToolEvent;

enum TInstrument : uint8_t {
    iNone = 0, iMeasure = 1, iPick = 2, iPolygon = 3, iRectangle = 4, iLine = 5, iPixel = 6, iBezier = 7,
    iBezierFill = 8, iEllipse = 9, iText = 10, iBitmap = 11, iZametka = 12, iLinza = 13, iRegion = 14,
    iRegionRect = 15, iDragMap = 16, iGraphVertex = 17, iGraphEdge = 18, iGraphModify = 19,
};

enum class TCancelAction { mpxRightButton, mpxDblClick };
enum class TMeasureType { mpxMeasureLastSegment, mpxMeasureAllSegments, mpxMeasureHint };

// Cursor numbers the control and its host use.
enum TMapCursor : int {
    crDefault = 0,
    crRuler = 900, crPointer = 901,
    crWest = 1000, crNorth = 1001, crEast = 1002, crSouth = 1003,
    crNorthWest = 1004, crNorthEast = 1005, crSouthEast = 1006, crSouthWest = 1007,
    crLens = 1008, crRotate = 1009, crMovePixel = 1010,
    // Middle-button scrolling, by direction.
    crScrollLeft = 1011, crScrollUp = 1012, crScrollRight = 1013, crScrollDown = 1014,
    crScrollLeftUp = 1015, crScrollRightUp = 1016, crScrollRightDown = 1017, crScrollLeftDown = 1018,
    crEyedropper = 1019,  // not used by the control itself; for hosts that pick colours
    crHand = 1020,
    // The platform's own shapes: over resize handles and the rotation centre.
    crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crSizeAll = -22,
};
// Our own cursor pictures (a Qt resource), by number; the arrow cursor for unknown numbers.
QCursor MapCursor(int number);

// Interaction settings of the control.
struct TInteractOptions {
    TCancelAction CancelAction = TCancelAction::mpxRightButton;
    int ZoneScroll = 30;     // pixels of the edge zones
    // The active area: presses and moves this many pixels from a side only
    // reset the cursor; the edge zones reach in by as much more.
    int BorderLeft = 0, BorderRight = 0, BorderTop = 0, BorderBottom = 0;
    // Moving, resizing and rotating follow the mouse on a 3-pixel grid (TMapToolEvent::Cell).
    bool MoveCell = false;
    int StepScroll = 50;     // pixels per edge-scroll step
    int DelayScroll = 50;    // milliseconds between steps
    bool NoScroll = false;
    double StepLinza = 50.0; // percent of the scale per lens click
    bool LinzaDouble = false;
    bool ShowMeasure = true;
    TMeasureType MeasureType = TMeasureType::mpxMeasureLastSegment;
    QColor MeasureColor = QColor(20, 200, 20);
    QColor MeasureHintColor = Qt::white;
    int MeasureFontSize = 12;
    int WidthRectLinza = 1;
};

class TMapWidget : public QWidget {
    Q_OBJECT
public:
    explicit TMapWidget(QWidget* parent = nullptr);
    ~TMapWidget() override;

    TDataMap& Map() { return m_map; }
    TMapView& View() { return *m_view; }
    TMapSearch& Search() { return *m_search; }
    TMapPainter& Painter() { return *m_painter; }
    // The graph drawn over the map, edited by the graph instruments.
    TMpxGraph& Graph() { return m_graph; }
    // The editing commands, the selection and the undo history.
    TMapEditor& Editor() { return *m_editor; }
    // The object, centre and node popups; the host's own popup is merged in with SetPopupMenu.
    TMapMenus& Menus() { return *m_menus; }
    TInteractOptions Interact;
    // What printing prints; its chosen scale follows the map's own when that is loaded or set.
    tMpxMapPrinterSettings PrinterSettings;

    TInstrument Instrument() const { return m_instrument; }
    void SetInstrument(TInstrument instrument);
    // The tool of the current instrument.
    TMapTool& CurrentTool() const { return *m_tool; }

    // Marks the picture stale and asks for a paint; the requests made before
    // the next paint are merged into one rebuild there.
    void RequestRedraw();
    // Zooms by a factor keeping the map point under the given client pixel put.
    void ZoomAt(QPoint client, double factor);
    // Shifts the view by StepScroll pixels in a direction (TScrollDirection).
    void ScrollStep(int direction);
    // Centres the view on a map point at a scale.
    void CentreOn(float x, float y, double scale);
    // Shows one client rectangle of the picture again with the overlays; the
    // whole control when several objects are selected (their outline spans them).
    void ShowRect(const QRect& client);

    // The measuring line (map points) and its length in metres.
    const std::vector<TMapPoint>& MeasureLine() const;
    double MeasureLength(bool lastSegmentOnly) const;
    QString MeasureText() const;

    // The current mouse position over the map, in client pixels.
    QPoint MousePosition() const { return m_mouse; }
    // Client pixels to map units.
    TMapPoint ToMap(QPointF client) const;
    QPointF ToClient(const TMapPoint& p) const;

    // ---- events for the host ----
    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseUp, OnMouseMove;
    std::function<void(QMouseEvent*)> OnDblClick;
    std::function<void(QKeyEvent*)> OnKeyDown;  // after the instrument's own key handling
    // The wheel is the host's: OnMouseWheel for every turn, then Up or Down by its direction.
    std::function<void(QWheelEvent*)> OnMouseWheel, OnMouseWheelUp, OnMouseWheelDown;
    std::function<void()> OnMouseEnter, OnMouseLeave, OnChangeInstrument;
    // Before each cursor change: set `active` to use `cursor` instead.
    std::function<void(int& cursor, bool& active)> OnCursorChange;
    std::function<void(double length, double lastSegment, QString& text)> OnMeasure;
    std::function<void(int32_t index)> OnPick;  // after a pick press; -1: nothing there
    // Paints over the picture and the widget's own overlays, in client coordinates.
    std::function<void(QPainter&)> OnPaintOverlay;
    // Around edge scrolling, middle-button scrolling and map dragging.
    std::function<void()> OnBeforeScroll, OnAfterScroll;
    // During a move drag of the selected object: map units from the drag origin to the mouse.
    std::function<void(double distance)> OnDragObject;
    std::function<void()> OnEndDragObject;  // the release after a move drag
    // A left press on a node of the selected object in node mode: the edit buffer's record, the node.
    std::function<void(const TMpxMapObjectMem& object, int32_t node)> OnNodeClick;

    // ---- for the tools that drag the selected object ----
    // The map point of the press that picked the selected object.
    TMapPoint DragOrigin() const { return m_dragOrigin; }
    void SetDragOrigin(const TMapPoint& at) { m_dragOrigin = at; }
    // Fires OnDragObject with the distance from the drag origin to a map point.
    void TellDragObject(const TMapPoint& mouse);
    void TellEndDragObject();

    int CurrentCursor() const { return m_cursor; }
    bool EdgeScrolling() const { return m_edgeTimer.isActive(); }
    bool MiddleScrolling() const { return m_middleTimer.isActive(); }
    // The client point the middle button went down at.
    QPoint ScrollAnchor() const { return m_anchor; }
    // Whether a client point lies in the active area: not in a margin the Border* options set.
    bool InActiveArea(QPoint client) const;
    // The cursor over a client point with nothing pressed: a handle's of the
    // selected object, else the instrument's.
    int HoverCursor(QPoint client) const;
    // The cursor middle-button scrolling shows for an offset from its anchor,
    // with the direction (TScrollDirection, -1 none) and the pixels it moves by.
    struct TScrollMove {
        int Cursor = crDefault;
        int Direction = -1;
        int Pixels = 0;
    };
    static TScrollMove MiddleScrollMove(QPoint offset);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    friend class TMapTool;  // its tools act on the view and tell the host

    double Dpr() const { return devicePixelRatioF(); }
    QPoint DevicePixel(QPointF logical) const;
    int EdgeZone(QPoint client) const;
    void SetMapCursor(int cursor);
    void IdleCursor();
    void StopEdgeScroll();
    void EdgeStep();
    void StartMiddleScroll(QPoint anchor);
    void StopMiddleScroll();
    void MiddleStep();
    TMapToolEvent ToolEvent(QPoint client, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) const;
    TMapTool& ToolFor(TInstrument instrument);
    const TMeasureTool* MeasureTool() const;
    void DrawOverlays(QPainter& p);

    TQtTextMeasurer m_measurer;  // texts take their bounds from the screen's fonts
    TDataMap m_map;
    TMpxGraph m_graph;
    struct TPrintScaleFollower : TMapRedrawHooks {
        tMpxMapPrinterSettings* Settings = nullptr;
        void MashtabChanged(int32_t mashtab) override { Settings->SetCustomMashtab(mashtab); }
    } m_printScale;
    std::unique_ptr<TMapView> m_view;
    std::unique_ptr<TMapSearch> m_search;
    std::unique_ptr<TMapPainter> m_painter;
    std::unique_ptr<TMapEditor> m_editor;
    std::unique_ptr<TMapMenus> m_menus;
    TInstrument m_instrument = iPick;
    // Each instrument's tool, made when first chosen and kept: a host that
    // changes the instrument from a tool's event must not delete that tool
    // under it.
    std::map<TInstrument, std::unique_ptr<TMapTool>> m_tools;
    TMapTool* m_tool = nullptr;
    int m_cursor = -1;

    QPoint m_mouse, m_press;
    Qt::MouseButton m_button = Qt::NoButton;
    bool m_pressed = false;
    // Edge scrolling runs from a timer while the button is held in a zone.
    QTimer m_edgeTimer;
    bool m_edgeScrolled = false;
    // Middle-button scrolling runs from a timer while the button is held.
    QTimer m_middleTimer;
    QPoint m_anchor;
    TMapPoint m_dragOrigin;
};

}  // namespace urbis
