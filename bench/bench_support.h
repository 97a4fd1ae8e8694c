// What the benchmarks on the program's data share: a publisher's main
// database made from the table designs, and a main that runs the benchmarks
// under a Qt application on the offscreen platform.
#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QString>

#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "data/database.h"
#include "data/schema.h"

namespace urbis::bench {

// BASE/data.dat of a data folder with every designed table and index, as the
// publisher ships it; its path.
inline QString MakePublisherMain(const QString& folder) {
    QDir(folder).mkpath(QStringLiteral("BASE"));
    const QString main = QDir(folder).filePath(QStringLiteral("BASE/data.dat"));
    urbis::data::TDatabase schema(urbis::data::TDatabaseId::Main, main);
    QString why;
    if (!schema.Open(true, &why) || !schema.CreateDesignedTables(urbis::data::TableDesigns(), &why)) std::abort();
    return main;
}

// One prepared statement run `rows` times, `bind(statement, i)` giving row i
// its values: the way to write a large generated table quickly.
template <class Bind>
void InsertRows(sqlite3* db, const char* sql, int rows, Bind bind) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        bind(st, i);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

inline void BindText(sqlite3_stmt* st, int column, const std::string& text) {
    sqlite3_bind_text(st, column, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Runs the benchmarks under a Qt application of type App; `beforeQtEnds`
// lets go of what must close while Qt is still there.
template <class App>
int RunUnderQt(int argc, char** argv, const std::function<void()>& beforeQtEnds = {}) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeQtEnds) beforeQtEnds();
    return 0;
}

}  // namespace urbis::bench
