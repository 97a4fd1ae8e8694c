/*
 * Keeps a window over the map as a scale and the map point at its top-left pixel, converts between
 * map units and pixels, and moves the window. Scale changes run through SetScale, which holds the
 * view centre still; FitRect, LoadWindow and MoveTo therefore place the corner first and then call
 * it. A short move at an unchanged scale goes to ScrollImage instead, so that listeners can shift
 * their picture. FlightPlan only computes windows, which ShowFlightStep later hands to MoveTo.
 */
#include "map/view/map_view.h"

#include <algorithm>
#include <cmath>

#include "map/view/geometry.h"

namespace urbis {

// Copies the header's window directly, as no client size or scale handler exists yet. An unusable
// stored scale leaves 100, where K is 1.
TMapView::TMapView(TDataMap& map, bool clampCoordinates) : m_map(map), m_clamp(clampCoordinates) {
    const TMapHeader& h = m_map.Header();
    if (std::isfinite(h.Scale) && h.Scale > 0) m_scale = h.Scale;
    m_xWind = h.XWind;
    m_yWind = h.YWind;
    m_k = m_scale / 100.0;
    m_map.SetViewHooks(this);
}

TMapView::~TMapView() { m_map.SetViewHooks(nullptr); }

void TMapView::SetClientSize(int32_t width, int32_t height) {
    m_clientWidth = std::max(width, 0);
    m_clientHeight = std::max(height, 0);
    m_viewWidth = static_cast<float>(MapUnits(m_clientWidth));
    m_viewHeight = static_cast<float>(MapUnits(m_clientHeight));
}

// The stored corner belongs to the stored scale, so m_scale is set before SetScale measures the
// centre; measured at the old scale, the window would land elsewhere.
void TMapView::LoadWindow(const TMapHeader& header) {
    m_xWind = header.XWind;
    m_yWind = header.YWind;
    // The stored window is a centre at the stored scale (kept when the scale events change it).
    if (std::isfinite(header.Scale) && header.Scale > 0) m_scale = header.Scale;
    // Through SetScale, so that the scale events hear of it and a bad stored scale is refused.
    SetScale(header.Scale);
}

void TMapView::StoreWindow(TMapHeader& header) const {
    header.Scale = m_scale;
    header.XWind = m_xWind;
    header.YWind = m_yWind;
}

void TMapView::ViewChanged() {
    // The view is not the map: its pictures hear of it without the map.
    m_map.ForEachRedrawListener([](TMapRedrawHooks& l) {
        l.ViewDirty();
        l.ViewChanged();
        l.Repaint();
    });
}

// Refreshes the cached view size first, because OutputFactor is a public field and can change
// without a setter call.
TMapPoint TMapView::ViewCentre() {
    m_viewWidth = static_cast<float>(MapUnits(m_clientWidth));
    m_viewHeight = static_cast<float>(MapUnits(m_clientHeight));
    return {XWind() + m_viewWidth / 2, YWind() + m_viewHeight / 2};
}

void TMapView::SetScale(double value) {
    // The handler gets the value by reference and may replace it, so the check has to follow the
    // call.
    if (OnBeforeChangeScale) OnBeforeChangeScale(value);
    // A zero, negative or undefined scale would poison every conversion after it.
    if (!std::isfinite(value) || value <= 0) return;
    // Measured before m_scale changes. With an 800-pixel client and the corner at 0, going from
    // scale 100 to 200 keeps the centre at 400 and moves the corner to 400 - 400 / 2 = 200.
    TMapPoint c = ViewCentre();
    m_scale = value;
    // The handler sees the new Scale(), but still the old K() and corner.
    if (OnChangeScale) OnChangeScale();
    m_viewWidth = static_cast<float>(MapUnits(m_clientWidth));
    m_viewHeight = static_cast<float>(MapUnits(m_clientHeight));
    m_xWind = c.X - m_viewWidth / 2;
    m_yWind = c.Y - m_viewHeight / 2;
    m_k = value * 0.01;
    ViewChanged();
}

void TMapView::SetXWind(float value) {
    m_xWind = value;
    ViewChanged();
}

void TMapView::SetYWind(float value) {
    m_yWind = value;
    ViewChanged();
}

void TMapView::SetOrigin(float x, float y) {
    m_xWind = x;
    m_yWind = y;
    ViewChanged();
}

void TMapView::ScreenToMap(float& x, float& y) const {
    x = static_cast<float>(MapUnits(x) + XWind());
    y = static_cast<float>(MapUnits(y) + YWind());
}

void TMapView::MapToScreen(float& x, float& y) const { Transform().MapToScreen(x, y); }

float TMapView::MouseMapX() const {
    float x = static_cast<float>(m_mouseX), y = static_cast<float>(m_mouseY);
    ScreenToMap(x, y);
    return x;
}

float TMapView::MouseMapY() const {
    float x = static_cast<float>(m_mouseX), y = static_cast<float>(m_mouseY);
    ScreenToMap(x, y);
    return y;
}

int32_t TMapView::MapToScreenPoints(std::span<const TMapPoint> points, TScreenPoint* pixels) const {
    return Transform().MapToScreenPoints(points, pixels);
}

int32_t TMapView::MapToScreenReduced(std::span<const TMapPoint> points, TScreenPoint* pixels) const {
    return Transform().MapToScreenReduced(points, pixels);
}

// The rectangle InView tests against. It is not derived from the corner or scale, so moving the
// view leaves it as it was.
void TMapView::SetViewRect(float left, float top, float right, float bottom) {
    m_viewLeft = left;
    m_viewTop = top;
    m_viewRight = right;
    m_viewBottom = bottom;
}

bool TMapView::InView(int32_t index) const { return m_map.InList(index) && InView(m_map.Object(index)); }

bool TMapView::InView(const TMpxMapObjectMem& rec) const {
    return BoundsMeet(rec, m_viewLeft, m_viewTop, m_viewRight, m_viewBottom);
}

void TMapView::FitRect(float x1, float y1, float x2, float y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    double w = std::fabs(static_cast<double>(x2) - x1), h = std::fabs(static_cast<double>(y2) - y1);
    // A point or a straight line has no extent one way; one unit avoids a division by zero in
    // FitScale.
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    // A 400 x 100 box in an 800 x 600 client fits at 200 by width and 600 by height, so 200 wins.
    // The corner below still uses the current scale, since SetScale keeps the centre.
    const double fit = FitScale(w, h);
    m_xWind = static_cast<float>(x1 + w / 2 - MapUnits(m_clientWidth) / 2);
    m_yWind = static_cast<float>(y1 + h / 2 - MapUnits(m_clientHeight) / 2);
    SetScale(fit);
}

void TMapView::MoveTo(double newScale, float x, float y) {
    TMapPoint c = ViewCentre();
    double k = m_k * OutputFactor;
    double dx = k * (x - c.X), dy = k * (y - c.Y);
    // dx and dy are output pixels from the centre to the target. Less than a client away at the
    // same scale, part of the picture can be reused.
    if (newScale == Scale() && std::fabs(dx) < m_clientWidth && std::fabs(dy) < m_clientHeight) {
        int32_t direction = -1;
        // Up to half a pixel along an axis counts as no movement there: dx = 12.3 with dy = -0.2
        // becomes sdRight by 12.
        if (dx < -0.5) direction = std::fabs(dy) <= 0.5 ? sdLeft : dy < -0.5 ? sdLeftUp : sdLeftDown;
        else if (dx > 0.5) direction = std::fabs(dy) <= 0.5 ? sdRight : dy < -0.5 ? sdRightUp : sdRightDown;
        else if (dy <= -0.5) direction = sdUp;
        else if (dy >= 0.5) direction = sdDown;
        if (direction >= 0)
            ScrollImage(direction, static_cast<int32_t>(std::lround(std::fabs(dx))),
                        static_cast<int32_t>(std::lround(std::fabs(dy))));
        m_map.ForEachRedrawListener([](TMapRedrawHooks& l) {
            l.Repaint();
            l.ViewChanged();
        });
        return;
    }
    if (!std::isfinite(newScale) || newScale <= 0) return;
    m_scale = newScale;
    m_xWind = static_cast<float>(x - MapUnits(m_clientWidth) / 2);
    m_yWind = static_cast<float>(y - MapUnits(m_clientHeight) / 2);
    SetScale(newScale);
}

void TMapView::ScrollImage(int32_t direction, int32_t dx, int32_t dy) {
    if (direction < sdLeft || direction > sdLeftDown) return;
    float mx = static_cast<float>(MapUnits(dx));
    float my = static_cast<float>(MapUnits(dy));
    bool left = direction == sdLeft || direction == sdLeftUp || direction == sdLeftDown;
    bool right = direction == sdRight || direction == sdRightUp || direction == sdRightDown;
    bool up = direction == sdUp || direction == sdLeftUp || direction == sdRightUp;
    bool down = direction == sdDown || direction == sdLeftDown || direction == sdRightDown;
    // The window may pass the map's bounds by a third of the client width, on the vertical axis
    // too. With MinX 0 and a margin of 300, a corner at -290 can't go left by 20, as -310 is
    // beyond -300. A diagonal scroll is refused whole if either axis fails.
    if (m_map.Options.LockScrollOutMap) {
        float margin = static_cast<float>(MapUnits(m_clientWidth) / 3);
        if (left && m_map.MinX() - margin > m_xWind - mx) return;
        if (up && m_map.MinY() - margin > m_yWind - my) return;
        if (right && !(m_map.MaxX() + margin >= m_xWind + m_viewWidth + mx)) return;
        if (down && !(m_map.MaxY() + margin >= m_yWind + m_viewHeight + my)) return;
    }
    // The picture shifts opposite to the window: moving the window left pushes the picture right.
    int32_t px = 0, py = 0;
    if (left) { m_xWind -= mx; px = dx; }
    if (right) { m_xWind += mx; px = -dx; }
    if (up) { m_yWind -= my; py = dy; }
    if (down) { m_yWind += my; py = -dy; }
    // The screen shifts its picture and redraws the strips that came into
    // view; without one, the picture is simply stale.
    m_map.ForEachRedrawListener([px, py](TMapRedrawHooks& l) {
        l.ScrollPicture(px, py);
        l.ViewChanged();
    });
}

// Gives 401 samples: 200 slowing down towards via, 200 speeding up away from it, and the target.
// From 400 via 100, sample 100 has u = 0.5 and gives 100 + 300 * 0.125 = 137.5.
std::vector<double> TMapView::FlightScales(double from, double via, double to) {
    auto round3 = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    std::vector<double> s;
    s.reserve(401);
    for (int k = 0; k < 200; ++k) {
        double u = 1 - k * 0.005;
        s.push_back(round3(via + (from - via) * u * u * u));
    }
    for (int k = 0; k < 200; ++k) {
        double t = k * 0.005;
        s.push_back(round3(via + (to - via) * t * t * t));
    }
    s.push_back(round3(to));
    return s;
}

std::vector<TFlightStep> TMapView::FlightPlan(float x, float y, double newScale, int32_t speed) const {
    const float viewWidth = static_cast<float>(MapUnits(m_clientWidth));
    const float viewHeight = static_cast<float>(MapUnits(m_clientHeight));
    const TMapPoint c{XWind() + viewWidth / 2, YWind() + viewHeight / 2};
    const double ddx = static_cast<double>(x) - c.X, ddy = static_cast<double>(y) - c.Y;
    const double d = std::hypot(ddx, ddy);
    const double s0 = Scale();
    const double fx = std::fabs(ddx) == 0 ? 0.1 : std::fabs(ddx);
    const double fy = std::fabs(ddy) == 0 ? 0.1 : std::fabs(ddy);
    // The turning scale shows both ends at once, but is capped at the current scale so that the
    // flight doesn't begin by zooming in.
    const double s1 = std::min(FitScale(fx, fy), s0);
    const std::vector<double> scales = FlightScales(s0, s1, newScale);
    const size_t n = scales.size();
    // A distance that rounds to zero makes the flight a pure change of scale around the current
    // centre.
    const double unit = std::round(d);
    auto at = [&](size_t i) {
        if (unit == 0) return TFlightStep{scales[i], c};
        // Evenly along the line, the last sample exactly on the target.
        const double along = static_cast<double>(i) / static_cast<double>(n - 1);
        return TFlightStep{scales[i], {static_cast<float>(c.X + ddx * along), static_cast<float>(c.Y + ddy * along)}};
    };
    std::vector<TFlightStep> plan;
    plan.push_back(at(0));
    bool skippedLast = false;
    for (size_t i = 1; i < n; ++i) {
        const TFlightStep& last = plan.back();
        // The step's length in pixels of the scale the view shows then
        // (the interface's, whatever the screen's density).
        const double u = speed * 100.0 / last.Scale;
        const TFlightStep next = at(i);
        const double moved = std::hypot(static_cast<double>(next.Centre.X) - last.Centre.X,
                                        static_cast<double>(next.Centre.Y) - last.Centre.Y);
        // Compares with the last kept step, not the previous sample, so small changes add up until
        // they count. At speed 20 and scale 100, a sample is kept from 20 units away or when its
        // scale differs by more than 10.
        if (moved >= u || std::fabs(next.Scale - last.Scale) > 0.1 * last.Scale) {
            plan.push_back(next);
            skippedLast = false;
        } else {
            skippedLast = true;
        }
    }
    // Without this the plan would stop short whenever the final samples were too close together to
    // keep.
    if (skippedLast) plan.push_back(at(n - 1));
    return plan;
}

}  // namespace urbis
