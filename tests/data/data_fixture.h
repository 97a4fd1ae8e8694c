// A data folder in a temporary directory, and raw SQL access to its files
// beside the data module's own connections.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <initializer_list>
#include <vector>

#include "data/data_module.h"

namespace urbis::data::testing {

// Runs statements on a database file through a connection of its own.
inline void Sql(const QString& path, std::initializer_list<const char*> statements) {
    const QString name = QStringLiteral("raw-") + path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* s : statements) ASSERT_TRUE(q.exec(QString::fromUtf8(s))) << s << ": " << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

// One value (first column of the first row), or an invalid QVariant.
inline QVariant SqlValue(const QString& path, const char* query) {
    const QString name = QStringLiteral("raw-") + path;
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QString::fromUtf8(query)) && q.next()) result = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// Makes `path` a main database as the publisher ships it: every table the
// catalogue designs for it (tables already there are kept as they are) and a
// project record without a map, when it has none.
inline void MakePublisherMain(const QString& path) {
    Sql(path, {"PRAGMA user_version=1"});
    {
        TDatabase db(TDatabaseId::Main, path);
        QString why;
        ASSERT_TRUE(db.Open(false, &why)) << why.toStdString();
        std::vector<TTableDesign> designs = TableDesigns();
        ConvertAutoIncFields(designs);
        ASSERT_TRUE(db.CreateDesignedTables(designs, &why)) << why.toStdString();
    }
    if (SqlValue(path, "SELECT count(*) FROM Data").toInt() == 0) Sql(path, {"INSERT INTO Data DEFAULT VALUES"});
}

class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("BASE"));
    }
    QString Folder() const { return m_dir.path(); }
    QString Base() const { return m_dir.filePath(QStringLiteral("BASE")); }
    QString MainPath() const { return Base() + QStringLiteral("/data.dat"); }
    QString UserPath() const { return Base() + QStringLiteral("/user.dat"); }
    QString PhotoPath() const { return Base() + QStringLiteral("/photo.dat"); }
    QString UserFallback() const { return m_dir.filePath(QStringLiteral("home")); }

    // The publisher's main database with no rows but its project record;
    // `statements` run first, so a table they make stays as they make it.
    void MakeMain(std::initializer_list<const char*> statements = {}) {
        Sql(MainPath(), {"PRAGMA user_version=1"});
        if (statements.size()) Sql(MainPath(), statements);
        MakePublisherMain(MainPath());
    }

    // Opens the folder as the program does.
    bool Open(TDM& dm) {
        dm.SetLocation(Folder(), UserFallback());
        dm.ConvertAutoIncFields();
        return dm.OpenDatabases();
    }

    QTemporaryDir m_dir;
};

}  // namespace urbis::data::testing
