// Render settings are a value: a job handed to a worker thread draws the
// city as it looked when the settings were made, while the window goes on
// changing its style.
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <thread>

#include "map/model/categories.h"
#include "map/render/city_style.h"
#include "map/render/map_painter.h"
#include "map/render/render_job.h"
#include "map/render/text_measurer.h"

namespace urbis {
namespace {

class SnapshotTest : public ::testing::Test {
protected:
    SnapshotTest() {
        map.SetTextMeasurer(&measurer);
        view.SetClientSize(200, 150);
        city.Attach(map, painter);
        map.Options.mpLocked = false;
        // A map banner (shown while logos are) and a route line (shown when chosen).
        AddRect(20, 20, 60, 60, 0x0000FF, category::kMapBanner);
        map.AppendObject();
        map.Buffer().Kind = cLine;
        map.Buffer().Category = category::kRouteLine;
        map.Buffer().Pen.Color = 0xFF0000;
        map.Buffer().Pen.Width = 6;
        map.SetPoint(0, 100, 120);
        map.SetPoint(1, 190, 120);
        map.PostObject();
        route = map.Object(map.CurrentIndex()).ID;
    }

    void AddRect(float x, float y, float w, float h, int32_t brush, int32_t category) {
        map.AppendObject();
        auto& b = map.Buffer();
        b.Kind = cPolygon;
        b.Category = category;
        b.Brush.Color = brush;
        b.Brush.Style = 0;
        map.SetPoint(0, x, y);
        map.SetPoint(1, x + w, y);
        map.SetPoint(2, x + w, y + h);
        map.SetPoint(3, x, y + h);
        map.PostObject();
    }

    QImage Draw(const TMapRenderSettings& s) {
        QImage image(s.Size, QImage::Format_RGB32);
        QPainter p(&image);
        TMapRenderJob(map, s, nullptr, &search.Index()).Render(p);
        return image;
    }

    TQtTextMeasurer measurer;
    TDataMap map;
    TMapView view{map};
    TMapSearch search{map, view};
    TCityStyle city;
    TMapPainter painter{map, view, search};
    int32_t route = -1;
};

TEST_F(SnapshotTest, AWorkerDrawsTheStyleAsItWasWhileTheWindowChangesIt) {
    city.State.SelectedRouteMapID = route;
    const TMapRenderSettings settings = painter.Settings();
    const QImage before = Draw(settings);
    ASSERT_EQ(before.pixelColor(50, 50), QColor(Qt::red)) << "the banner shows";
    ASSERT_EQ(before.pixelColor(150, 120), QColor(Qt::blue)) << "the chosen route shows";

    // The window hides banners and drops the route before the worker starts,
    // and goes on changing its state while it draws.
    city.State.LogosVisible = false;
    city.State.SelectedRouteMapID = -1;
    std::atomic<bool> done = false;
    QImage onWorker;
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i) onWorker = Draw(settings);
        done = true;
    });
    for (int i = 0; !done; ++i) {
        city.State.SelectedRouteMapID = i % 2 ? -1 : route + 1;
        city.State.Flying = i % 3 == 0;
        city.State.SelectedHouse = std::string(static_cast<size_t>(i % 40), '1');
    }
    worker.join();
    EXPECT_EQ(onWorker, before);

    // Settings made now follow the style as it is now.
    city.State.LogosVisible = false;
    city.State.SelectedRouteMapID = -1;
    const QImage after = Draw(painter.Settings());
    EXPECT_NE(after.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_NE(after.pixelColor(150, 120), QColor(Qt::blue));
}

}  // namespace
}  // namespace urbis
