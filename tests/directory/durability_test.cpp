// A writer of notes killed at random moments, a hundred times: after each
// kill the user database opens cleanly and holds every note the writer was
// told was saved.
#include <QProcess>
#include <QThread>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <set>

#include "directory/notebook.h"
#include "directory_fixture.h"

namespace urbis::directory {
namespace {

using Durability = testing::DirectoryFolder;

// What a database file says of itself when opened afresh: whether it is
// whole, and the notes it holds.
struct TFileState {
    QString integrity;
    std::set<int32_t> notes;
};

TFileState Inspect(const QString& path) {
    TFileState state;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("PRAGMA integrity_check") && q.next()) state.integrity = q.value(0).toString();
            if (q.exec("SELECT ID FROM Zamet"))
                while (q.next()) state.notes.insert(q.value(0).toInt());
        }
    }
    QSqlDatabase::removeDatabase("inspect");
    return state;
}

TEST_F(Durability, NotesReportedSavedSurviveTheWriterBeingKilled) {
    QRandomGenerator random(20261215);
    std::set<int32_t> logged;
    int killedWhileWriting = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(URBIS_NOTE_WRITER, {Folder(), UserFallback()});
        ASSERT_TRUE(writer.waitForStarted(10000));
        // A quarter of the kills anywhere from the start (the opening of the
        // data included), the rest while notes are being written.
        if (round % 4 != 0) {
            ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().toStdString();
        }
        QThread::msleep(round % 4 == 0 ? random.bounded(0, 150) : random.bounded(0, 60));
        writer.kill();  // SIGKILL
        ASSERT_TRUE(writer.waitForFinished(10000));
        EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit) << writer.readAllStandardError().toStdString();
        const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
        // The last piece is a line cut short, or empty.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) logged.insert(lines[i].toInt());
        killedWhileWriting += lines.size() > 1;
        const TFileState state = Inspect(UserPath());
        ASSERT_EQ(state.integrity, "ok");
        for (int32_t id : logged) ASSERT_TRUE(state.notes.contains(id)) << "note " << id << " was reported saved";
    }
    // Most kills came while notes were being written, not before.
    EXPECT_GE(killedWhileWriting, 75);
    // And the program's own opening reads it as well.
    data::TDM& reopened = Reopen();
    TNotebook notebook(reopened);
    size_t listed = 0;
    for (const TNoteGroup& g : notebook.Groups()) listed += g.Notes.size();
    EXPECT_GE(listed, logged.size());
}

}  // namespace
}  // namespace urbis::directory
