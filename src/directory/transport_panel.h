// The transport panel: a route shown on the map, a start and an end stop
// chosen from lists, on the map or near an address, and the trips between
// them — direct routes and routes with one transfer.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>

#include "directory/transport_trips.h"

namespace urbis::directory {

// An editable list whose typed text finds items anywhere in their names (the
// transport tab's stops, streets and routes, the journey's places).
QComboBox* ChoiceList(const char* name);

class TDataHost;
class TMapFocusHost;
class THtmlGrid;

// "Выберите адрес": a street and a house of the map.
class TFormAdres : public QDialog {
    Q_OBJECT
public:
    TFormAdres(const TDataMap& map, QWidget* parent = nullptr);
    QString Street() const { return STREET->currentText().trimmed(); }
    QString House() const { return House_->currentText().trimmed(); }
    // The houses of the typed street; the street list opened or closed.
    void FillHouses();

    QComboBox* STREET = nullptr;
    QComboBox* House_ = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TDataMap& m_map;
    QString m_housesOf;  // the street the house list was filled for
};

class TFrameTransport : public QWidget {
    Q_OBJECT
public:
    static QString FirstStopText();
    static QString EndStopText();

    explicit TFrameTransport(TDataHost& data, TMapFocusHost& focus, QWidget* parent = nullptr);

    // Help rows, route list and stop lists from the data.
    void Fill();

    void ShowRouteOnMap(int32_t mapId);
    void ShowStopOnMap(int32_t stopId);
    // Chooses the item carrying the stop (none when absent).
    void SelectStop(QComboBox* list, int32_t stopId);
    // The grid: the stop and its routes.
    void ShowStopRoutes(int32_t stopId);
    // Fills the results and shows them.
    void FindTrips(int32_t fromStop, int32_t toStop);
    const TTrips& Trips() const { return m_trips; }
    // The address window, then the stop nearest to the address into the
    // start (1) or end (2) list.
    void PickStopByAddress(int target);
    // The nearest stop to a found address; false when the map lacks the
    // address or has no stop.
    bool PickStopNear(int target, const QString& street, const QString& house);
    void AnchorClick(const QString& href);

    // The stop under the chosen item of a stop list; -1 when none is chosen.
    int32_t ChosenStop(const QComboBox* list) const;
    // The route line of the chosen route; -1 when none.
    int32_t ChosenRouteMap() const;
    // Start mode takes picked stops as the start, end mode as the end.
    bool StartMode() const { return m_startMode; }
    void SetStartMode(bool start);
    // A stop picked on the map: its routes, and the start or end list by the mode.
    void StopPicked(int32_t stopId);

    const TRouteIndex& Index() const { return m_index; }
    THtmlGrid& TransportGrid() { return *m_grid; }

    QComboBox* Marshrut = nullptr;
    QComboBox* FirstStop = nullptr;
    QComboBox* EndStop = nullptr;
    QToolButton* TeEffectSpeedButton1 = nullptr;
    QToolButton* TeEffectSpeedButton2 = nullptr;
    QToolButton* TeEffectSpeedButton3 = nullptr;
    QToolButton* SearchButton = nullptr;
    QToolButton* Image4 = nullptr;
    QToolButton* Image5 = nullptr;
    QToolButton* Image6 = nullptr;
    QToolButton* Image7 = nullptr;

    // The address a pick by address asks for; tests answer it without a window.
    std::function<bool(QString& street, QString& house)> OnAskAddress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateSearchButton();
    void ShowChosenRoute();
    void ShowTrips(int32_t fromStop, int32_t toStop);
    void ShowHelp();
    // "Тип Имя" of a route, HTML-escaped; empty when the table lacks it.
    QString RouteTitle(int32_t routeId) const;
    QString StopName(int32_t stopId) const;

    TDataHost& m_data;
    TMapFocusHost& m_focus;
    THtmlGrid* m_grid = nullptr;
    TRouteIndex m_index;
    TTrips m_trips;
    std::map<int32_t, std::pair<QString, int32_t>> m_routes;  // ID → (title, line's map ID)
    std::map<int32_t, QString> m_stopNames;
    bool m_startMode = true;
};

}  // namespace urbis::directory
