/*
 * Turns mouse events on the map into edits: picking and dragging objects, drawing shapes, and
 * placing texts, pictures and notes. Dragging goes through the operations of TMapEditor inside a
 * gesture, so that one drag is one undo entry. The tools that make objects fill the map's edit
 * buffer instead: AppendObject starts it, the points or data are set, SetPending arms the undo
 * history, and PostObject stores the result, in that order. The text and note forms write into the
 * same buffer. Since a pick or an undo step can put another object there, code that comes back to
 * the buffer later first checks that it still holds the expected one.
 */
#include "map/interact/edit_tools.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "map/interact/map_widget.h"
#include "map/interact/selection_overlay.h"
#include "map/interact/view_icon.h"
#include "map/model/byte_reader.h"
#include "map/model/cp1251.h"

namespace urbis {

namespace {

// Map strings are in code page 1251 and Qt's are Unicode, so both directions go through UTF-8.
// Text crossing between a form field and the map has to pass through this pair, or Cyrillic
// letters come out garbled.
QString FromMap(const std::string& cp1251Text) { return QString::fromStdString(cp1251::ToUtf8(cp1251Text)); }
std::string ToMap(const QString& text) { return cp1251::FromUtf8(text.toStdString()); }

// The event is an empty std::function until a screen sets it, and calling an empty one throws.
void FullRedraw(TMapEditor& editor) {
    if (editor.OnFullRedraw) editor.OnFullRedraw();
}

// Direction from the centre to a point on the screen, degrees counter-clockwise.
double Direction(QPointF centre, QPointF at) {
    // Screen y grows downwards, so it is negated to make the angle counter-clockwise: a point 10
    // pixels straight above the centre gives atan2(10, 0), which is 90 degrees. The result lies
    // between -180 and 180.
    return std::atan2(-(at.y() - centre.y()), at.x() - centre.x()) * 180.0 / M_PI;
}

}  // namespace

// ---- picking and editing the selected object ------------------------------------------------

TEditPickTool::TEditPickTool(TMapWidget& widget) : TPickTool(widget) {}

// Asked at the press and again on each move of a drag, so switching editing off, locking the
// object or losing the selection halfway stops further changes.
bool TEditPickTool::Editable() const {
    TMapEditor& editor = Widget().Editor();
    const TDataMap& map = Map();
    return map.Options.mpEdit && map.SelectedObject && editor.HasObject() && !editor.LockedOut(map.Buffer());
}

// Returns the tool to rest. Press calls it too, not just Release, so a drag whose release never
// arrived cannot run on into the next one. Ending the gesture lets the next change record an undo
// entry of its own.
void TEditPickTool::EndOperation() {
    m_operation = TEditOperation::None;
    m_handle = -1;
    m_pressed = false;
    m_axis = TAxis::Free;
    Widget().Editor().EndGesture();
}

// Tries the handles of the already selected object first, then falls back to ordinary picking. The
// order matters: handles lie on or outside the outline, and picking first could change the
// selection under the handle being grabbed.
void TEditPickTool::Press(const TMapToolEvent& e) {
    EndOperation();
    TMapEditor& editor = Widget().Editor();
    const int s = Map().Options.SizeRect;
    if (e.Button == Qt::LeftButton && Editable()) {
        const TMpxMapObjectMem& rec = Map().Buffer();
        const QPointF centre = Widget().ToClient({rec.CenterX, rec.CenterY});
        const TSelectionHandles handles = SelectionHandles(rec, [this](const TMapPoint& at) { return Widget().ToClient(at); });
        // Opening the gesture here makes the many small steps of the drag a single undo entry;
        // EndOperation closes it.
        auto begin = [&](TEditOperation op, int handle) {
            m_operation = op;
            m_handle = handle;
            m_pressClient = e.Client;
            editor.BeginGesture();
        };
        // In rotation mode the centre is tested before the corners, so it wins where a small
        // object's handles overlap it.
        if (editor.TypeOperand == 2) {
            if (OnCentre(e.Client)) return begin(TEditOperation::CentreDrag, -1);
            for (int k = 0; k < 4; ++k)
                if (OnHandle(handles.Corners[static_cast<size_t>(k)], e.Client, s)) {
                    // Rotation is applied as differences between successive directions, and this
                    // is the first one to subtract from.
                    m_angle = Direction(centre, e.Client);
                    return begin(TEditOperation::Rotation, k);
                }
        }
        if (editor.TypeOperand == 1 && TMapEditor::HasNodes(rec.Kind)) {
            if (const int32_t node = NodeAt(e.Client); node >= 0) {
                // The operation is set before the base press runs, and the return skips the arming
                // of a whole-object drag below, so the same press cannot both move a node and move
                // the object.
                begin(TEditOperation::NodeDrag, node);
                TPickTool::Press(e);  // the node becomes the current one
                return;
            }
        }
        // When none of the eight handles is hit, the press goes on to picking below.
        if (editor.TypeOperand == 0) {
            for (int h = 0; h < 8; ++h)
                if (OnHandle(handles.Resize[static_cast<size_t>(h)], e.Client, s)) return begin(TEditOperation::Resize, h);
        }
    }
    TPickTool::Press(e);
    // A left press that picked an object may go on into dragging it.
    if (e.Button == Qt::LeftButton && Editable()) {
        // This only arms a drag: the operation stays None until MoveDrag sees the mouse go far
        // enough. Both positions are kept, pixels for that threshold and the axis choice, map
        // units for the distance to move.
        m_pressed = true;
        m_pressClient = e.Client;
        m_pressAt = e.Cell;
    }
}

// With Shift held, limits a drag to one axis by zeroing the other offset. The axis is chosen once,
// from the pixels travelled since the press, and kept until EndOperation: 12 across and 5 down
// gives KeepY, so dy becomes 0. A tie goes to KeepY.
void TEditPickTool::LockAxis(const TMapToolEvent& e, float& dx, float& dy) {
    if (!(e.Modifiers & Qt::ShiftModifier)) return;
    if (m_axis == TAxis::Free) {
        const QPoint d = e.Client - m_pressClient;
        // With no travel yet there is no direction to choose from, so the axis stays open for a
        // later move.
        if (d.x() == 0 && d.y() == 0) return;
        m_axis = std::abs(d.x()) >= std::abs(d.y()) ? TAxis::KeepY : TAxis::KeepX;
    }
    if (m_axis == TAxis::KeepY) dy = 0;
    else dx = 0;
}

void TEditPickTool::Move(const TMapToolEvent& e) {
    // Moves without a press behind them are mere hovering.
    if (m_operation == TEditOperation::None && !m_pressed) return;
    if (!Editable()) return;
    const TMapPoint at = e.Cell;
    TDataMap& map = Map();
    switch (m_operation) {
        case TEditOperation::CentreDrag:
            Widget().Editor().SetCentre(at.X, at.Y);
            break;
        case TEditOperation::NodeDrag: {
            const auto points = map.Buffer().Points();
            // The press remembered just a number, so it is checked against the points the buffer
            // has now.
            if (m_handle < 0 || static_cast<size_t>(m_handle) >= points.size()) break;
            const TMapPoint node = points[static_cast<size_t>(m_handle)];
            // The offset is taken from the node's present place, so a locked axis keeps the node's
            // own coordinate, while without Shift the node lands exactly on the cursor's point.
            float dx = at.X - node.X, dy = at.Y - node.Y;
            LockAxis(e, dx, dy);
            Widget().Editor().MoveNode(m_handle, node.X + dx, node.Y + dy);
            break;
        }
        case TEditOperation::Rotation: {
            const TMpxMapObjectMem& rec = map.Buffer();
            const double a = Direction(Widget().ToClient({rec.CenterX, rec.CenterY}), e.Client);
            // The reference angle advances only when the step was done, so a refused step is not
            // lost from the next difference. Crossing the half turn does no harm: from 179 to -179
            // the difference is -358, the same turn as +2.
            if (a != m_angle && Widget().Editor().RotateObject(a - m_angle) == TEditResult::Done) m_angle = a;
            break;
        }
        case TEditOperation::Resize:
            Resize(e, at);
            break;
        // None gets this far only when a press has armed a drag, because of the check at the top;
        // MoveDrag then decides whether the drag has begun.
        case TEditOperation::None:
        case TEditOperation::MoveDrag:
            MoveDrag(e, at);
            break;
    }
}

// Moves the object in steps, from the point the last applied step reached to the present one.
void TEditPickTool::MoveDrag(const TMapToolEvent& e, TMapPoint at) {
    if (m_operation == TEditOperation::None) {
        // A small slip of the hand is not a drag.
        const QPoint d = e.Client - m_pressClient;
        // For whole pixels both tests mean the same: 3 pixels off the press point is still a
        // click, 4 in either direction starts the drag. Once started, the threshold no longer
        // applies, so small steps count.
        if (std::abs(d.x()) <= 3 && std::abs(d.y()) < 4) return;
        m_operation = TEditOperation::MoveDrag;
        Widget().Editor().BeginGesture();
    }
    // The first offset includes the distance covered below the threshold, so the object does not
    // lag behind the cursor.
    float dx = at.X - m_pressAt.X, dy = at.Y - m_pressAt.Y;
    // Told before the axis lock and before the move is tried, so the listener gets the cursor's
    // own point even when the object stays still.
    Widget().TellDragObject(at);
    LockAxis(e, dx, dy);
    if (dx == 0 && dy == 0) return;
    if (Widget().Editor().MoveObject(dx, dy) != TEditResult::Done) return;
    const uint8_t kind = Map().Buffer().Kind;
    // A moved object leaves rotation mode: texts and notes go to mode 1, the other kinds to move
    // and resize.
    Widget().Editor().TypeOperand = kind == cText || kind == cZametka ? 1 : 0;
    // Only an applied step advances the reference; after a zero or refused one, the next move
    // still carries the missed offset.
    m_pressAt = at;
}

// Handles run round the box from its least corner: even numbers are corners, odd ones are edge
// middles. The box is read afresh on each move, so the factors are relative to the object's
// present size, not to its size at the press.
void TEditPickTool::Resize(const TMapToolEvent& e, TMapPoint at) {
    const TMapBox b = BoundsBox(Map().Buffer());
    // A flat object, such as an upright line with no width, counts as 1 unit across so that the
    // divisions below have a nonzero divisor.
    const double w = b.MaxX - b.MinX > 0 ? b.MaxX - b.MinX : 1, h = b.MaxY - b.MinY > 0 ? b.MaxY - b.MinY : 1;
    // The edge or corner opposite the handle stays where it is.
    double fx = b.MinX, fy = b.MinY, sx = 1, sy = 1;
    // For an edge handle one of the two factors stays 1, so the fixed coordinate along that axis
    // has no effect.
    bool corner = true;
    switch (m_handle) {
        case 0: fx = b.MaxX; fy = b.MaxY; break;
        case 2: fx = b.MinX; fy = b.MaxY; break;
        case 4: fx = b.MinX; fy = b.MinY; break;
        case 6: fx = b.MaxX; fy = b.MinY; break;
        case 1: fy = b.MaxY; corner = false; break;
        case 5: fy = b.MinY; corner = false; break;
        case 3: fx = b.MinX; corner = false; break;
        case 7: fx = b.MaxX; corner = false; break;
        default: return;
    }
    const bool horizontal = corner || m_handle == 3 || m_handle == 7;
    const bool vertical = corner || m_handle == 1 || m_handle == 5;
    // The factor is the cursor's distance from the fixed side over the present size. With a box
    // from 100 to 200 and handle 3 dragged to 250, it is 150 / 100 = 1.5. The absolute value keeps
    // it positive past the fixed side, so the object is not mirrored.
    if (horizontal) sx = std::fabs(fx - at.X) / w;
    if (vertical) sy = std::fabs(fy - at.Y) / h;
    // Shift keeps the proportions; the smaller factor is taken for both, so 1.5 and 1.2 become 1.2
    // and 1.2.
    if (corner && (e.Modifiers & Qt::ShiftModifier)) sx = sy = std::min(sx, sy);
    // A zero factor would flatten the object beyond recovery by scaling, and ScaleObject takes
    // factors above 0. Two factors of 1 change nothing and are not worth an undo entry.
    if (sx <= 0 || sy <= 0 || (sx == 1 && sy == 1)) return;
    Widget().Editor().ScaleObject(fx, fy, sx, sy);
}

void TEditPickTool::Release(const TMapToolEvent&) {
    // Read before EndOperation clears it. A press that never passed the drag threshold ends
    // without the end-of-drag event.
    const bool dragged = m_operation == TEditOperation::MoveDrag;
    EndOperation();
    if (dragged) Widget().TellEndDragObject();
}

// ---- polygons, lines, curves, rectangles and ellipses ----------------------------------------

TDrawTool::TDrawTool(TMapWidget& widget, TInstrument instrument) : TMapTool(widget, instrument) {}

// Instruments without a case of their own draw a polygon.
uint8_t TDrawTool::Kind() const {
    switch (Instrument()) {
        case iLine: return cLine;
        case iBezier: return cBezier;
        case iBezierFill: return cBezierFill;
        case iEllipse: return cEllipse;
        default: return cPolygon;
    }
}

bool TDrawTool::Creating() const {
    // Whatever took the buffer since (a pick, going back in the history)
    // ends the making: the tool never writes into another object.
    const TDataMap& map = Map();
    // The index alone is not proof: after a deletion or an undo step the same place in the list
    // can hold another object, so the ID must match as well.
    return m_creating && map.BufferValid() && map.CurrentIndex() == m_index && map.InList(m_index) &&
           map.Buffer().ID == m_id;
}

// Returns the point itself when snapping does not apply or finds no vertex. The search is limited
// to what the window shows; the corners are sorted by min and max because the map's axes need not
// run the way the screen's do.
TMapPoint TDrawTool::Snapped(TMapPoint at, bool vertices) const {
    if (!vertices || !Map().Options.ShowPointsObject) return at;
    const TMapPoint a = Widget().ToMap(QPointF(0, 0)), b = Widget().ToMap(QPointF(Widget().width(), Widget().height()));
    const TMapBox view{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    return Widget().Editor().SnapPoint(at, &view).value_or(at);
}

void TDrawTool::Post() {
    TDataMap& map = Map();
    const TMapBox before = BoundsBox(map.Buffer());
    map.PostObject();
    Widget().Editor().ChangedBox(before);
    Repaint();
}

// Makes the object and stores it at the first press, so from then on each change of the outline is
// a change to an object in the list.
void TDrawTool::Start(TMapPoint at) {
    TDataMap& map = Map();
    TMapEditor& editor = Widget().Editor();
    const uint8_t kindBefore = map.NewObjectKind;
    map.NewObjectKind = Kind();
    map.AppendObject();
    // NewObjectKind is a shared setting of the map, borrowed for the one AppendObject call and put
    // back so that other users of it see no change.
    map.NewObjectKind = kindBefore;
    // All starting points lie on the pressed one: four corners for a box, two ends and two control
    // points for a curve, and a fixed plus a moving point for a line or polygon.
    const int points = Curve() || Boxed() ? 4 : 2;
    for (int32_t i = 0; i < points; ++i) map.SetPoint(i, at.X, at.Y);
    editor.SelectionList().clear();
    // Posting the new object records its making.
    editor.History().SetPending();
    map.PostObject();
    // Posting may leave the object out of the list; then nothing is being made and the next press
    // starts afresh.
    if (!map.InList(map.CurrentIndex())) return;
    m_creating = true;
    m_index = map.CurrentIndex();
    m_id = map.Buffer().ID;
    if (!Curve()) {
        map.SelectedObject = true;
        editor.TypeOperand = 1;
    }
    editor.ChangedBox(BoundsBox(map.Buffer()));
    Repaint();
}

// The first left press starts an object. After that a press finishes a box, adds a segment to a
// curve, or fixes a vertex of a line or polygon.
void TDrawTool::Press(const TMapToolEvent& e) {
    if (!Map().Options.mpEdit) return;
    const bool vertices = !Curve();
    if (!Creating()) {
        // The flag may still be on from an object whose making was broken off; clearing it keeps
        // that one from being resumed if it returns to the buffer.
        m_creating = false;
        if (e.Button == Qt::LeftButton) Start(Snapped(e.Cell, vertices));
        return;
    }
    // The second press finishes a box whichever button it comes from.
    if (Boxed()) return Finish(e);
    if (e.Button == Qt::RightButton) {
        if (Options().CancelAction == TCancelAction::mpxRightButton) Finish(e);
        return;
    }
    if (e.Button != Qt::LeftButton) return;
    TDataMap& map = Map();
    const TMapPoint at = Snapped(e.Cell, vertices);
    const int32_t n = static_cast<int32_t>(map.Buffer().Points().size());
    // A curve holds 3k + 1 points: 4 after the first press, 7 after the next, then 10. Breaking
    // this step of three would mix up end points and control points.
    if (Curve()) {
        // Two control points and the next end point.
        for (int k = 0; k < 3; ++k) map.SetPoint(n + k, at.X, at.Y);
    } else {
        // With 2 points, the press fixes index 1 and adds index 2, so the last point is still the
        // moving one that Follow and Finish write to.
        map.SetPoint(n - 1, at.X, at.Y);  // the moving point stays here
        map.SetPoint(n, at.X, at.Y);      // and a new one follows the mouse
    }
    Post();
}

// Moves the unfinished end of the object to the cursor without adding points.
void TDrawTool::Follow(TMapPoint at) {
    TDataMap& map = Map();
    const auto points = map.Buffer().Points();
    const int32_t n = static_cast<int32_t>(points.size());
    if (n < 2) return;
    if (Boxed()) {
        const TMapPoint p0 = points[0];
        // Corner 0 is the anchor and the others are rebuilt from it: anchor (10, 10) and cursor
        // (50, 30) give (50, 10), (50, 30) and (10, 30).
        map.SetPoint(1, at.X, p0.Y);
        map.SetPoint(2, at.X, at.Y);
        map.SetPoint(3, p0.X, at.Y);
    } else if (Curve()) {
        // The last control point travels with the end point, while the first one of the segment
        // stays where the segment began.
        map.SetPoint(n - 2, at.X, at.Y);
        map.SetPoint(n - 1, at.X, at.Y);
    } else {
        map.SetPoint(n - 1, at.X, at.Y);
    }
    Post();
}

void TDrawTool::Move(const TMapToolEvent& e) {
    if (!Map().Options.mpEdit || !Creating()) return;
    // A rectangle or an ellipse follows only the left button's gesture.
    if (Boxed() && e.Button == Qt::RightButton) return;
    // The moving point follows unsnapped; snapping to a neighbour's vertex happens at the press
    // that fixes it.
    Follow(e.Cell);
}

void TDrawTool::DoubleClick(const TMapToolEvent& e) {
    // Boxes are left out because their second press has already finished them.
    if (!Map().Options.mpEdit || !Creating() || Boxed()) return;
    if (Options().CancelAction == TCancelAction::mpxDblClick) Finish(e);
}

// Ends the making and returns the editor to its resting state. Curves and boxes keep the shape the
// last Follow gave them; a line or polygon has its moving point fixed at the event's place,
// snapped.
void TDrawTool::Finish(const TMapToolEvent& e) {
    TDataMap& map = Map();
    TMapEditor& editor = Widget().Editor();
    m_creating = false;
    if (!Boxed() && !Curve()) {
        const int32_t n = static_cast<int32_t>(map.Buffer().Points().size());
        const TMapPoint at = Snapped(e.Cell, true);
        map.SetPoint(n - 1, at.X, at.Y);
        // One press made two points: that is a line.
        if (map.Buffer().Kind == cPolygon && n == 2) map.Buffer().Kind = cLine;
        map.PostObject();
    }
    map.SelectedObject = false;
    editor.SelectionList().clear();
    editor.TypeOperand = 0;
    editor.CurrentNode = -1;
    FullRedraw(editor);
    // Fired last, when the tool is at rest and the object is stored; the object is still in the
    // buffer.
    if (map.OnAfterCreateObject) map.OnAfterCreateObject(map.Buffer());
}

// ---- texts ------------------------------------------------------------------------------------

TTextForm::TTextForm(TMapWidget& widget, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_widget(widget) {
    setWindowTitle(tr("Текстовая метка"));
    auto* layout = new QFormLayout(this);
    m_angle = new QSlider(Qt::Horizontal, this);
    m_angle->setRange(0, 3599);
    layout->addRow(tr("Угол наклона"), m_angle);
    m_font = new QComboBox(this);
    const tMpxMapOptions& options = widget.Map().Options;
    // The order of these two items is the text's Font value, 0 or 1, so it must not change.
    m_font->addItem(QString::fromStdString(options.FontSystem));
    m_font->addItem(QString::fromStdString(options.FontSystem1));
    layout->addRow(tr("Шрифт"), m_font);
    m_size = new QSpinBox(this);
    m_size->setRange(1, 10000);
    layout->addRow(tr("Размер шрифта"), m_size);
    m_text = new QLineEdit(this);
    layout->addRow(tr("Текст"), m_text);
    m_ok = new QPushButton(tr("OK"), this);
    layout->addRow(m_ok);
    // Edits take effect on the map as they are made; the OK button merely closes the window.
    connect(m_angle, &QSlider::valueChanged, this, [this] { Apply(); });
    connect(m_font, &QComboBox::currentIndexChanged, this, [this] { Apply(); });
    connect(m_size, &QSpinBox::valueChanged, this, [this] { Apply(); });
    connect(m_text, &QLineEdit::textChanged, this, [this] { Apply(); });
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
    // Anything that moves the edit buffer repaints the map: the form looks then.
    widget.installEventFilter(this);
}

// Ties the form to the object now in the buffer by its index and ID, then fills the fields from
// it.
void TTextForm::OpenOn() {
    const TDataMap& map = m_widget.Map();
    m_index = map.CurrentIndex();
    m_id = map.Buffer().ID;
    const TMpxMapText& t = map.BufferText();
    // Setting the fields fires their change signals. Without this flag Apply would run after the
    // first one and write the stale contents of the others into the text.
    m_loading = true;
    m_angle->setValue(t.Angle);
    m_font->setCurrentIndex(std::clamp<int>(t.Font, 0, 1));
    // The field holds whole numbers from 1 to 10000, so a size of 10.4 shows as 10.
    m_size->setValue(std::clamp(static_cast<int>(std::lround(t.Size)), 1, 10000));
    m_text->setText(FromMap(t.Text));
    m_loading = false;
    show();
    raise();
}

// True while the buffer still holds the text the form was opened on. List membership is not asked
// for, because a new text is not stored until it has some content.
bool TTextForm::Tied() const {
    const TDataMap& map = m_widget.Map();
    return m_index >= 0 && map.BufferValid() && map.CurrentIndex() == m_index && map.Buffer().ID == m_id &&
           map.Buffer().Kind == cText;
}

void TTextForm::CloseIfLoose() {
    // Asked again here because the call was queued, and the buffer may have changed in between.
    if (isVisible() && !Tied()) close();
}

bool TTextForm::eventFilter(QObject* watched, QEvent* event) {
    // The closing is queued so that no window closes in the middle of the map's painting. The
    // event itself goes on to the map as usual.
    if (watched == &m_widget && event->type() == QEvent::Paint && isVisible() && !Tied())
        QMetaObject::invokeMethod(this, [this] { CloseIfLoose(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// Writes all the fields into the text at any change of one of them, and closes the form if its
// text has left the buffer.
void TTextForm::Apply() {
    if (m_loading) return;
    if (!Tied()) {
        close();
        return;
    }
    TDataMap& map = m_widget.Map();
    TMapEditor& editor = m_widget.Editor();
    if (!map.Options.mpEdit || editor.LockedOut(map.Buffer())) return;
    // Starting from the buffer's copy keeps what the form has no field for, such as the position.
    TMpxMapText t = map.BufferText();
    t.Angle = m_angle->value();
    // A combo box without a selection gives -1, which would become 255 in a byte.
    t.Font = static_cast<uint8_t>(std::max(0, m_font->currentIndex()));
    t.Size = static_cast<float>(m_size->value());
    t.Text = ToMap(m_text->text());
    // A text already stored keeps what it was; a new one records its making
    // when it is first stored.
    editor.History().SetPending();
    if (map.InList(map.CurrentIndex())) editor.RecordChange();
    map.SetText(t);
    map.PostObject();
    FullRedraw(editor);
    m_widget.update();
}

TTextTool::TTextTool(TMapWidget& widget) : TMapTool(widget, iText) {}

// Deleting null is harmless, so a tool whose form was never made needs no check.
TTextTool::~TTextTool() { delete m_form.data(); }

void TTextTool::Press(const TMapToolEvent& e) {
    TDataMap& map = Map();
    TMapEditor& editor = Widget().Editor();
    if (!map.Options.mpEdit || e.Button != Qt::LeftButton) return;
    // A window of its own that stays on top; its tool deletes it.
    if (!m_form) m_form = new TTextForm(Widget());
    // The hit test uses the event's own point, while a new text is placed at its Cell point.
    const int32_t hit = Widget().Search().Locate(e.At.X, e.At.Y);
    if (hit >= 0 && map.Object(hit).Kind == cText) {
        // A locked text swallows the press, so no new text is laid over it.
        if (editor.LockedOut(map.Object(hit))) return;
        editor.Select(hit, false);
        m_form->OpenOn();
        Repaint();
        return;
    }
    const TMapPoint at = e.Cell;
    const uint8_t kindBefore = map.NewObjectKind;
    map.NewObjectKind = cText;
    map.AppendObject();
    map.NewObjectKind = kindBefore;
    TMpxMapText text;
    text.X = at.X;
    text.Y = at.Y;
    text.Size = 10;
    map.SetText(text);
    editor.SelectionList().clear();
    map.SelectedObject = true;
    // An empty text is not stored yet; its first text records its making.
    editor.History().SetPending();
    map.PostObject();
    FullRedraw(editor);
    // The form ties itself to the buffer, so it can be opened only once the new text is there.
    m_form->OpenOn();
    if (map.OnAfterCreateObject) map.OnAfterCreateObject(map.Buffer());
}

// ---- pictures ---------------------------------------------------------------------------------

TBitmapTool::TBitmapTool(TMapWidget& widget) : TMapTool(widget, iBitmap) {
    // Kept as a replaceable function, so that a path can come from elsewhere than the dialog; an
    // empty path means nothing was chosen.
    ChooseFile = [this] {
        return QFileDialog::getOpenFileName(&Widget(), QCoreApplication::translate("TBitmapTool", "Загрузить растр из файла"),
                                            QString(), QStringLiteral("Bitmaps (*.bmp);;JPEG (*.jpg)"));
    };
}

// Returns 1 for JPEG and 0 for a bitmap. The extension decides first, in any case of letters;
// "photo.jpeg" matches neither name, so its leading bytes are looked at.
uint8_t TBitmapTool::FormatOf(const QString& path, const QByteArray& bytes) {
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QStringLiteral("JPG")) return 1;
    if (ext == QStringLiteral("BMP")) return 0;
    // Any other name: what the bytes are, so that a JPEG is never stored as a bitmap.
    return bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)) ? 1 : 0;
}

// The picture's size in map units, or an empty size when the bytes cannot be read as a picture,
// which Press takes as a refusal.
QSizeF TBitmapTool::PictureSize(const QByteArray& bytes, uint8_t format) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize pixels = reader.size();
    if (!pixels.isValid() || pixels.isEmpty() || !reader.canRead()) return {};
    // A JPEG takes one map unit per pixel.
    if (format != 0) return QSizeF(pixels);
    // A Windows bitmap's header tells its pixels per metre; its size on the
    // map is in millimetres.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    ByteReader header(std::span<const uint8_t>(data, static_cast<size_t>(bytes.size())));
    // The two resolution fields of a Windows bitmap, horizontal then vertical, start at byte 38:
    // 14 bytes of file header and 24 into the info header.
    header.Skip(38);
    const int32_t perMetreX = header.I32(), perMetreY = header.I32();
    if (!header.Ok()) return QSizeF(pixels);
    // Pixels per metre become pixels per millimetre: 3780 gives 3.78, so 378 pixels make 100
    // units. Zero or a negative value means no usable resolution, and a pixel counts as one unit.
    auto perUnit = [](int32_t perMetre) { return perMetre > 0 ? perMetre / 1000.0 : 1.0; };
    return QSizeF(pixels.width() / perUnit(perMetreX), pixels.height() / perUnit(perMetreY));
}

// Everything that can fail, from the choice of file to reading its size, comes before
// AppendObject, so a cancelled or unreadable file leaves the map and the edit buffer as they were.
void TBitmapTool::Press(const TMapToolEvent& e) {
    TDataMap& map = Map();
    TMapEditor& editor = Widget().Editor();
    if (!map.Options.mpEdit || e.Button != Qt::LeftButton || !ChooseFile) return;
    const TMapPoint at = e.Cell;
    const QString path = ChooseFile();
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    const uint8_t format = FormatOf(path, bytes);
    // A file that is no picture would only show as a hole in the map.
    const QSizeF size = PictureSize(bytes, format);
    if (size.isEmpty()) return;
    const uint8_t kindBefore = map.NewObjectKind;
    map.NewObjectKind = cBitmap;
    map.AppendObject();
    map.NewObjectKind = kindBefore;
    TMapBitmapData* data = map.GetBitmapData();
    data->Format = format;
    data->Transparent = 0;
    data->TransparentColor = 0xFFFFFF;
    const float w = static_cast<float>(size.width()), h = static_cast<float>(size.height());
    // The corners go round from the pressed point, which becomes the one with the least X and Y.
    data->Corners = {TMapPoint{at.X, at.Y}, TMapPoint{at.X + w, at.Y}, TMapPoint{at.X + w, at.Y + h},
                     TMapPoint{at.X, at.Y + h}};
    data->Image.assign(bytes.begin(), bytes.end());
    editor.SelectionList().clear();
    map.SelectedObject = true;
    editor.History().SetPending();
    map.PostObject();
    if (map.OnAfterCreateObject && map.InList(map.CurrentIndex())) map.OnAfterCreateObject(map.Buffer());
    editor.ChangedBox(BoundsBox(map.Buffer()));
    FullRedraw(editor);
}

// ---- notes ------------------------------------------------------------------------------------

const std::vector<TNoteCategory>& NoteCategories() {
    // The code is what an object stores, the name just what the form shows. Codes jump from 21 to
    // 100, so a place in the list is not a code, and two names occur under two codes each, so
    // lookups must go by code. The names stay untranslated here and pass through tr when the form
    // is built.
    static const std::vector<TNoteCategory> categories = {
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Не определен"), 0},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Улица"), 1},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Район"), 2},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Телекоммуникации"), 3},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Энергетика"), 4},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Канализация"), 5},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Водовод"), 6},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Транспорт"), 7},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Коммерция"), 8},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Предприятия"), 9},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Парки, сады"), 10},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Власть"), 11},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Медицина"), 12},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Постройки железобетонные"), 13},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Постройки деревянные"), 14},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Квартал"), 15},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Реки, озера, ручьи"), 16},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Событие"), 17},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Скалы"), 18},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Овраги, лощины"), 19},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Канавы"), 20},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Холмы"), 21},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "ТВ, видео, аудио"), 100},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Компьютеры и оргтехника"), 101},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Автомагазины, автосервис"), 102},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Бытовые товары и техника"), 103},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Мебель, интерьер"), 104},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Аптеки"), 105},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Продукты"), 106},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Одежда, обувь"), 107},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Продукты"), 108},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Бытовые услуги"), 109},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Рестораны, кафе, бары"), 110},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Медицина"), 111},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Банки, обмен валюты"), 112},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Ремонт техники"), 113},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Образование"), 114},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Парикмахерские"), 115},
        {QT_TRANSLATE_NOOP("urbis::TNoteForm", "Культура и спорт"), 116},
    };
    return categories;
}

namespace {

// Street and house fields show what is typed in capitals.
class TUpperValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the input in place and accepts whatever it is, so it alters the typing but never
    // blocks it.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

TNoteForm::TNoteForm(TMapWidget& widget, QWidget* parent) : QDialog(parent), m_widget(widget) {
    setWindowTitle(tr("Заметка"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    m_library = new QComboBox(this);
    TMpxIcon& icons = widget.Painter().Icons();
    for (size_t i = 0; i < icons.LibraryCount(); ++i)
        m_library->addItem(FromMap(icons.LibraryName(static_cast<int32_t>(i))));
    top->addRow(tr("Имя библиотеки значков"), m_library);
    layout->addLayout(top);
    m_icons = new TMpxViewIcon(this);
    TMpxViewOptions view = m_icons->Options();
    view.XSizeThumbnail = view.YSizeThumbnail = 42;
    view.ColorSelect = Qt::red;
    m_icons->SetOptions(view);
    m_icons->SetMpxIcon(&icons);
    m_icons->setMinimumSize(300, 160);
    layout->addWidget(m_icons, 1);
    auto* fields = new QFormLayout;
    m_category = new QComboBox(this);
    // The code travels as the item's data; Load finds the item by it and Store reads it back.
    for (const TNoteCategory& c : NoteCategories()) m_category->addItem(tr(c.Name), c.Code);
    fields->addRow(tr("Категория объекта"), m_category);
    m_street = new QLineEdit(this);
    m_street->setValidator(new TUpperValidator(m_street));
    fields->addRow(tr("Улица"), m_street);
    m_house = new QLineEdit(this);
    m_house->setValidator(new TUpperValidator(m_house));
    fields->addRow(tr("Дом"), m_house);
    layout->addLayout(fields);
    m_memo = new QPlainTextEdit(this);
    layout->addWidget(m_memo, 1);
    auto* buttons = new QHBoxLayout;
    m_write = new QPushButton(tr("Запись"), this);
    m_cancel = new QPushButton(tr("Отмена"), this);
    buttons->addStretch();
    buttons->addWidget(m_write);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Connected after the list was filled, since adding the first item already changes the current
    // text and would fire this.
    connect(m_library, &QComboBox::currentTextChanged, this, [this](const QString& name) { ShowLibrary(name); });
    // The note is stored before the dialog ends, so the caller finds the buffer up to date once
    // the form returns.
    connect(m_write, &QPushButton::clicked, this, [this] {
        Store();
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TNoteForm::ShowLibrary(const QString& name) { m_icons->SetNameLib(ToMap(name)); }

// Fills the form from the note in the edit buffer, which must be there beforehand.
void TNoteForm::Load() {
    TDataMap& map = m_widget.Map();
    TMpxMapZametka note;
    map.GetZametka(note);
    const int lib = m_library->findText(FromMap(note.NameLib), Qt::MatchFixedString);
    if (lib >= 0) m_library->setCurrentIndex(lib);
    // Set directly as well, because the combo box may lack this library or may already stand on
    // it, and then sends no signal. The picture comes after the library it belongs to.
    m_icons->SetNameLib(note.NameLib);
    m_icons->SetNamePic(note.NamePic);
    const int category = m_category->findData(map.Buffer().Category);
    // A code missing from the table gives -1 and shows as the first category, whose code is 0.
    m_category->setCurrentIndex(std::max(category, 0));
    m_street->setText(FromMap(map.BufferAddress().Street).toUpper());
    m_house->setText(FromMap(map.BufferAddress().House).toUpper());
    m_memo->setPlainText(FromMap(note.Text));
}

// Writes the fields back and posts the object. It arms no undo entry, because TNoteTool::Press has
// dealt with the history before the form opens.
void TNoteForm::Store() {
    TDataMap& map = m_widget.Map();
    if (!map.BufferValid() || map.Buffer().Kind != cZametka) return;
    TMpxMapZametka note;
    // The note is read first so that the parts without a field, such as its position, survive.
    map.GetZametka(note);
    note.Text = ToMap(m_memo->toPlainText());
    note.NameLib = m_icons->NameLib();
    note.NamePic = m_icons->NamePic();
    map.SetZametka(note);
    map.BufferAddress().Street = ToMap(m_street->text().trimmed());
    // Trimmed before the cut, so leading spaces do not use up the 12 characters.
    map.BufferAddress().House = ToMap(m_house->text().trimmed().left(12));
    map.Buffer().Category = m_category->currentData().toInt();
    map.PostObject();
    FullRedraw(m_widget.Editor());
}

TNoteTool::TNoteTool(TMapWidget& widget) : TMapTool(widget, iZametka) {
    // Replaceable like the picture tool's file choice; true means the note was written, false that
    // it was cancelled.
    RunForm = [](TNoteForm& form) { return form.exec() == QDialog::Accepted; };
}

// A press on a note opens it for editing; elsewhere it makes a new note first and opens the form
// on that. In both cases a cancelled form has to leave the map as it was before the press.
void TNoteTool::Press(const TMapToolEvent& e) {
    TDataMap& map = Map();
    TMapEditor& editor = Widget().Editor();
    if (!map.Options.mpEdit || e.Button != Qt::LeftButton || !RunForm) return;
    const int32_t hit = Widget().Search().Locate(e.At.X, e.At.Y);
    if (hit >= 0 && map.Object(hit).Kind == cZametka) {
        if (editor.LockedOut(map.Object(hit))) return;
        editor.Select(hit, false);
        editor.TypeOperand = 1;
        // What the note was is recorded before the form opens; a cancelled
        // form changed nothing and takes that entry back.
        const int32_t index = map.CurrentIndex();
        editor.History().SetPending();
        editor.RecordChange();
        // Recording uses up the pending mark. If the mark is still there, no entry was made, and
        // Withdraw would take back an earlier, unrelated one.
        const bool recorded = !editor.History().Pending();
        TNoteForm form(Widget(), &Widget());
        form.Load();
        if (RunForm(form)) {
            // Remembered so that the next new note starts with the same icon library.
            m_library = form.Icons()->NameLib();
        } else if (recorded) {
            editor.History().Withdraw();
            // Going back in the history ends the selection, so the note is picked again by the
            // index kept from before.
            editor.Select(index, false);
            editor.TypeOperand = 1;
        }
        FullRedraw(editor);
        return;
    }
    const TMapPoint at = e.Cell;
    TMpxIcon& icons = Widget().Painter().Icons();
    std::string library = m_library;
    // Falls back to the first library when none was used yet or the last one is no longer loaded;
    // with no libraries at all the name stays empty, and so may the picture's.
    if (library.empty() || icons.LibraryIndex(library) < 0)
        library = icons.LibraryCount() > 0 ? icons.LibraryName(0) : std::string();
    TMpxMapZametka note;
    note.X = at.X;
    note.Y = at.Y;
    note.NameLib = library;
    note.NamePic = icons.PictureCount(library) > 0 ? icons.PictureName(library, 0) : std::string();
    const uint8_t kindBefore = map.NewObjectKind;
    map.NewObjectKind = cZametka;
    map.AppendObject();
    map.NewObjectKind = kindBefore;
    map.SetZametka(note);
    editor.SelectionList().clear();
    map.SelectedObject = true;
    editor.TypeOperand = 1;
    // The note shows on the map while the form is open; its making is one
    // entry, taken back again when the form is cancelled.
    editor.History().SetPending();
    map.PostObject();
    const bool recorded = !editor.History().Pending();
    const int32_t index = map.CurrentIndex();
    // A note that was not stored gets no form, as there would be nothing to edit or take back.
    if (!map.InList(index)) return;
    FullRedraw(editor);
    TNoteForm form(Widget(), &Widget());
    form.Load();
    if (RunForm(form)) {
        m_library = form.Icons()->NameLib();
        // Reported only after the form is accepted, so listeners do not hear of a note that is
        // then cancelled.
        if (map.OnAfterCreateObject && map.BufferValid()) map.OnAfterCreateObject(map.Buffer());
    } else {
        if (recorded && editor.History().CanUndo()) {
            editor.History().Withdraw();
        } else if (map.InList(index)) {
            map.DeleteObject(index, false);  // no history to go back through
        }
        // The cancelled note is gone, so nothing may stay marked as selected and the mode returns
        // to move and resize.
        map.SelectedObject = false;
        editor.TypeOperand = 0;
    }
    FullRedraw(editor);
}

}  // namespace urbis
