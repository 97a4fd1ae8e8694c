// Where the report server keeps what it received: one SQLite table, one row
// per report, written in one transaction before the sender hears "OK".
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace urbis::reports {

// One received report, every text in UTF-8.
struct TStoredReport {
    int64_t id = 0;
    std::string time;    // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    std::string sender;  // the sender's address
    std::string firmName;
    std::array<std::optional<std::string>, 6> fields;  // errname ... erremail, when sent
    std::string info;
};

class TReportStore {
public:
    // Opens (creating when missing) the database file; throws
    // std::runtime_error when it cannot.
    explicit TReportStore(const std::string& path);
    ~TReportStore();
    TReportStore(const TReportStore&) = delete;
    TReportStore& operator=(const TReportStore&) = delete;

    // Stores one report and commits; the new row's id, or nothing when the
    // database refused.
    std::optional<int64_t> Add(const TStoredReport& report);
    // Newest first; `firmFilter` (when not empty) must occur in the firm name.
    std::vector<TStoredReport> List(const std::string& firmFilter, int offset, int limit);
    int64_t Count(const std::string& firmFilter);

private:
    sqlite3* m_db = nullptr;
    std::mutex m_mutex;  // one connection, shared by the server's threads
};

}  // namespace urbis::reports
