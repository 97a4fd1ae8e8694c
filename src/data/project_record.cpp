/*
 * Keeps the query text in one place and runs it over Qt, handing back the row id.
 */
#include "data/project_record.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace urbis::data {

const char* ProjectRowQuery() { return "SELECT rowid FROM \"Data\" ORDER BY rowid LIMIT 1"; }

std::optional<qint64> ProjectRowId(const QSqlDatabase& db, QSqlError* error) {
    QSqlQuery q(db);
    // An empty table passes exec and fails at next, so both cases end here.
    if (!q.exec(QString::fromLatin1(ProjectRowQuery())) || !q.next()) {
        if (error) *error = q.lastError();
        return std::nullopt;
    }
    return q.value(0).toLongLong();
}

}  // namespace urbis::data
