// The firm list: the firms of the result list as HTML rows, each firm's card
// opened in place under its row, the cards' links, the firms' addresses
// marked on the map, a history of lists, favourites, the user's comments and
// copying cards to the clipboard.
#pragma once

#include <QColor>

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "directory/firm_texts.h"
#include "directory/html_views.h"
#include "directory/list_history.h"

namespace urbis::directory {

class TDataHost;
class TMapFocusHost;
class TCategoryHost;
class TReportHost;

class TFrameFirm : public QWidget {
    Q_OBJECT
public:
    explicit TFrameFirm(TDataHost& data, TMapFocusHost& focus, TCategoryHost& categories, TReportHost& reports, QWidget* parent = nullptr);
    ~TFrameFirm() override;

    // Call once the map holds the city: markers are the objects added after it.
    void MapLoaded();

    // ---- the list ----
    // Rebuilds the list from the firms the result list selects; first-show
    // mode lists the firms marked for first show, with a row leading to all.
    void BuildFirmList(bool firstShow);
    void ClearFirmList();
    void OpenCard(int row);
    void CloseCard(int row);
    void OpenAllCards();
    void CloseAllCards();
    // A click on a row (or Enter on it): opens or closes its firm's card.
    void RowClick(int row);
    void AnchorClick(const QString& href);
    int FirmCount() const { return m_firmCount; }
    THtmlGrid& SpisokFirm() { return *m_grid; }
    QString StatusText() const { return m_status->text(); }

    // ---- the map ----
    void ShowAddressMarkers(bool on);
    // Markers for a new list, placed without a flight.
    // The stop nearest to an address becomes the transport's end stop; both blink.
    void ShowNearestStop(const QString& street, const QString& house);
    void RenewMarkers();
    bool MarkersShown() const { return m_markersShown; }
    // The markers' map objects, and how they are grouped where their
    // pictures would cover one another at the map's present view (client
    // coordinates; members are marker objects). A group of two or more is
    // drawn as a disc with its count, and a click on it zooms in on them; a
    // marker alone is a small disc where the map hides its picture.
    const std::vector<int32_t>& MarkerObjects() const { return m_markerObjects; }
    struct TMarkerGroup {
        QPointF Centre;
        double Radius = 0;
        std::vector<int32_t> Markers;
    };
    std::vector<TMarkerGroup> MarkerGroups() const;
    // A press on the map at a client point: true when it opened a group.
    bool OpenMarkerGroupAt(QPointF client);
    // Pictures nearer than this (pixels) to a group's first make one group.
    static constexpr float kMarkerGroupDistance = 26;
    const std::vector<TFirmAddressRef>& MarkerAddresses() const { return m_addresses; }

    // ---- history ----
    void RecordHistory();
    void HistoryBack();
    void HistoryForward();
    void ResetHistory();
    bool CanGoBack() const;
    bool CanGoForward() const;

    // ---- favourites, comments, clipboard ----
    // Favourites mode: the favourites' menu, no history.
    void SetFavouritesMode(bool on);
    void AddToFavourites(int row);
    void RemoveFromFavourites(int row);
    // The comment window for the firm of a row; `edit` writes the text (the
    // window when unset) and returns false when the user cancels.
    void EditComment(int row);
    std::function<bool(QString& text, bool existing, bool& remove)> OnEditComment;
    // The user's own colour of a row's firm (the colour dialog), over the
    // publisher's, and taking it away again; kept in the user database.
    void ColourFirm(int row);
    void UncolourFirm(int row);
    // The colour dialog; an invalid colour: the user cancelled. Unset: Qt's dialog.
    std::function<QColor(QColor current)> OnPickColour;
    void CopyCards();
    // "Печать карточек": the open cards, each after its firm's row; with
    // none open, all of them once the user agrees.
    void PrintCards();
    // The texts printing would print now: one per firm row with an open card.
    QStringList OpenCardTexts() const;
    // Prints the texts; unset: the print dialog with "Печать в PDF", then
    // the printer. Returns false (after telling the user) when it failed.
    std::function<bool(const QStringList& texts)> OnPrintCards;

    // Asks the user a yes/no question; unset: a message box.
    std::function<bool(const QString& text)> OnAsk;
    // The pop-up menu of a row (-1: the list itself) at a screen point.
    void PopupMenu(QPoint globalPos, int row);
    // Given the menu instead of showing it; unset: the menu is shown.
    std::function<void(QMenu& menu)> OnPopupMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    data::TDM& DM();
    int FirmRowOf(int row) const;
    bool LocateFirm(int32_t id);
    std::vector<int32_t> ListedFirmIds() const;
    void ShowCount(int count);
    void UpdateHistoryButtons();
    struct THistoryItem {
        std::vector<THtmlRow> Rows;
        int FirmCount = 0;
    };
    void ShowHistoryItem(const THistoryItem& item);
    void RemoveMarkers();
    void PaintMarkerGroups(QPainter& p) const;


    TDataHost& m_data;
    TMapFocusHost& m_focus;
    TCategoryHost& m_categories;
    TReportHost& m_reports;
    THtmlGrid* m_grid = nullptr;
    QLabel* m_status = nullptr;
    QToolButton* m_showFirm = nullptr;  // ButtonShowFirm
    QToolButton* m_back = nullptr;      // sSpeedButton4
    QToolButton* m_forward = nullptr;   // sSpeedButton5
    std::vector<TFirmAddressRef> m_addresses;
    TListHistory<THistoryItem> m_history;
    bool m_favourites = false;
    bool m_markersShown = false;
    std::vector<int32_t> m_markerObjects;
    QPointer<QObject> m_watchedMap;  // the map whose clicks open marker groups, once the filter is on it
    int m_objectsAtStart = 0;
    int m_firmCount = 0;
    QString m_clipboard;
};

}  // namespace urbis::directory
