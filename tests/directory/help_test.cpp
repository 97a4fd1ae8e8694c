// Help files: a small CHM compiled here from a few pages with chmcmd, read,
// damaged, shown in the help window, and listed by the command line.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <random>

#include "directory/chm_file.h"
#include "directory/directory_fixture.h"
#include "directory/help_window.h"

namespace urbis::directory {
namespace {

// A 2x2 PNG, red.
QByteArray TinyPng() {
    // Each call encodes the picture anew. The byte comparison with the object read back from the
    // help file therefore relies on the encoder giving the same bytes for the same image.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One file to compile. The path is relative to the project folder, with forward slashes, and the
// bytes are written as they are, so a page can be in a code page other than UTF-8.
struct TSource {
    const char* path;
    QByteArray bytes;
};

// Compiles pages into a CHM with chmcmd; empty when the compiler is missing.
QByteArray Compile(const std::vector<TSource>& files, bool withContents, QString* why) {
    // An empty result means the program is not on the PATH. The caller then gets the reason in why
    // and can skip its test instead of failing it.
    const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    if (chmcmd.isEmpty()) {
        *why = QStringLiteral("chmcmd is not installed (Debian fp-utils; scripts/setup.sh installs it)");
        return {};
    }
    // The folder and everything in it go when this object is destroyed, which is why the compiled
    // file is handed back as bytes and not as a path.
    QTemporaryDir dir;
    // The compiled file's name has to match the one opened at the end, t.chm. The contents line
    // must be added before the [FILES] section starts, since it belongs to the options.
    QString project = QStringLiteral("[OPTIONS]\nCompiled file=t.chm\nDefault topic=index.html\nTitle=Test\n");
    if (withContents) project += QStringLiteral("Contents file=toc.hhc\n");
    project += QStringLiteral("\n[FILES]\n");
    for (const TSource& f : files) {
        // QFile does not create folders, so sub and img have to exist before their files are
        // opened. Each file is closed at the end of its turn of the loop, so its bytes are on disk
        // before the compiler starts.
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(QString::fromUtf8(f.path))).path());
        QFile out(dir.filePath(QString::fromUtf8(f.path)));
        if (!out.open(QIODevice::WriteOnly)) return {};
        out.write(f.bytes);
        // The contents file is written to the folder in both variants but is never listed among
        // the pages. Only the option above brings it in, so the same sources give a file with
        // contents and one without.
        if (QString::fromUtf8(f.path) != QLatin1String("toc.hhc")) project += QString::fromUtf8(f.path) + QLatin1Char('\n');
    }
    QFile hhp(dir.filePath(QStringLiteral("t.hhp")));
    if (!hhp.open(QIODevice::WriteOnly)) return {};
    hhp.write(project.toUtf8());
    // Closed by hand because hhp is still in scope while the compiler runs, and text left in its
    // buffer would be missing from the project the compiler reads.
    hhp.close();
    QProcess p;
    // The project names its files relative to itself and is passed by bare name, so the compiler
    // has to run inside the folder.
    p.setWorkingDirectory(dir.path());
    p.start(chmcmd, {QStringLiteral("--no-html-scan"), QStringLiteral("t.hhp")});
    // The wait fails both when the program could not start and when it runs longer than 60
    // seconds; the exit code counts only after it has finished.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *why = QStringLiteral("chmcmd failed: ") + QString::fromUtf8(p.readAll());
        return {};
    }
    QFile chm(dir.filePath(QStringLiteral("t.chm")));
    if (!chm.open(QIODevice::ReadOnly)) return {};
    return chm.readAll();
}

// The expected lists in the tests follow from this data. The contents name four entries, because
// sub/two.html appears once whole and once with #part. Without the contents there are only three
// pages. The contents titles differ from the page titles for index.html and sub/two.html, which
// shows where a title was taken from.
std::vector<TSource> Pages() {
    return {
        {"index.html", QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Главная &amp; начало</title></head><body>"
                                      "<h1>Главная</h1><a href=\"sub/two.html#part\">Вторая</a> "
                                      "<a href=\"https://example.org/x\">сайт</a> <img src=\"img/pic.png\"></body></html>")
                           .toUtf8()},
        {"sub/two.html", QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Вторая</title></head><body>"
                                        "<a href=\"../index.html\">назад</a><p>текст</p><a name=\"part\">часть</a>"
                                        "<img src=\"../img/pic.png\"></body></html>")
                             .toUtf8()},
        // A page in code page 1251, as older help files are written.
        {"sub/three.htm", QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                                     "<title>\xd2\xf0\xe5\xf2\xfc\xff</title></head><body>x</body></html>")},
        {"img/pic.png", TinyPng()},
        {"toc.hhc", QStringLiteral("<html><body><ul>"
                                   "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Начало\">"
                                   "<param name=\"Local\" value=\"index.html\"></object>"
                                   "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Вторая страница\">"
                                   "<param name=\"Local\" value=\"sub/two.html\"></object>"
                                   "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Её часть\">"
                                   "<param name=\"Local\" value=\"sub/two.html#part\"></object></ul>"
                                   "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Третья\">"
                                   "<param name=\"Local\" value=\"sub/three.htm\"></object>"
                                   "</ul></body></html>")
                        .toUtf8()},
    };
}

// Compiles the two variants once for the whole suite, since each one runs an external program. The
// tests share the results and must not change them; one that damages a file works on a copy.
class Chm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QString why;
        s_withContents = Compile(Pages(), true, &why);
        // The second variant is compiled only when the first succeeded, so the reason for a first
        // failure is not overwritten by a later one.
        if (!s_withContents.isEmpty()) s_plain = Compile(Pages(), false, &why);
        s_why = why;
    }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies can take both files to
        // be there.
        if (s_withContents.isEmpty() || s_plain.isEmpty()) GTEST_SKIP() << s_why.toStdString();
    }
    static QByteArray s_withContents, s_plain;
    static QString s_why;
};
QByteArray Chm::s_withContents, Chm::s_plain;
QString Chm::s_why;

// Flattens the page list into path and title/level pairs, such as "sub/two.html" with "Вторая
// страница/1". Plain strings compare in one step, and a mismatch is printed in readable form.
std::vector<std::pair<std::string, std::string>> Listed(const TChmFile& f) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const THelpPage& p : f.Pages())
        out.emplace_back(p.Path.toStdString(), p.Title.toStdString() + "/" + std::to_string(p.Level));
    return out;
}

// Titles come from the contents here: index.html is listed as "Начало", not by its own title
// "Главная &amp; начало". The level is the depth of nesting in the contents, so the two entries
// inside the inner list have 1 and the others 0.
TEST_F(Chm, ListsPagesFromTheContentsAndReadsObjects) {
    TChmFile f;
    ASSERT_TRUE(f.Open(s_withContents)) << f.Error().toStdString();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"index.html", "Начало/0"}, {"sub/two.html", "Вторая страница/1"}, {"sub/two.html#part", "Её часть/1"},
        {"sub/three.htm", "Третья/0"}};
    EXPECT_EQ(Listed(f), expected);
    EXPECT_EQ(f.DefaultPage().toStdString(), "index.html");
    // The leading slash is deliberate: objects are found with it, as here, and without it, as in
    // the checks below.
    const auto png = f.Read(QStringLiteral("/img/pic.png"));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(*png, TinyPng());
    // An object that is not in the file gives no value, which a caller can tell from an object
    // that is empty.
    EXPECT_FALSE(f.Read(QStringLiteral("img/none.png")).has_value());
    EXPECT_TRUE(f.Contains(QStringLiteral("sub/two.html")));
}

// With no contents there is no nesting and no entry for #part, so three pages come out, all at
// level 0. The entity in the title is decoded: &amp;amp; in the source is expected as a plain
// ampersand.
TEST_F(Chm, WithoutContentsTheHtmlTitlesNameThePages) {
    TChmFile f;
    ASSERT_TRUE(f.Open(s_plain)) << f.Error().toStdString();
    // The default topic first, then by path, titled by <title> in whatever code page the page is in.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"index.html", "Главная & начало/0"}, {"sub/three.htm", "Третья/0"}, {"sub/two.html", "Вторая/0"}};
    EXPECT_EQ(Listed(f), expected);
}

// The offset of a byte pattern in the file, for damaging one structure on purpose.
qsizetype Find(const QByteArray& bytes, const char* pattern) { return bytes.indexOf(QByteArray(pattern)); }

TEST_F(Chm, DamagedFilesAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        // Takes the bytes by value, so each case damages its own copy and the next one starts from
        // the intact file.
        std::function<QByteArray(QByteArray)> damage;
    };
    const QByteArray good = s_withContents;
    const Case cases[] = {
        {"empty", [](QByteArray) { return QByteArray(); }},
        {"not a help file", [](QByteArray) { return QByteArray("<html>hello</html>"); }},
        {"header only", [](QByteArray b) { return b.left(0x60); }},
        {"cut in the directory", [&](QByteArray b) { return b.left(Find(good, "PMGL") + 40); }},
        {"cut in the content", [](QByteArray b) { return b.left(b.size() - 200); }},
        {"directory chunk renamed", [&](QByteArray b) { b[Find(good, "PMGL")] = 'X'; return b; }},
        {"chunk's free space beyond the chunk", [&](QByteArray b) {
             // The field after the four-letter signature is a little-endian 32-bit number. Setting
             // its third byte to 0x7F makes it at least 0x7F0000, or 8,323,072, whatever the other
             // bytes hold.
             const qsizetype at = Find(good, "PMGL") + 4;
             b[at + 2] = 0x7F;
             return b;
         }},
        // The decoder's window size turned into one it cannot make.
        {"window size", [&](QByteArray b) {
             const qsizetype at = Find(good, "LZXC") + 12;
             // Read as a little-endian number these four bytes give 3, which is not a power of
             // two, as an LZX window has to be.
             b[at] = 3, b[at + 1] = 0, b[at + 2] = 0, b[at + 3] = 0;
             return b;
         }},
    };
    for (const Case& c : cases) {
        const QByteArray bad = c.damage(good);
        // The structure check is called on its own as well as through Open; a non-empty result is
        // its complaint. A case that passes either one shows which of the two let the damage
        // through.
        EXPECT_FALSE(CheckChmStructure(data::AsBytes(bad)).isEmpty()) << c.name;
        // A new object for each case, so nothing from an earlier file can answer the read below.
        TChmFile f;
        EXPECT_FALSE(f.Open(bad)) << c.name;
        EXPECT_TRUE(f.Error().startsWith(QStringLiteral("Файл справки повреждён"))) << c.name << ": " << f.Error().toStdString();
        // A refused file must not be left half open: even a page that the intact file holds gives
        // no value.
        EXPECT_FALSE(f.Read(QStringLiteral("index.html")).has_value()) << c.name;
    }
}

// Bytes changed anywhere: the file opens or is refused, and whatever opens reads without harm.
TEST_F(Chm, GarbledFilesNeverCrash) {
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round comes back on the next run as long as the compiled file is the same.
    std::mt19937 random(12345);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray bad = s_withContents;
        // From one to six bytes change in a round. The same position may be drawn twice, and a new
        // byte may equal the old one, so a round can leave the file as it was.
        const int changes = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < changes; ++i) bad[static_cast<qsizetype>(random() % bad.size())] = static_cast<char>(random());
        TChmFile f;
        if (!f.Open(bad)) {
            ++refused;
            EXPECT_FALSE(f.Error().isEmpty());
            continue;
        }
        // Content is decoded only on reading, so each listed object is read to run the decoder
        // over the damage. The results are dropped, because garbled content may rightly give wrong
        // bytes or no value.
        for (const QString& o : f.Objects()) (void)f.Read(o);
    }
    // If no round were refused, the changes would not be reaching the structures that Open checks,
    // and the test would prove little.
    EXPECT_GT(refused, 0);
}

TEST(HelpLinks, ResolveAgainstThePage) {
    struct Case {
        const char* from;
        const char* href;
        const char* path;  // nullptr: leaves the file
        const char* fragment;
    };
    const Case cases[] = {
        {"sub/two.html", "../index.html", "index.html", ""},
        {"sub/two.html", "three.htm#a", "sub/three.htm", "a"},
        {"sub/two.html", "#part", "sub/two.html", "part"},
        {"sub/two.html", "/img/pic.png", "img/pic.png", ""},
        {"index.html", "./sub/./two.html", "sub/two.html", ""},
        {"index.html", "sub\\two.html", "sub/two.html", ""},
        {"index.html", "%D0%B0.html", "а.html", ""},
        {"index.html", "ms-its:help.chm::/sub/two.html#x", "sub/two.html", "x"},
        {"index.html", "mk:@MSITStore:help.chm::/index.html", "index.html", ""},
        {"index.html", "../../etc/passwd", nullptr, nullptr},
        {"index.html", "https://example.org/", nullptr, nullptr},
        {"index.html", "mailto:a@b.c", nullptr, nullptr},
        {"index.html", "file:///etc/passwd", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto link = ResolveHelpLink(QString::fromUtf8(c.from), QString::fromUtf8(c.href));
        // A row without a path has no fragment to compare either, so the loop has to move on
        // before the null pointers are used.
        if (!c.path) {
            EXPECT_FALSE(link.has_value()) << c.href;
            continue;
        }
        ASSERT_TRUE(link.has_value()) << c.href;
        EXPECT_EQ(link->Path.toStdString(), c.path) << c.href;
        EXPECT_EQ(link->Fragment.toStdString(), c.fragment) << c.href;
    }
}

TEST_F(Chm, WindowFollowsLinksShowsPicturesAndGoesBack) {
    THelpWindow w;
    std::vector<QString> told;
    std::vector<QUrl> external;
    // Both callbacks are set before anything is loaded, so that messages and outside links are
    // recorded here and can be counted.
    w.TellUser = [&](const QString& t) { told.push_back(t); };
    w.OpenExternal = [&](const QUrl& u) { external.push_back(u); return true; };
    ASSERT_TRUE(w.Load(s_withContents, QStringLiteral("Справка")));
    // Load opens the default page by itself; no page has been asked for yet.
    EXPECT_EQ(w.CurrentPage().toStdString(), "index.html");
    // The contents tree lists what the file lists, nested.
    ASSERT_EQ(w.Contents()->topLevelItemCount(), 2);
    EXPECT_EQ(w.Contents()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(w.Contents()->topLevelItem(0)->child(0)->text(0).toStdString(), "Вторая страница");
    // Pictures come out of the file.
    const QVariant picture = w.Browser()->loadResource(QTextDocument::ImageResource, HelpUrl(QStringLiteral("img/pic.png")));
    EXPECT_FALSE(picture.value<QImage>().isNull());

    // Links as the browser hands them over, resolved against the page.
    emit w.Browser()->anchorClicked(w.Browser()->source().resolved(QUrl(QStringLiteral("sub/two.html#part"))));
    EXPECT_EQ(w.CurrentPage().toStdString(), "sub/two.html");
    EXPECT_EQ(w.Browser()->source().fragment().toStdString(), "part");
    // Two entries share the path sub/two.html, so the fragment has to decide which one becomes
    // current: "Её часть" and not "Вторая страница".
    EXPECT_EQ(w.Contents()->currentItem()->text(0).toStdString(), "Её часть");
    EXPECT_TRUE(w.Browser()->toHtml().contains(QStringLiteral("текст")));
    emit w.Browser()->anchorClicked(w.Browser()->source().resolved(QUrl(QStringLiteral("../index.html"))));
    EXPECT_EQ(w.CurrentPage().toStdString(), "index.html");
    // The history now holds index.html, sub/two.html and index.html again. One step back lands on
    // the second and one step forward returns to the third.
    w.Browser()->backward();
    EXPECT_EQ(w.CurrentPage().toStdString(), "sub/two.html");
    w.Browser()->forward();
    EXPECT_EQ(w.CurrentPage().toStdString(), "index.html");

    // A web link goes to the desktop; the page stays.
    emit w.Browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/x")));
    // Stops the test if the list is not exactly one long, since the next line reads its first
    // element.
    ASSERT_EQ(external.size(), 1u);
    EXPECT_EQ(external[0].toString().toStdString(), "https://example.org/x");
    EXPECT_EQ(w.CurrentPage().toStdString(), "index.html");
    // A page the file lacks is told, not shown.
    emit w.Browser()->anchorClicked(HelpUrl(QStringLiteral("missing.html")));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].contains(QStringLiteral("не найдена")));
    EXPECT_EQ(w.CurrentPage().toStdString(), "index.html");
}

// Articles and help as the data keep them.
class HelpData : public testing::DirectoryFolder {
protected:
    // Stores a blob through a connection of its own, because the SQL lists given to Main are plain
    // text. The statement must hold exactly one placeholder. A failed ASSERT leaves only this
    // method, not the test that called it.
    void SetBlob(const char* sql, const QByteArray& blob) {
        const QString name = QStringLiteral("blob-writer");
        {
            // The inner block makes the query and the database handle go out of scope before
            // removeDatabase, which Qt requires while the name is still in use. The name is the
            // same on every call, so it has to be free again each time.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(MainPath());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.prepare(QString::fromUtf8(sql)));
            q.addBindValue(blob);
            ASSERT_TRUE(q.exec());
        }
        QSqlDatabase::removeDatabase(name);
    }
};

TEST_F(HelpData, ArticlesAndHelpOpenOrAreTold) {
    QString why;
    const QByteArray chm = Compile(Pages(), true, &why);
    if (chm.isEmpty()) GTEST_SKIP() << why.toStdString();
    // Firm 1 has two advert rows and only the first gets an article, firm 2 has a row without one,
    // and firm 3 gets a file cut in half. Firm 99, asked for later, does not exist.
    Main({"INSERT INTO Main (ID, Name) VALUES (1, 'С статьёй'), (2, 'Без статьи'), (3, 'Битая')",
          "INSERT INTO Reklama (ID, Link) VALUES (10, 1), (11, 1), (20, 2), (30, 3)"});
    // The first advert row of a firm carries its article.
    SetBlob("UPDATE Reklama SET Statja = ? WHERE ID = 10", chm);
    SetBlob("UPDATE Reklama SET Statja = ? WHERE ID = 30", chm.left(chm.size() / 2));
    SetBlob("UPDATE Data SET Spravka = ?", chm);
    // Reopened only after all the blobs are written, so the data module starts from the finished
    // tables.
    data::TDM& d = Reopen();

    THelpWindow w;
    std::vector<QString> told;
    w.TellUser = [&](const QString& t) { told.push_back(t); };
    EXPECT_TRUE(w.ShowProjectHelp(d));
    EXPECT_EQ(w.CurrentPage().toStdString(), "index.html");
    EXPECT_TRUE(w.ShowFirmArticle(d, 1, QStringLiteral("С статьёй")));
    EXPECT_EQ(w.windowTitle().toStdString(), "Статья: С статьёй");
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(w.ShowFirmArticle(d, 2, QStringLiteral("Без статьи")));
    EXPECT_FALSE(w.ShowFirmArticle(d, 3, QStringLiteral("Битая")));
    EXPECT_FALSE(w.ShowFirmArticle(d, 99));
    // One message for each of the three refusals, in the order of the calls: no article, a damaged
    // file, an unknown firm.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(told[0].contains(QStringLiteral("нет статьи")));
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("Файл справки повреждён")));
    // What was shown before stays.
    EXPECT_EQ(w.File().Pages().size(), 4u);

    // The command line lists the same pages.
    auto run = [&](QStringList args, int* status) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));  // the messages checked are English
        // LC_ALL outranks LANG, and LANGUAGE outranks it for message translations, so either one
        // left in the environment could bring back another language.
        env.remove(QStringLiteral("LANGUAGE"));
        env.remove(QStringLiteral("LC_ALL"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(URBIS_CLI), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *status = p.exitCode();
        return std::pair{p.readAllStandardOutput(), p.readAllStandardError()};
    };
    int status = -1;
    auto [out, err] = run({QStringLiteral("help-pages"), Folder()}, &status);
    ASSERT_EQ(status, 0) << err.toStdString();
    const QJsonArray pages = QJsonDocument::fromJson(out).object().value(QStringLiteral("pages")).toArray();
    // The sizes are compared first and a difference ends the test, because the loop uses one index
    // for both lists.
    ASSERT_EQ(pages.size(), static_cast<qsizetype>(w.File().Pages().size()));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].toObject().value(QStringLiteral("path")).toString(), w.File().Pages()[static_cast<size_t>(i)].Path);
        EXPECT_EQ(pages[i].toObject().value(QStringLiteral("title")).toString(), w.File().Pages()[static_cast<size_t>(i)].Title);
    }
    std::tie(out, err) = run({QStringLiteral("article"), Folder(), QStringLiteral("1")}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(QJsonDocument::fromJson(out).object().value(QStringLiteral("pages")).toArray().size(), 4);
    std::tie(out, err) = run({QStringLiteral("article"), Folder(), QStringLiteral("2")}, &status);
    EXPECT_NE(status, 0);
    // On failure nothing goes to standard output, so a program that reads JSON from it never gets
    // a partial answer.
    EXPECT_TRUE(out.isEmpty());
    // Other lines may come before the message, so only the last is compared. Without the trim, the
    // final line break would make the last piece empty.
    EXPECT_EQ(err.trimmed().split('\n').last().toStdString(), "urbis-cli: firm 2 has no article");
}

}  // namespace
}  // namespace urbis::directory
