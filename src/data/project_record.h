// The project record: the row of the "Data" table that holds the city's map
// and the project's settings. A file may carry more than one row; whoever
// reads the map, the settings or asks whether the map is there takes the same
// one, the first stored (the lowest row id), and finds it here.
#pragma once

#include <QtGlobal>

#include <optional>

class QSqlDatabase;
class QSqlError;

namespace urbis::data {

// A query of one column, the project record's row id; no row when the
// table is empty. For connections of any kind, Qt's or SQLite's own.
const char* ProjectRowQuery();

// The project record's row id on an open connection to the main database;
// none when the table is missing or empty, or cannot be read (`error`, when
// given, then says why).
std::optional<qint64> ProjectRowId(const QSqlDatabase& db, QSqlError* error = nullptr);

}  // namespace urbis::data
