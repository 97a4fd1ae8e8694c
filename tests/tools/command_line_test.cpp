// Every command-line tool answers --help and --version, and refuses an
// option it does not know with one line and status 2.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace {

// Runs each listed program as a child process and checks its exit status and output streams.
// RunTool packs one run into a TRun, and the test makes two or three runs per row of kTools.
// Status starts at -1, so a run without a result fails the checks for 0 and 2.
struct TRun {
    int status = -1;
    QString out, err;
};

TRun RunTool(const char* program, const QStringList& args) {
    QProcess p;
    // The map set on the process replaces its whole environment, so it begins as a copy of the
    // inherited one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(program), args);
    // Failing to start or exceeding 60 seconds yields status -1 and empty texts; destroying p
    // kills a child still running.
    if (!p.waitForFinished(60000)) return {};
    // After a crash exitCode() means nothing, hence -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

struct TTool {
    const char* name;
    const char* path;
    bool refusesUnknown;  // the program itself takes Qt's own options
};

const TTool kTools[] = {
    {"urbis", URBIS_PROGRAM, false},
    {"urbis-cli", URBIS_CLI, true},
    {"urbis-citybuild", URBIS_CITYBUILD, true},
    {"urbis-mvt2osm", URBIS_MVT2OSM, true},
    {"urbis-report-server", URBIS_REPORT_SERVER, true},
};

TEST(CommandLine, HelpVersionAndUnknownOptions) {
    for (const TTool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        const TRun help = RunTool(tool.path, {QStringLiteral("--help")});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: ") + QString::fromUtf8(tool.name))) << help.out.toStdString();

        const TRun version = RunTool(tool.path, {QStringLiteral("--version")});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, QStringLiteral("%1 %2\n").arg(QString::fromUtf8(tool.name), QStringLiteral(URBIS_VERSION)));

        if (!tool.refusesUnknown) continue;
        const TRun unknown = RunTool(tool.path, {QStringLiteral("--no-such-option")});
        EXPECT_EQ(unknown.status, 2);
        // Counting newlines also requires the message to end with one.
        EXPECT_EQ(unknown.err.count(QLatin1Char('\n')), 1) << unknown.err.toStdString();
        EXPECT_TRUE(unknown.err.contains(QStringLiteral("--no-such-option")));
        EXPECT_TRUE(unknown.out.isEmpty());
    }
}

}  // namespace
