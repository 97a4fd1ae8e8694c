// The stored map: writing a version-14 map stream, and the raw-deflate blob
// that carries it in the project record. Reading is TDataMap::LoadMap.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "map/model/byte_reader.h"

namespace urbis {

class TDataMap;

constexpr int32_t kCurrentStreamVersion = 14;
// A blob may not inflate beyond this: a small damaged blob must not fill memory.
constexpr uint64_t kMaxInflatedSize = 256ull << 20;
// The memory a load may take for its objects and their data. The inflate cap
// alone does not bound it: a stream of empty entries costs several times its
// bytes once each entry is an object.
constexpr uint64_t kMaxLoadMemory = 320ull << 20;
// A blob's share of that: real maps compress a few times over, so their
// objects take some tens of bytes per blob byte. Far more is a deflate bomb
// and is refused as soon as it shows, long before the cap.
constexpr uint64_t kLoadMemoryPerBlobByte = 64;
constexpr uint64_t kMinLoadMemory = 64ull << 20;
uint64_t BlobLoadBudget(uint64_t blobSize);

// Throws std::length_error for groups nested deeper than kMaxGroupLevels,
// which no editing makes.
std::vector<uint8_t> WriteMapStream(const TDataMap& map);

// Raw deflate (no zlib or gzip wrapper).
std::vector<uint8_t> DeflateRaw(std::span<const uint8_t> bytes, int level = 6);

// Inflates a whole raw-deflate blob. False with a reason when the blob is not
// raw deflate, ends early, or inflates beyond the limit.
bool InflateRaw(std::span<const uint8_t> blob, std::vector<uint8_t>& out, std::string& error,
                uint64_t limit = kMaxInflatedSize);

}  // namespace urbis
