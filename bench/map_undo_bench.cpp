// Going back and forth through the undo history of 1,000 edits on a large
// sample city, against loading the same map again from its blob, side by
// side in one run: the time of one step, and the memory the history holds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "heap_meter.h"
#include "map/interact/edit_commands.h"
#include "map/model/map_stream.h"
#include "map/view/map_search.h"
#include "sample_city.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kObjects = 200000;
constexpr int kEdits = 1000;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The members depend on each other in the order they are declared: view takes the map, search
// takes both, and the editor comes last, so it is also destroyed first.
struct Fixture {
    std::vector<uint8_t> blob;
    urbis::TDataMap map;
    urbis::TMapView view{map};
    urbis::TMapSearch search{map, view};
    std::unique_ptr<urbis::TMapEditor> editor;
    size_t historyBytes = 0, heapGrowth = 0;
    double reloadSeconds = 0;

    Fixture() {
        {
            // Only the blob outlives this block; the edits below run on a map loaded back from it.
            urbis::TDataMap built;
            urbis::BuildSampleCity(built, {.ObjectCount = kObjects, .Seed = 7, .WithPictures = true});
            blob = urbis::DeflateRaw(urbis::WriteMapStream(built));
        }
        const auto start = Clock::now();
        if (!map.LoadMapBlob(blob).Ok) std::abort();
        reloadSeconds = Seconds(Clock::now() - start);
        search.SetUseIndex(true);  // as the program searches, so that every step keeps the index too
        // As many levels as edits: the check after the loop aborts if the history holds any other
        // number.
        map.Options.UndoLevels = kEdits;
        map.Options.mpLocked = false;
        editor = std::make_unique<urbis::TMapEditor>(map, search);
        const size_t heapBefore = urbis::bench::HeapInUse();
        uint32_t seed = 12345;
        // The fixed seed repeats the same picks on every run. Unsigned arithmetic wraps at 2^32:
        // the first call gives 87628868, which among 200,000 objects picks index 28868.
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        using Words = std::vector<std::string>;
        int done = 0;
        while (done < kEdits) {
            // The count is read afresh for each pick, as edits can change it; the remainder keeps
            // the index below it.
            const int32_t index = static_cast<int32_t>(next() % static_cast<uint32_t>(map.ObjectCount()));
            editor->Select(index, false);
            const bool nodes = urbis::TMapEditor::HasNodes(map.Buffer().Kind);
            urbis::TEditResult r;
            // The kinds take turns by the number of edits done: 1,000 is 111 rounds of nine and
            // one more, so case 0 completes 112 times and the others 111.
            switch (done % 9) {
                case 0: r = editor->Run("MoveObject", Words{"3.5", "-2"}); break;
                case 1: r = editor->Run("RotateObject", Words{"15"}); break;
                case 2: r = nodes ? editor->Run("MovePixel", Words{"0", "10", "10"}) : editor->Run("MoveObject", Words{"1", "1"}); break;
                case 3: r = editor->Run("DeleteObject"); break;
                case 4: r = editor->Run("CloneObject"); break;
                case 5: r = editor->Run("ToFront"); break;
                case 6: r = editor->Run("ToBack"); break;
                case 7: r = editor->Run("SetProperty", Words{"layer", "3"}); break;
                default:
                    editor->Select(static_cast<int32_t>(next() % static_cast<uint32_t>(map.ObjectCount())), true);
                    r = editor->Run("Group");
                    break;
            }
            // Only a completed edit counts; after any other result the same kind is tried again on
            // a new pick.
            if (r == urbis::TEditResult::Done) ++done;
        }
        if (editor->History().UndoCount() != static_cast<size_t>(kEdits)) std::abort();
        historyBytes = editor->History().MemoryUsed();
        // Counted from after the load and the making of the editor, over the whole heap, so it can
        // include more than the history's own figure above.
        heapGrowth = urbis::bench::HeapInUse() - heapBefore;
    }
};

Fixture& Data() {
    // Built on the first call, which each benchmark makes before its timed loop, so the setup
    // stays out of the timings.
    static Fixture fixture;
    return fixture;
}

// The yardstick: the whole map loaded again from its blob.
void BM_ReloadFromBlob(benchmark::State& state) {
    auto& d = Data();
    for (auto _ : state) {
        // A new map each round; freeing it at the end of the body is timed along with the load.
        urbis::TDataMap map;
        if (!map.LoadMapBlob(d.blob).Ok) std::abort();
        benchmark::DoNotOptimize(map.ObjectCount());
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_ReloadFromBlob)->Unit(benchmark::kMillisecond)->Iterations(3);

// Back over all 1,000 edits and forth again; one iteration is 2,000 steps.
void BM_UndoRedo1000Edits(benchmark::State& state) {
    auto& d = Data();
    auto& history = d.editor->History();
    double stepSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Equal numbers of undos and redos leave the history where it began, ready for the next
        // iteration.
        for (int k = 0; k < kEdits; ++k)
            if (!history.Undo()) std::abort();
        for (int k = 0; k < kEdits; ++k)
            if (!history.Redo()) std::abort();
        const double seconds = Seconds(Clock::now() - start);
        state.SetIterationTime(seconds);
        // Overwritten each time, so the counter shows the last iteration: 0.1 s over 2,000 steps
        // is 50 µs.
        stepSeconds = seconds / (2 * kEdits);
    }
    // The reload measured in this run, beside the step.
    auto reloadStart = Clock::now();
    {
        urbis::TDataMap map;
        if (!map.LoadMapBlob(d.blob).Ok) std::abort();
    }
    const double reload = Seconds(Clock::now() - reloadStart);
    state.counters["step_us"] = stepSeconds * 1e6;
    state.counters["reload_ms"] = reload * 1e3;
    // Below 1 when a step is quicker than a reload: 50 µs against 500 ms gives 0.0001.
    state.counters["step_per_reload"] = stepSeconds / reload;
    state.counters["history_MiB"] = static_cast<double>(d.historyBytes) / (1 << 20);
    state.counters["heap_growth_MiB"] = static_cast<double>(d.heapGrowth) / (1 << 20);
}
BENCHMARK(BM_UndoRedo1000Edits)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
