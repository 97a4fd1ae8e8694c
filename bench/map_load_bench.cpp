// Loading the stored map: inflating the blob alone against the full load
// (inflate + parse + bounds), measured side by side in one run, and the heap
// the loaded map holds against the size of the inflated stream. Two city
// sizes: a large city, and one four times larger; and any built cities'
// blobs named in URBIS_LOAD_BLOBS (their load also timed alone, to profile).
#include <benchmark/benchmark.h>

#include <libdeflate.h>
#include <zlib.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "heap_meter.h"
#include "map/model/data_map.h"
#include "map/model/map_stream.h"
#include "sample_city.h"

namespace {

struct Fixture {
    int32_t objects = 0;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> blob;
    std::vector<uint8_t> inflated;  // the baseline's output buffer, sized once
    explicit Fixture(int32_t count) : objects(count) {
        urbis::TDataMap map;
        urbis::BuildSampleCity(map, {.ObjectCount = count, .Seed = 7, .WithPictures = true});
        stream = urbis::WriteMapStream(map);
        blob = urbis::DeflateRaw(stream);
        inflated.resize(stream.size());
    }
    // A built city's blob, as the builder stored it.
    explicit Fixture(const std::string& blobFile) {
        std::ifstream in(blobFile, std::ios::binary);
        blob.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string error;
        if (!urbis::InflateRaw(blob, stream, error)) std::abort();
        inflated.resize(stream.size());
        urbis::TDataMap map;
        if (!map.LoadMapBlob(blob).Ok) std::abort();
        objects = map.ObjectCount();
        // What is timed must be the whole map: written back, it is the stream it was read from.
        if (urbis::WriteMapStream(map) != stream) {
            std::fprintf(stderr, "%s: the loaded map does not write back as it was stored\n", blobFile.c_str());
            std::abort();
        }
    }
};

// One city per size, built on first use and kept for the whole run.
Fixture& Data(int64_t objects) {
    static std::map<int64_t, std::unique_ptr<Fixture>> fixtures;
    auto& f = fixtures[objects];
    if (!f) f = std::make_unique<Fixture>(static_cast<int32_t>(objects));
    return *f;
}

// The baseline: zlib alone, in one call, into a buffer already of the right size.
void Inflate(Fixture& d) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(d.blob.data());
    z.avail_in = static_cast<uInt>(d.blob.size());
    z.next_out = d.inflated.data();
    z.avail_out = static_cast<uInt>(d.inflated.size());
    int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) std::abort();
    benchmark::DoNotOptimize(d.inflated.data());
}

// libdeflate alone, in one call, into the same buffer.
void InflateWithLibdeflate(Fixture& d) {
    static libdeflate_decompressor* const inflater = libdeflate_alloc_decompressor();
    size_t produced = 0;
    if (libdeflate_deflate_decompress(inflater, d.blob.data(), d.blob.size(), d.inflated.data(), d.inflated.size(),
                                      &produced) != LIBDEFLATE_SUCCESS)
        std::abort();
    benchmark::DoNotOptimize(d.inflated.data());
}

// The floor the kernel sets: mapping fresh memory of `bytes` and writing
// each of its pages once, as a load must for the memory it fills (no load
// can hold a map in memory it never touched). Seconds.
double FreshTouchSeconds(size_t bytes) {
    if (bytes == 0) return 0;
    using Clock = std::chrono::steady_clock;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const auto t0 = Clock::now();
    void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) std::abort();
    auto bytesAt = static_cast<volatile uint8_t*>(at);
    for (size_t k = 0; k < bytes; k += page) bytesAt[k] = 1;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    munmap(at, bytes);
    return seconds;
}

void BM_InflateOnly(benchmark::State& state) {
    auto& d = Data(state.range(0));
    for (auto _ : state) Inflate(d);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.stream.size()));
}
BENCHMARK(BM_InflateOnly)->Arg(200000)->Arg(800000)->Unit(benchmark::kMillisecond);

void BM_FullLoad(benchmark::State& state) {
    auto& d = Data(state.range(0));
    for (auto _ : state) {
        urbis::TDataMap map;
        auto report = map.LoadMapBlob(d.blob);
        if (!report.Ok || map.ObjectCount() != d.objects) state.SkipWithError("the map did not load whole");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.stream.size()));
}
BENCHMARK(BM_FullLoad)->Arg(200000)->Arg(800000)->Unit(benchmark::kMillisecond);

// Both measured in turn within each iteration, so that a noisy machine
// disturbs them alike. The counters carry the two ratios the load is judged
// by (time against inflating alone, heap held against the inflated stream)
// and the figures behind them; besides, what the kernel's first touch of
// fresh memory the size of the loaded map and of the inflated stream takes
// in the same iteration (touch_ms), the part of a load no parser can save,
// and that floor with libdeflate's inflate of the blob (floor_per_inflate).
void LoadVersusInflate(benchmark::State& state, Fixture& d) {
    using Clock = std::chrono::steady_clock;
    double inflateSeconds = 0, loadSeconds = 0, libdeflateSeconds = 0, touchSeconds = 0;
    size_t peakExtra = 0, modelBytes = 0;
    for (auto _ : state) {
        auto tl = Clock::now();
        InflateWithLibdeflate(d);
        auto t0 = Clock::now();
        Inflate(d);
        auto t1 = Clock::now();
        libdeflateSeconds += std::chrono::duration<double>(t0 - tl).count();
        size_t before = urbis::bench::HeapInUse();
        urbis::bench::ResetHeapPeak();
        {
            auto t2 = Clock::now();
            urbis::TDataMap map;
            auto report = map.LoadMapBlob(d.blob);
            auto t3 = Clock::now();
            if (!report.Ok || map.ObjectCount() != d.objects) state.SkipWithError("the map did not load whole");
            inflateSeconds += std::chrono::duration<double>(t1 - t0).count();
            loadSeconds += std::chrono::duration<double>(t3 - t2).count();
            modelBytes = urbis::bench::HeapInUse() - before;
            peakExtra = urbis::bench::HeapPeak() - before;
        }
        touchSeconds += FreshTouchSeconds(modelBytes) + FreshTouchSeconds(d.stream.size());
    }
    const double mib = 1024.0 * 1024.0;
    const auto stream = static_cast<double>(d.stream.size());
    state.counters["inflate_ms"] = inflateSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["load_per_inflate"] = loadSeconds / inflateSeconds;
    state.counters["libdeflate_per_inflate"] = libdeflateSeconds / inflateSeconds;
    state.counters["touch_ms"] = touchSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["floor_per_inflate"] = (touchSeconds + libdeflateSeconds) / inflateSeconds;
    state.counters["objects"] = d.objects;
    state.counters["stream_MiB"] = stream / mib;
    state.counters["blob_MiB"] = static_cast<double>(d.blob.size()) / mib;
    state.counters["peak_MiB"] = static_cast<double>(peakExtra) / mib;
    state.counters["model_MiB"] = static_cast<double>(modelBytes) / mib;
    state.counters["model_per_stream"] = static_cast<double>(modelBytes) / stream;
    state.counters["peak_per_stream"] = static_cast<double>(peakExtra) / stream;
}
void BM_LoadVersusInflate(benchmark::State& state) { LoadVersusInflate(state, Data(state.range(0))); }
BENCHMARK(BM_LoadVersusInflate)->Arg(200000)->Arg(800000)->Unit(benchmark::kMillisecond)->Iterations(10);

// Built cities' blobs (URBIS_LOAD_BLOBS: files separated by colons), such as
// a real city tiled to 0.2, 1 and 5 million objects.
const bool kBuiltCities = [] {
    const char* list = std::getenv("URBIS_LOAD_BLOBS");
    if (!list) return false;
    std::stringstream files(list);
    for (std::string file; std::getline(files, file, ':');)
        if (!file.empty()) {
            benchmark::RegisterBenchmark(("BM_LoadVersusInflate/" + file).c_str(),
                                         [file](benchmark::State& state) {
                                             static std::map<std::string, std::unique_ptr<Fixture>> cities;
                                             auto& f = cities[file];
                                             if (!f) f = std::make_unique<Fixture>(file);
                                             LoadVersusInflate(state, *f);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
            // The load alone, for profiling it on a real city.
            benchmark::RegisterBenchmark(("BM_FullLoad/" + file).c_str(),
                                         [file](benchmark::State& state) {
                                             static std::map<std::string, std::unique_ptr<Fixture>> cities;
                                             auto& d = cities[file];
                                             if (!d) d = std::make_unique<Fixture>(file);
                                             for (auto _ : state) {
                                                 urbis::TDataMap map;
                                                 if (!map.LoadMapBlob(d->blob).Ok || map.ObjectCount() != d->objects)
                                                     state.SkipWithError("the map did not load whole");
                                             }
                                         })
                ->Unit(benchmark::kMillisecond);
        }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
