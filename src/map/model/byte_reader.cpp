#include "map/model/byte_reader.h"

#include <algorithm>

namespace urbis {

std::span<const uint8_t> ByteReader::Bytes(size_t n) {
    if (Remaining() < n) {
        Fail();
        return {};
    }
    std::span<const uint8_t> out(m_data + m_pos, n);
    m_pos += n;
    return out;
}

std::string ByteReader::ShortString(size_t capacity) { return std::string(ShortStringView(capacity)); }

std::string_view ByteReader::ShortStringView(size_t capacity) {
    auto field = Bytes(capacity + 1);
    if (field.empty()) return {};
    size_t len = std::min<size_t>(field[0], capacity);
    return std::string_view(reinterpret_cast<const char*>(field.data() + 1), len);
}

std::span<const uint8_t> ByteSource::TakeSlow(size_t n) {
    if (!m_refill || m_ended) {
        m_pos = m_view.size();
        return {};
    }
    // The view always aliases m_buffer here: drop what was handed out, keep the
    // unread tail, and ask for more until n bytes are there or the data ends.
    m_consumedBefore += m_pos;
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<ptrdiff_t>(m_pos));
    while (m_buffer.size() < n) {
        if (!m_refill(m_buffer, n - m_buffer.size())) {
            m_ended = true;
            break;
        }
    }
    m_view = m_buffer;
    m_pos = std::min(n, m_view.size());
    if (m_view.size() < n) return {};
    return m_view.first(n);
}

void ByteWriter::ShortString(const std::string& s, size_t capacity) {
    size_t len = std::min(s.size(), capacity);
    U8(static_cast<uint8_t>(len));
    m_bytes.insert(m_bytes.end(), s.begin(), s.begin() + static_cast<ptrdiff_t>(len));
    Zeros(capacity - len);
}

}  // namespace urbis
