// The stored map: writing a version-14 map stream, and the raw-deflate blob
// that carries it in the project record. Reading is TDataMap::LoadMap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "map/model/byte_reader.h"

namespace urbis {

class TDataMap;

constexpr int32_t kCurrentStreamVersion = 14;
// A blob may inflate to at most this many times its own size. Real maps
// compress a few times over (points are floats); a blob that inflates far
// beyond is a deflate bomb and is refused as soon as it shows. Tiny blobs
// get a floor, as a map of a header and a few objects compresses better.
constexpr uint64_t kMaxInflateRatio = 64;
constexpr uint64_t kMinInflateLimit = 1ull << 20;
uint64_t InflateLimit(uint64_t blobSize);

// The memory a load may use for its objects and their data: what the machine
// has free for it now. A map that needs more is refused as too large for this
// machine (never as damaged), with what it would need.
uint64_t MachineLoadMemory();

// Throws std::length_error for groups nested deeper than kMaxGroupLevels,
// which no editing makes.
std::vector<uint8_t> WriteMapStream(const TDataMap& map);
// The same bytes handed to `put` a piece at a time (about a megabyte each,
// objects whole), so that a big map's stream is never held whole beside it.
void WriteMapStream(const TDataMap& map, const std::function<void(std::span<const uint8_t>)>& put);

// Raw deflate (no zlib or gzip wrapper).
std::vector<uint8_t> DeflateRaw(std::span<const uint8_t> bytes, int level = 6);

// Raw deflate fed a piece at a time: the same blob as DeflateRaw of all the
// pieces joined, without ever holding them joined.
class TRawDeflater {
public:
    explicit TRawDeflater(int level = 6);
    ~TRawDeflater();
    TRawDeflater(const TRawDeflater&) = delete;
    TRawDeflater& operator=(const TRawDeflater&) = delete;
    void Put(std::span<const uint8_t> bytes);
    // The blob; the deflater takes no more pieces after it.
    std::vector<uint8_t> Finish();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// Inflates a whole raw-deflate blob. False with a reason when the blob is not
// raw deflate, ends early, or inflates beyond the limit (0: InflateLimit of its size).
bool InflateRaw(std::span<const uint8_t> blob, std::vector<uint8_t>& out, std::string& error, uint64_t limit = 0);

}  // namespace urbis
