// TMapFocus: the one place that brings things on the map to the user's eye —
// locating a building by its typed address, showing an address, flying to
// found objects, bringing a point or a rectangle into view, and blinking.
// It owns the blink's timers and the flight, an animation driven by a timer
// that changes only the view: the window stays responsive while it runs, and
// its frames are drawn by the fast back-end through the painter's settings.
// Texts come in as QString and are turned into the map's code page here, once.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "map/model/map_types.h"
#include "map/view/map_view.h"

namespace urbis {

class TMapWidget;

class TMapFocus : public QObject {
    Q_OBJECT
public:
    explicit TMapFocus(TMapWidget& karta, QObject* parent = nullptr);
    ~TMapFocus() override;
    TMapFocus(const TMapFocus&) = delete;
    TMapFocus& operator=(const TMapFocus&) = delete;

    // ---- settings ----
    // Flights on: things are flown to; off: the view jumps.
    bool FlightsOn() const { return m_flightsOn; }
    void SetFlightsOn(bool on) { m_flightsOn = on; }
    // Pixels a flight's step moves at least.
    int FlySpeed() const { return m_flySpeed; }
    void SetFlySpeed(int speed) { m_flySpeed = speed > 0 ? speed : 1; }
    // The project's scale for showing found objects.
    double FindScale = 800;
    // How long found objects blink.
    int BlinkSeconds = 3;

    // ---- what the panels ask for ----
    // The building at a typed street and house (by words), brought into view
    // a little short of filling it; -1 when the map has none.
    int32_t LocateBuilding(const QString& street, const QString& house);
    // Every building at the address (exact names), flown to and made current
    // and blinking; false when the map has none (nothing moves then).
    bool ShowAddress(const QString& street, const QString& house);
    // Brings found objects into view when they are out of sight (less a
    // margin of 100 pixels) or the map is too small to see them.
    void FlyToFound(const std::vector<int32_t>& indexes, double targetScale);
    // A map point at a scale: a flight when flights are on, else a jump.
    void BringIntoView(float x, float y, double scale);
    // A map rectangle into view, as large as the window holds it but no
    // larger than maxScale.
    void BringRectIntoView(const TMapBox& box, double maxScale);
    // The objects blink for BlinkSeconds (from the end of a flight under
    // way, so that they blink where the user can see them); empty: nothing blinks.
    void StartBlink(const std::vector<int32_t>& indexes);
    void StopBlink();
    bool Blinking() const;

    // ---- the flight ----
    bool Flying() const { return !m_plan.empty(); }
    // The flight ends where it is now (a press, a turn of the wheel or a key does this too).
    void StopFlight();
    // Milliseconds each step of a flight is due after the one before it.
    static constexpr int kStepMilliseconds = 10;
    // Milliseconds between animation frames (a frame shows the step due then).
    static constexpr int kFrameMilliseconds = 15;
    // Around a flight (the city's drawing leaves out texts while it runs).
    std::function<void(bool flying)> OnFlying;

    // ---- time ----
    // Milliseconds since some start; the steady clock unless a test sets its own
    // (and then calls FlightFrame and BlinkTick itself).
    std::function<int64_t()> Now;
    // One animation frame: the view at the step due now; the last ends the flight.
    void FlightFrame();
    // One blink period: the blink's phase turns, or the blink ends when its time is up.
    void BlinkTick();
    // The map's code page for a typed text.
    static std::string MapText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartFlight(std::vector<TFlightStep> plan);
    void EndFlight();

    TMapWidget& m_karta;
    bool m_flightsOn = false;
    int m_flySpeed = 60;
    std::vector<TFlightStep> m_plan;
    size_t m_shown = 0;      // the step the view shows
    int64_t m_started = 0;   // when the flight began (Now)
    QTimer m_frameTimer;
    QTimer m_blinkTimer;     // the blink's period
    int64_t m_blinkEnds = 0; // when the blink stops (Now)
    std::vector<int32_t> m_blinkOnArrival;
    QElapsedTimer m_clock;
};

}  // namespace urbis
