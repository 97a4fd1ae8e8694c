#include "data/map_blob_stream.h"

#include "data/project_record.h"

#include <sqlite3.h>

#include <algorithm>

namespace urbis::data {

namespace {
constexpr size_t kPieceSize = 256 * 1024;
}

TMapBlobStream::TMapBlobStream(const QString& mainDatabase) {
    if (mainDatabase.isEmpty()) return;
    const QByteArray path = mainDatabase.toUtf8();
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return;
    // A restructure running beside this read holds its lock only briefly; the
    // file mapped in memory saves copying each page on its way to the blob.
    sqlite3_busy_timeout(m_db, 2000);
    sqlite3_exec(m_db, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
    // The project record, the one the data module reads.
    sqlite3_stmt* first = nullptr;
    sqlite3_int64 row = 0;
    bool found = false;
    if (sqlite3_prepare_v2(m_db, ProjectRowQuery(), -1, &first, nullptr) == SQLITE_OK &&
        sqlite3_step(first) == SQLITE_ROW) {
        row = sqlite3_column_int64(first, 0);
        found = true;
    }
    sqlite3_finalize(first);
    if (!found || sqlite3_blob_open(m_db, "main", "Data", "DATA", row, 0, &m_blob) != SQLITE_OK) {
        m_blob = nullptr;
        return;
    }
    m_size = static_cast<uint64_t>(std::max(sqlite3_blob_bytes(m_blob), 0));
}

TMapBlobStream::~TMapBlobStream() {
    sqlite3_blob_close(m_blob);
    sqlite3_close(m_db);
}

std::span<const uint8_t> TMapBlobStream::Next() {
    if (!m_blob || m_failed || m_offset >= m_size) return {};
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPieceSize, m_size - m_offset));
    m_piece.resize(n);
    if (sqlite3_blob_read(m_blob, m_piece.data(), static_cast<int>(n), static_cast<int>(m_offset)) != SQLITE_OK) {
        m_failed = true;
        return {};
    }
    m_offset += n;
    return m_piece;
}

}  // namespace urbis::data
