// urbis-cli map-edit on a small generated map, as a script calls it: the
// result of a script in the input's form, undo and redo through the script,
// and a bad line stopping with its number before anything is written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct TRun {
    int status = -1;
    QString out, err;
};

TRun Cli(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(URBIS_CLI), args);
    if (!p.waitForFinished(60000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MapEditCli : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_form = QString::fromLatin1(GetParam());
        m_map = m_dir.filePath(QStringLiteral("city.") + m_form);
        TRun sample = Cli({"map-sample", "--objects", "60", "--" + m_form, m_map});
        ASSERT_EQ(sample.status, 0) << sample.err.toStdString();
    }
    QString Script(const QString& name, const QString& text) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    TRun Edit(const QString& script, const QString& out) {
        return Cli({"map-edit", "--" + m_form, m_map, script, "-o", out});
    }
    // The objects of a map as map-info tells them.
    QString Info(const QString& path) { return Cli({"map-info", "--" + m_form, path, "--json"}).out; }

    QTemporaryDir m_dir;
    QString m_form, m_map;
};

TEST_P(MapEditCli, ScriptResultUndoAndRedo) {
    const QString edits = QStringLiteral(
        "# a new building with an address, moved, copied and grouped\n"
        "draw polygon 0 0 40 0 40 30 0 30\n"
        "address \"Улица Новая\" 7 Образцовск\n"
        "move 10 5\n"
        "clone\n"
        "group 60 61\n"
        "select-id 62\n"
        "to-back\n"
        "lock\n"
        "delete\n");
    const QString out = m_dir.filePath("out." + m_form);
    TRun run = Edit(Script("edits.txt", edits), out);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("edits.txt:10: warning"))) << "the locked group is not deleted";
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("{\"objects\":61,\"undo\":7,\"redo\":0}"));
    const QString info = Info(out);
    EXPECT_TRUE(info.contains(QStringLiteral("\"street\":\"УЛИЦА НОВАЯ\""))) << info.left(300).toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("\"objects\":[{\"id\":62,\"kind\":\"cGroup\",")));
    EXPECT_FALSE(QFile::exists(out + ".tmp"));

    // Going back over every step gives the input again, byte for byte; forth again, the result.
    QString back = edits + QStringLiteral("undo\n").repeated(7);
    const QString original = m_dir.filePath("back." + m_form);
    ASSERT_EQ(Edit(Script("back.txt", back), original).status, 0);
    TRun plain = Edit(Script("none.txt", "\n"), m_dir.filePath("plain." + m_form));
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(Read(original), Read(m_dir.filePath("plain." + m_form)));
    const QString forth = m_dir.filePath("forth." + m_form);
    ASSERT_EQ(Edit(Script("forth.txt", back + QStringLiteral("redo\n").repeated(7)), forth).status, 0);
    EXPECT_EQ(Read(forth), Read(out));
}

TEST_P(MapEditCli, BadLinesStopWithTheirNumber) {
    struct Case {
        const char* Script;
        const char* Error;
    };
    for (const Case& c : {Case{"select-id 1\nmove 1\n", "bad.txt:2: bad arguments for 'move'"},
                          Case{"select-id 1\n\nfly away\n", "bad.txt:3: unknown command 'fly'"},
                          Case{"move 1 1\n", "bad.txt:1: 'move' needs a selected object"},
                          Case{"select 99999 99999\n", "bad.txt:1: no object at 99999 99999"},
                          Case{"draw polygon 1 2 3\n", "bad.txt:1: bad arguments for 'draw'"},
                          Case{"select-id 1\nnode-delete 99\n", "bad.txt:2: bad arguments for 'node-delete'"},
                          Case{"select-id 1\nscale 0 0 0 1\n", "bad.txt:2: bad arguments for 'scale'"},
                          Case{"address \"open\n", "bad.txt:1: a quote is left open"}}) {
        SCOPED_TRACE(c.Script);
        const QString out = m_dir.filePath("never." + m_form);
        TRun run = Edit(Script("bad.txt", QString::fromUtf8(c.Script)), out);
        EXPECT_EQ(run.status, 2);
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts).filter(QStringLiteral("urbis-cli"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8(c.Error))) << lines[0].toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

INSTANTIATE_TEST_SUITE_P(BlobAndStream, MapEditCli, ::testing::Values("blob", "stream"));

}  // namespace

namespace {

// The sample's objects have IDs from 0 and new ones take the next ones: each
// line groups the group before with one more object.
TEST_P(MapEditCli, GroupsNestNoDeeperThanAMapHolds) {
    QString script = QStringLiteral("group 0 1\n");
    for (int level = 2; level <= 33; ++level)
        script += QStringLiteral("group %1 %2\n").arg(60 + level - 2).arg(level);
    const QString out = m_dir.filePath("deep." + m_form);
    TRun run = Edit(Script("deep.txt", script), out);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("deep.txt:33: 'group' refused: groups may nest at most 32 levels")))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    // 32 levels are written and read back whole: the 28 objects left are
    // the deep group and 27 of the sample's.
    script.truncate(script.lastIndexOf(QStringLiteral("group"), -2));
    run = Edit(Script("deep.txt", script), out);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("{\"objects\":28,"))) << run.out.toStdString();
    TRun again = Cli({"map-edit", "--" + m_form, out, Script("none.txt", "\n"), "-o", m_dir.filePath("again." + m_form)});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_FALSE(again.err.contains(QStringLiteral("warning"))) << again.err.toStdString();
    EXPECT_EQ(again.out.trimmed(), QStringLiteral("{\"objects\":28,\"undo\":0,\"redo\":0}"));
}

// In a shared folder another user may plant links under the names the
// output is written by: they are replaced, and what they point at is kept.
TEST_P(MapEditCli, APlantedLinkIsReplacedNeverFollowed) {
    const QString victim = m_dir.filePath(QStringLiteral("victim"));
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep me");
    }
    const QString out = m_dir.filePath("out." + m_form);
    ASSERT_TRUE(QFile::link(victim, out));
    ASSERT_TRUE(QFile::link(victim, out + QStringLiteral(".tmp")));
    TRun run = Edit(Script("move.txt", "select-id 1\nmove 5 5\n"), out);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(Read(victim), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(out).isSymLink());
    EXPECT_TRUE(Info(out).contains(QStringLiteral("\"objects\":[")));
    const QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(left.filter(QStringLiteral("out.")).size(), 2) << left.join(' ').toStdString();  // out and the planted .tmp
}

}  // namespace
