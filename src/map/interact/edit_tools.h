// The editing and drawing instruments of the map control, for a host that
// switches editing on (Options.mpEdit): the pick instrument that moves,
// resizes, turns and reshapes the selected object by its handles, and the
// instruments that draw polygons, lines, Bézier lines and shapes, rectangles,
// ellipses, texts, pictures and notes. Every change goes through the editing
// commands (edit_commands.h), so that the undo history has one way to record:
// a drag is one entry, a drawn object one entry for its making.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "map/interact/map_tool.h"
#include "map/interact/map_widget.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace urbis {

class TMpxIcon;
class TMpxViewIcon;
class TMapEditor;

// What a drag under the pick instrument does.
enum class TEditOperation { None, MoveDrag, Resize, Rotation, NodeDrag, CentreDrag };

// Picking, and with editing on the editing of the selected object: the
// centre and the four corners in rotation mode, the nodes in node mode, the
// eight handles in move mode, and a drag of the object itself.
class TEditPickTool : public TPickTool {
public:
    explicit TEditPickTool(TMapWidget& widget);
    void Deactivate() override { EndOperation(); }
    void Press(const TMapToolEvent& e) override;
    void Move(const TMapToolEvent& e) override;
    void Release(const TMapToolEvent& e) override;
    void Leave() override { EndOperation(); }

    TEditOperation Operation() const { return m_operation; }
    int Handle() const { return m_handle; }

private:
    void EndOperation();
    bool Editable() const;
    void MoveDrag(const TMapToolEvent& e, TMapPoint at);
    void Resize(const TMapToolEvent& e, TMapPoint at);
    // Keeps one coordinate of a Shift-drag: the one the mouse moved less along first.
    void LockAxis(const TMapToolEvent& e, float& dx, float& dy);

    enum class TAxis { Free, KeepY, KeepX };
    TEditOperation m_operation = TEditOperation::None;
    int m_handle = -1;       // resize handle or node
    double m_angle = 0;      // rotation: the direction of the mouse from the centre, degrees
    bool m_pressed = false;  // a left press on the selected object: a move drag may start
    QPoint m_pressClient;
    TMapPoint m_pressAt;     // re-based on every step of a move drag
    TAxis m_axis = TAxis::Free;
};

// Polygons, lines, Bézier lines and shapes, rectangles and ellipses: the
// first left press starts the object, later presses add points (a rectangle's
// or ellipse's next press ends it), a right press or a double click (as
// CancelAction says) finishes it.
class TDrawTool : public TMapTool {
public:
    TDrawTool(TMapWidget& widget, TInstrument instrument);
    void Press(const TMapToolEvent& e) override;
    void Move(const TMapToolEvent& e) override;
    void DoubleClick(const TMapToolEvent& e) override;
    bool Creating() const;

private:
    bool Boxed() const { return Instrument() == iRectangle || Instrument() == iEllipse; }
    bool Curve() const { return Instrument() == iBezier || Instrument() == iBezierFill; }
    uint8_t Kind() const;
    // The mouse on the cell grid and, for polygons and lines, on a vertex nearby.
    TMapPoint Snapped(TMapPoint at, bool vertices) const;  // `at`: the mouse, on the grid when MoveCell asks
    void Start(TMapPoint at);
    void Finish(const TMapToolEvent& e);
    void Follow(TMapPoint at);
    void Post();

    bool m_creating = false;
    int32_t m_index = -1, m_id = 0;  // the object being made
};

// The form "Текстовая метка": angle, font, size and text of the text it was
// opened for, written back at every change. It closes when the edit buffer
// takes another object, and never writes into one it was not opened for.
class TTextForm : public QWidget {
    Q_OBJECT
public:
    TTextForm(TMapWidget& widget, QWidget* parent = nullptr);
    // Shows the buffer's text; the form follows that object from now on.
    void OpenOn();
    // Whether the edit buffer still holds the object the form was opened for.
    bool Tied() const;

    QSlider* Angle() const { return m_angle; }
    QComboBox* Font() const { return m_font; }
    QSpinBox* Size() const { return m_size; }
    QLineEdit* Text() const { return m_text; }
    QPushButton* Ok() const { return m_ok; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();
    void CloseIfLoose();

    TMapWidget& m_widget;
    QSlider* m_angle;
    QComboBox* m_font;
    QSpinBox* m_size;
    QLineEdit* m_text;
    QPushButton* m_ok;
    int32_t m_index = -1, m_id = 0;
    bool m_loading = false;
};

// A left press on a text opens the text form on it; anywhere else a new
// text starts there, stored once it has a text.
class TTextTool : public TMapTool {
public:
    explicit TTextTool(TMapWidget& widget);
    // The form goes with its tool, while the map it looks at is still there.
    ~TTextTool() override;
    void Press(const TMapToolEvent& e) override;
    bool TakesDoubleClicks() const override { return false; }
    TTextForm* Form() const { return m_form; }

private:
    QPointer<TTextForm> m_form;
};

// A left press asks for a picture file and places it with its top-left
// corner there, in its own size.
class TBitmapTool : public TMapTool {
public:
    explicit TBitmapTool(TMapWidget& widget);
    void Press(const TMapToolEvent& e) override;
    bool TakesDoubleClicks() const override { return false; }
    // Asks the user for the file; an empty name creates nothing. The file
    // dialog by default; tests put their own.
    std::function<QString()> ChooseFile;
    // Format 1 (JPEG) for the extension ".jpg" in any case, 0 (BMP) for
    // ".bmp"; for any other name, 1 when the bytes begin as a JPEG's do.
    static uint8_t FormatOf(const QString& path, const QByteArray& bytes);
    // The picture's size in map units: a BMP's pixels over its header's
    // pixels per millimetre, any other picture's pixels. Empty when the
    // bytes are not a picture.
    static QSizeF PictureSize(const QByteArray& bytes, uint8_t format);
};

// The note categories of the form, name and code.
struct TNoteCategory {
    const char* Name;  // translated in the note form's context
    int32_t Code;
};
const std::vector<TNoteCategory>& NoteCategories();

// The note form "Заметка": library and picture, category, street and house,
// and the note's text, written into the buffer's note on "Запись".
class TNoteForm : public QDialog {
    Q_OBJECT
public:
    TNoteForm(TMapWidget& widget, QWidget* parent = nullptr);
    // Shows the buffer's note.
    void Load();

    QComboBox* Library() const { return m_library; }
    TMpxViewIcon* Icons() const { return m_icons; }
    QComboBox* Category() const { return m_category; }
    QLineEdit* Street() const { return m_street; }
    QLineEdit* House() const { return m_house; }
    QPlainTextEdit* Memo() const { return m_memo; }
    QPushButton* Write() const { return m_write; }
    QPushButton* Cancel() const { return m_cancel; }

private:
    void Store();
    void ShowLibrary(const QString& name);

    TMapWidget& m_widget;
    QComboBox* m_library;
    TMpxViewIcon* m_icons;
    QComboBox* m_category;
    QLineEdit* m_street;
    QLineEdit* m_house;
    QPlainTextEdit* m_memo;
    QPushButton* m_write;
    QPushButton* m_cancel;
};

// A left press on a note opens the note form on it; anywhere else a new
// note is placed there and the form opens on it: "Запись" keeps it,
// "Отмена" takes it away again.
class TNoteTool : public TMapTool {
public:
    explicit TNoteTool(TMapWidget& widget);
    void Press(const TMapToolEvent& e) override;
    bool TakesDoubleClicks() const override { return false; }
    // Runs the form modally; true for "Запись". Tests put their own.
    std::function<bool(TNoteForm& form)> RunForm;
    const std::string& LastLibrary() const { return m_library; }

private:
    std::string m_library;  // the library the form used last
};

}  // namespace urbis
