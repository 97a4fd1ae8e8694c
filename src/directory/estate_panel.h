// The real-estate panel: the offers searched by kind, district, street,
// rooms, price, area and new building, listed as HTML rows in a chosen
// order, their cards opened in place, their photos, an agent's offers, a
// history of lists and the offers marked on the map.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "directory/estate.h"
#include "directory/html_views.h"
#include "directory/list_history.h"

namespace urbis::data {
class TTableView;
}

namespace urbis::directory {

class TDataHost;
class TMapFocusHost;
class TFormPhoto;

class TFrameSearshNedvig : public QWidget {
    Q_OBJECT
public:
    explicit TFrameSearshNedvig(TDataHost& data, TMapFocusHost& focus, QWidget* parent = nullptr);
    ~TFrameSearshNedvig() override;

    // Call once the map holds the city: markers are the objects added after it.
    void MapLoaded();
    // Fills every choice list from the data.
    void FillChoices();
    // The street list: "Все" and the streets of the chosen district (all when none).
    void FillStreets();

    // The filter the choices make now.
    TEstateFilter Filter() const;
    // The search button.
    void SearchCommand();
    // The offers at a street (by name) and house; a street the directory
    // lacks leaves the list as it is.
    void OffersAtAddress(const QString& streetName, const QString& house);
    void OffersOfAgent(int32_t agentId);

    void RowClick(int row);
    void OpenCard(int row);
    void CloseCard(int row);
    void AnchorClick(const QString& href);

    void ShowMarkers(bool on);
    bool MarkersShown() const { return m_markersShown; }
    int MarkerCount() const { return static_cast<int>(m_markers.size()); }

    void HistoryBack();
    void HistoryForward();
    bool CanGoBack() const { return m_history.CanGoBack(); }
    bool CanGoForward() const { return m_history.CanGoForward(); }

    THtmlGrid& NedvigGrid() { return *m_grid; }
    QString StatusText() const { return m_status->text(); }
    int OfferCount() const { return m_offerCount; }

    // The agent's advertising article ("#S_"); unset, the link does nothing.
    std::function<void(int32_t agentId)> OnShowArticle;
    // Shows the filled photo window; unset: modally.
    std::function<void(TFormPhoto& window)> OnShowPhotos;

    QComboBox* TypeNedvig = nullptr;
    QComboBox* Rajon = nullptr;
    QComboBox* Street = nullptr;
    QComboBox* TypeSdanya = nullptr;
    QComboBox* KomnatMin = nullptr;
    QComboBox* cena1 = nullptr;
    QComboBox* cena2 = nullptr;
    QComboBox* Smin = nullptr;
    QComboBox* Smax = nullptr;
    QCheckBox* NovostroyCheck = nullptr;
    QComboBox* Sorted = nullptr;
    QPushButton* SearchButton = nullptr;
    QToolButton* ButtonShow = nullptr;

private:
    void List(std::vector<TOfferSummary> offers);
    void RecordHistory();
    struct THistoryItem {
        std::vector<THtmlRow> Rows;
        std::vector<TMarkerAddress> Addresses;
        int Count = 0;
    };
    void ShowHistoryItem(const THistoryItem& item);
    void UpdateButtons();
    void AfterListing();
    int OfferRowOf(int row) const;
    void ShowPhotos(data::TTableView& photos, const QString& title);
    static void FillCombo(QComboBox* box, const std::vector<TChoice>& choices);


    TDataHost& m_data;
    TMapFocusHost& m_focus;
    THtmlGrid* m_grid = nullptr;
    QLabel* m_status = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    std::vector<TChoice> m_streets;
    std::vector<TMarkerAddress> m_addresses;
    std::vector<int32_t> m_markers;
    TListHistory<THistoryItem> m_history;
    int m_offerCount = 0;
    bool m_markersShown = false;
    int32_t m_objectsAtStart = 0;
};

}  // namespace urbis::directory
