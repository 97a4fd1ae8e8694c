// Every command-line tool answers --help and --version, and refuses an
// option it does not know with one line and status 2.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QString>

namespace {

struct TRun {
    int status = -1;
    QString out, err;
};

TRun RunTool(const char* program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(program), args);
    if (!p.waitForFinished(60000)) return {};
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
    {"urbis-mapedit", URBIS_MAPEDIT, true},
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
        EXPECT_EQ(unknown.err.count(QLatin1Char('\n')), 1) << unknown.err.toStdString();
        EXPECT_TRUE(unknown.err.contains(QStringLiteral("--no-such-option")));
        EXPECT_TRUE(unknown.out.isEmpty());
    }
}

// urbis-cli render with a raster underlay: the picture lands on its
// corners' map rectangle; a missing, malformed or damaged one is named.
TEST(CommandLine, RenderPlacesARasterByItsCorners) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString map = dir.filePath("city.stream"), sheet = dir.filePath("sheet.png"), out = dir.filePath("out.png");
    ASSERT_EQ(RunTool(URBIS_CLI, {"map-sample", "--objects", "200", "--stream", map}).status, 0);
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 220));
    ASSERT_TRUE(picture.save(sheet));
    // 200 × 200 pixels at scale 100 round (1000, 1000): map units 900..1100.
    const QStringList view = {"render", "--stream", map, "--center", "1000,1000", "--scale", "100", "--size", "200x200",
                              "--raster-front", "-o", out};
    TRun run = RunTool(URBIS_CLI, view + QStringList{"--raster", sheet + ",950,950,1000,1000"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QImage shown(out);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(75, 75), QColor(200, 30, 220)) << "inside the sheet";
    EXPECT_NE(shown.pixelColor(125, 75), QColor(200, 30, 220)) << "right of it";
    EXPECT_NE(shown.pixelColor(75, 125), QColor(200, 30, 220)) << "below it";

    run = RunTool(URBIS_CLI, view + QStringList{"--raster", dir.filePath("none.png") + ",0,0,10,10"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("none.png")) << run.err.toStdString();
    run = RunTool(URBIS_CLI, view + QStringList{"--raster", sheet + ",0,0,10"});
    EXPECT_EQ(run.status, 2) << "four corners wanted";
    // A file whose header reads but whose pixels do not: drawn without it, and said.
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) noise.setPixel(x, y, qRgb((x * 37 + y * 91) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
    const QString noisy = dir.filePath("noise.png");
    ASSERT_TRUE(noise.save(noisy));
    QFile whole(noisy);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(dir.filePath("cut.png"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    QFile::remove(out);
    run = RunTool(URBIS_CLI, view + QStringList{"--raster", cut.fileName() + ",950,950,1000,1000"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("cut.png")) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(out)) << "the rest of the picture is still drawn";
}

}  // namespace

// The map editor refuses a wrong command line with one line before any
// window opens; a map or picture it cannot read ends it with status 1.
TEST(CommandLine, MapEditorRefusesWhatItCannotOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString map = dir.filePath("city.stream");
    ASSERT_EQ(RunTool(URBIS_CLI, {"map-sample", "--objects", "50", "--stream", map}).status, 0);
    struct Case {
        QStringList Args;
        int Status;
        const char* Names;  // what the message must name
    };
    const Case cases[] = {
        {{}, 2, "--data"},
        {{"--data"}, 2, "path"},
        {{"--blob", map, "--stream", map}, 2, "one map"},
        {{"--stream", map, "--raster", "plan.png,0,0,10"}, 2, "--raster"},
        {{"--stream", map, "--raster", "plan.png,0,0,0,10"}, 2, "--raster"},
        {{"--stream", map, "extra"}, 2, "extra"},
        {{"--stream", dir.filePath("missing.stream")}, 1, "missing.stream"},
        {{"--blob", map}, 1, "city.stream"},  // a stream is no blob
        {{"--data", dir.path()}, 1, "BASE"},
        {{"--stream", map, "--raster", dir.filePath("none.png") + ",0,0,10,10"}, 1, "none.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TRun run = RunTool(URBIS_MAPEDIT, c.Args);
        EXPECT_EQ(run.status, c.Status);
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts).filter(QStringLiteral("urbis-mapedit"));
        ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.Names))) << lines[0].toStdString();
    }
}
