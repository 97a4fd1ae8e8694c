// Bounds-checked little-endian readers and a writer for binary input.
//
// Every length or count that comes from a file is checked against the bytes
// that remain before anything is read or allocated: a short read sets the
// reader's failure flag and yields zeros, so callers check Ok() once per record.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace urbis {

static_assert(std::endian::native == std::endian::little,
              "the binary readers assume a little-endian host");

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    bool Ok() const { return m_ok; }
    size_t Position() const { return m_pos; }
    size_t Size() const { return m_size; }
    size_t Remaining() const { return m_size - m_pos; }

    uint8_t U8() { return Scalar<uint8_t>(); }
    int16_t I16() { return Scalar<int16_t>(); }
    int32_t I32() { return Scalar<int32_t>(); }
    float F32() { return Scalar<float>(); }
    double F64() { return Scalar<double>(); }

    // The next n bytes, or an empty span (and failure) when fewer remain.
    std::span<const uint8_t> Bytes(size_t n);
    void Skip(size_t n) { Bytes(n); }
    // A short string of a field of `capacity` characters: the length byte is
    // clamped to the field so a damaged one cannot read past it.
    std::string ShortString(size_t capacity);
    // The same as a view of the reader's bytes.
    std::string_view ShortStringView(size_t capacity);

private:
    template <class T> T Scalar() {
        T value{};
        if (Remaining() < sizeof(T)) { Fail(); return value; }
        std::memcpy(&value, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return value;
    }
    void Fail() { m_ok = false; m_pos = m_size; }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    bool m_ok = true;
};

// A forward-only source of bytes that may be filled on demand (for example by
// an inflater), so a large stream need not sit in memory whole. Take(n) hands
// out n contiguous bytes that stay valid until the next call, or an empty span
// when the data ends first.
class ByteSource {
public:
    // Appends more bytes to `buffer`; returns false when nothing more will come.
    using Refill = std::function<bool(std::vector<uint8_t>& buffer, size_t wanted)>;

    explicit ByteSource(std::span<const uint8_t> bytes) : m_view(bytes), m_ended(true) {}
    explicit ByteSource(Refill refill) : m_refill(std::move(refill)) {}

    std::span<const uint8_t> Take(size_t n) {
        if (m_view.size() - m_pos >= n) {
            auto out = m_view.subspan(m_pos, n);
            m_pos += n;
            return out;
        }
        return TakeSlow(n);
    }
    bool Ended() const { return m_ended && m_pos == m_view.size(); }
    uint64_t Consumed() const { return m_consumedBefore + m_pos; }
    // An upper bound of the bytes still to come, for sizing lists before reading.
    uint64_t RemainingHint() const {
        if (m_ended) return m_view.size() - m_pos;
        return m_sizeHint > Consumed() ? m_sizeHint - Consumed() : 0;
    }
    void SetSizeHint(uint64_t total) { m_sizeHint = total; }

private:
    std::span<const uint8_t> TakeSlow(size_t n);

    Refill m_refill;
    std::vector<uint8_t> m_buffer;
    std::span<const uint8_t> m_view;
    size_t m_pos = 0;
    uint64_t m_consumedBefore = 0;
    uint64_t m_sizeHint = 0;
    bool m_ended = false;
};

class ByteWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void I16(int16_t v) { Raw(&v, sizeof v); }
    void I32(int32_t v) { Raw(&v, sizeof v); }
    void F32(float v) { Raw(&v, sizeof v); }
    void F64(double v) { Raw(&v, sizeof v); }
    void Bytes(std::span<const uint8_t> b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    void Zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    // A short string of `capacity` characters: length byte, text, zero tail.
    void ShortString(const std::string& s, size_t capacity);
    std::vector<uint8_t>& Data() { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    void Raw(const void* p, size_t n) {
        auto b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    std::vector<uint8_t> m_bytes;
};

}  // namespace urbis
