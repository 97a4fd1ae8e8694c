// From launch to the entered main window on the demo city — the databases,
// the icon libraries, the map, the window on its home point — against the map
// load alone (reading the blob and LoadMapBlob), side by side in one run.
// The demo city comes from `make run` (build/demo/city, or URBIS_CITY).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include "data/data_module.h"
#include "map/render/text_measurer.h"
#include "shell/main_window.h"
#include "shell/splash.h"

namespace {

using Clock = std::chrono::steady_clock;

QString City() {
    const QString given = qEnvironmentVariable("URBIS_CITY");
    return given.isEmpty() ? QStringLiteral("build/demo/city") : given;
}

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_StartVersusMapLoad(benchmark::State& state) {
    if (urbis::data::FindBaseFolder(City()).isEmpty()) {
        state.SkipWithError("no demo city: run `make run` first or set URBIS_CITY");
        return;
    }
    double start = 0, load = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            urbis::shell::TSplash splash;
            urbis::shell::TMainWindow window(City());
            splash.show();
            const auto report = window.RunStartSequence(splash);
            if (!report.MapLoaded) {
                state.SkipWithError("the demo city did not open");
                return;
            }
            splash.hide();
            window.Enter();
            QApplication::processEvents();
            start += Seconds(t0);
        }
        // The map load alone: the blob from the project record, inflated and read.
        QByteArray blob;
        {
            urbis::data::TDM dm;
            dm.SetLocation(City(), QDir::tempPath());
            dm.OpenDatabases();
            blob = dm.MapBlob();
        }
        t0 = Clock::now();
        urbis::TDataMap map;
        const auto r = map.LoadMapBlob(std::span(reinterpret_cast<const uint8_t*>(blob.constData()),
                                                 static_cast<size_t>(blob.size())));
        benchmark::DoNotOptimize(r.Ok);
        load += Seconds(t0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["start_ms"] = start * 1e3 / n;
    state.counters["map_load_ms"] = load * 1e3 / n;
    state.counters["start_per_load"] = start / load;
}
BENCHMARK(BM_StartVersusMapLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("urbis-bench"));
    urbis::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
