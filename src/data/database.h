// One SQLite database file behind a Qt Sql connection of its own, with the
// stored structure of its tables and the schema upkeep that brings them to
// their designs.
#pragma once

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "data/schema.h"

namespace urbis::data {

// How long a connection waits for another process's write to end before a
// statement fails as busy: the user database has writers in several
// processes (the program, urbis-cli, a second user's session on a shared
// folder), and a note must not fail because another one is being saved.
constexpr int kBusyTimeoutMs = 10000;

struct TStoredIndex {
    QString Name;  // as designed (without the table prefix)
    QStringList Fields;
    bool Unique = false;
};

struct TStoredTable {
    std::vector<TFieldDesign> Fields;  // a type no design knows leaves the field out
    QStringList UnknownFields;         // stored fields of such types
    std::vector<TStoredIndex> Indexes;
};

// Stored tables by name in lower case.
using TStoredTables = std::map<QString, TStoredTable>;

class TDatabase {
    // tr() with the class's full name as the translation context.
    Q_DECLARE_TR_FUNCTIONS(urbis::data::TDatabase)

public:
    TDatabase(TDatabaseId id, QString path);
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Opens an existing file, or creates it when `create` is set. A file that
    // is not a readable database is refused with a message naming it, and
    // nothing is written into it. `readOnly` opens it for reading only,
    // whatever the rights of the file (the publisher's files to the program).
    bool Open(bool create, QString* error, bool readOnly = false);
    void Close();
    bool IsOpen() const { return m_db.isOpen(); }

    TDatabaseId Id() const { return m_id; }
    const QString& Path() const { return m_path; }
    bool ReadOnly() const { return m_readOnly; }
    // An error met on this database; one saying the file is damaged marks it
    // so, for the opening to stop on rather than show what it could read.
    void NoteError(const QSqlError& error);
    bool Damaged() const { return !m_damage.isEmpty(); }
    // For the user: the damaged file named, SQLite's own words below.
    QString DamageMessage() const;
    QSqlDatabase& Sql() { return m_db; }

    // Writes made through this connection, counted per table and per column,
    // so that a cache over a few columns can tell when it is out of date.
    // No columns: rows were added or removed.
    void NoteWrite(const QString& table, const QStringList& columns = {});
    // Row writes to the table plus writes to any of the columns.
    uint64_t WriteCount(const QString& table, const QStringList& columns) const;
    // Changes in the file since it was opened: this connection's writes do
    // not move it, another connection's commits do (SQLite's data version).
    qint64 DataVersion();

    std::optional<TStoredTable> ReadStructure(const QString& table);
    // Every table's stored structure (or only the named table's); nullopt
    // when the database cannot be read.
    std::optional<TStoredTables> ReadStructures(const QString& only = {});
    bool CreateTable(const TTableDesign& design, QString* error);
    // Makes every table of `designs` that belongs in this database and is not
    // stored yet, all in one transaction or none. Only the publisher makes
    // the main database's tables: the program refuses a main file without them.
    bool CreateDesignedTables(const std::vector<TTableDesign>& designs, QString* error);

    // Upkeep of one table: brings a stored table that differs from its design
    // to the design (*changed then set); false with *error on failure.
    // Restructuring happens inside the open upkeep transaction, which
    // `BeginUpkeep` starts after copying the file aside.
    bool Restructure(const TTableDesign& design, const TStoredTable& stored, bool* changed, QString* error);
    bool InUpkeep() const { return m_upkeep; }
    bool BeginUpkeep(QString* error);
    bool CommitUpkeep(QString* error);
    void RollbackUpkeep();
    // The copy made before the last restructure, if any.
    QString BackupPath() const { return m_path + QStringLiteral(".bak"); }

private:
    bool Exec(const QString& sql, QString* error);
    bool CreateIndexes(const TTableDesign& design, QString* error);

    TDatabaseId m_id;
    QString m_path;
    QString m_connection;
    QSqlDatabase m_db;
    bool m_readOnly = false;
    QString m_damage;  // SQLite's words on the damage found, if any
    bool m_upkeep = false;
    std::map<QString, uint64_t> m_writes;  // by "table" (rows) and "table.column", lower case
};

// Whether an error says the file itself is damaged: SQLite finds it
// malformed, or not a database at all.
bool IsDamage(const QSqlError& error);

// Whether a stored table differs from its design: a designed field missing or
// of another type or size, or a designed index missing under its name and
// fields (names without regard to case). Extra stored fields do not count.
bool DiffersFromDesign(const TTableDesign& design, const TStoredTable& stored);

// The name of an existing file or folder in `dir` matched without regard to
// case; `name` itself when none exists.
QString FindNoCase(const QString& dir, const QString& name);

}  // namespace urbis::data
