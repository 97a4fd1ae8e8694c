/*
 * Reads a map from a project database record, a deflated blob or a plain stream, and writes it
 * back in the same three forms. Load fetches the bytes, decodes them into the caller's map, and
 * remembers the source and home view only when that worked. SaveTo encodes the whole map in memory
 * before it touches the disk, then updates the record or replaces the file. Failures return false
 * with the reason in the error string, which must not be null.
 */
#include "map_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <span>

#include "data/data_module.h"
#include "data/database.h"
#include "data/project_record.h"
#include "map/model/byte_reader.h"
#include "map/model/map_stream.h"
#include "new_file.h"

namespace urbis::mapedit {

namespace {

// A view and not a copy: the byte array must stay alive and unchanged while the span is in use.
std::span<const uint8_t> Bytes(const QByteArray& a) {
    return {reinterpret_cast<const uint8_t*>(a.constData()), static_cast<size_t>(a.size())};
}

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

// A short write counts as a failure, just like the -1 that Qt returns on an error.
bool TMapDocument::PlainWrite(QIODevice& out, const QByteArray& bytes) {
    return out.write(bytes) == bytes.size();
}

// Empty when the folder has no base folder. Otherwise the path may still name no existing file,
// which SaveRecord checks for itself.
QString TMapDocument::DataFile(const QString& folder) {
    const QString base = data::FindBaseFolder(folder);
    if (base.isEmpty()) return {};
    return QDir(base).filePath(data::FindNoCase(base, QStringLiteral("data.dat")));
}

// The record and the blob hold the same bytes, the deflated stream; only the stream form stays
// uncompressed. The result is a copy, since the vectors end with this function.
QByteArray TMapDocument::Encode(const TDataMap& map, TMapForm form) {
    const std::vector<uint8_t> stream = WriteMapStream(map);
    if (form == TMapForm::Stream)
        return QByteArray(reinterpret_cast<const char*>(stream.data()), static_cast<qsizetype>(stream.size()));
    const std::vector<uint8_t> blob = DeflateRaw(stream);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.size()));
}

bool TMapDocument::Load(const TMapSource& source, TDataMap& map, QString* error) {
    QByteArray bytes;
    std::optional<THomeView> home;
    if (source.Form == TMapForm::Data) {
        const QString file = DataFile(source.Path);
        if (file.isEmpty()) {
            *error = tr("В папке %1 нет папки BASE").arg(Native(source.Path));
            return false;
        }
        data::TDatabase db(data::TDatabaseId::Main, file);
        QString why;
        if (!db.Open(false, &why)) {
            *error = why;
            return false;
        }
        // The record the directory program reads its map from.
        const std::optional<qint64> row = data::ProjectRowId(db.Sql());
        QSqlQuery q(db.Sql());
        q.prepare(QStringLiteral("SELECT \"DATA\" FROM \"Data\" WHERE rowid=?"));
        // The -1 only fills the placeholder. Without a row the test below stops before the query
        // runs.
        q.addBindValue(row.value_or(-1));
        // The order of the tests matters: a value may be read only after next() has found a row.
        // An empty column is treated as no map.
        if (!row || !q.exec() || !q.next() || q.value(0).toByteArray().isEmpty()) {
            *error = tr("В записи проекта %1 нет карты").arg(Native(file));
            return false;
        }
        bytes = q.value(0).toByteArray();
        // Where the directory opens the map, when the record says so.
        QSqlQuery v(db.Sql());
        v.prepare(QStringLiteral("SELECT \"PointX\", \"PointY\", \"Scale\", \"ColorBackground\" FROM \"Data\" WHERE rowid=?"));
        v.addBindValue(*row);
        // The home view is optional. A failed query, a null PointX or a scale of 0 just leaves it
        // unset, and loading goes on.
        if (v.exec() && v.next() && !v.value(0).isNull() && v.value(2).toDouble() > 0) {
            home = THomeView{v.value(0).toDouble(), v.value(1).toDouble(), v.value(2).toDouble(), std::nullopt};
            if (!v.value(3).isNull()) home->Background = v.value(3).toInt();
        }
    } else {
        QFile f(source.Path);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = tr("Не удалось прочитать файл %1").arg(Native(source.Path));
            return false;
        }
        bytes = f.readAll();
    }
    TLoadReport report;
    if (source.Form == TMapForm::Stream) {
        ByteSource stream(Bytes(bytes));
        report = map.LoadMap(stream, false);
    } else {
        report = map.LoadMapBlob(Bytes(bytes));
    }
    if (!report.Ok) {
        const QString where = source.Form == TMapForm::Data ? DataFile(source.Path) : source.Path;
        *error = tr("Карта %1 не прочитана: %2").arg(Native(where), QString::fromStdString(report.Error));
        return false;
    }
    // Set last, so a failed load leaves the earlier source and home view in place.
    m_source = source;
    m_home = home;
    return true;
}

bool TMapDocument::WriteFile(const QString& path, const QByteArray& bytes, QString* error) const {
    // A new file of its own beside the name, renamed over the name when
    // whole: a failed write leaves the old file as it was, and a link
    // planted under the name is replaced, never followed.
    tools::TNewFile file(QFile::encodeName(path).toStdString());
    QFile out;
    // The descriptor belongs to the new file object and Qt only borrows it, hence DontCloseHandle.
    // It is not asked for when creating the file failed.
    if (!file.Ok() || !out.open(file.Fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        *error = tr("Не удалось создать файл %1: %2").arg(Native(path), QString::fromStdString(file.Error()));
        return false;
    }
    // QFile buffers what it is given, so the bytes must be flushed before Commit puts the file
    // under its final name.
    if (!Writer(out, bytes) || !out.flush()) {
        *error = tr("Не удалось записать файл %1").arg(Native(path));
        return false;
    }
    out.close();
    if (!file.Commit()) {
        *error = tr("Не удалось записать файл %1: %2").arg(Native(path), QString::fromStdString(file.Error()));
        return false;
    }
    return true;
}

// Copies the database file, then replaces the map column of one row inside a transaction. A
// failure while copying returns before the database is opened.
bool TMapDocument::SaveRecord(const QString& folder, const QByteArray& blob, QString* error) const {
    const QString file = DataFile(folder);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        *error = tr("В папке %1 нет файла data.dat").arg(Native(folder));
        return false;
    }
    // The copy first: whatever happens to the database after, the city as
    // it was is kept beside it. A city's file is large: it goes in pieces.
    QFile original(file);
    if (!original.open(QIODevice::ReadOnly)) {
        *error = tr("Не удалось прочитать файл %1").arg(Native(file));
        return false;
    }
    // The name is the same each time, so the copy holds the city as it was before the latest save.
    const QString bak = file + QStringLiteral(".bak");
    {
        // Inside this block "file" is the new copy and hides the path of the same name, so the
        // messages here name the copy.
        tools::TNewFile file(QFile::encodeName(bak).toStdString());
        QFile copy;
        if (!file.Ok() || !copy.open(file.Fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            *error = tr("Не удалось создать файл %1: %2").arg(Native(bak), QString::fromStdString(file.Error()));
            return false;
        }
        // Pieces of 1 MiB: a file of 2.5 MiB takes three reads and never sits in memory whole.
        constexpr qint64 kPiece = qint64{1} << 20;
        while (!original.atEnd()) {
            const QByteArray piece = original.read(kPiece);
            // An empty piece before the end means that reading failed; without this test the loop
            // would not end.
            if (piece.isEmpty() || !Writer(copy, piece)) {
                *error = tr("Не удалось записать файл %1").arg(Native(bak));
                return false;
            }
        }
        if (!copy.flush()) {
            *error = tr("Не удалось записать файл %1").arg(Native(bak));
            return false;
        }
        copy.close();
        if (!file.Commit()) {
            *error = tr("Не удалось записать файл %1: %2").arg(Native(bak), QString::fromStdString(file.Error()));
            return false;
        }
    }
    original.close();

    data::TDatabase db(data::TDatabaseId::Main, file);
    QString why;
    if (!db.Open(false, &why)) {
        *error = why;
        return false;
    }
    if (db.ReadOnly()) {
        *error = tr("Файл %1 открыт только для чтения").arg(Native(file));
        return false;
    }
    QSqlDatabase& sql = db.Sql();
    if (!sql.transaction()) {
        *error = tr("Не удалось начать запись в %1: %2").arg(Native(file), sql.lastError().text());
        return false;
    }
    // For use only once the transaction has begun. The reason is passed in as text taken before
    // the rollback, so the rollback cannot replace it.
    auto fail = [&](const QString& what) {
        sql.rollback();
        *error = tr("Карта не записана в %1: %2").arg(Native(file), what);
        return false;
    };
    // The same record the map was read from: the first one stored.
    QSqlError rowError;
    const std::optional<qint64> row = data::ProjectRowId(sql, &rowError);
    // With no row and no error text, the query itself worked and the table simply has no record.
    if (!row) return fail(rowError.text().isEmpty() ? tr("нет записи проекта") : rowError.text());
    QSqlQuery q(sql);
    q.prepare(QStringLiteral("UPDATE \"Data\" SET \"DATA\"=? WHERE rowid=?"));
    q.addBindValue(blob);
    q.addBindValue(*row);
    if (!q.exec()) return fail(q.lastError().text());
    // An update that matches no row is not an SQL error, so the count has to be checked before the
    // commit.
    if (q.numRowsAffected() != 1) return fail(tr("нет записи проекта"));
    if (!sql.commit()) return fail(sql.lastError().text());
    return true;
}

// Only a successful save moves the document to the target; after a failure the next plain save
// still goes to the old place.
bool TMapDocument::SaveTo(const TDataMap& map, const TMapSource& target, QString* error) {
    const QByteArray bytes = Encode(map, target.Form);
    const bool ok = target.Form == TMapForm::Data ? SaveRecord(target.Path, bytes, error)
                                                   : WriteFile(target.Path, bytes, error);
    if (ok) m_source = target;
    return ok;
}

}  // namespace urbis::mapedit
