// What the map focus costs on the demo city (URBIS_CITY names its data folder),
// measured side by side in one run:
// - a blink tick (the blinking building's rectangle redrawn) against a full
//   redraw of the same street-level view, in turn;
// - a flight from the whole city to a building, played as the focus plays it
//   (the step due when a frame starts, steps due every kStepMilliseconds),
//   with each frame drawn as the window would draw it: frames per second.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <chrono>
#include <cmath>

#include "demo_city.h"
#include "map/interact/map_focus.h"
#include "map/model/categories.h"

namespace {

using Clock = std::chrono::steady_clock;
using urbis::bench::DemoCity;
using urbis::bench::TheDemoCity;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The building nearest the view's centre that has an address.
int32_t BuildingNearTheCentre(DemoCity& c) {
    const urbis::TMapPoint centre = c.view.ViewCentre();
    int32_t best = -1;
    double bestDistance = 0;
    for (int32_t i = 0; i < c.map.ObjectCount(); ++i) {
        const urbis::TMpxMapObjectMem& rec = c.map.Object(i);
        if (rec.Kind != urbis::cPolygon || !rec.HasAddress) continue;
        const double x = (rec.Box.MinX + rec.Box.MaxX) / 2.0, y = (rec.Box.MinY + rec.Box.MaxY) / 2.0;
        const double d = std::hypot(x - centre.X, y - centre.Y);
        if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

// The window's rules at every scale the view takes.
void FollowScaleAsTheWindowDoes(DemoCity& c) {
    c.view.OnChangeScale = [&c] {
        urbis::TCityStyle::FollowScale(c.map.Options, c.view.Scale());
        c.dm->UpdateCategoryScaleVisibility(c.view.Scale());
    };
}

void BM_DemoBlinkTickAgainstFullRedraw(benchmark::State& state) {
    DemoCity* c = TheDemoCity();
    if (!c) return state.SkipWithError("URBIS_CITY names no data folder with a map");
    c->view.OnChangeScale = nullptr;
    c->Show(state.range(0) == 1, true);
    const int32_t building = BuildingNearTheCentre(*c);
    if (building < 0) return state.SkipWithError("no building with an address in the view");
    c->search.SetBlink({building});
    const QRect rect = c->painter.ObjectRedrawRect(building, false);
    double tick = 0, full = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        c->search.BlinkTick();
        tick += Seconds(t0);
        const auto t1 = Clock::now();
        c->painter.FullRedraw();
        full += Seconds(t1);
    }
    c->search.ClearBlink();
    const double n = static_cast<double>(state.iterations());
    state.counters["tick_ms"] = tick * 1000 / n;
    state.counters["full_ms"] = full * 1000 / n;
    state.counters["tick_per_full"] = tick / full;
    state.counters["rect_pixels"] = rect.width() * rect.height();
    state.SetLabel(state.range(0) ? "demo city, street level, quality" : "demo city, street level, fast");
}
BENCHMARK(BM_DemoBlinkTickAgainstFullRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One flight per iteration, from the whole city to the building at the
// project's home point at the project's scale for found objects.
void BM_DemoFlightFromTheWholeCityToABuilding(benchmark::State& state) {
    DemoCity* c = TheDemoCity();
    if (!c) return state.SkipWithError("URBIS_CITY names no data folder with a map");
    c->Show(state.range(0) == 1, true);
    const int32_t building = BuildingNearTheCentre(*c);
    if (building < 0) return state.SkipWithError("no building with an address in the view");
    const auto b = BoundsCorners(c->map.Object(building));
    const float x = (b[0].X + b[2].X) / 2, y = (b[0].Y + b[2].Y) / 2;
    const double target = c->project.FindScale > 0 ? c->project.FindScale : 250;
    FollowScaleAsTheWindowDoes(*c);
    double drawing = 0, longest = 0;
    int64_t frames = 0, steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c->painter.FastFrames = false;
        c->view.FitRect(c->map.MinX(), c->map.MinY(), c->map.MaxX(), c->map.MaxY());
        c->painter.FullRedraw();
        const std::vector<urbis::TFlightStep> plan = c->view.FlightPlan(x, y, target, 60);
        steps += static_cast<int64_t>(plan.size());
        state.ResumeTiming();
        c->painter.FastFrames = true;
        // The focus's clock: a frame starts as soon as the one before it is drawn.
        double elapsedMs = 0;
        size_t shown = 0;
        bool first = true;
        while (true) {
            // A frame: the view at the step due now (a scroll draws its strips
            // there), then what the paint it asked for draws.
            const auto t0 = Clock::now();
            const size_t due = std::min(plan.size() - 1, static_cast<size_t>(elapsedMs / urbis::TMapFocus::kStepMilliseconds));
            if (first || due > shown) {
                shown = first ? 0 : due;
                c->view.ShowFlightStep(plan[shown]);
                first = false;
            }
            c->painter.RedrawMap();
            const double frame = Seconds(t0);
            drawing += frame;
            longest = std::max(longest, frame);
            ++frames;
            elapsedMs += std::max(frame * 1000, static_cast<double>(urbis::TMapFocus::kFrameMilliseconds));
            if (shown + 1 >= plan.size()) break;
        }
        c->painter.FastFrames = false;
    }
    c->view.OnChangeScale = nullptr;
    const double n = static_cast<double>(state.iterations());
    state.counters["frames_per_flight"] = static_cast<double>(frames) / n;
    state.counters["steps_per_flight"] = static_cast<double>(steps) / n;
    state.counters["frame_ms"] = drawing * 1000 / static_cast<double>(frames);
    state.counters["longest_frame_ms"] = longest * 1000;
    state.counters["frames_per_second"] = static_cast<double>(frames) / drawing;
    state.SetLabel(state.range(0) ? "demo city, whole city to a building, quality" : "demo city, whole city to a building, fast");
}
BENCHMARK(BM_DemoFlightFromTheWholeCityToABuilding)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("urbis"));
    urbis::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
