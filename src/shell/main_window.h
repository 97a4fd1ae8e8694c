// The main window: the map on the left, the directory column on the right,
// the tool buttons, menus and the map's context menu; the start sequence
// that opens the city; and the glue between map events and the program.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>

#include <memory>

#include "data/data_module.h"
#include "map/interact/map_widget.h"
#include "map/interact/mini_map.h"
#include "map/render/city_style.h"
#include "map/render/icon_library.h"
#include "shell/map_preload.h"

namespace urbis::shell {

class TSplash;

// What went wrong at start, for the user and the tests.
struct TStartReport {
    bool DatabasesOpen = false;
    bool MapLoaded = false;
    QStringList Problems;  // each shown to the user
    std::vector<int> Progress;  // the bar's values in order
};

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(QString dataFolder, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // Opens the databases, the icon libraries and the map, showing progress
    // on the splash. Never throws; what failed is in the report and on screen.
    TStartReport RunStartSequence(TSplash& splash);
    // The splash's enter: the maximised window on the home point at 1.1 × the stored scale.
    void Enter();

    TMapWidget& Karta() { return *m_karta; }
    data::TDM* DM() { return m_dm.get(); }
    TMiniMap& MiniMap() { return *m_miniMap; }
    QWidget* MiniMapWindow() { return m_miniWindow; }
    const data::TProjectRecord& Project() const { return m_project; }
    QMenu* MapMenu() { return m_mapMenu; }

    // Zoom by a factor keeping the map point under the mouse put.
    void ZoomAtMouse(double factor);
    void SetLogosVisible(bool visible);
    void SetNotesVisible(bool visible);
    bool LogosVisible() const { return m_city.State.LogosVisible; }
    bool NotesVisible() const { return m_city.State.NotesVisible; }
    void PlaceNotesOnMap();
    // Shows the four instruments' buttons, as a click on one would.
    void ChooseInstrument(TInstrument instrument);
    QToolButton* InstrumentButton(TInstrument instrument);
    int ActiveSection() const { return m_activeSection; }
    void SetSection(int section);
    // The route the transport panel shows (a route line with this ID); -1: none.
    int32_t SelectedRouteMapID() const { return m_city.State.SelectedRouteMapID; }
    void SetSelectedRouteMapID(int32_t id) { m_city.State.SelectedRouteMapID = id; }
    // How the city is drawn, with what the window changes while it runs.
    const TCityStyle& CityStyle() const { return m_city; }

protected:
    void keyPressEvent(QKeyEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    void BuildLayout();
    void BuildMenus();
    void WireMap();
    double MinScaleBound() const;
    double MaxScaleBound() const;
    void ZoomStep(double factor, bool out);
    void SetQuality(bool best);
    void ShowAbout();
    void Step(TSplash& splash, TStartReport& report, int& counter, bool show = true);

    QString m_dataFolder;
    TMapWidget* m_karta = nullptr;
    QWidget* m_miniWindow = nullptr;
    TMiniMap* m_miniMap = nullptr;
    std::unique_ptr<data::TDM> m_dm;
    TMapPreload m_preload;
    TMpxIcon m_icons;
    data::TProjectRecord m_project;
    QMenu* m_mapMenu = nullptr;
    QAction* m_logosAction = nullptr;
    QAction* m_notesAction = nullptr;
    QAction* m_normalQuality = nullptr;
    QAction* m_bestQuality = nullptr;
    std::map<int, QToolButton*> m_instrumentButtons;
    std::vector<QToolButton*> m_sectionButtons;
    QString m_attribution;

    int m_activeSection = 0;
    TCityStyle m_city;
    bool m_flyToObjects = false, m_zoomBusy = false;
    int m_flySpeed = 60;
    int m_wheelSum = 0;
    bool m_tempDrag = false, m_smoothWanted = false;
    QPoint m_pressPoint;
};

}  // namespace urbis::shell
