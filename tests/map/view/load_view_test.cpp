// What loading a map means for its view and its grid: the stored window is
// restored through the view (or the whole map fitted), the view's scale
// handler has its say, and a grid follows texts measured after the load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/model/byte_reader.h"
#include "map/model/data_map.h"
#include "map/model/map_stream.h"
#include "map/view/map_index.h"
#include "map/view/map_view.h"
#include "sample_city.h"

namespace urbis {
namespace {

// A stored map whose view is scale 7.5 at (1000, 2000) and whose one object
// covers (100, 100)..(500, 400).
std::vector<uint8_t> StoredViewStream() {
    TDataMap source;
    source.AppendObject();
    source.Buffer().Kind = cPolygon;
    for (auto [i, x, y] : {std::tuple{0, 100.f, 100.f}, {1, 500.f, 100.f}, {2, 500.f, 400.f}, {3, 100.f, 400.f}})
        source.SetPoint(i, x, y);
    source.PostObject();
    source.RecalcExtents();
    source.Header().Scale = 7.5;
    source.Header().XWind = 1000;
    source.Header().YWind = 2000;
    return WriteMapStream(source);
}

TLoadReport Load(TDataMap& map, const std::vector<uint8_t>& stream) {
    ByteSource source(stream);
    return map.LoadMap(source, false);
}

TEST(LoadingAView, TheStoredScaleAndWindowAreRestored) {
    TDataMap map;
    TMapView view(map);
    view.SetClientSize(800, 400);
    ASSERT_TRUE(Load(map, StoredViewStream()).Ok);
    EXPECT_DOUBLE_EQ(view.Scale(), 7.5);
    EXPECT_NEAR(view.XWind(), 1000.0f, 1e-2);
    EXPECT_NEAR(view.YWind(), 2000.0f, 1e-2);
}

// The window is the view's: moving it leaves the stored header alone, a
// second view of the same map keeps its own, and only a save gives it back.
TEST(LoadingAView, TheViewOwnsItsWindowAndGivesItBackOnlyWhenSaved) {
    TDataMap map;
    TMapView view(map);
    view.SetClientSize(800, 400);
    ASSERT_TRUE(Load(map, StoredViewStream()).Ok);
    view.SetScale(30);
    view.SetOrigin(-5, 6);
    EXPECT_DOUBLE_EQ(map.Header().Scale, 7.5);
    EXPECT_FLOAT_EQ(map.Header().XWind, 1000);
    EXPECT_FLOAT_EQ(map.Header().YWind, 2000);
    TMapView other(map);
    EXPECT_DOUBLE_EQ(other.Scale(), 7.5) << "a new view starts from the stored window";
    other.SetScale(2);
    EXPECT_DOUBLE_EQ(view.Scale(), 30) << "views do not share a window";

    view.StoreWindow(map.Header());
    TDataMap reread;
    TMapView rereadView(reread);
    rereadView.SetClientSize(800, 400);
    ASSERT_TRUE(Load(reread, WriteMapStream(map)).Ok);
    EXPECT_DOUBLE_EQ(rereadView.Scale(), 30);
    EXPECT_FLOAT_EQ(rereadView.XWind(), -5);
    EXPECT_FLOAT_EQ(rereadView.YWind(), 6);
}

TEST(LoadingAView, TheWholeMapAfterLoadIgnoresTheStoredView) {
    TDataMap map;
    TMapView view(map);
    view.SetClientSize(800, 400);
    map.Options.mpAllMapAfterLoad = true;
    ASSERT_TRUE(Load(map, StoredViewStream()).Ok);
    // 400 x 300 units into 800 x 400 pixels: the height decides.
    EXPECT_NEAR(view.Scale(), 100.0 * 400 / 300, 1e-6);
    const TMapPoint c = view.ViewCentre();
    EXPECT_NEAR(c.X, 300.0f, 1e-2);
    EXPECT_NEAR(c.Y, 250.0f, 1e-2);
    EXPECT_NEAR(view.XWind(), 0.0f, 1e-2);
    EXPECT_NEAR(view.YWind(), 100.0f, 1e-2);
}

TEST(LoadingAView, AScaleChangedByTheHandlerKeepsTheStoredCentre) {
    TDataMap map;
    TMapView view(map);
    view.SetClientSize(800, 400);
    view.OnBeforeChangeScale = [](double& s) {
        if (s == 7.5) s = 15;
    };
    ASSERT_TRUE(Load(map, StoredViewStream()).Ok);
    EXPECT_DOUBLE_EQ(view.Scale(), 15.0);
    const TMapPoint c = view.ViewCentre();
    EXPECT_NEAR(c.X, 1000 + 800 * 100 / 7.5 / 2, 1e-1);
    EXPECT_NEAR(c.Y, 2000 + 400 * 100 / 7.5 / 2, 1e-1);
}

// The view is set back to 100 at the start of a load and to the stored scale
// at its end, between the map's own events.
TEST(LoadingAView, EventsFireInOrder) {
    TDataMap source;
    for (int32_t i = 0; i < 150; ++i) {
        source.AppendObject();
        source.Buffer().Kind = cPixel;
        source.SetPoint(0, 1, 1);
        source.PostObject();
    }
    source.Header().Scale = 25;
    const std::vector<uint8_t> stream = WriteMapStream(source);

    TDataMap map;
    TMapView view(map);
    view.SetClientSize(640, 480);
    std::vector<std::string> events;
    map.OnBeforeLoad = [&] { events.push_back("before-load"); };
    map.OnAfterLoad = [&] { events.push_back("after-load"); };
    map.OnProgress = [&](int32_t p) { events.push_back("progress " + std::to_string(p)); };
    view.OnChangeScale = [&] { events.push_back("scale " + std::to_string(view.Scale())); };
    ASSERT_TRUE(Load(map, stream).Ok);
    // The read reports its progress and leaves the map alone; then the map is
    // replaced: cleared (the view back at 100) and given the stored window.
    const std::vector<std::string> expected = {"progress 67", "progress 100", "before-load", "scale 100.000000",
                                               "scale 25.000000", "after-load"};
    EXPECT_EQ(events, expected);
}

// Sizes texts by a fixed rule, so that measured and unmeasured bounds differ.
struct WideLetters : TTextMeasurer {
    TTextExtent Measure(std::string_view, int32_t height, std::string_view text) override {
        return {0.6 * height * static_cast<double>(text.size()), 1.2 * height};
    }
};

// A read made on its own (on a worker thread, say) with the window's fonts
// gives the texts the bounds a load into the window gives them, and the
// window's grid index finds them where they are.
TEST(LoadingAView, AReadWithTheWindowsFontsIsAdoptedAsALoadOfItsOwn) {
    TDataMap original;
    BuildSampleCity(original, TSampleCityOptions{3000, 11, true});
    const std::vector<uint8_t> stream = WriteMapStream(original);
    WideLetters measurer;
    TDataMap reference, map;
    reference.SetTextMeasurer(&measurer);
    ASSERT_TRUE(Load(reference, stream).Ok);

    map.SetTextMeasurer(&measurer);
    TMpxMapIndex grid(map);
    map.SetIndexHooks(&grid);
    grid.SetActive(true);
    ByteSource source(stream);
    TReadOptions options;
    options.Measurer = &measurer;
    TLoadedMap loaded = ReadMap(source, options);
    ASSERT_TRUE(loaded.Report.Ok);
    EXPECT_EQ(map.ObjectCount(), 0) << "reading leaves every map alone";
    ASSERT_TRUE(map.Adopt(std::move(loaded)).Ok);
    int texts = 0;
    for (int32_t i = 0; i < map.ObjectCount(); ++i) {
        texts += map.Object(i).Kind == cText;
        ASSERT_TRUE(map.Object(i).Box == reference.Object(i).Box && BoundsCorners(map.Object(i)) == BoundsCorners(reference.Object(i)))
            << "object " << i;
    }
    ASSERT_GT(texts, 0);
    EXPECT_EQ(map.MinX(), reference.MinX());
    EXPECT_EQ(map.MaxY(), reference.MaxY());
    TMpxMapIndex fresh(map);
    fresh.SetActive(true);
    for (int32_t i = 0; i < map.ObjectCount(); ++i) {
        const TMapBox box = BoundsBox(map.Object(i));
        const std::vector<int32_t> kept = grid.Query(box.MinX, box.MinY, box.MaxX, box.MaxY);
        ASSERT_EQ(kept, fresh.Query(box.MinX, box.MinY, box.MaxX, box.MaxY)) << "object " << i;
    }
    map.SetIndexHooks(nullptr);
}

}  // namespace
}  // namespace urbis
