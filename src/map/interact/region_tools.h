// Selecting objects by a region: iRegion draws a polygon with clicks, its
// last vertex following the mouse; iRegionRect drags a rectangle. While the
// region changes the selection list follows it (OnRegion); finishing it
// fires OnAfterRegion and drops the region. The selection rule itself is
// TMapEditor::SelectRegion.
#pragma once

#include <vector>

#include "map/interact/map_tool.h"

namespace urbis {

class TRegionToolBase : public TMapTool {
public:
    using TMapTool::TMapTool;
    void Deactivate() override { Clear(); }
    void Paint(QPainter& p) override;
    // The region's vertices, map units; empty when none is drawn.
    const std::vector<TMapPoint>& Region() const { return m_region; }

protected:
    // The selection list after the region changed, told to the host.
    void Select();
    // The selection, told as finished (and first as changed, when asked); the region goes.
    void Finish(bool tellRegion);
    void Clear();

    std::vector<TMapPoint> m_region;
};

// Left presses add vertices (the first one three: the start, a fixed second
// and the one under the mouse); the cancel gesture (a right press or a
// double click, as set) finishes.
class TRegionTool : public TRegionToolBase {
public:
    explicit TRegionTool(TMapWidget& widget);
    void Press(const TMapToolEvent& e) override;
    void Move(const TMapToolEvent& e) override;
    void DoubleClick(const TMapToolEvent& e) override;
};

// A left press starts the rectangle, moves with the left button pressed
// last drag its opposite corner, the release finishes.
class TRegionRectTool : public TRegionToolBase {
public:
    explicit TRegionRectTool(TMapWidget& widget);
    void Press(const TMapToolEvent& e) override;
    void Move(const TMapToolEvent& e) override;
    void Release(const TMapToolEvent& e) override;
    bool TakesDoubleClicks() const override { return false; }
};

}  // namespace urbis
