#include "data/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

namespace urbis::data {

namespace {

// Qt registers connections by name for the whole process, and adding one under a name in use
// replaces the earlier one. The counter keeps two objects with the same id apart, their names
// ending in -0 and -1 for instance, and being atomic it gives no number twice across threads.
QString NextConnectionName(TDatabaseId id) {
    static std::atomic<int> counter{0};
    return QStringLiteral("urbis-%1-%2").arg(LogicalName(id)).arg(counter++);
}

// Order counts as well as content: an index on (A, B) does not match one on (B, A).
bool SameFields(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
    return true;
}

QString FieldList(const QStringList& fields) {
    QStringList quoted;
    for (const auto& f : fields) quoted << Quoted(f);
    return quoted.join(QLatin1Char(','));
}

}  // namespace

// The exact name wins, so where a folder holds two names differing only in case the one asked for
// is taken. The unchanged name comes back when nothing fits, so the result alone does not prove
// that the entry exists.
QString FindNoCase(const QString& dir, const QString& name) {
    const QDir d(dir);
    if (d.exists(name)) return name;
    const QStringList entries = d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    return name;
}

bool IsDamage(const QSqlError& error) {
    // SQLite's result codes; Qt gives them as text, the extended ones with
    // the primary code in their low byte.
    constexpr int kCorrupt = 11, kNotADatabase = 26;
    bool isNumber = false;
    // An extended code such as 267 is 256 + 11, so the mask leaves 11, corrupt. An error without a
    // numeric code leaves isNumber false and is not damage, so NoteError may be handed the last
    // error of a query that went well.
    const int code = error.nativeErrorCode().toInt(&isNumber) & 0xff;
    return isNumber && (code == kCorrupt || code == kNotADatabase);
}

void TDatabase::NoteError(const QSqlError& error) {
    if (m_damage.isEmpty() && IsDamage(error)) m_damage = error.databaseText();
}

QString TDatabase::DamageMessage() const {
    return tr("Файл %1 повреждён или не является базой данных.\n%2")
        .arg(QDir::toNativeSeparators(m_path), m_damage);
}

// Only the names are settled here; the disk is not touched before Open. The connection name stays
// the same through every later Open and Close.
TDatabase::TDatabase(TDatabaseId id, QString path)
    : m_id(id), m_path(std::move(path)), m_connection(NextConnectionName(id)) {}

TDatabase::~TDatabase() { Close(); }

void TDatabase::Close() {
    // Comes before the connection closes, as the rollback needs it open. An upkeep nobody
    // committed is dropped, also when the destructor gets here.
    if (m_upkeep) RollbackUpkeep();
    if (m_db.isValid()) {
        m_db.close();
        // Qt wants no QSqlDatabase object left on a connection when it is removed, so the member
        // lets go of it first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool TDatabase::Open(bool create, QString* error, bool readOnly) {
    Close();
    m_damage.clear();
    const QFileInfo info(m_path);
    const bool exists = info.exists();
    if (!exists && !create) {
        if (error) *error = tr("Нет файла базы данных %1").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    if (exists && !info.isFile()) {
        if (error) *error = tr("%1 не является файлом базы данных").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    m_readOnly = exists && (readOnly || !info.isWritable());
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // An existing file is opened without the right to create one in its place.
    const QString mode = m_readOnly ? QStringLiteral("ro") : exists ? QStringLiteral("rw") : QStringLiteral("rwc");
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    url.setQuery(QStringLiteral("mode=") + mode);
    m_db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!m_db.open()) {
        if (error)
            *error = tr("Не удалось открыть базу данных %1.\n%2")
                         .arg(QDir::toNativeSeparators(m_path), m_db.lastError().text());
        Close();
        return false;
    }
    // Reading the catalogue makes SQLite check the file header: a file that is
    // not a database fails here, before anything is written.
    QSqlQuery probe(m_db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !probe.next()) {
        m_damage = probe.lastError().databaseText();
        if (error) *error = DamageMessage();
        probe = QSqlQuery();
        Close();
        return false;
    }
    // The user's notes must never look empty when their file is damaged:
    // the user database is small, so it is checked whole at every opening
    // (a damaged page elsewhere than the catalogue reads as no rows).
    if (m_id == TDatabaseId::User && exists) {
        QString verdict;
        if (probe.exec(QStringLiteral("PRAGMA quick_check(1)")) && probe.next()) verdict = probe.value(0).toString();
        else verdict = probe.lastError().databaseText();
        if (verdict != QLatin1String("ok")) {
            m_damage = verdict;
            if (error) *error = DamageMessage();
            probe = QSqlQuery();
            Close();
            return false;
        }
    }
    // Reading a firm view in name order jumps through the whole table: let
    // SQLite map the file instead of reading it page by page.
    probe.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
    probe.exec(QStringLiteral("PRAGMA cache_size=-16384"));
    // The user's notes and bookmarks must outlive a crash or a power cut
    // right after a change was reported saved: write-ahead logging with every
    // commit synced to the disk. A journal mode that cannot be set (a file
    // system without shared memory) leaves SQLite's rollback journal, which
    // is as safe with full synchronisation.
    if (m_id == TDatabaseId::User && !m_readOnly) {
        probe.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        probe.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    probe = QSqlQuery();
    // The user's notes are theirs alone, also in a file an older start or a
    // copy left readable by others.
    if (m_id == TDatabaseId::User && !m_readOnly &&
        (!exists || (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther))))
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// A write to column Name of Main raises "main.name", while one without columns raises "main". Exec
// does not count anything by itself, so whoever changes rows has to report it here.
void TDatabase::NoteWrite(const QString& table, const QStringList& columns) {
    const QString key = table.toLower();
    if (columns.isEmpty()) ++m_writes[key];
    for (const QString& column : columns) ++m_writes[key + QLatin1Char('.') + column.toLower()];
}

// For Main with ID and Name the sum is "main" + "main.id" + "main.name". The counters only grow
// and Open does not reset them, so an unchanged sum means that none of these was written in
// between.
uint64_t TDatabase::WriteCount(const QString& table, const QStringList& columns) const {
    const QString key = table.toLower();
    auto count = [this](const QString& k) {
        const auto it = m_writes.find(k);
        return it == m_writes.end() ? uint64_t{0} : it->second;
    };
    uint64_t sum = count(key);
    for (const QString& column : columns) sum += count(key + QLatin1Char('.') + column.toLower());
    return sum;
}

qint64 TDatabase::DataVersion() {
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("PRAGMA data_version")) && q.next()) return q.value(0).toLongLong();
    NoteError(q.lastError());
    return -1;
}

bool TDatabase::Exec(const QString& sql, QString* error) {
    QSqlQuery q(m_db);
    if (q.exec(sql)) return true;
    if (error) *error = q.lastError().text();
    return false;
}

// An empty map means a database without matching tables, nullopt one that could not be read.
// Callers have to tell these apart, or they would take an unreadable file for an empty one.
std::optional<TStoredTables> TDatabase::ReadStructures(const QString& only) {
    // Two queries for the whole database, however many tables it holds.
    const QString where = QStringLiteral("m.type = 'table'") +
                          (only.isEmpty() ? QString() : QStringLiteral(" AND m.name = ? COLLATE NOCASE"));
    QSqlQuery q(m_db);
    // The name is bound in just the case where the condition holds a "?" for it. Both queries go
    // through here, so damage met in either is noted.
    auto run = [&](const QString& sql) {
        bool ok = q.prepare(sql);
        if (ok && !only.isEmpty()) q.addBindValue(only);
        ok = ok && q.exec();
        if (!ok) NoteError(q.lastError());
        return ok;
    };
    TStoredTables tables;
    if (!run(QStringLiteral("SELECT m.name, p.name, p.type, p.pk FROM sqlite_master m JOIN pragma_table_info(m.name) p "
                            "WHERE %1 ORDER BY m.name, p.cid").arg(where)))
        return std::nullopt;
    while (q.next()) {
        // The first column of a table makes its entry; the rows come in column order, so Fields
        // keeps the stored order. The lower-case key is what CreateDesignedTables looks up.
        TStoredTable& s = tables[q.value(0).toString().toLower()];
        const QString name = q.value(1).toString();
        // pk is 0 for a column outside the primary key and otherwise its place in the key, from 1
        // up, so the second column of a compound key counts too.
        if (auto f = FieldFromSql(name, q.value(2).toString(), q.value(3).toInt() > 0)) s.Fields.push_back(*f);
        else s.UnknownFields << name;
    }
    // Indexes made by CREATE INDEX, not by a constraint, with their fields in order.
    if (!run(QStringLiteral("SELECT m.name, il.name, il.\"unique\", ii.name FROM sqlite_master m "
                            "JOIN pragma_index_list(m.name) il JOIN pragma_index_info(il.name) ii "
                            "WHERE %1 AND il.origin = 'c' ORDER BY m.name, il.seq, ii.seqno").arg(where)))
        return std::nullopt;
    // An index on two fields arrives as two rows in a row with the same table and index name. A
    // change in either name starts a new index: (T, X, A), (T, X, B), (T, Y, A) gives X with A, B
    // and then Y with A.
    QString table, stored;
    while (q.next()) {
        const auto it = tables.find(q.value(0).toString().toLower());
        if (it == tables.end()) continue;
        if (q.value(0).toString() != table || q.value(1).toString() != stored) {
            table = q.value(0).toString();
            stored = q.value(1).toString();
            it->second.Indexes.push_back({DesignedIndexName(table, stored), {}, q.value(2).toInt() != 0});
        }
        it->second.Indexes.back().Fields << q.value(3).toString();
    }
    return tables;
}

// Nullopt stands both for a table that is not there and for a failed read; Damaged tells whether
// the file was found damaged. At most one entry can come back, since SQLite does not allow two
// table names differing only in ASCII case.
std::optional<TStoredTable> TDatabase::ReadStructure(const QString& table) {
    auto tables = ReadStructures(table);
    if (!tables || tables->empty()) return std::nullopt;
    return std::move(tables->begin()->second);
}

namespace {

// The name is given apart from the design so that Restructure can build the same columns under its
// scratch name.
QString CreateTableSql(const QString& name, const TTableDesign& design) {
    QStringList columns;
    for (const auto& f : design.Fields) columns << Quoted(f.Name) + QLatin1Char(' ') + SqlType(f);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(Quoted(name), columns.join(QStringLiteral(", ")));
}

}  // namespace

// SQLite index names are unique in the whole database, not per table, hence the stored name made
// from table and index. A primary index becomes a unique index instead of a constraint, so
// ReadStructures finds it among those with origin 'c'. A failure leaves the earlier indexes in
// place for the caller's transaction to undo.
bool TDatabase::CreateIndexes(const TTableDesign& design, QString* error) {
    for (const auto& index : design.Indexes) {
        const QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                .arg(index.Primary ? QStringLiteral("UNIQUE ") : QString(),
                                     Quoted(StoredIndexName(design.Name, index.Name)), Quoted(design.Name),
                                     FieldList(index.Fields));
        if (!Exec(sql, error)) return false;
    }
    return true;
}

bool TDatabase::CreateTable(const TTableDesign& design, QString* error) {
    return Exec(CreateTableSql(design.Name, design), error) && CreateIndexes(design, error);
}

bool TDatabase::CreateDesignedTables(const std::vector<TTableDesign>& designs, QString* error) {
    const auto stored = ReadStructures();
    if (!stored) {
        if (error) *error = tr("Не удалось прочитать структуру %1").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    if (!m_db.transaction()) {
        if (error) *error = m_db.lastError().text();
        return false;
    }
    for (const auto& design : designs) {
        if (design.Database != m_id || stored->contains(design.Name.toLower())) continue;
        if (!CreateTable(design, error)) {
            m_db.rollback();
            return false;
        }
    }
    if (!m_db.commit()) {
        if (error) *error = m_db.lastError().text();
        m_db.rollback();
        return false;
    }
    return true;
}

// Only Fields is searched, so a designed field whose stored type is unknown sits in UnknownFields,
// counts as missing and makes the table differ.
bool DiffersFromDesign(const TTableDesign& design, const TStoredTable& stored) {
    for (const auto& want : design.Fields) {
        auto it = std::find_if(stored.Fields.begin(), stored.Fields.end(), [&](const TFieldDesign& f) {
            return f.Name.compare(want.Name, Qt::CaseInsensitive) == 0;
        });
        if (it == stored.Fields.end() || it->Type != want.Type || it->Size != want.Size) return true;
    }
    for (const auto& want : design.Indexes) {
        auto it = std::find_if(stored.Indexes.begin(), stored.Indexes.end(), [&](const TStoredIndex& i) {
            return i.Name.compare(want.Name, Qt::CaseInsensitive) == 0 && SameFields(i.Fields, want.Fields);
        });
        if (it == stored.Indexes.end()) return true;
    }
    return false;
}

bool TDatabase::BeginUpkeep(QString* error) {
    if (m_upkeep) return true;
    // The restructure drops fields that the design lacks; the copy keeps them
    // until the next start that opens cleanly.
    QFile::remove(BackupPath());
    // Committed changes still in the write-ahead log go into the file first,
    // or the copy would lack them.
    QSqlQuery(m_db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (!QFile::copy(m_path, BackupPath())) {
        QFile::remove(BackupPath());  // a part-made copy
        if (error) *error = tr("Не удалось сохранить копию %1").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    if (!m_db.transaction()) {
        if (error) *error = m_db.lastError().text();
        QFile::remove(BackupPath());
        return false;
    }
    m_upkeep = true;
    return true;
}

bool TDatabase::CommitUpkeep(QString* error) {
    if (!m_upkeep) return true;
    m_upkeep = false;
    if (m_db.commit()) return true;
    if (error) *error = m_db.lastError().text();
    m_db.rollback();
    QFile::remove(BackupPath());  // nothing changed: the copy keeps nothing
    return false;
}

void TDatabase::RollbackUpkeep() {
    if (!m_upkeep) return;
    m_upkeep = false;
    m_db.rollback();
    // The file is as it was: a full-size copy of it would only take room.
    QFile::remove(BackupPath());
}

bool TDatabase::Restructure(const TTableDesign& design, const TStoredTable& stored, bool* changed, QString* error) {
    *changed = false;
    if (!DiffersFromDesign(design, stored)) return true;
    if (m_readOnly) {
        if (error) *error = tr("файл открыт только для чтения");
        return false;
    }
    if (!BeginUpkeep(error)) return false;
    // Build the designed table beside the old one, move every row by field
    // name, then put the new one in its place with the designed indexes.
    const QString scratch = design.Name + QStringLiteral("$new");
    QStringList into, from;
    for (const auto& f : design.Fields) {
        for (const auto& s : stored.Fields)
            if (s.Name.compare(f.Name, Qt::CaseInsensitive) == 0) into << Quoted(f.Name), from << Quoted(s.Name);
        for (const auto& s : stored.UnknownFields)
            if (s.compare(f.Name, Qt::CaseInsensitive) == 0) into << Quoted(f.Name), from << Quoted(s);
    }
    QStringList oldIndexes;
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? COLLATE NOCASE "
                                 "AND sql IS NOT NULL"));
        q.addBindValue(design.Name);
        if (!q.exec()) {
            if (error) *error = q.lastError().text();
            return false;
        }
        while (q.next()) oldIndexes << q.value(0).toString();
    }
    TTableDesign fresh = design;
    fresh.Indexes.clear();
    bool ok = Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(Quoted(scratch)), error) &&
              Exec(CreateTableSql(scratch, fresh), error);
    if (ok && !into.isEmpty())
        ok = Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                      .arg(Quoted(scratch), into.join(QLatin1Char(',')), from.join(QLatin1Char(',')),
                           Quoted(design.Name)),
                  error);
    for (const auto& index : oldIndexes)
        if (ok) ok = Exec(QStringLiteral("DROP INDEX %1").arg(Quoted(index)), error);
    ok = ok && Exec(QStringLiteral("DROP TABLE %1").arg(Quoted(design.Name)), error) &&
         Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quoted(scratch), Quoted(design.Name)), error);
    ok = ok && CreateIndexes(design, error);
    if (ok) *changed = true;
    return ok;
}

}  // namespace urbis::data
