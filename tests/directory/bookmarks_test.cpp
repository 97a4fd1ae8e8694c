// The bookmarks panel: default names, the view and picture a bookmark keeps,
// showing it again (turned with the map), renaming and deleting; and the
// command-line view of notes and bookmarks.
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <set>

#include "directory/notebook.h"
#include "directory/zaklad.h"
#include "directory_fixture.h"
#include "fake_host.h"

namespace urbis::directory {
namespace {

using testing::FakeHost;

class Bookmarks : public testing::DirectoryFolder {
protected:
    void SetUp() override {
        DirectoryFolder::SetUp();
        Reopen();
        host = std::make_unique<FakeHost>(*dm);
        // Something to draw: a square in the middle of the city.
        TDataMap& map = host->karta.Map();
        map.AppendObject();
        map.Buffer().Kind = cPolygon;
        map.Buffer().ID = 1;
        map.Buffer().Brush.Color = 0x0000FF;
        map.Buffer().Brush.Style = 0;  // solid
        const TMapPoint corners[] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
        for (int i = 0; i < 4; ++i) map.SetPoint(i, corners[i].X, corners[i].Y);
        map.PostObject();
        host->karta.View().FitRect(0, 0, 2000, 1500);
        panel = std::make_unique<TFrameZaklad>(*host, *host);
        panel->OnMessage = [this](const QString& text) { told << text; };
        panel->Now = [] { return QDateTime(QDate(2026, 3, 8), QTime(9, 5)); };
    }
    void TearDown() override {
        panel.reset();
        host.reset();
    }
    // Adds a bookmark through the command, taking the offered name; the offered name.
    QString AddOffered() {
        QString offered;
        panel->OnBookmarkName = [&](const QString& title, const QString& preset) {
            EXPECT_EQ(title, "Добавить закладку...");
            offered = preset;
            return std::optional<QString>(preset);
        };
        EXPECT_TRUE(panel->AddBookmarkCommand());
        return offered;
    }

    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TFrameZaklad> panel;
    QStringList told;
};

TEST_F(Bookmarks, DefaultNamesCountTheStoredBookmarks) {
    // The number is the count of stored bookmarks plus one. AddOffered stores each bookmark under
    // the offered name, so the next call offers 2, then 3.
    EXPECT_EQ(AddOffered(), "Закладка 1 <08 марта 2026 09:05>");
    EXPECT_EQ(AddOffered(), "Закладка 2 <08 марта 2026 09:05>");
    panel->Now = [] { return QDateTime(QDate(2026, 12, 31), QTime(23, 59)); };
    EXPECT_EQ(AddOffered(), "Закладка 3 <31 декабря 2026 23:59>");
    EXPECT_EQ(panel->Grid().rowCount(), 3);
    // Cancelled: nothing added.
    panel->OnBookmarkName = [](const QString&, const QString&) { return std::optional<QString>(); };
    // No value from the callback means the user cancelled; the command then returns false and the
    // count stays at 3.
    EXPECT_FALSE(panel->AddBookmarkCommand());
    EXPECT_EQ(panel->Notebook().Bookmarks().size(), 3u);
}

TEST_F(Bookmarks, ABookmarkKeepsTheViewAndAPictureAndShowsItAgain) {
    TMapView& view = host->karta.View();
    // Taken before anything moves, since these are compared both with the stored rectangle and
    // with the view after it is shown again.
    const float x = view.XWind(), y = view.YWind(), w = view.ViewWidth(), h = view.ViewHeight();
    ASSERT_TRUE(panel->AddBookmark("Центр"));
    const std::optional<TBookmark> b = panel->Notebook().Bookmark("Центр");
    ASSERT_TRUE(b);
    EXPECT_FLOAT_EQ(b->X, x);
    EXPECT_FLOAT_EQ(b->Y, y);
    // X1 and Y1 are the opposite corner, not a width and height.
    EXPECT_FLOAT_EQ(b->X1, x + w);
    EXPECT_FLOAT_EQ(b->Y1, y + h);
    // The picture: the map at a fifth of the control's size, as PNG, showing the square.
    EXPECT_TRUE(b->Bitmap.startsWith("\x89PNG"));
    const QImage picture = ReadBookmarkPicture(b->Bitmap);
    EXPECT_EQ(picture.size(), QSize(800 / 5, 600 / 5));
    // The map point (500, 500) is the centre of the square. ToClient gives its pixel in the
    // control, and dividing by 5 gives the same spot in the 160 by 120 picture.
    const QPointF centre = host->karta.ToClient({500, 500});
    EXPECT_EQ(picture.pixelColor(int(centre.x() / 5), int(centre.y() / 5)), QColor(255, 0, 0));
    EXPECT_FALSE(panel->Grid().item(0, 1)->data(Qt::DecorationRole).isNull());
    // Elsewhere, then back.
    host->karta.CentreOn(50000, 50000, 20);
    panel->SetCurrentName("Центр");
    ASSERT_TRUE(panel->ShowBookmark());
    // Showing a bookmark fits the view to its rectangle again, so the result may differ slightly;
    // one per cent of the view's size is allowed.
    EXPECT_NEAR(view.XWind(), x, w * 0.01);
    EXPECT_NEAR(view.YWind(), y, h * 0.01);
    EXPECT_NEAR(view.ViewWidth(), w, w * 0.01);
}

// The rectangle is shown as stored while the map is not turned, and turned
// with the map about the project's centre while it is.
TEST_F(Bookmarks, TheRectangleTurnsWithTheMap) {
    struct Case {
        double angle, cx, cy;
        QRectF stored, shown;
    };
    // The expected rectangles are again left to right and top to bottom after turning. At 90
    // degrees (10, 20) goes to (20, -10) and (110, 70) to (70, -110), so the top becomes -110. At
    // 180 degrees about (100, 100) each point becomes (200 - x, 200 - y): (90, 80) goes to (110,
    // 120) and (130, 100) to (70, 100).
    const Case cases[] = {
        {0, 0, 0, QRectF(QPointF(10, 20), QPointF(110, 70)), QRectF(QPointF(10, 20), QPointF(110, 70))},
        // 90 degrees about (0, 0): (x, y) goes to (y, -x).
        {90, 0, 0, QRectF(QPointF(10, 20), QPointF(110, 70)), QRectF(QPointF(20, -110), QPointF(70, -10))},
        {180, 100, 100, QRectF(QPointF(90, 80), QPointF(130, 100)), QRectF(QPointF(70, 100), QPointF(110, 120))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const TBookmark b{"", c.stored.left(), c.stored.top(), c.stored.right(), c.stored.bottom(), {}};
        const QRectF shown = BookmarkViewRect(b, c.angle, c.cx, c.cy);
        EXPECT_NEAR(shown.left(), c.shown.left(), 1e-3);
        EXPECT_NEAR(shown.top(), c.shown.top(), 1e-3);
        EXPECT_NEAR(shown.right(), c.shown.right(), 1e-3);
        EXPECT_NEAR(shown.bottom(), c.shown.bottom(), 1e-3);
    }
}

TEST_F(Bookmarks, RenameDeleteAndPicturesOfOlderVersions) {
    ASSERT_TRUE(panel->AddBookmark("Первая"));
    ASSERT_TRUE(panel->AddBookmark("Вторая"));
    // A name taken is refused and told; the names stay.
    EXPECT_FALSE(panel->AddBookmark("Первая"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("Не удалось сохранить закладку.")) << told[0].toStdString();
    panel->SetCurrentName("Вторая");
    panel->OnBookmarkName = [](const QString& title, const QString& preset) {
        EXPECT_EQ(title, "Изменить имя закладки...");
        EXPECT_EQ(preset, "Вторая");
        // The name holds markup characters and quotes, which must be kept as typed, and is far too
        // long, so it must be cut.
        return std::optional<QString>("<Третья> & \"кавычки\"" + QString(5000, 'x'));
    };
    ASSERT_TRUE(panel->RenameCommand());
    const QString renamed = ("<Третья> & \"кавычки\"" + QString(5000, 'x')).left(TNotebook::kBookmarkSize);
    EXPECT_TRUE(panel->Notebook().Bookmark(renamed));
    EXPECT_FALSE(panel->Notebook().Bookmark("Вторая"));
    // The panel has to remember the name as it was cut, because DeleteCommand acts on the current
    // name and would not find the longer one.
    EXPECT_EQ(panel->CurrentName(), renamed);
    ASSERT_TRUE(panel->DeleteCommand());
    ASSERT_EQ(panel->Notebook().Bookmarks().size(), 1u);
    EXPECT_EQ(panel->Notebook().Bookmarks()[0].Name, "Первая");

    // A Windows bitmap stored by an older version is shown too.
    QImage old(40, 30, QImage::Format_RGB888);
    old.fill(Qt::green);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    old.save(&buffer, "BMP");
    TBookmark b{"Старая", 0, 0, 10, 10, bmp};
    // Added straight to the notebook, past the panel, so the grid does not show it until Refresh.
    ASSERT_TRUE(panel->Notebook().AddBookmark(b));
    EXPECT_EQ(ReadBookmarkPicture(bmp).pixelColor(5, 5), QColor(Qt::green));
    panel->Refresh();
    panel->SetCurrentName("Старая");
    EXPECT_FALSE(panel->Grid().item(panel->Grid().currentRow(), 1)->data(Qt::DecorationRole).isNull());
}

// The command line reads and adds through the same notebook.
TEST_F(Bookmarks, TheCommandLineListsAndAddsNotesAndBookmarks) {
    ASSERT_TRUE(panel->AddBookmark("Вид"));
    // The program is closed.
    panel.reset();
    host.reset();
    dm.reset();
    auto run = [&](const QStringList& args, int* status = nullptr) {
        QProcess p;
        p.start(URBIS_CLI, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        if (status) *status = p.exitCode();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    };
    const QString name = "<b>\"Кафе\"</b> & 'ещё'";
    const QJsonObject added = run({"note-add", Folder(), "--group", "Еда", "--x", "12.5", "--y", "-3", "--name", name,
                                   "--lib", "DEFAULT", "--pic", "1", "--text", "строка\nвторая"});
    ASSERT_TRUE(added.contains("id"));
    int status = 0;
    for (const char* bad : {"nan", "1e300", "12,5", ""}) {
        run({"note-add", Folder(), "--group", "Еда", "--x", bad, "--y", "0", "--name", "x"}, &status);
        EXPECT_EQ(status, 2) << bad;
    }
    const QJsonObject notes = run({"notes", Folder()});
    const QJsonArray groups = notes["groups"].toArray();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]["name"].toString(), "Еда");
    const QJsonArray list = groups[0]["notes"].toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]["id"].toInt(), added["id"].toInt());
    EXPECT_EQ(list[0]["name"].toString(), name);
    EXPECT_EQ(list[0]["x"].toDouble(), 12.5);
    EXPECT_EQ(list[0]["y"].toDouble(), -3);
    EXPECT_EQ(list[0]["lib"].toString(), "DEFAULT");
    EXPECT_EQ(list[0]["pic"].toString(), "1");
    EXPECT_EQ(list[0]["text"].toString(), "строка\nвторая");
    // The user's favourites, in the user's database.
    EXPECT_EQ(run({"favourites", Folder(), "--add", "2"})["favourites"].toArray(), QJsonArray({2}));
    EXPECT_EQ(run({"favourites", Folder(), "--add", "1"})["favourites"].toArray(), QJsonArray({1, 2}));
    EXPECT_EQ(run({"favourites", Folder(), "--remove", "2"})["favourites"].toArray(), QJsonArray({1}));
    EXPECT_EQ(data::testing::SqlValue(UserPath(), "SELECT group_concat(ID) FROM Favourites").toString(), "1");
    run({"favourites", Folder(), "--add", "x1"}, &status);
    EXPECT_EQ(status, 2);
    const QJsonArray bookmarks = run({"bookmarks", Folder()})["bookmarks"].toArray();
    ASSERT_EQ(bookmarks.size(), 1);
    EXPECT_EQ(bookmarks[0]["name"].toString(), "Вид");
    EXPECT_EQ(bookmarks[0]["rect"].toArray().size(), 4);
}

}  // namespace
}  // namespace urbis::directory

namespace urbis::directory {
namespace {

// Writers in several processes at once: each waits for the others, none
// decides the data folder is read-only because another one is writing, and
// every note answered is in the data folder's own user database.
TEST_F(Bookmarks, ParallelNoteWritersLoseNothing) {
    panel.reset();
    host.reset();
    dm.reset();
    QTemporaryDir elsewhere;  // the user's own folder, where no note may go
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", elsewhere.path());
    // The first round also makes the user database: its tables are made once.
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(UserPath() + suffix);
    constexpr int kRounds = 2, kWriters = 16;
    std::set<int> answered;
    QStringList failures;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int i = 0; i < kWriters; ++i) {
            auto& p = writers.emplace_back(std::make_unique<QProcess>());
            p->setProcessEnvironment(environment);
            p->start(URBIS_CLI, {"note-add", Folder(), "--group", "Гонка", "--x", QString::number(i), "--y", "0",
                                 "--name", QString("%1-%2").arg(round).arg(i)});
        }
        for (auto& p : writers) {
            EXPECT_TRUE(p->waitForFinished(60000));
            const QJsonObject answer = QJsonDocument::fromJson(p->readAllStandardOutput()).object();
            if (p->exitCode() == 0 && answer.contains("id")) answered.insert(answer["id"].toInt());
            else failures << QString::fromUtf8(p->readAllStandardError());
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
    EXPECT_EQ(answered.size(), static_cast<size_t>(kRounds * kWriters));
    const int stored = data::testing::SqlValue(UserPath(), "SELECT count(*) FROM Zamet").toInt();
    EXPECT_EQ(stored, kRounds * kWriters);
    for (int id : answered)
        EXPECT_EQ(data::testing::SqlValue(UserPath(), QString("SELECT count(*) FROM Zamet WHERE ID=%1").arg(id).toUtf8().constData()).toInt(), 1) << id;
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("urbis/user.dat")));
}

}  // namespace
}  // namespace urbis::directory
