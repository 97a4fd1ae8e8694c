// The bookmarks panel: named views of the map with a small picture of each,
// shown again on a double click.
#pragma once

#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <optional>

#include "directory/notebook.h"

namespace urbis::directory {

class TDataHost;
class TMapFocusHost;

class TFrameZaklad : public QWidget {
    Q_OBJECT
public:
    explicit TFrameZaklad(TDataHost& data, TMapFocusHost& focus, QWidget* parent = nullptr);

    QTableWidget& Grid() { return *m_grid; }
    TNotebook& Notebook() { return m_notebook; }

    // The bookmarks listed again, the current one kept when it is still there.
    void Refresh();
    // The name of the current row's bookmark; empty when there is none.
    QString CurrentName() const;
    void SetCurrentName(const QString& name);

    // "Добавить закладку": the name asked for (a default offered); false
    // when cancelled or not saved.
    bool AddBookmarkCommand();
    // The view now and its picture stored under `name`.
    bool AddBookmark(const QString& name);
    bool RenameCommand();
    bool DeleteCommand();
    // Fits the map view to the current bookmark's rectangle.
    bool ShowBookmark();
    // The map as it is on the screen now, drawn by the map's render job.
    QImage MapPicture();

    // The name window (title, preset text); nullopt: cancelled. Unset: a dialog.
    std::function<std::optional<QString>(const QString& title, const QString& preset)> OnBookmarkName;
    std::function<void(const QString& text)> OnMessage;
    // The time the default names carry; unset: now.
    std::function<QDateTime()> Now;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Asks for a name and saves it with `save`; a name that could not be
    // saved keeps the window open. Whether it was saved.
    bool AskName(const QString& title, const QString& preset, const std::function<bool(const QString&)>& save);
    void Tell(const QString& text);
    void FitColumns();
    // The view now, with its picture.
    TBookmark CurrentView();
    // A new bookmark saved and made current; told when it cannot be saved.
    bool Store(const TBookmark& bookmark);

    TDataHost& m_data;
    TMapFocusHost& m_focus;
    TNotebook m_notebook;
    QTableWidget* m_grid = nullptr;
};

}  // namespace urbis::directory
