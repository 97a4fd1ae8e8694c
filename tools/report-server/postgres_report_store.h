// The report store in a PostgreSQL database, through Qt's PostgreSQL driver:
// for a publisher who runs several report servers on one database. Row ids
// come from the database, so servers sharing it never hand out the same one.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "postgres_address.h"
#include "report_store.h"

namespace urbis::reports {

class TPostgresReportStore final : public TReportStore {
public:
    // Connects `connections` times and creates the table when it is missing;
    // throws std::runtime_error when it cannot.
    explicit TPostgresReportStore(const TPostgresAddress& address, int connections = 4);
    ~TPostgresReportStore() override;
    TPostgresReportStore(const TPostgresReportStore&) = delete;
    TPostgresReportStore& operator=(const TPostgresReportStore&) = delete;

    std::optional<int64_t> Add(const TStoredReport& report) override;
    std::vector<TStoredReport> List(const std::string& firmFilter, int offset, int limit) override;
    int64_t Count(const std::string& firmFilter) override;

    class TConnection;

private:
    // A Qt database connection may only be used on the thread that opened it,
    // while the web server calls from a pool of its own: each connection
    // lives on a thread of this store, which runs the calls handed to it.
    using TJob = std::function<void(TConnection&)>;
    template <typename F>
    auto Run(F&& job);
    void Work(TConnection& connection);
    void Stop();

    TPostgresAddress m_address;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<TJob> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace urbis::reports
