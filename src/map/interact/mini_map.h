// The mini-map: the whole map reduced to fit a small window, with a frame
// marking what the map shows; a click or drag in it moves the map there.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <utility>

#include "map/interact/map_widget.h"

namespace urbis {

class TMiniMap : public QWidget {
    Q_OBJECT
public:
    explicit TMiniMap(QWidget* parent = nullptr);
    ~TMiniMap() override;

    // Joins the mini-map to a map (null: none). Every change of the map's
    // view moves the frame from then on.
    void SetMap(TMapWidget* map);
    TMapWidget* Map() const { return m_map; }

    QColor Color = Qt::white;  // the frame's inner stroke and the centre lines
    // Objects the mini-map leaves out (it never shows notes).
    std::function<void(const TMpxMapObjectMem&, bool& visible)> OnFilteredObject;

    // Renders the whole map into the mini-map picture, drawn by the map's
    // own render settings reduced to the mini-map: every category but notes,
    // no extrusion, house numbers or vertex marks. The map is left as it is.
    void RenderSmallView();
    // The settings RenderSmallView draws with.
    TMapRenderSettings SmallViewSettings() const;
    // Redraws the frame of the map's current view over the picture.
    void UpdateFrame();
    // Moves the map's view so that the map point under this pixel is its centre.
    void CentreFrom(QPoint pixel);

    // The frame of the map's view in mini-map pixels (for the tests and the paint).
    QRect FrameRect() const;
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    struct Fit {
        double Scale = 0, Left = 0, Top = 0;
    };
    bool CanShow() const;
    Fit Fitting(QSize size) const;

    // Hears the map's view changes while joined.
    struct TFrameFollower : TMapRedrawHooks {
        TMiniMap* Owner = nullptr;
        void ViewChanged() override { Owner->UpdateFrame(); }
        void ScrollPicture(int32_t, int32_t) override {}
    };

    TMapWidget* m_map = nullptr;
    TFrameFollower m_follower;
    QImage m_picture;
    QSize m_rendered;
    // What the picture was drawn from: a map with other objects or extents is drawn again.
    int32_t m_renderedCount = -1;
    std::array<float, 4> m_renderedExtents{};
    // And the raster layer it showed, at which of its revisions.
    std::pair<const TMpxHugeBitmap*, uint64_t> m_renderedRaster{nullptr, 0};
    std::pair<const TMpxHugeBitmap*, uint64_t> RasterState() const;
    bool m_pressed = false, m_busy = false;
};

}  // namespace urbis
