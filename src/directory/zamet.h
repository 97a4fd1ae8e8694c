// The notes panel and the note window: the user's note groups, each opening
// into a row of its notes with their icons and links, and the window in
// which a note's name, group, text and icon are entered.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "directory/html_views.h"
#include "directory/notebook.h"
#include "map/model/map_types.h"

namespace urbis {
class TMpxIcon;
class TMpxViewIcon;
}

namespace urbis::directory {

class TDataHost;

// The library the note window opens on.
extern const QString kDefaultIconLibrary;

// The picture of a note's icon as the map draws it: the library's picture,
// or the "Error!" one when the library or picture is missing.
QImage NoteIconPicture(TMpxIcon& icons, const QString& library, const QString& picture);

class TFormPutZamet : public QDialog {
    Q_OBJECT
public:
    TFormPutZamet(TMpxIcon& icons, const std::vector<TNoteGroup>& groups, QWidget* parent = nullptr);

    // A new note ("Добавить") or the change of one ("Сохранить").
    void SetEditing(bool editing);
    // The fields preset from a note: name, text, group and icon.
    void SetNote(const TNote& note);
    // The group chosen when the window opens.
    void SetGroup(int32_t groupId);
    // Shows a library's icons and selects one (by name; empty: the first).
    void SelectIcon(const QString& library, const QString& picture);
    // Name, text, group and icon as entered (ID and point as preset).
    TNote Result() const;
    // Saves what was entered with OnSave; false (the window stays open,
    // nothing entered is lost) when it could not be saved.
    bool Save();
    std::function<bool(const TNote& note)> OnSave;
    // The confirm button: the window closes only once the note is saved.
    void accept() override;

    QLineEdit* NameEdit = nullptr;       // "Название заметки"
    QPlainTextEdit* TextEdit = nullptr;  // tab "Текст"
    QComboBox* GroupBox = nullptr;       // "Название группы заметок"
    QComboBox* LibraryBox = nullptr;     // tab "Значки": the library shown
    TMpxViewIcon* Viewer = nullptr;
    QLabel* Preview = nullptr;
    QPushButton* OkButton = nullptr;

private:
    void ShowPreview();

    TMpxIcon& m_icons;
    TNote m_note;
    QString m_lib, m_pic;  // the chosen icon
};

class TFrameZamet : public QWidget {
    Q_OBJECT
public:
    TFrameZamet(TDataHost& data, TMpxIcon& icons, QWidget* parent = nullptr);

    THtmlGrid& SpisokZametka() { return *m_grid; }
    TNotebook& Notebook() { return m_notebook; }

    // Every group, closed, in name order.
    void ListNoteGroups();
    // A double click on a group row: opens it under the row, or closes it.
    void OpenNoteGroup(int row);
    // The context menu's "Поставить заметку" at a map point; the new note's ID.
    std::optional<int32_t> PlaceNote(const TMapPoint& at);
    // The links of the notes' row: "#Z_", "#E_", "#D_" + note ID.
    void AnchorClick(const QString& href);
    void ShowNote(int32_t noteId);
    bool EditNote(int32_t noteId);
    bool DeleteNote(int32_t noteId);
    // The group rows' menu.
    std::optional<int32_t> AddGroupCommand();
    bool DeleteGroupCommand(int row);
    // Every note of every group as a map object; the map redrawn.
    void LoadNotesOnMap();
    // The groups listed again, the open ones opened again.
    void Refresh();
    // The group of a row (group or notes row); -1 for none.
    int32_t GroupOfRow(int row) const;
    int GroupRow(int32_t groupId) const;
    // The notes row's text of a group.
    static QString NotesRowHtml(const TNoteGroup& group);

    // The window's questions and messages; unset: message boxes. Tests answer them.
    std::function<bool(const QString& text)> OnAsk;
    std::function<void(const QString& text)> OnMessage;
    // Runs the note window (modally); unset: exec(). True: confirmed.
    std::function<bool(TFormPutZamet& form)> OnNoteWindow;
    // The group name window; nullopt: cancelled.
    std::function<std::optional<QString>()> OnGroupName;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool RunNoteWindow(TFormPutZamet& form);
    void Tell(const QString& text);
    bool Ask(const QString& text);
    void EnsurePictures(const std::vector<TNoteGroup>& groups);
    void CloseGroupRow(int row);
    void OpenGroupRow(int row, const TNoteGroup& group);
    void RedrawMap();

    TDataHost& m_data;
    TMpxIcon& m_icons;
    TNotebook m_notebook;
    THtmlGrid* m_grid = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_deleteGroup = nullptr;
    int m_menuRow = -1;
    std::map<QString, QImage> m_pictures;
};

}  // namespace urbis::directory
