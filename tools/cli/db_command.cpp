// db-open: the data folder opened exactly as the program opens it.
#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QStandardPaths>

#include <cstdio>

#include "cli.h"
#include "data/data_module.h"
#include "data/project_record.h"
#include "json_writer.h"

namespace urbis::cli {

// Opens data folders for the subcommands and reports what they hold. OpenDataFolder prepares a
// whole TDM, and DbOpen prints table counts, cache size and result size from it as JSON.
// ReadProjectBlob takes a narrower path without a TDM: it opens the main database alone, finds the
// project row and copies out its bytes. Its error pointer is written on failure and must not be
// null.
std::vector<uint8_t> ReadProjectBlob(const std::string& dataFolder, std::string* error) {
    EnsureApplication();
    const QString base = data::FindBaseFolder(QString::fromStdString(dataFolder));
    if (base.isEmpty()) {
        *error = "no BASE folder in " + dataFolder;
        return {};
    }
    data::TDatabase db(data::TDatabaseId::Main, QDir(base).filePath(data::FindNoCase(base, QStringLiteral("data.dat"))));
    QString why;
    if (!db.Open(false, &why)) {
        *error = why.toStdString();
        return {};
    }
    // The project record the program itself reads.
    const std::optional<qint64> row = data::ProjectRowId(db.Sql());
    QSqlQuery q(db.Sql());
    q.prepare(QStringLiteral("SELECT \"DATA\" FROM \"Data\" WHERE rowid=?"));
    // The -1 only fills the placeholder when there is no project row; the test of row below comes
    // first, so the query is not run then.
    q.addBindValue(row.value_or(-1));
    if (!row || !q.exec() || !q.next()) {
        *error = "no map in the project record of " + base.toStdString();
        return {};
    }
    const QByteArray blob = q.value(0).toByteArray();
    return {blob.begin(), blob.end()};
}

std::optional<int32_t> ParseInt32(const std::string& text) {
    bool ok = false;
    // Base 10 is fixed, so "0x10" is refused instead of being read as hexadecimal, and
    // "3000000000" fails because it does not fit an int.
    const int value = QString::fromStdString(text).toInt(&ok, 10);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

bool OpenDataFolder(data::TDM& dm, const std::string& folder) {
    EnsureApplication();
    // Must precede the writableLocation call, since Qt builds the AppDataLocation path from the
    // application name.
    QCoreApplication::setApplicationName(QStringLiteral("urbis"));
    dm.SetLocation(QString::fromStdString(folder), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    dm.ConvertAutoIncFields();
    if (!dm.OpenDatabases()) {
        Fail(dm.LastError().toStdString());
        return false;
    }
    // Warnings do not fail the opening. They go to standard error so that a command's JSON on
    // standard output stays parseable.
    for (const QString& warning : dm.Warnings()) std::fprintf(stderr, "urbis-cli: %s\n", qPrintable(warning));
    return true;
}

int DbOpen(const Args& args) {
    TCommandLine commandLine = CommandLine();
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    data::TDM dm;
    if (!OpenDataFolder(dm, PositionalArg(commandLine, 0))) return 1;

    JsonWriter j;
    j.BeginObject().Key("tables").BeginObject();
    for (const auto& table : data::TableDesigns()) {
        QSqlQuery q(dm.Database(table.Database)->Sql());
        // A table that cannot be counted is printed as null and the loop goes on, which keeps it
        // distinct from an empty table's 0.
        const bool counted = q.exec(QStringLiteral("SELECT count(*) FROM ") + data::Quoted(table.Name)) && q.next();
        j.Key(table.Name.toStdString());
        if (counted) j.Int(q.value(0).toLongLong()); else j.Null();
    }
    j.EndObject();
    j.Key("firmCache").Int(static_cast<int64_t>(dm.FirmCache().size()));
    j.Key("resultIDs").Int(dm.ResultIDs.Size());
    j.EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

}  // namespace urbis::cli
