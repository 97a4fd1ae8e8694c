// Where the report server keeps what it received: one table, one row per
// report, written in one transaction before the sender hears "OK". An SQLite
// file by default; a PostgreSQL database when several servers share the work.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace urbis::reports {

// One received report, every text in UTF-8.
struct TStoredReport {
    int64_t id = 0;
    std::string time;    // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    std::string sender;  // the sender's address
    std::string firmName;
    std::array<std::optional<std::string>, 6> fields;  // errname ... erremail, when sent
    std::string info;
    std::string reportId;  // the sender's ID of the report; empty when it sent none
};

// The storage the server's threads share; every call may come from any of
// them at the same time.
class TReportStore {
public:
    virtual ~TReportStore() = default;

    // Stores one report and commits; the new row's id, or nothing when the
    // database refused or the commit failed. A report whose ID is stored
    // already is not stored again: the stored row's id.
    virtual std::optional<int64_t> Add(const TStoredReport& report) = 0;
    // Newest first; `firmFilter` (when not empty) must occur in the firm
    // name, letter case counting.
    virtual std::vector<TStoredReport> List(const std::string& firmFilter, int offset, int limit) = 0;
    virtual int64_t Count(const std::string& firmFilter) = 0;
};

// Opens the store `address` names: a "postgresql://" (or "postgres://")
// address, or else the path of an SQLite file (created when missing).
// Throws std::runtime_error when it cannot; the message never holds a
// password.
std::unique_ptr<TReportStore> OpenReportStore(const std::string& address);

}  // namespace urbis::reports
