// «Как добраться»: from and to (an address, a stop, or a point picked on
// the map) and the time of leaving; the journeys found, each a row (leave,
// arrive, rides and changes, minutes on foot) that opens its legs; the
// chosen journey drawn over the map (rides in their route's colour, walks
// dashed) with the map fitted to it.
#pragma once

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPointF>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/journey_planner.h"
#include "directory/journeys.h"

class QPainter;

namespace urbis {
class TMapWidget;
}

namespace urbis::directory {

class TDataHost;
class TMapFocusHost;

class TFrameJourneys : public QWidget {
    Q_OBJECT
public:
    explicit TFrameJourneys(TDataHost& data, TMapFocusHost& focus, QWidget* parent = nullptr);
    ~TFrameJourneys() override;

    // The stop lists from the data; the planner is read at the first search.
    void Fill();
    // Plans from the typed or picked places at the chosen time; false (with
    // the reason in the status line) when a place names nothing.
    bool Find();
    const std::vector<transit::TJourney>& Journeys() const { return m_journeys; }
    // Shows a journey's legs on the map and fits the map to it (-1: none).
    void ShowJourney(int index);
    int ShownJourney() const { return m_shown; }
    // The next left press on the map sets the start (1) or the end (2).
    void PickOnMap(int target);
    // A point of the map as the start (1) or the end (2).
    void SetPoint(int target, float x, float y);
    // Draws the shown journey over the map.
    void PaintJourney(QPainter& p) const;
    // The shown journey as map polylines: (points, ride's colour or none for a walk).
    struct TDrawnLeg {
        std::vector<QPointF> Points;
        bool Ride = false;
        uint32_t Color = 0;
    };
    const std::vector<TDrawnLeg>& DrawnLegs() const { return m_drawn; }

    // Shows or folds the fields and the journeys under the heading.
    void Unfold(bool open);

    QToolButton* Toggle = nullptr;
    QWidget* Body = nullptr;
    QComboBox* From = nullptr;
    QComboBox* To = nullptr;
    QToolButton* FromOnMap = nullptr;
    QToolButton* ToOnMap = nullptr;
    QDateTimeEdit* When = nullptr;
    QToolButton* FindButton = nullptr;
    QTreeWidget* Results = nullptr;
    QLabel* Status = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The journey is drawn only while the panel is seen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<transit::TPlace> PlaceOf(const QComboBox* list, QString* why) const;
    QString StopName(int32_t stop) const;
    QString PlatformName(int32_t platform) const;
    QString RouteTitle(int32_t route) const;
    void ShowResults();
    void SetStatus(const QString& text);

    TDataHost& m_data;
    TMapFocusHost& m_focus;
    QPointer<TMapWidget> m_karta;  // the map drawn over; it may go before the panel
    const QObject* m_kartaObject = nullptr;  // the same, to tell its events without touching it
    std::unique_ptr<TCityJourneys> m_city;
    std::map<int32_t, QString> m_stopNames;
    std::map<int32_t, QString> m_routeTitles;
    std::optional<QPointF> m_points[2];  // picked points of the start and the end
    int m_pickTarget = 0;
    std::vector<transit::TJourney> m_journeys;
    transit::TPlace m_from, m_to;
    int m_shown = -1;
    std::vector<TDrawnLeg> m_drawn;
};

}  // namespace urbis::directory
