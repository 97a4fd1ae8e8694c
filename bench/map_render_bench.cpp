// Drawing a city-sized map at 1920 x 1080: full redraws at street level and
// of the whole city with both back-ends, scrolling by shifting against a full
// redraw of the same view, and choosing what to draw against drawing it.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>

#include "map/render/map_painter.h"
#include "map/render/text_measurer.h"
#include "sample_city.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kObjects = 200000;

struct City {
    urbis::TQtTextMeasurer measurer;
    urbis::TDataMap map;
    urbis::TMapView view{map};
    urbis::TMapSearch search{map, view};
    urbis::TMapPainter painter{map, view, search};
    City() {
        map.SetTextMeasurer(&measurer);
        urbis::BuildSampleCity(map, {.ObjectCount = kObjects, .Seed = 3, .WithPictures = true});
        view.SetClientSize(1920, 1080);
        search.SetUseIndex(true);
    }
    void Show(bool wholeCity, bool quality) {
        map.Options.UseGDIPlus = quality;
        painter.OptionsChanged();
        if (wholeCity) {
            view.FitRect(map.MinX(), map.MinY(), map.MaxX(), map.MaxY());
        } else {
            // A street-level view of the generated city (whose blocks are
            // sparser than a real centre's): about 4 x 2 blocks.
            view.SetScale(60);
            map.Header().XWind = -1600;
            map.Header().YWind = -900;
        }
    }
};

City& TheCity() {
    static City city;
    return city;
}

void BM_FullRedraw(benchmark::State& state) {
    City& c = TheCity();
    c.Show(state.range(0) == 1, state.range(1) == 1);
    double lists = 0, drawing = 0;
    for (auto _ : state) {
        c.painter.FullRedraw();
        lists += c.painter.LastListSeconds;
        drawing += c.painter.LastDrawSeconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = (lists + drawing) * 1000 / n;
    state.counters["choose_ms"] = lists * 1000 / n;
    state.counters["draw_ms"] = drawing * 1000 / n;
    state.counters["choose_share"] = lists / (lists + drawing);
    state.SetLabel(std::string(state.range(0) ? "whole city" : "street level") + (state.range(1) ? ", quality" : ", fast"));
}
BENCHMARK(BM_FullRedraw)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// A 50-pixel scroll by shifting, and a full redraw of the view it ends at, in turn.
void BM_ScrollVersusFullRedraw(benchmark::State& state) {
    City& c = TheCity();
    c.Show(state.range(0) == 1, state.range(1) == 1);
    c.painter.FullRedraw();
    double scroll = 0, full = 0;
    int direction = 2;
    for (auto _ : state) {
        auto t0 = Clock::now();
        c.view.ScrollImage(direction, 50, 0);
        auto t1 = Clock::now();
        c.painter.FullRedraw();
        auto t2 = Clock::now();
        scroll += std::chrono::duration<double>(t1 - t0).count();
        full += std::chrono::duration<double>(t2 - t1).count();
        direction = direction == 2 ? 0 : 2;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["scroll_ms"] = scroll * 1000 / n;
    state.counters["full_ms"] = full * 1000 / n;
    state.counters["scroll_per_full"] = scroll / full;
    state.SetLabel(std::string(state.range(0) ? "whole city" : "street level") + (state.range(1) ? ", quality" : ", fast"));
}
BENCHMARK(BM_ScrollVersusFullRedraw)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    urbis::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
