#include "postgres_report_store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <cstdio>
#include <future>
#include <stdexcept>

namespace urbis::reports {

namespace {

// Run in one transaction by every new connection. The advisory lock
// serialises the table's creation between servers starting at the same time:
// CREATE TABLE IF NOT EXISTS alone may still fail in the one that loses the
// race. Any fixed number shared by every report server will do.
constexpr const char* kSchema[] = {
    // Not the notice that the table is there already, on every connection.
    "SET client_min_messages TO warning",
    "SELECT pg_advisory_xact_lock(7672837734850012)",
    "CREATE TABLE IF NOT EXISTS reports (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, time TEXT NOT NULL, "
    "sender TEXT NOT NULL, firmname TEXT NOT NULL, errname TEXT, erradress TEXT, errrubri TEXT, errphone TEXT, "
    "errsite TEXT, erremail TEXT, info TEXT NOT NULL)",
    // The sender's ID of a report, kept unique so that a retry stores nothing new.
    "ALTER TABLE reports ADD COLUMN IF NOT EXISTS report_id TEXT",
    "CREATE UNIQUE INDEX IF NOT EXISTS reports_report_id ON reports (report_id)",
};

constexpr const char* kColumns =
    "id, time, sender, firmname, errname, erradress, errrubri, errphone, errsite, erremail, info, report_id";
constexpr const char* kFilter = " WHERE (? = '' OR strpos(firmname, ?) > 0)";

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// One database connection with its statements prepared once; used only on
// the thread that made it.
class TPostgresReportStore::TConnection {
public:
    TConnection(const TPostgresAddress& address, const QString& name) : m_address(address), m_name(name) {}
    ~TConnection() { Close(); }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Throws std::runtime_error with the database's reason.
    void Open() {
        Close();
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            throw std::runtime_error("Qt's PostgreSQL driver (QPSQL) is not installed");
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        if (!m_address.host.empty()) m_db->setHostName(Q(m_address.host));
        if (m_address.port != -1) m_db->setPort(m_address.port);
        if (!m_address.database.empty()) m_db->setDatabaseName(Q(m_address.database));
        if (!m_address.user.empty()) m_db->setUserName(Q(m_address.user));
        // Without a password in the address, the client library looks in
        // PGPASSWORD, PGPASSFILE and ~/.pgpass.
        if (m_address.password) m_db->setPassword(Q(*m_address.password));
        // Every value here was checked when the address was read: the
        // driver adds these options to its connection string unquoted.
        QString options = QStringLiteral("connect_timeout=%1;application_name=urbis-report-server")
                              .arg(m_address.connectTimeout);
        if (!m_address.sslMode.empty()) options += QStringLiteral(";sslmode=") + Q(m_address.sslMode);
        m_db->setConnectOptions(options);
        if (!m_db->open()) Fail(m_db->lastError());
        if (!m_db->transaction()) Fail(m_db->lastError());
        for (const char* sql : kSchema) {
            QSqlQuery query(*m_db);
            if (!query.exec(QString::fromLatin1(sql))) {
                QSqlError error = query.lastError();
                m_db->rollback();
                Fail(error);
            }
        }
        if (!m_db->commit()) Fail(m_db->lastError());
        Prepare(m_insert, QStringLiteral("INSERT INTO reports (time, sender, firmname, errname, erradress, errrubri, "
                                         "errphone, errsite, erremail, info, report_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                         "?) ON CONFLICT (report_id) DO NOTHING RETURNING id"));
        Prepare(m_existing, QStringLiteral("SELECT id FROM reports WHERE report_id = ?"));
        Prepare(m_list, QStringLiteral("SELECT %1 FROM reports%2 ORDER BY id DESC LIMIT ? OFFSET ?")
                            .arg(QLatin1String(kColumns), QLatin1String(kFilter)));
        Prepare(m_count, QStringLiteral("SELECT count(*) FROM reports") + QLatin1String(kFilter));
    }

    std::optional<int64_t> Add(const TStoredReport& report) {
        if (!Begin()) return std::nullopt;
        m_insert->bindValue(0, Q(report.time));
        m_insert->bindValue(1, Q(report.sender));
        m_insert->bindValue(2, Q(report.firmName));
        for (int i = 0; i < 6; ++i)
            m_insert->bindValue(3 + i, report.fields[i] ? QVariant(Q(*report.fields[i]))
                                                         : QVariant(QMetaType::fromType<QString>()));
        m_insert->bindValue(9, Q(report.info));
        m_insert->bindValue(10, report.reportId.empty() ? QVariant(QMetaType::fromType<QString>())
                                                        : QVariant(Q(report.reportId)));
        if (!m_insert->exec()) {
            QSqlError error = m_insert->lastError();
            m_insert->finish();
            m_db->rollback();
            return Failed(error);
        }
        int64_t id = 0;
        if (m_insert->next()) {
            id = m_insert->value(0).toLongLong();
            m_insert->finish();
        } else {
            // Stored before: the sender did not hear the first answer.
            m_insert->finish();
            m_existing->bindValue(0, Q(report.reportId));
            if (!m_existing->exec() || !m_existing->next()) {
                QSqlError error = m_existing->lastError();
                m_existing->finish();
                m_db->rollback();
                return Failed(error);
            }
            id = m_existing->value(0).toLongLong();
            m_existing->finish();
        }
        // The sender hears "OK" only when this commit succeeded.
        if (!m_db->commit()) return Failed(m_db->lastError());
        return id;
    }

    std::vector<TStoredReport> List(const std::string& firmFilter, int offset, int limit) {
        std::vector<TStoredReport> reports;
        if (!Read(m_list, {Q(firmFilter), Q(firmFilter), limit, offset})) return reports;
        while (m_list->next()) {
            TStoredReport report;
            report.id = m_list->value(0).toLongLong();
            report.time = m_list->value(1).toString().toStdString();
            report.sender = m_list->value(2).toString().toStdString();
            report.firmName = m_list->value(3).toString().toStdString();
            for (int i = 0; i < 6; ++i)
                if (!m_list->isNull(4 + i)) report.fields[i] = m_list->value(4 + i).toString().toStdString();
            report.info = m_list->value(10).toString().toStdString();
            report.reportId = m_list->value(11).toString().toStdString();
            reports.push_back(std::move(report));
        }
        m_list->finish();
        return reports;
    }

    int64_t Count(const std::string& firmFilter) {
        if (!Read(m_count, {Q(firmFilter), Q(firmFilter)}) || !m_count->next()) return 0;
        int64_t count = m_count->value(0).toLongLong();
        m_count->finish();
        return count;
    }

private:
    [[noreturn]] void Fail(const QSqlError& error) {
        std::string message = error.text().toStdString();
        Close();
        throw std::runtime_error(message);
    }

    // Logs why a call failed and, when the connection itself is gone (the
    // database restarted, the network broke), drops it so that the next
    // call connects anew. A failed report is not retried here: its commit
    // may have happened, and the sender, not told "OK", sends it again.
    std::nullopt_t Failed(const QSqlError& error) {
        std::fprintf(stderr, "report store: %s\n", error.text().toStdString().c_str());
        if (!m_db->isOpen()) {
            Close();
            return std::nullopt;
        }
        QSqlQuery probe(*m_db);
        if (!probe.exec(QStringLiteral("SELECT 1"))) Close();
        return std::nullopt;
    }

    // Opens a transaction; a connection found broken here is made anew and
    // tried once more, as nothing of the report was sent yet.
    bool Begin() {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!Ready()) return false;
            if (m_db->transaction()) return true;
            Failed(m_db->lastError());
        }
        return false;
    }

    // Runs a prepared query that only reads, once more on a new connection
    // when the first one fails.
    bool Read(std::optional<QSqlQuery>& query, const QVariantList& values) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!Ready()) return false;
            for (int i = 0; i < values.size(); ++i) query->bindValue(i, values[i]);
            if (query->exec()) return true;
            Failed(query->lastError());
        }
        return false;
    }

    bool Ready() {
        if (m_db && m_db->isOpen()) return true;
        try {
            Open();
            return true;
        } catch (const std::runtime_error& error) {
            std::fprintf(stderr, "report store: cannot connect to %s: %s\n", m_address.Describe().c_str(),
                         error.what());
            return false;
        }
    }

    void Prepare(std::optional<QSqlQuery>& query, const QString& sql) {
        query.emplace(*m_db);
        query->setForwardOnly(true);
        if (!query->prepare(sql)) Fail(query->lastError());
    }

    void Close() {
        m_insert.reset();
        m_existing.reset();
        m_list.reset();
        m_count.reset();
        if (m_db) m_db->close();
        m_db.reset();
        QSqlDatabase::removeDatabase(m_name);
    }

    const TPostgresAddress& m_address;
    const QString m_name;
    std::optional<QSqlDatabase> m_db;
    std::optional<QSqlQuery> m_insert, m_existing, m_list, m_count;
};

TPostgresReportStore::TPostgresReportStore(const TPostgresAddress& address, int connections) : m_address(address) {
    static std::atomic<int> stores{0};
    const int store = stores++;
    std::vector<std::future<std::string>> opened;
    for (int i = 0; i < connections; ++i) {
        std::promise<std::string> promise;
        opened.push_back(promise.get_future());
        m_threads.emplace_back([this, store, i, promise = std::move(promise)]() mutable {
            TConnection connection(m_address, QStringLiteral("urbis-reports-%1-%2").arg(store).arg(i));
            try {
                connection.Open();
            } catch (const std::runtime_error& error) {
                promise.set_value(error.what());
                return;
            }
            promise.set_value(std::string());
            Work(connection);
        });
    }
    std::string error;
    for (auto& result : opened)
        if (std::string reason = result.get(); error.empty()) error = reason;
    if (!error.empty()) {
        Stop();
        throw std::runtime_error(m_address.Describe() + ": " + error);
    }
}

TPostgresReportStore::~TPostgresReportStore() { Stop(); }

void TPostgresReportStore::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads)
        if (thread.joinable()) thread.join();
}

void TPostgresReportStore::Work(TConnection& connection) {
    while (true) {
        TJob job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(connection);
    }
}

template <typename F>
auto TPostgresReportStore::Run(F&& job) {
    using TResult = std::invoke_result_t<F, TConnection&>;
    // The job, kept by the worker until it is done with it, owns the promise:
    // the caller may return the moment the result is set.
    auto result = std::make_shared<std::promise<TResult>>();
    auto future = result->get_future();
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back([&job, result](TConnection& connection) {
            try {
                result->set_value(job(connection));
            } catch (...) {
                result->set_exception(std::current_exception());
            }
        });
    }
    m_wake.notify_one();
    return future.get();
}

std::optional<int64_t> TPostgresReportStore::Add(const TStoredReport& report) {
    return Run([&](TConnection& connection) { return connection.Add(report); });
}

std::vector<TStoredReport> TPostgresReportStore::List(const std::string& firmFilter, int offset, int limit) {
    return Run([&](TConnection& connection) { return connection.List(firmFilter, offset, limit); });
}

int64_t TPostgresReportStore::Count(const std::string& firmFilter) {
    return Run([&](TConnection& connection) { return connection.Count(firmFilter); });
}

}  // namespace urbis::reports
