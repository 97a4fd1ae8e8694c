// Every command-line tool answers --help and --version, and refuses an
// option it does not know with one line and status 2.
#include <gtest/gtest.h>

#include <set>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QString>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

#include "common/progress.h"

#include <map>

namespace {

// Runs each listed program as a child process and checks its exit status and output streams.
// RunTool packs one run into a TRun, and the test makes two or three runs per row of kTools.
// Status starts at -1, so a run without a result fails the checks for 0 and 2.
struct TRun {
    int status = -1;
    QString out, err;
};

// Runs a tool offscreen in `language` ("en_US.UTF-8" reads English, any
// other the program's own Russian), from `folder` when one is given.
TRun RunTool(const char* program, const QStringList& args, const char* language = "en_US.UTF-8",
             const QString& folder = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(language));
    p.setProcessEnvironment(env);
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.start(QString::fromUtf8(program), args);
    if (!p.waitForFinished(60000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The lines a tool says on standard error, without Qt's own notes about the environment.
QStringList Said(const TRun& run) {
    QStringList lines;
    for (const QString& line : run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QStringLiteral("QStandardPaths:"))) lines << line;
    return lines;
}

struct TTool {
    const char* name;
    const char* path;
    QStringList badNumber;  // a command line with a value that is no number; empty: the tool takes none
};

const TTool kTools[] = {
    {"urbis", URBIS_PROGRAM, {}},
    {"urbis-cli", URBIS_CLI, {"render", "--blob", "city.blob", "--scale", "abc", "-o", "out.png"}},
    {"urbis-citybuild", URBIS_CITYBUILD, {"--sample-transport", "abc", "in.osm", "out"}},
    {"urbis-mvt2osm", URBIS_MVT2OSM, {}},
    {"urbis-report-server", URBIS_REPORT_SERVER, {"--db", "reports.db", "--listen", "127.0.0.1:abc"}},
    {"urbis-mapedit", URBIS_MAPEDIT, {"--stream", "city.stream", "--raster", "plan.png,0,0,ten,10"}},
    {"urbis-screenshot", URBIS_SCREENSHOT, {}},
    {"urbis-samplephotos", URBIS_SAMPLEPHOTOS, {}},
};

// --help (usage on standard output, status 0), --version ("NAME VERSION"),
// an unknown option and a value that is no number (one line naming it on
// standard error, status 2, nothing done), for `program` as the user types it.
void CheckCommandLine(const char* path, const QString& program, const QStringList& head, const QStringList& badNumber) {
    SCOPED_TRACE(program.toStdString());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TRun help = RunTool(path, head + QStringList{"--help"}, "en_US.UTF-8", dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: ") + program + QLatin1Char(' '))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--version"))) << help.out.toStdString();

    const TRun version = RunTool(path, head + QStringList{"--version"}, "en_US.UTF-8", dir.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QStringLiteral("%1 %2\n").arg(program.section(QLatin1Char(' '), 0, 0), QStringLiteral(URBIS_VERSION)));

    const TRun unknown = RunTool(path, head + QStringList{"--no-such-option"}, "en_US.UTF-8", dir.path());
    EXPECT_EQ(unknown.status, 2);
    ASSERT_EQ(Said(unknown).size(), 1) << unknown.err.toStdString();
    EXPECT_TRUE(Said(unknown)[0].startsWith(program + QStringLiteral(": unknown option '--no-such-option'")))
        << unknown.err.toStdString();
    EXPECT_TRUE(unknown.out.isEmpty());

    if (!badNumber.isEmpty()) {
        const TRun bad = RunTool(path, head + badNumber, "en_US.UTF-8", dir.path());
        EXPECT_EQ(bad.status, 2);
        ASSERT_EQ(Said(bad).size(), 1) << bad.err.toStdString();
        EXPECT_TRUE(Said(bad)[0].contains(QStringLiteral("not a"))) << bad.err.toStdString();
        EXPECT_TRUE(bad.out.isEmpty()) << bad.out.toStdString();
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty()) << "nothing is made";
    }
}

TEST(CommandLine, EveryToolAnswersHelpVersionAndMistakes) {
    for (const TTool& tool : kTools) CheckCommandLine(tool.path, QString::fromUtf8(tool.name), {}, tool.badNumber);
}

// A value that is no number, for each subcommand that takes numbers; the
// data folders and maps named need not exist: the command line is read first.
const std::map<QString, QStringList> kSubcommandBadNumbers = {
    {"map-info", {}},
    {"map-find-at", {"--stream", "m", "--scale", "abc", "1", "2"}},
    {"map-find-address", {"--stream", "m", "--category", "x", "T", "S", "H"}},
    {"render", {"--stream", "m", "--size", "100xabc", "-o", "out.png"}},
    {"print-map", {"--data", "d", "--view-scale", "abc", "-o", "out.pdf"}},
    {"print-cards", {"d", "12", "abc", "-o", "out.pdf"}},
    {"db-open", {}},
    {"firm-card", {"d", "abc"}},
    {"search", {"d", "--address", "S", "1", "--category", "abc"}},
    {"category-firms", {"d", "1.5"}},
    {"rubricator", {}},
    {"trips", {"d", "1", "abc"}},
    {"stop-routes", {"d", "abc"}},
    {"nearest-stop", {}},
    {"notes", {}},
    {"note-add", {"d", "--group", "g", "--x", "abc", "--y", "1", "--name", "n"}},
    {"bookmarks", {}},
    {"settings", {"d", "--set", "FindScale=abc"}},
    {"offers", {"d", "--kind", "abc"}},
    {"photos", {"d", "--building", "abc"}},
    {"send-report", {"--host", "127.0.0.1", "--port", "abc", "--firm", "f"}},
    {"help-pages", {}},
    {"article", {"d", "abc"}},
    {"map-edit", {"--stream", "m", "--undo-levels", "abc", "script.txt", "-o", "out"}},
    {"map-sample", {"--objects", "abc", "--stream", "out.stream"}},
};

// Every subcommand urbis-cli lists (those added later too) reads its
// command line the same way.
TEST(CommandLine, EveryCliSubcommandAnswersHelpVersionAndMistakes) {
    const TRun list = RunTool(URBIS_CLI, {"--help"});
    ASSERT_EQ(list.status, 0);
    QStringList commands;
    for (const QString& line : list.out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("  ")) && !line.startsWith(QStringLiteral("   ")) && !line.trimmed().startsWith('-'))
            commands << line.trimmed().section(QLatin1Char(' '), 0, 0);
    ASSERT_GE(commands.size(), static_cast<int>(kSubcommandBadNumbers.size())) << list.out.toStdString();
    for (const QString& command : commands) {
        const auto known = kSubcommandBadNumbers.find(command);
        CheckCommandLine(URBIS_CLI, QStringLiteral("urbis-cli ") + command, {command},
                         known == kSubcommandBadNumbers.end() ? QStringList() : known->second);
    }
    const TRun unknown = RunTool(URBIS_CLI, {"no-such-command"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("no-such-command")));
}

// Messages are in the user's language: English under an English locale,
// the program's own Russian under any other.
TEST(CommandLine, MessagesInTheUsersLanguage) {
    const QStringList bad = {"render", "--stream", "m", "--scale", "abc", "-o", "out.png"};
    const TRun english = RunTool(URBIS_CLI, bad, "en_US.UTF-8");
    EXPECT_TRUE(english.err.contains(QStringLiteral("urbis-cli render: --scale: 'abc' is not a number"))) << english.err.toStdString();
    const TRun russian = RunTool(URBIS_CLI, bad, "ru_RU.UTF-8");
    EXPECT_TRUE(russian.err.contains(QStringLiteral("urbis-cli render: --scale: «abc» — не число"))) << russian.err.toStdString();
    const TRun help = RunTool(URBIS_CITYBUILD, {"--help"}, "de_DE.UTF-8");
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("использование: urbis-citybuild"))) << help.out.toStdString();
    EXPECT_EQ(RunTool(URBIS_CITYBUILD, {"--help"}, "en_GB.UTF-8").out.section('\n', 0, 0),
              QStringLiteral("usage: urbis-citybuild [OPTIONS] INPUT OUTDIR"));
}

// "-o -" writes the stream to standard output (no file named "-"), and the
// account of what was made goes to standard error then.
TEST(CommandLine, DashIsStandardOutput) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString map = dir.filePath("city.stream");
    ASSERT_EQ(RunTool(URBIS_CLI, {"map-sample", "--objects", "100", "--stream", map}).status, 0);
    const TRun png = RunTool(URBIS_CLI, {"render", "--stream", map, "--size", "64x48", "-o", "-"}, "en_US.UTF-8", dir.path());
    ASSERT_EQ(png.status, 0) << png.err.toStdString();
    QProcess p;  // the bytes themselves: QString would mangle them
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(URBIS_CLI), {"render", "--stream", map, "--size", "64x48", "-o", "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QImage picture = QImage::fromData(p.readAllStandardOutput(), "PNG");
    EXPECT_EQ(picture.size(), QSize(64, 48));
    EXPECT_TRUE(png.err.contains(QStringLiteral("64x48"))) << "the account on standard error";
    EXPECT_FALSE(QFile::exists(dir.filePath("-")));

    const TRun stream = RunTool(URBIS_CLI, {"map-sample", "--objects", "10", "--stream", "-"}, "en_US.UTF-8", dir.path());
    EXPECT_EQ(stream.status, 0);
    EXPECT_FALSE(stream.out.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("-")));
}

// An OpenStreetMap file "town.osm" in `dir` holding `xml`; empty when it cannot be written.
QString WriteTown(const QTemporaryDir& dir, const char* xml) {
    QFile osm(dir.filePath("town.osm"));
    if (!osm.open(QIODevice::WriteOnly) || osm.write(xml) < 0) return {};
    return osm.fileName();
}

// The builder's progress: percentages up to 100 on standard error, one line
// each when asked for off a terminal (no carriage return into a file), none
// by default there or with --no-progress.
TEST(CommandLine, BuilderProgressOffATerminal) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString town = WriteTown(dir, "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
                                   "<node id='1' lat='51.10' lon='71.40'/><node id='2' lat='51.10' lon='71.41'/>\n"
                                   "<node id='3' lat='51.11' lon='71.41'/><node id='4' lat='51.11' lon='71.40'/>\n"
                                   "<way id='10'><nd ref='1'/><nd ref='2'/><nd ref='3'/><nd ref='4'/><nd ref='1'/>"
                                   "<tag k='building' v='yes'/><tag k='addr:street' v='Main Street'/><tag k='addr:housenumber' v='1'/></way>\n"
                                   "<way id='11'><nd ref='1'/><nd ref='3'/><tag k='highway' v='residential'/><tag k='name' v='Main Street'/></way>\n"
                                   "</osm>\n");
    ASSERT_FALSE(town.isEmpty());
    const TRun shown = RunTool(URBIS_CITYBUILD, {"--progress", town, dir.filePath("shown")});
    ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
    EXPECT_FALSE(shown.err.contains(QLatin1Char('\r')));
    const QStringList steps = Said(shown).filter(QStringLiteral(" % "));
    ASSERT_GE(steps.size(), 5) << shown.err.toStdString();
    EXPECT_TRUE(steps.first().startsWith(QStringLiteral("urbis-citybuild:   0 % "))) << steps.first().toStdString();
    EXPECT_TRUE(steps.last().startsWith(QStringLiteral("urbis-citybuild: 100 % "))) << steps.last().toStdString();
    EXPECT_TRUE(steps.last().endsWith(QStringLiteral("done"))) << "in the user's language";
    for (const QStringList& args : {QStringList{town, dir.filePath("quiet")},
                                    QStringList{"--no-progress", town, dir.filePath("silent")}}) {
        const TRun quiet = RunTool(URBIS_CITYBUILD, args);
        ASSERT_EQ(quiet.status, 0) << quiet.err.toStdString();
        EXPECT_TRUE(Said(quiet).filter(QStringLiteral(" % ")).isEmpty()) << quiet.err.toStdString();
    }
}

// render and print-map find a city's icon libraries beside its data by
// themselves: a note is drawn with its icon, not the red "Error!" picture a
// missing library gives (the city without its libraries shows that picture).
TEST(CommandLine, RenderFindsTheIconLibrariesBesideTheData) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString town = WriteTown(dir, "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
                                   "<node id='1' lat='51.10' lon='71.40'/><node id='2' lat='51.10' lon='71.41'/>\n"
                                   "<node id='3' lat='51.11' lon='71.41'/><node id='4' lat='51.11' lon='71.40'/>\n"
                                   "<node id='5' lat='51.105' lon='71.405'><tag k='tourism' v='museum'/><tag k='name' v='Muzei'/></node>\n"
                                   "<way id='10'><nd ref='1'/><nd ref='2'/><nd ref='3'/><nd ref='4'/><nd ref='1'/><tag k='building' v='yes'/></way>\n"
                                   "</osm>\n");
    ASSERT_FALSE(town.isEmpty());
    const QString city = dir.filePath("city");
    ASSERT_EQ(RunTool(URBIS_CITYBUILD, {town, city}).status, 0);
    auto redPixels = [&](const QString& data) {
        const QString out = dir.filePath("note.png");
        QFile::remove(out);
        // The museum's note stands at the city's point, the map's origin.
        const TRun run = RunTool(URBIS_CLI, {"render", "--data", data, "--center", "0,0", "--scale", "300", "--size", "120x120",
                                             "-o", out});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        const QImage picture(out);
        int red = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) red += picture.pixelColor(x, y) == QColor(Qt::red);
        return red;
    };
    EXPECT_EQ(redPixels(city), 0) << "the data folder itself";
    EXPECT_EQ(redPixels(city + "/BASE"), 0) << "its BASE folder: the libraries lie above it";
    ASSERT_TRUE(QFile::remove(city + "/Default.lib"));
    EXPECT_GT(redPixels(city + "/BASE"), 100) << "without the library the note shows the Error! picture";
}

// What TProgress writes to standard error, caught in a file.
QString ProgressOutput(bool terminal, urbis::TProgress::TMode mode) {
    QTemporaryFile file;
    if (!file.open()) return QStringLiteral("<no file>");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    {
        urbis::TProgress progress(QStringLiteral("tool"), mode, terminal);
        progress.Step(QStringLiteral("reading"), 0);
        progress.Step(QStringLiteral("reading"), 0.001);  // the same percentage: not repeated
        progress.Step(QStringLiteral("reading"), 0.5);
        progress.Step(QStringLiteral("writing"), 1);
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

// On a terminal one line is rewritten in place; off it, only when asked, a
// line a step; never a carriage return into a file.
TEST(CommandLine, ProgressRewritesALineOnATerminalOnly) {
    const QString terminal = ProgressOutput(true, urbis::TProgress::TMode::Auto);
    EXPECT_EQ(terminal.count(QLatin1Char('\r')), 3) << terminal.toStdString();
    EXPECT_EQ(terminal.count(QLatin1Char('\n')), 1) << "the line is ended once, at the end";
    EXPECT_TRUE(terminal.contains(QStringLiteral(" 50 % ")));
    EXPECT_TRUE(terminal.contains(QStringLiteral("100 % ")));
    EXPECT_TRUE(ProgressOutput(true, urbis::TProgress::TMode::Hidden).isEmpty());

    EXPECT_TRUE(ProgressOutput(false, urbis::TProgress::TMode::Auto).isEmpty()) << "a log file gets none unasked";
    const QString asked = ProgressOutput(false, urbis::TProgress::TMode::Shown);
    EXPECT_FALSE(asked.contains(QLatin1Char('\r'))) << asked.toStdString();
    const QStringList lines = asked.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << asked.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("tool:   0 % ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("tool: 100 % ")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("writing")));
}

// urbis-cli render draws smooth by default, as the window starts; --fast
// gives the hard-edged back-end, and the two choices exclude each other.
TEST(CommandLine, RenderIsSmoothUnlessAskedToBeFast) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString map = dir.filePath("city.stream");
    ASSERT_EQ(RunTool(URBIS_CLI, {"map-sample", "--objects", "300", "--stream", map}).status, 0);
    const QStringList view = {"render", "--stream", map, "--center", "0,0", "--scale", "60", "--size", "300x300"};
    // Antialiased edges blend their two sides: many more colours than hard ones.
    auto colours = [&](const QStringList& extra) {
        const QString out = dir.filePath("out.png");
        QFile::remove(out);
        const TRun run = RunTool(URBIS_CLI, view + extra + QStringList{"-o", out});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        const QImage image = QImage(out).convertToFormat(QImage::Format_RGB32);
        std::set<QRgb> seen;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
        return seen.size();
    };
    const size_t byDefault = colours({}), smooth = colours({"--quality"}), fast = colours({"--fast"});
    EXPECT_EQ(byDefault, smooth);
    EXPECT_GT(byDefault, 2 * fast) << byDefault << " colours smooth, " << fast << " fast";
    EXPECT_EQ(RunTool(URBIS_CLI, view + QStringList{"--fast", "--quality", "-o", dir.filePath("x.png")}).status, 2);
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
        {{"--data"}, 2, "--data"},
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
