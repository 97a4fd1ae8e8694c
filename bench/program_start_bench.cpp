// From launch to the entered main window on the demo city — the databases,
// the icon libraries, the map, the window on its home point — and, beside it
// in the same run, the map load alone (inflating and reading the blob), the
// largest single part of the start.
// Two forms: each figure taken in a fresh process, as a launch is, with
// nothing a previous round allocated, loaded or laid out there to reuse; and
// both repeated in one process.
// The demo city comes from `make run` (build/demo/city, or URBIS_CITY).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "data/data_module.h"
#include "map/render/text_measurer.h"
#include "shell/main_window.h"
#include "shell/splash.h"
#include "shell/start_sequence.h"

namespace {

using Clock = std::chrono::steady_clock;

QString City() {
    const QString given = qEnvironmentVariable("URBIS_CITY");
    return given.isEmpty() ? QStringLiteral("build/demo/city") : given;
}

double Millis(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// One start, timed from creating the windows to the entered, painted window.
double TimeStart() {
    const auto t0 = Clock::now();
    urbis::shell::TSplash splash;
    urbis::shell::TMainWindow window;
    splash.show();
    const auto report = urbis::shell::TStartSequence(window, splash, City()).Run();
    if (!report.MapLoaded) return -1;
    splash.hide();
    window.Enter();
    QApplication::processEvents();
    return Millis(t0);
}

// The map load alone: the blob from the project record (not timed), inflated and read.
double TimeMapLoad() {
    QByteArray blob;
    {
        urbis::data::TDM dm;
        dm.SetLocation(City(), QDir::tempPath());
        if (!dm.OpenDatabases()) return -1;
        blob = dm.MapBlob();
    }
    const auto t0 = Clock::now();
    urbis::TDataMap map;
    const auto r = map.LoadMapBlob(urbis::data::AsBytes(blob));
    const double ms = Millis(t0);
    return r.Ok ? ms : -1;
}

// Runs this program again to take one figure in a fresh process.
double InChild(const char* what) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once"), QString::fromLatin1(what)});
    if (!child.waitForFinished(60000) || child.exitCode() != 0) return -1;
    bool ok = false;
    const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

void BM_StartAndMapLoad(benchmark::State& state) {
    if (urbis::data::FindBaseFolder(City()).isEmpty()) {
        state.SkipWithError("no demo city: run `make run` first or set URBIS_CITY");
        return;
    }
    double start = 0, load = 0;
    for (auto _ : state) {
        const double s = InChild("start"), l = InChild("load");
        if (s < 0 || l < 0) {
            state.SkipWithError("the demo city did not open");
            return;
        }
        start += s;
        load += l;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["start_ms"] = start / n;
    state.counters["map_load_ms"] = load / n;
}
// This machine's timings wander from run to run: the medians of a few
// repetitions are the figures to read.
BENCHMARK(BM_StartAndMapLoad)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->DisplayAggregatesOnly(true);

// The same in this process, repeated after a first, untimed round of each:
// both then reuse what their earlier rounds allocated and laid out, as the
// foundation's load benchmark does. The two alternate, so that neither finds
// the heap only as its own kind of round leaves it.
void BM_WarmStartAndMapLoad(benchmark::State& state) {
    if (urbis::data::FindBaseFolder(City()).isEmpty()) {
        state.SkipWithError("no demo city: run `make run` first or set URBIS_CITY");
        return;
    }
    constexpr int kRounds = 10;
    double start = 0, load = 0;
    for (auto _ : state) {
        for (int i = 0; i <= kRounds; ++i) {
            const double s = TimeStart(), l = TimeMapLoad();
            if (s < 0 || l < 0) {
                state.SkipWithError("the demo city did not open");
                return;
            }
            if (i == 0) continue;
            start += s;
            load += l;
        }
    }
    start /= kRounds;
    load /= kRounds;
    const double n = static_cast<double>(state.iterations());
    state.counters["start_ms"] = start / n;
    state.counters["map_load_ms"] = load / n;
}
BENCHMARK(BM_WarmStartAndMapLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("urbis-bench"));
    urbis::InstallFontSubstitutions();
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0) {
        const double ms = std::strcmp(argv[2], "start") == 0 ? TimeStart() : TimeMapLoad();
        std::printf("%.3f\n", ms);
        return ms < 0 ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
