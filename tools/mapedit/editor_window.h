// The publisher's map editor: the map control in editing mode with its
// popups, a toolbar of instruments, the selected object's properties, the
// undo history, a raster underlay, and saving where the map came from or
// into another file.
#pragma once

#include <QMainWindow>
#include <QRectF>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "map/interact/map_widget.h"
#include "map/render/city_style.h"
#include "map/render/huge_bitmap.h"
#include "map/render/icon_library.h"
#include "map_document.h"
#include "property_panel.h"

class QActionGroup;
class QListWidget;

namespace urbis::mapedit {

// One raster underlay as the command line gives it: FILE,X0,Y0,X1,Y1.
struct TRasterPlacement {
    QString File;
    QRectF MapRect;
};
// False when the text is not of that form or its rectangle is empty.
bool ParseRasterPlacement(const QString& text, TRasterPlacement& placement);

class TEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    // Steps the undo history keeps.
    static constexpr int32_t kUndoLevels = 100;

    explicit TEditorWindow(QWidget* parent = nullptr);
    ~TEditorWindow() override;

    bool Open(const TMapSource& source, QString* error);
    // Places a picture file over a map rectangle under the objects.
    bool AddRaster(const TRasterPlacement& placement, QString* error);
    // Saves where the map came from, or to a new place; false with the
    // reason (and the map left unsaved) when writing failed.
    bool SaveTo(const TMapSource& target, QString* error);
    bool Modified() const { return m_modified; }
    // Runs an editing command on the selected object as the menus do, and
    // tells the user when it was refused.
    TEditResult RunCommand(std::string_view name, const std::vector<std::string>& args = {});

    TMapWidget& Karta() { return *m_karta; }
    TMapDocument& Document() { return m_document; }
    TPropertyPanel& Properties() { return *m_properties; }
    QListWidget& HistoryList() { return *m_history; }
    TMpxHugeBitmap& Raster() { return m_raster; }
    QAction& UndoAction() { return *m_undo; }
    QAction& RedoAction() { return *m_redo; }
    QActionGroup& Instruments() { return *m_instruments; }

    // After any change: the panel, the history list, the actions, the title.
    void Refresh();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildActions();
    void SaveInteractive();
    void SaveAsInteractive();
    void RasterDialog();
    void RunHistory(bool back);
    bool AskNumbers(const QString& title, const QStringList& captions, double* values);
    void Changed();
    void ShowResult(TEditResult result);

    void CentreHome();

    TCityStyle m_city;
    TMpxIcon m_icons;
    TMapWidget* m_karta;
    TPropertyPanel* m_properties;
    QListWidget* m_history;
    TMapDocument m_document;
    TMpxHugeBitmap m_raster;
    QAction *m_undo = nullptr, *m_redo = nullptr, *m_save = nullptr;
    QActionGroup* m_instruments = nullptr;
    bool m_modified = false;
    bool m_centred = false;
    int m_wheelSum = 0;
};

}  // namespace urbis::mapedit
