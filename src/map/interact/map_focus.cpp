/*
 * Moves the map's view to buildings, points and rectangles and makes found objects blink. A
 * request becomes a centre and a scale, which either makes the view jump or becomes a plan of
 * steps that FlightFrame plays on a timer; a non-empty m_plan is what counts as flying.
 * StartFlight and EndFlight bracket the painter's FastFrames setting and the OnFlying calls.
 * Blinking asked for during a flight waits in m_blinkOnArrival until EndFlight, so a caller starts
 * the movement first and the blink second.
 */
#include "map/interact/map_focus.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

#include "map/interact/map_widget.h"
#include "map/model/categories.h"
#include "map/model/cp1251.h"

namespace urbis {

// The clock starts before Now can be called, since Now reads it. The blink period is taken from
// the search once, here, so a later change of TimerInterval does not reach the timer.
TMapFocus::TMapFocus(TMapWidget& karta, QObject* parent) : QObject(parent), m_karta(karta) {
    m_clock.start();
    Now = [this] { return static_cast<int64_t>(m_clock.elapsed()); };
    m_frameTimer.setInterval(kFrameMilliseconds);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { FlightFrame(); });
    m_blinkTimer.setInterval(m_karta.Search().TimerInterval);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] { BlinkTick(); });
    // Input during a flight ends it where it is: the user has taken the map back.
    m_karta.installEventFilter(this);
}

// The map widget must outlive this object, because both lines here still use it. A flight cut off
// by destruction would otherwise leave the painter in fast frames.
TMapFocus::~TMapFocus() {
    m_karta.removeEventFilter(this);
    m_karta.Painter().FastFrames = false;
}

std::string TMapFocus::MapText(const QString& text) { return cp1251::FromUtf8(text.trimmed().toStdString()); }

// The event goes on to the base class in either case, so the press or key that ends a flight still
// does its own work on the map.
bool TMapFocus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_karta && Flying()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::Wheel:
            case QEvent::KeyPress:
                StopFlight();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- finding and showing --------------------------------------------------------------------------

int32_t TMapFocus::LocateBuilding(const QString& street, const QString& house) {
    TDataMap& map = m_karta.Map();
    const int32_t found = m_karta.Search().FindAddressWords(-1, {}, MapText(street), MapText(house));
    if (found < 0) return -1;
    // A little short of the scale at which the building fills the view.
    const auto b = BoundsCorners(map.Object(found));
    const double w = std::max(1.0, static_cast<double>(b[2].X) - b[0].X), h = std::max(1.0, static_cast<double>(b[2].Y) - b[0].Y);
    const TMapView& view = m_karta.View();
    const double fill = view.FitScale(w, h);
    // At the default FindScale of 800, a fill scale of 1000 gives min(920, 800) = 800, and one of
    // 500 gives 460.
    BringIntoView((b[0].X + b[2].X) / 2, (b[0].Y + b[2].Y) / 2, std::min(fill * 0.92, FindScale));
    return found;
}

bool TMapFocus::ShowAddress(const QString& street, const QString& house) {
    StopBlink();
    if (street.trimmed().isEmpty() && house.trimmed().isEmpty()) return false;
    TDataMap& map = m_karta.Map();
    const int32_t first = m_karta.Search().FindAddress(-1, {}, MapText(street), MapText(house));
    if (first < 0) return false;
    const std::vector<int32_t> found = m_karta.Search().FoundList();
    const double targetScale = std::max(FindScale, 2.0);
    if (m_flightsOn) {
        FlyToFound(found, targetScale);
    } else {
        m_karta.Search().ShowFound(found, targetScale);
        m_karta.RequestRedraw();
    }
    map.EditObject(found.front());
    StartBlink(found);
    return true;
}

void TMapFocus::FlyToFound(const std::vector<int32_t>& indexes, double targetScale) {
    TMapView& view = m_karta.View();
    TDataMap& map = m_karta.Map();
    std::vector<TMapPoint> centres;
    for (int32_t i : indexes) {
        if (!map.InList(i)) continue;
        const auto b = BoundsCorners(map.Object(i));
        centres.push_back({(b[0].X + b[2].X) / 2, (b[0].Y + b[2].Y) / 2});
    }
    if (centres.empty()) return;
    // In sight means inside the view less a margin of 100 pixels of the
    // scale (the view's own are the device's).
    const float margin = 100 * view.OutputFactor;
    float x0 = margin, y0 = margin, x1 = view.ClientWidth() - margin, y1 = view.ClientHeight() - margin;
    view.ScreenToMap(x0, y0);
    view.ScreenToMap(x1, y1);
    // ScreenToMap rewrites the corners in place, and the min and max put them in order whichever
    // way the map's axes run against the screen's.
    const float left = std::min(x0, x1), right = std::max(x0, x1), top = std::min(y0, y1), bottom = std::max(y0, y1);
    bool outside = false;
    float minX = centres[0].X, maxX = minX, minY = centres[0].Y, maxY = minY;
    for (const TMapPoint& c : centres) {
        outside = outside || c.X < left || c.X > right || c.Y < top || c.Y > bottom;
        minX = std::min(minX, c.X), maxX = std::max(maxX, c.X);
        minY = std::min(minY, c.Y), maxY = std::max(maxY, c.Y);
    }
    const float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    // With FindScale at 800 the map counts as too small below 640. At 640 or above, one centre
    // outside the margins is enough to move the view, and the target is the middle of the box
    // around all the centres.
    const bool tooSmall = view.Scale() < FindScale * 0.8;
    if (!tooSmall && !outside) return;
    if (m_flightsOn) {
        StartFlight(view.FlightPlan(cx, cy, targetScale, m_flySpeed));
    } else {
        StopFlight();
        view.MoveTo(tooSmall ? 40 : 30, cx, cy);
        m_karta.RequestRedraw();
    }
}

void TMapFocus::BringIntoView(float x, float y, double scale) {
    if (m_flightsOn) {
        StartFlight(m_karta.View().FlightPlan(x, y, scale, m_flySpeed));
    } else {
        // Flights may have been switched off while one was running; without this its next frame
        // would overwrite the jump.
        StopFlight();
        m_karta.View().MoveTo(scale, x, y);
        m_karta.RequestRedraw();
    }
}

void TMapFocus::BringRectIntoView(const TMapBox& box, double maxScale) {
    const TMapView& view = m_karta.View();
    const double w = std::max(1.0, static_cast<double>(box.MaxX) - box.MinX);
    const double h = std::max(1.0, static_cast<double>(box.MaxY) - box.MinY);
    const double fit = view.FitScale(w, h);
    BringIntoView((box.MinX + box.MaxX) / 2, (box.MinY + box.MaxY) / 2, std::min(fit, maxScale));
}

// ---- blinking ------------------------------------------------------------------------------------

void TMapFocus::StartBlink(const std::vector<int32_t>& indexes) {
    TMapSearch& search = m_karta.Search();
    search.ClearBlink();
    m_blinkOnArrival.clear();
    if (Flying() && !indexes.empty()) {
        m_blinkOnArrival = indexes;
        m_blinkTimer.stop();
        return;
    }
    search.SetBlink(indexes);
    if (indexes.empty()) {
        m_blinkTimer.stop();
        return;
    }
    m_blinkEnds = Now() + std::max(1, BlinkSeconds) * 1000;
    m_blinkTimer.start();
}

void TMapFocus::StopBlink() {
    m_blinkTimer.stop();
    m_blinkOnArrival.clear();
    m_karta.Search().ClearBlink();
}

bool TMapFocus::Blinking() const { return !m_karta.Search().BlinkList().empty(); }

void TMapFocus::BlinkTick() {
    if (Now() >= m_blinkEnds) return StopBlink();
    m_karta.Search().BlinkTick();
    if (!Blinking()) m_blinkTimer.stop();
}

// ---- the flight ----------------------------------------------------------------------------------

void TMapFocus::StartFlight(std::vector<TFlightStep> plan) {
    // Taken before m_plan is replaced, because Flying() reads m_plan. A flight that replaces
    // another does not call OnFlying(true) again, and an empty plan ends the flight it replaces.
    const bool wasFlying = Flying();
    m_plan = std::move(plan);
    m_shown = 0;
    m_started = Now();
    if (m_plan.empty()) {
        if (wasFlying) EndFlight();
        return;
    }
    // Frames are drawn by the fast back-end without house numbers: through
    // the painter's settings, the map's own options untouched.
    m_karta.Painter().FastFrames = true;
    if (!wasFlying && OnFlying) OnFlying(true);
    m_karta.View().ShowFlightStep(m_plan.front());
    m_karta.update();
    m_frameTimer.start();
}

void TMapFocus::FlightFrame() {
    if (!Flying()) return;
    const int64_t elapsed = std::max<int64_t>(0, Now() - m_started);
    // The step due now: a slow frame skips the steps it took the time of, so
    // a flight lasts as long on a slow screen as on a fast one.
    const size_t due = std::min(m_plan.size() - 1, static_cast<size_t>(elapsed / kStepMilliseconds));
    // At 45 ms the step due is 45 / 10 = 4. The view is touched only when that is later than the
    // step shown, so two frames within one step draw once.
    if (due > m_shown) {
        m_shown = due;
        m_karta.View().ShowFlightStep(m_plan[due]);
        m_karta.update();
    }
    if (m_shown + 1 >= m_plan.size()) EndFlight();
}

void TMapFocus::StopFlight() {
    if (Flying()) EndFlight();
}

void TMapFocus::EndFlight() {
    m_frameTimer.stop();
    // Clearing the plan makes Flying() false before the callback and StartBlink below; otherwise
    // StartBlink would put the blink off again.
    m_plan.clear();
    m_shown = 0;
    m_karta.Painter().FastFrames = false;
    // The last frame again, with the full drawing.
    m_karta.RequestRedraw();
    if (OnFlying) OnFlying(false);
    // StartBlink clears m_blinkOnArrival before it uses its argument, so the list is moved into a
    // temporary instead of being passed by reference.
    if (!m_blinkOnArrival.empty()) StartBlink(std::vector<int32_t>(std::move(m_blinkOnArrival)));
}

}  // namespace urbis
