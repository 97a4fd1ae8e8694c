// The raw-deflate blob that carries the map stream.
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "map/model/data_map.h"
#include "map/model/map_stream.h"

namespace urbis {

namespace {

constexpr size_t kInflateChunk = 256 * 1024;

// Incremental raw inflation into a caller's buffer, bounded by a limit.
class RawInflater {
public:
    RawInflater(const TBlobPieces& next, uint64_t limit) : m_next(next), m_limit(limit) {
        m_good = inflateInit2(&m_z, -15) == Z_OK;
        m_open = m_good;
        if (!m_good) m_error = "the map blob could not be read";
    }
    ~RawInflater() {
        if (m_open) inflateEnd(&m_z);
    }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    // Appends at least `wanted` bytes (or all that is left) to out.
    bool More(std::vector<uint8_t>& out, size_t wanted) {
        if (!m_good || m_done) return false;
        size_t goal = out.size() + std::max(wanted, kInflateChunk);
        size_t before = out.size();
        while (out.size() < goal && !m_done && m_good) {
            if (m_total >= m_limit) {
                Fail("the map blob inflates beyond " + std::to_string(kMaxInflateRatio) +
                     " times its size: it is not a map");
                break;
            }
            size_t room = static_cast<size_t>(std::min<uint64_t>({goal - out.size(), m_limit - m_total, UINT32_MAX}));
            size_t at = out.size();
            out.resize(at + room);
            if (m_z.avail_in == 0 && !m_inputEnded) {
                const std::span<const uint8_t> piece = m_next();
                if (piece.size() > UINT32_MAX) {
                    Fail("the map blob could not be read");
                    break;
                }
                m_inputEnded = piece.empty();
                m_z.next_in = const_cast<Bytef*>(piece.data());
                m_z.avail_in = static_cast<uInt>(piece.size());
            }
            m_z.next_out = out.data() + at;
            m_z.avail_out = static_cast<uInt>(room);
            int rc = inflate(&m_z, Z_NO_FLUSH);
            size_t produced = room - m_z.avail_out;
            out.resize(at + produced);
            m_total += produced;
            if (rc == Z_STREAM_END) {
                m_done = true;
            } else if (rc == Z_BUF_ERROR && m_z.avail_in == 0 && m_inputEnded) {
                Fail("the map blob ends before its compressed data does");
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                Fail("the map blob is not raw deflate data");
            }
        }
        return out.size() > before;
    }

    bool Good() const { return m_good; }
    const std::string& Error() const { return m_error; }

private:
    void Fail(std::string why) {
        m_good = false;
        m_error = std::move(why);
    }

    z_stream m_z{};
    const TBlobPieces& m_next;
    bool m_inputEnded = false;
    uint64_t m_limit;
    uint64_t m_total = 0;
    bool m_good = false;
    bool m_open = false;
    bool m_done = false;
    std::string m_error;
};

// The whole blob as its one piece.
TBlobPieces OnePiece(std::span<const uint8_t> blob) {
    return [blob, given = false]() mutable {
        if (given) return std::span<const uint8_t>();
        given = true;
        return blob;
    };
}

}  // namespace

bool InflateRaw(std::span<const uint8_t> blob, std::vector<uint8_t>& out, std::string& error, uint64_t limit) {
    const TBlobPieces next = OnePiece(blob);
    RawInflater inflater(next, limit ? limit : InflateLimit(blob.size()));
    out.clear();
    while (inflater.More(out, kInflateChunk)) {
    }
    error = inflater.Error();
    return inflater.Good();
}

std::vector<uint8_t> DeflateRaw(std::span<const uint8_t> bytes, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TLoadReport TDataMap::LoadMapBlob(std::span<const uint8_t> blob, bool check) {
    return LoadMapBlob(blob.size(), OnePiece(blob), check);
}

TLoadReport TDataMap::LoadMapBlob(uint64_t size, const TBlobPieces& next, bool check) {
    return LoadMapBlob(size, next, check, MachineLoadMemory());
}

TLoadReport TDataMap::LoadMapBlob(uint64_t size, const TBlobPieces& next, bool check, uint64_t memoryBudget) {
    // The stream is parsed while it is inflated, so the whole inflated stream
    // never sits in memory beside the objects built from it.
    const uint64_t limit = InflateLimit(size);
    RawInflater inflater(next, limit);
    ByteSource source([&inflater](std::vector<uint8_t>& buffer, size_t wanted) { return inflater.More(buffer, wanted); });
    source.SetSizeHint(limit);
    TLoadReport report = LoadMap(source, check, memoryBudget);
    if (report.Failure == TLoadFailure::TooLarge) return report;
    if (!inflater.Good()) {
        // A blob that is not raw deflate, is cut short or inflates without
        // end: the map is rejected rather than shown half-read.
        ClearMap();
        report.Ok = false;
        report.Failure = TLoadFailure::Damaged;
        report.CheckDropped.clear();
        report.Error = inflater.Error();
    }
    return report;
}

}  // namespace urbis
