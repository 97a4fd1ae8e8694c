// The city map blob of the project record, read piece by piece over a
// read-only SQLite connection of its own: another thread can inflate it while
// the databases open, and no copy of the whole blob is ever made.
#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

struct sqlite3;
struct sqlite3_blob;

namespace urbis::data {

class TMapBlobStream {
public:
    // Opens the main database file and the map of its project record;
    // Size() is 0 when the file, the record or the map is missing or unreadable.
    explicit TMapBlobStream(const QString& mainDatabase);
    ~TMapBlobStream();
    TMapBlobStream(const TMapBlobStream&) = delete;
    TMapBlobStream& operator=(const TMapBlobStream&) = delete;

    uint64_t Size() const { return m_size; }
    // The next piece, valid until the next call; empty at the end, or when
    // reading failed (Failed() then tells).
    std::span<const uint8_t> Next();
    bool Failed() const { return m_failed; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_blob* m_blob = nullptr;
    uint64_t m_size = 0;
    uint64_t m_offset = 0;
    bool m_failed = false;
    std::vector<uint8_t> m_piece;
};

}  // namespace urbis::data
