// Loading the stored map: inflating the blob alone against the full load
// (inflate + parse + bounds), measured side by side in one run, and the heap
// the load needs against the size of the inflated stream.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>
#include <cstdlib>

#include "heap_meter.h"
#include "map/model/data_map.h"
#include "map/model/map_stream.h"
#include "sample_city.h"

namespace {

constexpr int32_t kObjects = 200000;

struct Fixture {
    std::vector<uint8_t> stream;
    std::vector<uint8_t> blob;
    Fixture() {
        urbis::TDataMap map;
        urbis::BuildSampleCity(map, {.ObjectCount = kObjects, .Seed = 7, .WithPictures = true});
        stream = urbis::WriteMapStream(map);
        blob = urbis::DeflateRaw(stream);
    }
};

const Fixture& Data() {
    static const Fixture fixture;
    return fixture;
}

// The baseline: zlib alone, in one call, into a buffer already of the right size.
void Inflate(const std::vector<uint8_t>& blob) {
    static std::vector<uint8_t> out(Data().stream.size());
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(blob.data());
    z.avail_in = static_cast<uInt>(blob.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) std::abort();
    benchmark::DoNotOptimize(out.data());
}

void BM_InflateOnly(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state) Inflate(d.blob);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.stream.size()));
}
BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond);

void BM_FullLoad(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state) {
        urbis::TDataMap map;
        auto report = map.LoadMapBlob(d.blob);
        if (!report.Ok || map.ObjectCount() != kObjects) state.SkipWithError("the map did not load whole");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.stream.size()));
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond);

// Both measured in turn within each iteration, so that a noisy machine
// disturbs them alike; the counters carry the ratio and the memory figures.
void BM_LoadVersusInflate(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto& d = Data();
    double inflateSeconds = 0, loadSeconds = 0;
    size_t peakExtra = 0, modelBytes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        Inflate(d.blob);
        auto t1 = Clock::now();
        size_t before = urbis::bench::HeapInUse();
        urbis::bench::ResetHeapPeak();
        {
            auto t2 = Clock::now();
            urbis::TDataMap map;
            map.LoadMapBlob(d.blob);
            auto t3 = Clock::now();
            inflateSeconds += std::chrono::duration<double>(t1 - t0).count();
            loadSeconds += std::chrono::duration<double>(t3 - t2).count();
            modelBytes = urbis::bench::HeapInUse() - before;
            peakExtra = urbis::bench::HeapPeak() - before;
        }
    }
    double mib = 1024.0 * 1024.0;
    state.counters["inflate_ms"] = inflateSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["load_per_inflate"] = loadSeconds / inflateSeconds;
    state.counters["stream_MiB"] = static_cast<double>(d.stream.size()) / mib;
    state.counters["blob_MiB"] = static_cast<double>(d.blob.size()) / mib;
    state.counters["peak_MiB"] = static_cast<double>(peakExtra) / mib;
    state.counters["model_MiB"] = static_cast<double>(modelBytes) / mib;
    state.counters["peak_per_stream"] = static_cast<double>(peakExtra) / static_cast<double>(d.stream.size());
}
BENCHMARK(BM_LoadVersusInflate)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
