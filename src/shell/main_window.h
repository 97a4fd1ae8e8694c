// The main window: the map on the left, the directory column on the right,
// the tool buttons, menus and the map's context menu, and the glue between
// map events and the program. The start (TStartSequence) fills it in.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <memory>

#include "data/data_module.h"
#include "directory/directory_host.h"
#include "directory/help_window.h"
#include "feedback/report_windows.h"
#include "map/interact/map_focus.h"
#include "map/interact/map_print_dialog.h"
#include "map/interact/map_widget.h"
#include "map/interact/mini_map.h"
#include "map/render/city_style.h"
#include "map/render/icon_library.h"
#include "shell/banners.h"
#include "shell/language.h"

namespace urbis::directory {
class TFrameFirm;
class TFrameRubrikator;
class TFrameSearsh;
class TFrameTransport;
class TFrameJourneys;
class TFrameZamet;
class TFrameZaklad;
class TFrameSearshNedvig;
class TfrmPhotoes;
}

namespace urbis::shell {

class TfrmClues;

class TMainWindow : public QMainWindow, public directory::TDirectoryHost {
    Q_OBJECT
public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    // The splash's enter: the maximised window on the home point at 1.1 × the stored scale.
    void Enter();

    TMapWidget& Karta() override { return *m_karta; }
    // What brings things on the map into view and makes them blink.
    TMapFocus& Focus() { return *m_focus; }
    data::TDM* DataModule() { return m_dm.get(); }
    TMiniMap& MiniMap() { return *m_miniMap; }
    QWidget* MiniMapWindow() { return m_miniWindow; }
    // «О программе…»: the version and the licences of the data and the libraries.
    void ShowAbout();
    QString AboutText() const;
    // Called with a modal box before it runs (tests look at it and close it).
    std::function<void(QDialog*)> OnShowDialog;
    // Ctrl+F: the search section open, its words field focused.
    void FocusSearch();
    const data::TProjectRecord& Project() const { return m_project; }
    QMenu* MapMenu() { return m_mapMenu; }

    // Zoom by a factor keeping the map point under the mouse put.
    void ZoomAtMouse(double factor);
    void SetLogosVisible(bool visible) override;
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

    // ---- what the start fills in --------------------------------------------------------------
    // A data module over the map on screen, wired to the window; it replaces any before.
    data::TDM& MakeDataModule();
    void DropDataModule() { m_dm.reset(); }
    TMpxIcon& Icons() { return m_icons; }
    // The project record's settings; its selection and search colours are the city's drawing colours.
    void SetProject(const data::TProjectRecord& project) {
        m_project = project;
        m_city.State.ColorSelect = project.ColorSelect;
        m_city.State.ColorSearch = project.ColorSearch;
        m_focus->FindScale = project.FindScale;
        m_focus->BlinkSeconds = project.TimeBlink;
    }
    // The banners over the opened data, and the map's own advertising pictures.
    void AttachBanners();
    int PlaceMapBanners();
    TBanners& Banners() { return *m_banners; }
    void SetSmoothDrawing(bool smooth);
    void SetFlight(bool flyToObjects, int speed);
    int FlySpeed() const { return m_focus->FlySpeed(); }
    // "Настройки программы", modal; true when its values were applied.
    bool ShowSettings();
    // "Справка": the project's help in the help window (help_glue.cpp).
    void ShowHelp();
    // The publisher's help on how to update the city's data ("howupdate.chm"
    // in its BASE folder), or a word that the data has none.
    void ShowUpdateHelp();
    // A firm's article in the same window; false (the user told) when it has none.
    bool ShowFirmArticle(int32_t firmId, const QString& firmName = QString());
    void ShowArticle(int32_t firmId) override { ShowFirmArticle(firmId); }
    // A real-estate agency's article, kept with the agency's own row.
    bool ShowAgentArticle(int32_t agentId);
    // The tips window, its show-at-start box set from the project record.
    // The tips window; `modal` over a modal dialog, which would otherwise keep its input.
    void ShowTips(bool modal = false);
    // Made on first use.
    directory::THelpWindow& HelpWindow();
    TfrmClues& TipsWindow();
    void SetAttribution(const QString& text) { m_attribution = text; }

    // ---- the directory's panels ------------------------------------------------------------------
    directory::TFrameFirm& FirmList() { return *m_firmList; }
    directory::TFrameSearsh& SearchPanel() { return *m_searchPanel; }
    directory::TFrameRubrikator& Rubricator() { return *m_rubricator; }
    directory::TFrameTransport& Transport() { return *m_transport; }
    directory::TFrameJourneys& JourneyPanel() { return *m_journeyPanel; }
    directory::TFrameZamet* NotesPanel() { return m_notesPanel; }
    directory::TFrameZaklad* BookmarksPanel() { return m_bookmarksPanel; }
    directory::TFrameSearshNedvig* EstatePanel() { return m_estatePanel; }
    directory::TfrmPhotoes* PhotoBrowser() { return m_photoes; }
    // "Поставить заметку": a note at the map point where the map's menu was opened.
    void PlaceNote();
    // The map point the map's menu was opened at.
    TMapPoint MenuPoint() const { return m_menuPoint; }
    void SetMenuPoint(const TMapPoint& at) { m_menuPoint = at; }
    // The map's menu made ready for its point: the building there (its
    // address, and its place as a "geo:" link; the point's own place when
    // no building is there).
    void PrepareMapMenu();
    QString MenuAddressText() const { return m_menuAddress; }
    QString MenuGeoLink() const { return m_menuGeoLink; }
    // Builds the panels over the opened data; the start calls it once the map is loaded.
    void PlaceDirectory();

    // What the panels ask of the window.
    data::TDM& DM() override { return *m_dm; }
    bool LocateBuilding(const QString& street, const QString& house) override;
    void BlinkLocatedBuilding() override;
    bool FlightsOn() const override { return m_focus->FlightsOn(); }
    void SetFlightsOn(bool on) override { m_focus->SetFlightsOn(on); }
    void ClearSelectedAddress() override;
    int32_t CurrentCategory() const override { return m_currentCategory; }
    void SetCategories(int32_t selected, int32_t current) override;
    void ShowCategoryFirms(bool firstShowFirst, int32_t category) override;
    bool CategorySearchBusy() const override;
    QString RubricatorFilterText() const override;
    QString LastTypedText() const override { return m_lastTypedText; }
    void SetLastTypedText(const QString& text) override { m_lastTypedText = text; }
    void HideBuildingCard() override;
    void BringIntoView(float x, float y, double scale) override;
    void BlinkObjects(const std::vector<int32_t>& indexes) override { StartBlink(indexes); }
    double FindScale() const override { return m_project.FindScale; }
    void SetSelectedRoute(int32_t mapId) override;
    void SelectEndStop(int32_t stopId) override;
    void ReportError(const QString& firmName) override;
    void ShowPhotoWindow() override;

    // ---- found objects on the map ----------------------------------------------------------------
    // Shows the building at the address and makes it blink (the town is
    // carried along but not searched); an address the map lacks is apologised for.
    void ShowAddress(const QString& town, const QString& street, const QString& house) override;
    // Brings the objects into view: a flight or a jump when they are far or
    // the map is too small to see them, nothing when they are in sight.
    void FlyToFound(const std::vector<int32_t>& indexes, double targetScale) override;
    // Makes the objects blink for the city's blink time.
    void StartBlink(const std::vector<int32_t>& indexes);
    bool Flying() const { return m_focus->Flying(); }
    bool CardShown() const { return m_cardShown; }
    QLabel& BuildingCard() { return *m_card; }
    // The exit path every close goes through: the exit window, then the end.
    void ExitProgram();
    bool ShowExitWindow = true;  // off in tests that close the window
    // A banner's click: the firm listed in the search section, and its article.
    void BannerClick(int32_t firmId);
    // Lists the one firm in the firm list, with its history.
    void ListFirm(int32_t firmId);
    // Opens a firm's advertising article, the list untouched.
    void OpenFirmArticle(int32_t firmId);
    // How an article opens; unset: nothing to open.
    std::function<void(int32_t firmId)> OnOpenArticle;
    // Messages for the user; unset: a message box.
    std::function<void(const QString& text)> OnMessage;

    // The menu's language choice: stored in the settings, in effect from the
    // next start (the windows are built with their texts once). The user is
    // told so in both languages when the choice changes the language.
    void ChooseLanguage(TLanguageChoice choice);
    QAction* LanguageAction(TLanguageChoice choice) const;

protected:
    void keyPressEvent(QKeyEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    // The window's state between runs (window_state.cpp).
    QString CityKey() const;
    void SaveWindowState();
    bool RestoreGeometry();
    void RestorePanels();
    bool RestoreView();
    bool m_entered = false;

    void BuildLayout();
    void BuildMenus();
    void WireMap();
    double MinScaleBound() const;
    double MaxScaleBound() const;
    void ZoomStep(double factor, bool out);
    void SetQuality(bool best);
    void SetMiniMapVisible(bool visible);
    void Message(const QString& text);
    // What picking an object on the map does (index -1: nothing there).
    void KartaAfterLocate(int32_t index);
    void ShowBuildingCard();
    // The firms at a picked building, marker or map banner.
    void ListFirmsOfPicked(int32_t index);
    void CardAnchorClicked(const QString& href);
    // The card's first photo and its "Увеличить" link; empty when the object has no photo.
    QString BuildingPhotoPart(int32_t objectId);

    TMapWidget* m_karta = nullptr;
    TMapFocus* m_focus = nullptr;
    QWidget* m_miniWindow = nullptr;
    directory::THelpWindow* m_helpWindow = nullptr;
    TfrmClues* m_tipsWindow = nullptr;
    TMiniMap* m_miniMap = nullptr;
    std::unique_ptr<data::TDM> m_dm;
    TMpxIcon m_icons;
    data::TProjectRecord m_project;
    QMenu* m_mapMenu = nullptr;
    QAction* m_logosAction = nullptr;
    QAction* m_notesAction = nullptr;
    QAction* m_normalQuality = nullptr;
    QAction* m_bestQuality = nullptr;
    QAction* m_miniMapAction = nullptr;
    std::map<TLanguageChoice, QAction*> m_languageActions;
    std::map<int, QToolButton*> m_instrumentButtons;
    std::vector<QToolButton*> m_sectionButtons;
    QString m_attribution;

    int m_activeSection = 0;
    TCityStyle m_city;
    bool m_zoomBusy = false;
    int m_wheelSum = 0;
    std::vector<std::pair<double, bool>> m_zoomSteps;  // steps that came while one ran: factor, out
    bool m_tempDrag = false, m_smoothWanted = false;
    QPoint m_pressPoint;

    QLabel* m_card = nullptr;
    bool m_cardShown = false;
    int32_t m_cardObjectID = 0;
    QString m_locateTown, m_locateStreet, m_locateHouse;

    QSplitter* m_splitter = nullptr;
    QStackedWidget* m_upper = nullptr;  // AdvPanel5: rubricator or search
    QWidget* m_lower = nullptr;         // AdvPanel6: the firm list
    QWidget* m_navigate = nullptr;      // NavigatePanel: the notebook's three parts
    directory::TFrameFirm* m_firmList = nullptr;
    directory::TFrameSearsh* m_searchPanel = nullptr;
    directory::TFrameRubrikator* m_rubricator = nullptr;
    directory::TFrameTransport* m_transport = nullptr;
    directory::TFrameJourneys* m_journeyPanel = nullptr;
    directory::TFrameZamet* m_notesPanel = nullptr;
    directory::TFrameZaklad* m_bookmarksPanel = nullptr;
    directory::TFrameSearshNedvig* m_estatePanel = nullptr;
    directory::TfrmPhotoes* m_photoes = nullptr;  // frmPhotoes, hidden until asked for
    std::vector<QToolButton*> m_navigateButtons;  // favourites, notes, bookmarks
    QAction* m_placeNoteAction = nullptr;
    TMapPoint m_menuPoint{0, 0};
    QString m_menuAddress, m_menuGeoLink;
    QAction* m_copyAddressAction = nullptr;
    QAction* m_copyGeoAction = nullptr;
    feedback::TSendBugForm* m_sendBugForm = nullptr;
    int32_t m_currentCategory = -1;
    int32_t m_located = -1;  // the building the search panel found
    QString m_lastTypedText;
    TBanners* m_banners = nullptr;
    bool m_exiting = false, m_exitDone = false;
};

}  // namespace urbis::shell
