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

std::vector<uint8_t> WriteMapStream(const TDataMap& map);

// Raw deflate (no zlib or gzip wrapper).
std::vector<uint8_t> DeflateRaw(std::span<const uint8_t> bytes, int level = 6);

// Inflates a whole raw-deflate blob. False with a reason when the blob is not
// raw deflate, ends early, or inflates beyond the limit.
bool InflateRaw(std::span<const uint8_t> blob, std::vector<uint8_t>& out, std::string& error,
                uint64_t limit = kMaxInflatedSize);

}  // namespace urbis
