// The report store in one SQLite file: the default, for one server.
#pragma once

#include <mutex>

#include "report_store.h"

struct sqlite3;

namespace urbis::reports {

class TSqliteReportStore final : public TReportStore {
public:
    // Opens (creating when missing) the database file; throws
    // std::runtime_error when it cannot.
    explicit TSqliteReportStore(const std::string& path);
    ~TSqliteReportStore() override;
    TSqliteReportStore(const TSqliteReportStore&) = delete;
    TSqliteReportStore& operator=(const TSqliteReportStore&) = delete;

    std::optional<int64_t> Add(const TStoredReport& report) override;
    std::vector<TStoredReport> List(const std::string& firmFilter, int offset, int limit) override;
    int64_t Count(const std::string& firmFilter) override;

private:
    sqlite3* m_db = nullptr;
    std::mutex m_mutex;  // one connection, shared by the server's threads
};

}  // namespace urbis::reports
