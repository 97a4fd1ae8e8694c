/*
 * Keeps received reports in one SQLite file through a single connection. The constructor opens or
 * creates the file and brings its tables up to date before a call can use them. Add, List and
 * Count hold the mutex for their whole body and finalize their statements before they return. Add
 * wraps its work in a transaction and reports an SQLite error as an empty result, while List and
 * Count let a failed prepare escape as std::runtime_error.
 */
#include "sqlite_report_store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace urbis::reports {

namespace {

// A prepared statement that finalizes itself.
class TStatement {
public:
    // When preparing fails, SQLite leaves the statement null, so nothing leaks although the
    // destructor does not run after a throwing constructor.
    TStatement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~TStatement() { sqlite3_finalize(m_statement); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// NULL comes back as an empty string, so a caller that must tell the two apart checks the column
// type first.
std::string Text(sqlite3_stmt* statement, int column) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` need not outlive the call. An empty
// string is bound as '' and not as NULL.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Files made before reports carried an ID lack its column.
bool AddReportIdColumn(sqlite3* db) {
    TStatement columns(db, "SELECT count(*) FROM pragma_table_info('reports') WHERE name = 'report_id'");
    if (sqlite3_step(columns.get()) == SQLITE_ROW && sqlite3_column_int(columns.get(), 0) > 0) return true;
    // New files come through here too, since CREATE TABLE leaves the column out. Rows already
    // present get NULL, which the unique index allows any number of times.
    return Exec(db, "ALTER TABLE reports ADD COLUMN report_id TEXT");
}

// Both uses of ?1 take one bound value, and '' lets every row through. instr compares literally,
// so % and _ in a filter are ordinary characters.
const char* kFilter = " WHERE (?1 = '' OR instr(firmname, ?1) > 0)";

}  // namespace

TSqliteReportStore::TSqliteReportStore(const std::string& path) {
    // The file holds senders' addresses: a new one is readable by its owner
    // only. SQLite gives its journal and WAL files the database's mode.
    int created = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // An empty file is a valid new database to SQLite. EEXIST is the usual case of a later start,
    // and that file keeps its mode.
    if (created >= 0) close(created);
    else if (errno != EEXIST) throw std::runtime_error(path + ": " + std::strerror(errno));
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed;
        // the message is copied first because closing frees it.
        std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error(path + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 10000);
    // Full synchronisation: a report answered "OK" survives the server's
    // (or the machine's) sudden end.
    bool ready = Exec(m_db, "PRAGMA journal_mode=WAL") && Exec(m_db, "PRAGMA synchronous=FULL") &&
                 Exec(m_db,
                      "CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, "
                      "sender TEXT NOT NULL, firmname TEXT NOT NULL, errname TEXT, erradress TEXT, errrubri TEXT, "
                      "errphone TEXT, errsite TEXT, erremail TEXT, info TEXT NOT NULL)") &&
                 AddReportIdColumn(m_db) &&
                 Exec(m_db, "CREATE UNIQUE INDEX IF NOT EXISTS reports_report_id ON reports (report_id)");
    if (!ready) {
        std::string message = sqlite3_errmsg(m_db);
        sqlite3_close(m_db);
        throw std::runtime_error(path + ": " + message);
    }
}

TSqliteReportStore::~TSqliteReportStore() { sqlite3_close(m_db); }

std::optional<int64_t> TSqliteReportStore::Add(const TStoredReport& report) {
    // The row id and change count read below belong to the connection, so another thread's insert
    // in between would falsify them.
    std::lock_guard lock(m_mutex);
    // Takes the write lock at once, waiting up to the 10 seconds set in the constructor if another
    // connection holds it. On failure no transaction is open, so none is rolled back.
    if (!Exec(m_db, "BEGIN IMMEDIATE")) return std::nullopt;
    bool inserted = false;
    std::optional<int64_t> id;
    try {
        TStatement insert(m_db,
                          "INSERT INTO reports (time, sender, firmname, errname, erradress, errrubri, errphone, errsite, "
                          "erremail, info, report_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                          "ON CONFLICT (report_id) DO NOTHING");
        BindText(insert.get(), 1, report.time);
        BindText(insert.get(), 2, report.sender);
        BindText(insert.get(), 3, report.firmName);
        // Parameters 4 to 9 are the six fields: fields[2] goes to parameter 6, errrubri. A field
        // that was not sent stays NULL, distinct from one sent empty.
        for (int i = 0; i < 6; ++i) {
            if (report.fields[i]) BindText(insert.get(), 4 + i, *report.fields[i]);
            else sqlite3_bind_null(insert.get(), 4 + i);
        }
        BindText(insert.get(), 10, report.info);
        // NULLs never conflict in a unique index, so reports without an ID are each stored; an
        // empty string would let in only the first.
        if (report.reportId.empty()) sqlite3_bind_null(insert.get(), 11);
        else BindText(insert.get(), 11, report.reportId);
        inserted = sqlite3_step(insert.get()) == SQLITE_DONE;
        // A skipped duplicate also ends in SQLITE_DONE but changes no row, and the last insert id
        // would then be that of some earlier report.
        if (inserted && sqlite3_changes(m_db) > 0) {
            id = sqlite3_last_insert_rowid(m_db);
        } else if (inserted) {
            // Sent before: the sender did not hear the first answer.
            TStatement stored(m_db, "SELECT id FROM reports WHERE report_id = ?");
            BindText(stored.get(), 1, report.reportId);
            inserted = sqlite3_step(stored.get()) == SQLITE_ROW;
            if (inserted) id = sqlite3_column_int64(stored.get(), 0);
        }
    } catch (const std::runtime_error&) {
        // Leads to the ROLLBACK below, so a failed prepare does not leave the shared connection
        // inside a transaction.
        inserted = false;
    }
    if (!inserted || !Exec(m_db, "COMMIT")) {
        Exec(m_db, "ROLLBACK");
        return std::nullopt;
    }
    return id;
}

std::vector<TStoredReport> TSqliteReportStore::List(const std::string& firmFilter, int offset, int limit) {
    std::lock_guard lock(m_mutex);
    std::string sql = "SELECT id, time, sender, firmname, errname, erradress, errrubri, errphone, errsite, erremail, "
                      "info, report_id FROM reports";
    sql += kFilter;
    // AUTOINCREMENT ids only grow, so descending id is newest first.
    sql += " ORDER BY id DESC LIMIT ?2 OFFSET ?3";
    TStatement select(m_db, sql);
    BindText(select.get(), 1, firmFilter);
    sqlite3_bind_int(select.get(), 2, limit);
    sqlite3_bind_int(select.get(), 3, offset);
    std::vector<TStoredReport> reports;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        TStoredReport report;
        report.id = sqlite3_column_int64(select.get(), 0);
        report.time = Text(select.get(), 1);
        report.sender = Text(select.get(), 2);
        report.firmName = Text(select.get(), 3);
        for (int i = 0; i < 6; ++i)
            if (sqlite3_column_type(select.get(), 4 + i) != SQLITE_NULL) report.fields[i] = Text(select.get(), 4 + i);
        report.info = Text(select.get(), 10);
        report.reportId = Text(select.get(), 11);
        reports.push_back(std::move(report));
    }
    return reports;
}

int64_t TSqliteReportStore::Count(const std::string& firmFilter) {
    std::lock_guard lock(m_mutex);
    TStatement count(m_db, std::string("SELECT count(*) FROM reports") + kFilter);
    BindText(count.get(), 1, firmFilter);
    return sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int64(count.get(), 0) : 0;
}

}  // namespace urbis::reports
