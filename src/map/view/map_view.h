// The view window over the map: scale, origin, the conversions between map
// units and screen pixels, and the operations that move the view.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>

#include "map/model/data_map.h"
#include "map/view/view_transform.h"

namespace urbis {

// One window of a flight: the view centred on Centre at Scale.
struct TFlightStep {
    double Scale = 100;
    TMapPoint Centre;
};

enum TScrollDirection : int32_t {
    sdLeft = 0, sdUp = 1, sdRight = 2, sdDown = 3,
    sdLeftUp = 4, sdRightUp = 5, sdRightDown = 6, sdLeftDown = 7,
};

class TMapView : public TMapViewHooks {
public:
    // `clampCoordinates` selects the mode for graphics layers with 16-bit
    // coordinates: every pixel is kept inside -16000..16000.
    explicit TMapView(TDataMap& map, bool clampCoordinates = false);
    ~TMapView() override;
    TMapView(const TMapView&) = delete;
    TMapView& operator=(const TMapView&) = delete;

    TDataMap& Map() { return m_map; }
    void SetClientSize(int32_t width, int32_t height);
    int32_t ClientWidth() const { return m_clientWidth; }
    int32_t ClientHeight() const { return m_clientHeight; }

    // The view's own window: taken from the stored header when a map is
    // loaded or cleared (LoadWindow), given back to it only when saved (StoreWindow).
    double Scale() const { return m_scale; }
    double K() const { return m_k; }
    float XWind() const { return m_xWind; }
    float YWind() const { return m_yWind; }
    // Map units that many pixels of this view span: its pixels are output
    // pixels, OutputFactor of them to one pixel of the scale.
    double MapUnits(double pixels) const { return pixels * 100.0 / (m_scale * OutputFactor); }
    // The scale at which a box of w x h map units just fills the client.
    double FitScale(double w, double h) const {
        return std::min(m_clientWidth * 100.0 / w, m_clientHeight * 100.0 / h) / OutputFactor;
    }
    float ViewWidth() const { return m_viewWidth; }
    float ViewHeight() const { return m_viewHeight; }
    // Output pixels to one pixel of the scale: a high-density screen's device
    // pixel ratio, so that a scale shows the same area on every screen, at
    // its density. The client size and all pixel arguments are output pixels.
    float OutputFactor = 1.0f;

    // Values that are not finite or not above 0 are ignored.
    void SetScale(double value);
    void SetXWind(float value);
    void SetYWind(float value);
    // Both corners at once, with one notice to the pictures.
    void SetOrigin(float x, float y);
    void LoadWindow(const TMapHeader& header) override;
    void StoreWindow(TMapHeader& header) const;

    // The conversion the view stands for now (with OutputFactor).
    TViewTransform Transform() const { return {m_k * OutputFactor, XWind(), YWind(), m_clamp}; }
    void ScreenToMap(float& x, float& y) const;
    void MapToScreen(float& x, float& y) const;
    // Exact conversion (Bézier control points): one pixel per point.
    int32_t MapToScreenPoints(std::span<const TMapPoint> points, TScreenPoint* pixels) const;
    // Conversion that drops points within one pixel of the last kept one.
    int32_t MapToScreenReduced(std::span<const TMapPoint> points, TScreenPoint* pixels) const;

    void SetMousePosition(int32_t x, int32_t y) { m_mouseX = x; m_mouseY = y; }
    float MouseMapX() const;
    float MouseMapY() const;

    TMapPoint ViewCentre();
    void SetViewRect(float left, float top, float right, float bottom);
    bool InView(int32_t index) const;
    bool InView(const TMpxMapObjectMem& rec) const;

    void FitRect(float x1, float y1, float x2, float y2) override;
    void MoveTo(double newScale, float x, float y);
    void ScrollImage(int32_t direction, int32_t dx, int32_t dy);
    // The windows of a flight from this view's window to (x, y) at newScale:
    // out until both ends are in view, along the line, and in again. A step
    // moves at least `speed` pixels or changes the scale by a tenth; the last
    // lands on the target. Playing them (ShowFlightStep, one per animation
    // frame) is the caller's: the view only computes them.
    std::vector<TFlightStep> FlightPlan(float x, float y, double newScale, int32_t speed) const;
    // The view at one step of a flight: a scroll by whole pixels when only
    // the position changed, else a new window.
    void ShowFlightStep(const TFlightStep& step) { MoveTo(step.Scale, step.Centre.X, step.Centre.Y); }

    // The scale profile of a flight: two cubic ease segments, then the target.
    static std::vector<double> FlightScales(double from, double via, double to);

    std::function<void(double& newScale)> OnBeforeChangeScale;
    std::function<void()> OnChangeScale;
    std::function<void()> OnBeforeScroll;
    std::function<void()> OnAfterScroll;

private:
    void ViewChanged();

    TDataMap& m_map;
    bool m_clamp;
    double m_scale = 100;
    float m_xWind = 0, m_yWind = 0;
    int32_t m_clientWidth = 0, m_clientHeight = 0;
    double m_k = 1.0;
    float m_viewWidth = 0, m_viewHeight = 0;
    float m_viewLeft = 0, m_viewTop = 0, m_viewRight = 0, m_viewBottom = 0;
    int32_t m_mouseX = 0, m_mouseY = 0;
};

}  // namespace urbis
