// The raw-deflate blob that carries the map stream.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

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

struct TRawDeflater::TState {
    z_stream Z{};
    // The output grows with what deflate makes of the input, a piece at a
    // time: sized for the worst case up front it would take as much memory
    // as the stream itself, beside it.
    std::vector<uint8_t> Out;
    std::vector<uint8_t> Piece = std::vector<uint8_t>(4u << 20);
    bool Open = false;
    // Runs deflate over what it was given (all of it, or to the end).
    void Run(int flush) {
        int rc = Z_OK;
        do {
            Z.next_out = Piece.data();
            Z.avail_out = static_cast<uInt>(Piece.size());
            rc = deflate(&Z, flush);
            Out.insert(Out.end(), Piece.data(), Piece.data() + (Piece.size() - Z.avail_out));
        } while (rc != Z_STREAM_ERROR && (flush == Z_FINISH ? rc != Z_STREAM_END : Z.avail_in > 0 || Z.avail_out == 0));
    }
};

TRawDeflater::TRawDeflater(int level) : m_state(std::make_unique<TState>()) {
    m_state->Open = deflateInit2(&m_state->Z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

TRawDeflater::~TRawDeflater() {
    if (m_state->Open) deflateEnd(&m_state->Z);
}

void TRawDeflater::Put(std::span<const uint8_t> bytes) {
    if (!m_state->Open) return;
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min<size_t>(bytes.size() - at, 1u << 30);
        m_state->Z.next_in = const_cast<Bytef*>(bytes.data() + at);
        m_state->Z.avail_in = static_cast<uInt>(n);
        at += n;
        m_state->Run(Z_NO_FLUSH);
    }
}

std::vector<uint8_t> TRawDeflater::Finish() {
    if (!m_state->Open) return {};
    m_state->Z.next_in = nullptr;
    m_state->Z.avail_in = 0;
    m_state->Run(Z_FINISH);
    deflateEnd(&m_state->Z);
    m_state->Open = false;
    // Not shrunk to fit: that would copy the blob once more, while the room
    // past its end was never touched and takes no memory.
    return std::move(m_state->Out);
}

std::vector<uint8_t> DeflateRaw(std::span<const uint8_t> bytes, int level) {
    TRawDeflater deflater(level);
    deflater.Put(bytes);
    return deflater.Finish();
}

namespace {

// A whole blob inflated in one call, the common case. Raw deflate does not
// say how much it holds: the buffer is a few times the blob, then twice
// that, which real maps never exceed (they compress four or five times).
// Anything else (damage, a bomb, an unusual map) gives no buffer, and the
// blob is read by the streaming inflater, which bounds what it keeps.
constexpr uint64_t kWholeInflateRatio = 16;

struct TInflated {
    std::unique_ptr<uint8_t[]> Bytes;  // left uninitialised: only what is inflated is touched
    size_t Size = 0;
};

TInflated InflateWhole(std::span<const uint8_t> blob) {
    struct Free {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    const std::unique_ptr<libdeflate_decompressor, Free> inflater(libdeflate_alloc_decompressor());
    if (!inflater) return {};
    const uint64_t limit = std::min(InflateLimit(blob.size()), std::max<uint64_t>(blob.size(), 1u << 16) * kWholeInflateRatio);
    for (uint64_t room = limit / 2;; room = limit) {
        TInflated out{std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[room]), 0};
        if (!out.Bytes) return {};
        const libdeflate_result rc =
            libdeflate_deflate_decompress(inflater.get(), blob.data(), blob.size(), out.Bytes.get(), room, &out.Size);
        if (rc == LIBDEFLATE_SUCCESS) return out;
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE || room == limit) return {};
    }
}

}  // namespace

TLoadReport TDataMap::LoadMapBlob(std::span<const uint8_t> blob, bool check) {
    const TInflated stream = InflateWhole(blob);
    if (!stream.Bytes) return LoadMapBlob(blob.size(), OnePiece(blob), check);
    ByteSource source(std::span<const uint8_t>(stream.Bytes.get(), stream.Size));
    return LoadMap(source, check, MachineLoadMemory());
}

TLoadReport TDataMap::LoadMapBlob(uint64_t size, const TBlobPieces& next, bool check) {
    return LoadMapBlob(size, next, check, MachineLoadMemory());
}

TLoadReport TDataMap::LoadMapBlob(uint64_t size, const TBlobPieces& next, bool check, uint64_t memoryBudget) {
    return Adopt(ReadMapBlob(size, next, {check, memoryBudget, m_measurer, OnProgress}));
}

TLoadedMap ReadMapBlob(uint64_t size, const TBlobPieces& next, const TReadOptions& options) {
    // The stream is parsed while it is inflated, so the whole inflated stream
    // never sits in memory beside the objects built from it.
    const uint64_t limit = InflateLimit(size);
    RawInflater inflater(next, limit);
    ByteSource source([&inflater](std::vector<uint8_t>& buffer, size_t wanted) { return inflater.More(buffer, wanted); });
    source.SetSizeHint(limit);
    TLoadedMap loaded = ReadMap(source, options);
    if (loaded.Report.Failure == TLoadFailure::TooLarge || inflater.Good()) return loaded;
    // A blob that is not raw deflate, is cut short or inflates without end:
    // the map is rejected rather than shown half-read.
    TLoadedMap rejected;
    rejected.Report.Ok = false;
    rejected.Report.Failure = TLoadFailure::Damaged;
    rejected.Report.Error = inflater.Error();
    return rejected;
}

}  // namespace urbis
