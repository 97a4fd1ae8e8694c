// The program's start and its map window, driven as a user drives them.
#include <gtest/gtest.h>
#include "program_fixture.h"

namespace urbis::shell {
namespace {

using testing::Program;

TEST_F(Program, StartsAndEntersOnTheHomePoint) {
    const TStartReport report = Start();
    EXPECT_TRUE(report.DatabasesOpen);
    EXPECT_TRUE(report.MapLoaded);
    EXPECT_TRUE(report.Problems.isEmpty()) << report.Problems.join("; ").toStdString();
    EXPECT_EQ(report.Progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(m_splash.Progress(), 12);
    EXPECT_EQ(m_splash.CityLabel()->text(), QStringLiteral("Тестоград"));
    EXPECT_TRUE(m_window->windowTitle().contains(QStringLiteral("Тестоград")));
    const data::TProjectRecord& p = m_window->Project();
    EXPECT_NEAR(Scale(), std::clamp(p.Scale * 1.1, p.MinScale, p.MaxScale), 1e-6);
    EXPECT_NEAR(Centre().X, p.PointX, 1.0);
    EXPECT_NEAR(Centre().Y, p.PointY, 1.0);
    // The base map is locked against editing.
    TDataMap& map = Karta().Map();
    ASSERT_GT(map.ObjectCount(), 0);
    for (int32_t i = 0; i < map.ObjectCount(); ++i) ASSERT_TRUE(map.Object(i).Locked);
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(Program, TheMapIsTheStoredOneWithItsTextsInTheWindowsFontsAndItsGrid) {
    const QByteArray blob = data::testing::SqlValue(MainDatabase(), "SELECT DATA FROM Data").toByteArray();
    ASSERT_FALSE(blob.isEmpty());
    // The texts take the sizes of the window's own fonts, whichever they are.
    for (const char* font : {"", "Liberation Serif"}) {
        SCOPED_TRACE(font);
        m_window = std::make_unique<TMainWindow>();
        TDataMap& map = Karta().Map();
        if (*font) map.Options.FontSystem = map.Options.FontSystem1 = font;
        TDataMap reference;
        TQtTextMeasurer measurer;
        reference.Options = map.Options;
        reference.SetTextMeasurer(&measurer);
        ASSERT_TRUE(reference.LoadMapBlob(data::AsBytes(blob)).Ok);

        const TStartReport report = TStartSequence(*m_window, m_splash, Folder()).Run();
        ASSERT_TRUE(report.MapLoaded);
        ASSERT_EQ(map.ObjectCount(), reference.ObjectCount());
        int texts = 0;
        for (int32_t i = 0; i < map.ObjectCount(); ++i) {
            ASSERT_EQ(map.Object(i).ID, reference.Object(i).ID);
            ASSERT_TRUE(map.Object(i).Box == reference.Object(i).Box && BoundsCorners(map.Object(i)) == BoundsCorners(reference.Object(i)))
            << "object " << i;
            ASSERT_TRUE(map.Object(i).Locked);
            texts += map.Object(i).Kind == cText;
        }
        EXPECT_GT(texts, 0);
        // The grid answers as one built over the map on screen.
        TMpxMapIndex fresh(map);
        fresh.SetActive(true);
        TMpxMapIndex& grid = Karta().Search().Index();
        ASSERT_TRUE(grid.IsActive());
        for (int32_t i = 0; i < map.ObjectCount(); ++i) {
            const TMapBox box = BoundsBox(map.Object(i));
            const std::vector<int32_t> kept = grid.Query(box.MinX, box.MinY, box.MaxX, box.MaxY);
            ASSERT_EQ(kept, fresh.Query(box.MinX, box.MinY, box.MaxX, box.MaxY)) << "object " << i;
        }
        m_window.reset();
    }
}

TEST_F(Program, AStartThatBringsTheMainDatabaseToItsDesignStillLoadsTheMap) {
    data::testing::Sql(MainDatabase(), {"DROP INDEX \"Town$NAMEINDEX\""});
    const TStartReport report = Start();
    EXPECT_TRUE(report.DatabasesOpen) << report.Problems.join("; ").toStdString();
    EXPECT_TRUE(report.MapLoaded);
    EXPECT_GT(Karta().Map().ObjectCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(Folder() + "/BASE/data.dat.bak"));  // the upkeep did run
}

TEST_F(Program, AMissingMapIsToldAndTheDirectoryStillOpens) {
    data::testing::Sql(MainDatabase(), {"UPDATE Data SET DATA = NULL"});
    const TStartReport report = Start();
    EXPECT_TRUE(report.DatabasesOpen);
    EXPECT_FALSE(report.MapLoaded);
    ASSERT_FALSE(report.Problems.isEmpty());
    EXPECT_TRUE(report.Problems.join(' ').contains(QStringLiteral("карт")));
    EXPECT_EQ(report.Progress.back(), 12);
}

// A data folder that cannot be written, with the user's notes in it: they
// reach the map from a copy in the user's own folder, and the move is told
// on the first start only.
TEST_F(Program, NotesBesideReadOnlyDataStayOnTheMap) {
    ASSERT_TRUE(Start().DatabasesOpen);
    m_window.reset();
    const QString base = Folder() + "/BASE";
    data::testing::Sql(base + "/user.dat",
                       {"INSERT INTO MainZamet (ID, NAME) VALUES (1, 'Дом')",
                        "INSERT INTO Zamet (ID, Link, NAME, X, Y) VALUES (1, 1, 'Подъезд', 10, 20), (2, 1, 'Двор', 30, 40)"});
    // Its rights stop a user; a folder in place of SQLite's journal stops root too.
    ASSERT_TRUE(QDir(base).mkdir("user.dat-journal"));
    QFile(base).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto writable = qScopeGuard(
        [&] { QFile(base).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); });
    const QString copy = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/user.dat";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        const TStartReport report = Start();
        ASSERT_TRUE(report.DatabasesOpen) << report.Problems.join("; ").toStdString();
        int notes = 0;
        const TDataMap& map = Karta().Map();
        for (int32_t i = 0; i < map.ObjectCount(); ++i) notes += map.Object(i).Category == category::kUserNote;
        EXPECT_EQ(notes, 2);
        EXPECT_EQ(QFileInfo(copy).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        if (start == 1) {
            ASSERT_EQ(report.Notices.size(), 1);
            EXPECT_TRUE(report.Notices[0].contains(copy)) << report.Notices[0].toStdString();
        } else {
            EXPECT_TRUE(report.Notices.isEmpty()) << report.Notices.join("; ").toStdString();
        }
        m_window.reset();
    }
}

TEST_F(Program, ADamagedDatabaseStopsTheStartWithAMessage) {
    QFile f(Folder() + "/BASE/data.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const TStartReport report = Start();
    EXPECT_FALSE(report.DatabasesOpen);
    ASSERT_EQ(report.Problems.size(), 1);
    EXPECT_TRUE(report.Problems[0].contains("data.dat")) << report.Problems[0].toStdString();
    EXPECT_TRUE(report.Progress.empty());
    EXPECT_FALSE(m_window->isVisible());
}

// The title a window system shows: Qt appends the application's display
// name, when one is set, to every title that does not already end with it.
QString ShownTitle(const QWidget& w) {
    const QString display = QGuiApplication::applicationDisplayName();
    if (display == QCoreApplication::applicationName() || w.windowTitle().endsWith(display)) return w.windowTitle();
    return w.windowTitle() + QStringLiteral(" — ") + display;
}

TEST_F(Program, EachWindowShowsItsOwnTitleOnce) {
    const QDate published = data::testing::SqlValue(MainDatabase(), "SELECT DATE_PUBLIC FROM Data").toDate();
    ASSERT_TRUE(published.isValid());
    ASSERT_TRUE(Start().DatabasesOpen);
    EXPECT_EQ(ShownTitle(*m_window).toStdString(),
              QStringLiteral("Урбис Тестоград (%1)").arg(published.toString("dd.MM.yyyy")).toStdString());
    EXPECT_EQ(ShownTitle(m_splash).toStdString(), "Урбис");
    EXPECT_EQ(ShownTitle(*m_window->MiniMapWindow()).toStdString(), "Миникарта");
}

// Without a readable city the splash shows no made-up city or date.
TEST_F(Program, TheSplashShowsNoPlaceholdersWithoutACity) {
    const struct {
        const char* what;
        std::function<void(const QString& folder)> spoil;
    } cases[] = {
        {"main database not a database",
         [](const QString& folder) {
             QFile f(folder + "/BASE/data.dat");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(4096, 'x'));
         }},
        {"no data folder", [](const QString& folder) { QDir(folder).removeRecursively(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(Folder());
        TSplash splash;
        m_window = std::make_unique<TMainWindow>();
        const TStartReport report = TStartSequence(*m_window, splash, QDir(Folder()).exists() ? Folder() : QString()).Run();
        EXPECT_FALSE(report.DatabasesOpen);
        for (const QLabel* label : {splash.CityLabel(), splash.DateLabel()})
            EXPECT_TRUE(label->text().isEmpty() || label->text() == QStringLiteral("—")) << label->text().toStdString();
        EXPECT_EQ(ShownTitle(*m_window).toStdString(), "Урбис");
    }
}

// The mini-map is a tool window of the main one: a title and a close button,
// nothing to maximise or minimise.
TEST_F(Program, TheMiniMapIsAToolWindowWithACloseButtonOnly) {
    Start();
    const QWidget* mini = m_window->MiniMapWindow();
    EXPECT_EQ(mini->parentWidget(), m_window.get());
    EXPECT_EQ(mini->windowType(), Qt::Tool);
    const Qt::WindowFlags flags = mini->windowFlags();
    for (Qt::WindowType wanted : {Qt::CustomizeWindowHint, Qt::WindowTitleHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(flags.testFlag(wanted)) << std::hex << wanted;
    for (Qt::WindowType unwanted : {Qt::WindowMaximizeButtonHint, Qt::WindowMinimizeButtonHint})
        EXPECT_FALSE(flags.testFlag(unwanted)) << std::hex << unwanted;
}

// A page in the middle of the main database overwritten: its header reads
// well, the project record or the map does not. The start names the damaged
// file and says nothing that contradicts that.
TEST_F(Program, ADamagedPageStopsTheStartNamingTheFile) {
    const QString pristine = MainDatabase() + ".pristine";
    ASSERT_TRUE(QFile::copy(MainDatabase(), pristine));
    const struct {
        const char* what;
        std::initializer_list<const char*> before;
    } cases[] = {
        {"the project record's page", {}},
        // A map larger than a page goes on pages of its own, read only when the map is.
        {"a page of the map alone", {"UPDATE Data SET DATA = CAST(DATA || randomblob(200000) AS BLOB)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(MainDatabase());
        ASSERT_TRUE(QFile::copy(pristine, MainDatabase()));
        if (c.before.size()) data::testing::Sql(MainDatabase(), c.before);
        // The page holding the middle of the stored map, found by its bytes.
        const QByteArray blob = data::testing::SqlValue(MainDatabase(), "SELECT DATA FROM Data").toByteArray();
        const qint64 pageSize = data::testing::SqlValue(MainDatabase(), "PRAGMA page_size").toLongLong();
        ASSERT_GE(blob.size(), 64);
        QFile f(MainDatabase());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        qint64 at = -1;
        // A piece of the map that a page's end does not cut.
        for (qsizetype from = blob.size() / 2 - 32; at < 0 && from < blob.size() - 64; from += 48)
            at = bytes.indexOf(blob.mid(from, 32));
        ASSERT_GE(at, pageSize);  // past the header's page
        ASSERT_TRUE(f.seek(at / pageSize * pageSize));
        QByteArray garbage(static_cast<qsizetype>(pageSize), '\0');
        for (qsizetype i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7919 % 251);
        f.write(garbage);
        f.close();
        const TStartReport report = Start();
        EXPECT_FALSE(report.DatabasesOpen);
        ASSERT_EQ(report.Problems.size(), 1) << report.Problems.join("\n").toStdString();
        EXPECT_TRUE(report.Problems[0].contains(QDir::toNativeSeparators(MainDatabase()))) << report.Problems[0].toStdString();
        EXPECT_TRUE(report.Problems[0].contains(QStringLiteral("повреждён"))) << report.Problems[0].toStdString();
        EXPECT_FALSE(m_window->isVisible());
    }
}

// What the start tells the user is Russian; the technical detail, in the
// words of SQLite or the map reader, comes on a line of its own below.
TEST_F(Program, ProblemsAreToldInRussianWithTheDetailBelow) {
    const struct {
        const char* what;
        std::function<void(const QString& base)> spoil;
        std::function<QString(const QString& base)> detail;  // the technical words, as their source says them
    } cases[] = {
        {"a map cut short",
         [](const QString& base) { data::testing::Sql(base + "/data.dat", {"UPDATE Data SET DATA = substr(DATA, 1, length(DATA) / 2)"}); },
         [](const QString& base) {
             const QByteArray cut = data::testing::SqlValue(base + "/data.dat", "SELECT DATA FROM Data").toByteArray();
             TDataMap reference;
             return QString::fromStdString(reference.LoadMapBlob(data::AsBytes(cut)).Error);
         }},
        {"a main database that is no database",
         [](const QString& base) {
             QFile f(base + "/data.dat");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(4096, 'x'));
         },
         [](const QString&) { return QStringLiteral("file is not a database"); }},
        {"user data that the upkeep cannot bring to its design",
         [](const QString& base) {
             data::testing::Sql(base + "/user.dat",
                                {"CREATE TABLE Tabs (Name VARCHAR(30), X DOUBLE, Y DOUBLE, X1 DOUBLE, Y1 DOUBLE, Bitmap TEXT)",
                                 "INSERT INTO Tabs (Name, X) VALUES ('Дом', 1), ('Дом', 2)"});
         },
         [](const QString&) { return QStringLiteral("UNIQUE constraint failed"); }},
    };
    const QString pristine = MainDatabase() + ".pristine";
    ASSERT_TRUE(QFile::copy(MainDatabase(), pristine));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* file : {"data.dat", "user.dat", "photo.dat", "data.dat.bak"}) QFile::remove(Folder() + "/BASE/" + file);
        ASSERT_TRUE(QFile::copy(pristine, MainDatabase()));
        c.spoil(Folder() + "/BASE");
        const QString detail = c.detail(Folder() + "/BASE");
        ASSERT_FALSE(detail.isEmpty());
        const TStartReport report = Start();
        const QString* told = nullptr;
        for (const QString& problem : report.Problems) {
            const QString first = problem.section(QLatin1Char('\n'), 0, 0);
            EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("[а-яА-ЯёЁ]")))) << problem.toStdString();
            EXPECT_FALSE(first.contains(detail)) << problem.toStdString();
            if (problem.contains(detail)) told = &problem;
        }
        EXPECT_NE(told, nullptr) << report.Problems.join("\n").toStdString();
    }
}

TEST_F(Program, KeysAndWheelZoomWithinTheScaleBounds) {
    Start();
    const data::TProjectRecord& p = m_window->Project();
    QWidget* map = &Karta();
    map->setFocus();
    for (int i = 0; i < 40; ++i) QTest::keyClick(m_window.get(), Qt::Key_PageDown);
    EXPECT_NEAR(Scale(), p.MaxScale, 1e-9);
    for (int i = 0; i < 60; ++i) QTest::keyClick(m_window.get(), Qt::Key_PageUp);
    EXPECT_NEAR(Scale(), p.MinScale, 1e-9);
    // Every wheel notch zooms in by 1.2, and a notch back undoes it; a
    // fine-grained wheel's parts add up to a notch.
    const QPoint at(300, 300);
    auto wheel = [&](int delta) {
        QWheelEvent e(at, map->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(map, &e);
    };
    const double before = Scale();
    wheel(120);
    EXPECT_NEAR(Scale(), before * 1.2, 1e-9);
    wheel(-120);
    EXPECT_NEAR(Scale(), before, 1e-9);
    wheel(60);
    EXPECT_EQ(Scale(), before);
    wheel(60);
    EXPECT_NEAR(Scale(), before * 1.2, 1e-9);
    wheel(240);
    EXPECT_NEAR(Scale(), before * 1.2 * 1.2 * 1.2, 1e-9);
    // The map point under the mouse stays put.
    QTest::mouseMove(map, at);
    const TMapPoint under = Karta().ToMap(at);
    wheel(120);
    wheel(120);
    const TMapPoint after = Karta().ToMap(at);
    EXPECT_NEAR(after.X, under.X, 1.0);
    EXPECT_NEAR(after.Y, under.Y, 1.0);
}

TEST_F(Program, InstrumentsActOnPressMoveRelease) {
    Start();
    QWidget* map = &Karta();
    ZoomIn();
    // Dragging the map moves the view against the mouse.
    m_window->ChooseInstrument(iDragMap);
    TMapPoint c0 = Centre();
    double k = 100.0 / Scale() * map->devicePixelRatioF();
    Drag(map, QPoint(400, 300), QPoint(500, 340));
    EXPECT_NEAR(Centre().X, c0.X - 100 * k, 1.5);
    EXPECT_NEAR(Centre().Y, c0.Y - 40 * k, 1.5);

    // The lens: a click zooms in by half again at the point, a right click out
    // by as much, back to the scale it started from; a rectangle fits the view to it.
    m_window->ChooseInstrument(iLinza);
    const double s0 = Scale();
    ASSERT_LT(s0 * 1.5, m_window->Project().MaxScale);
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    EXPECT_NEAR(Scale(), s0 * 1.5, 1e-6);
    QTest::mouseClick(map, Qt::RightButton, Qt::NoModifier, QPoint(400, 300));
    EXPECT_NEAR(Scale(), s0, 1e-6);
    const TMapPoint a = Karta().ToMap(QPoint(300, 200)), b = Karta().ToMap(QPoint(500, 400));
    Drag(map, QPoint(300, 200), QPoint(500, 400));
    EXPECT_NEAR(Centre().X, (a.X + b.X) / 2, 2.0);
    EXPECT_NEAR(Centre().Y, (a.Y + b.Y) / 2, 2.0);

    // Measuring: two clicks make a line; its length is in metres.
    m_window->ChooseInstrument(iMeasure);
    QString measured;
    Karta().OnMeasure = [&](double, double, QString& text) { measured = text; };
    const TMapPoint m0 = Karta().ToMap(QPoint(200, 200)), m1 = Karta().ToMap(QPoint(500, 600));
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QTest::mouseMove(map, QPoint(500, 600));
    Move(map, QPoint(500, 600), Qt::NoButton);
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, QPoint(500, 600));
    ASSERT_EQ(Karta().MeasureLine().size(), 3u);
    EXPECT_NEAR(Karta().MeasureLength(false), std::hypot(m1.X - m0.X, m1.Y - m0.Y), 1.0);
    EXPECT_TRUE(measured.startsWith("L= "));
    QTest::keyClick(map, Qt::Key_Backspace);  // takes back the last vertex
    EXPECT_EQ(Karta().MeasureLine().size(), 2u);
    m_window->ChooseInstrument(iPick);
    EXPECT_TRUE(Karta().MeasureLine().empty());

    // Picking a building selects it; an empty place selects nothing.
    int32_t picked = -2;
    Karta().OnPick = [&](int32_t i) { picked = i; };
    const TDataMap& m = Karta().Map();
    int32_t building = -1;
    for (int32_t i = 0; i < m.ObjectCount() && building < 0; ++i)
        if (m.Object(i).Kind == cPolygon && m.Object(i).HasAddress) building = i;
    ASSERT_GE(building, 0);
    Karta().CentreOn(m.Object(building).CenterX, m.Object(building).CenterY, 150);
    const QPointF centre = Karta().ToClient({m.Object(building).CenterX, m.Object(building).CenterY});
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_EQ(picked, building);
    EXPECT_TRUE(Karta().Map().BufferValid());
    Karta().CentreOn(m.MaxX() + 5000, m.MaxY() + 5000, 150);
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    EXPECT_EQ(picked, -1);
}

TEST_F(Program, ARightDragPansAndAShortRightClickOpensTheMenu) {
    Start();
    QWidget* map = &Karta();
    ZoomIn();
    const TMapPoint c0 = Centre();
    Drag(map, QPoint(400, 300), QPoint(300, 300), Qt::RightButton);
    EXPECT_GT(Centre().X, c0.X);
    EXPECT_EQ(Karta().Instrument(), iPick);  // back to picking on release
    QTest::mouseClick(map, Qt::RightButton, Qt::NoModifier, QPoint(400, 300));
    EXPECT_TRUE(m_window->MapMenu()->isVisible());
    m_window->MapMenu()->hide();
}

TEST_F(Program, EdgeScrollingRunsWhileTheButtonIsHeld) {
    Start();
    QWidget* map = &Karta();
    ZoomIn();
    const TMapPoint c0 = Centre();
    QCursor::setPos(map->mapToGlobal(QPoint(5, map->height() / 2)));
    QTest::mousePress(map, Qt::LeftButton, Qt::NoModifier, QPoint(5, map->height() / 2));
    EXPECT_TRUE(Karta().EdgeScrolling());
    QTest::qWait(120);
    QTest::mouseRelease(map, Qt::LeftButton, Qt::NoModifier, QPoint(5, map->height() / 2));
    EXPECT_FALSE(Karta().EdgeScrolling());
    EXPECT_LT(Centre().X, c0.X);  // scrolled west
    EXPECT_NEAR(Centre().Y, c0.Y, 0.5);
}

TEST_F(Program, TheMiniMapFrameFollowsTheViewAndMovesIt) {
    Start();
    TMiniMap& mini = m_window->MiniMap();
    ZoomIn();
    m_window->MiniMapWindow()->show();
    mini.repaint();
    const QRect frame0 = mini.FrameRect();
    ASSERT_FALSE(frame0.isEmpty());
    m_window->ChooseInstrument(iDragMap);
    Drag(&Karta(), QPoint(600, 400), QPoint(400, 400));
    const QRect frame1 = mini.FrameRect();
    EXPECT_GT(frame1.center().x(), frame0.center().x());  // the view went east
    // A click in the mini-map centres the map there.
    const TDataMap& m = Karta().Map();
    QTest::mouseClick(&mini, Qt::LeftButton, Qt::NoModifier, QPoint(mini.width() / 2, mini.height() / 2));
    EXPECT_NEAR(Centre().X, (m.MinX() + m.MaxX()) / 2, 100.0 / mini.width() * (m.MaxX() - m.MinX()) / 100 + 2);
    EXPECT_NEAR(mini.FrameRect().center().x(), mini.width() / 2, 2);
    // Its picture shows the map, not the background alone.
    const QImage picture = mini.grab().toImage();
    EXPECT_FALSE(mini.Picture().isNull());
    ASSERT_FALSE(picture.isNull());
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 2u);
}

// The frame follows every change of the view, also those made without the
// map control's own moves: fitting the whole map, and a zoom held at a bound.
TEST_F(Program, TheMiniMapFrameFollowsFittingAndZoomsAtABound) {
    Start();
    ZoomIn();
    TMiniMap& mini = m_window->MiniMap();
    m_window->MiniMapWindow()->show();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    mini.installEventFilter(&counter);
    QApplication::processEvents();
    QToolButton* fit = nullptr;
    for (QToolButton* b : m_window->findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("Разместить карту по центру")) fit = b;
    ASSERT_NE(fit, nullptr);
    const QRect before = mini.FrameRect();
    const int paints = counter.paints;
    fit->click();
    QApplication::processEvents();
    EXPECT_NE(mini.FrameRect(), before);
    EXPECT_GT(counter.paints, paints);
    // Zooming in past the largest scale lands on it, and the frame shrinks to it.
    const double maxScale = m_window->Project().MaxScale;
    auto zoomIn = [this] {  // a wheel notch: one zoom step in, by 1.2
        QWheelEvent e(QPointF(300, 300), Karta().mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Karta(), &e);
    };
    for (int i = 0; i < 80 && Scale() * 1.2 < maxScale; ++i) zoomIn();
    ASSERT_GT(Scale() * 1.2, maxScale);
    ASSERT_LT(Scale(), maxScale);
    QApplication::processEvents();
    const int paintsBelow = counter.paints;
    const QRect below = mini.FrameRect();
    zoomIn();  // the step held at the bound
    ASSERT_NEAR(Scale(), maxScale, 1e-6);
    QApplication::processEvents();
    EXPECT_LE(mini.FrameRect().width(), below.width());
    EXPECT_GT(counter.paints, paintsBelow);
    mini.removeEventFilter(&counter);
}

// Drawing the mini-map's picture leaves the map as the window shows it.
TEST_F(Program, TheMiniMapDrawsWithoutChangingTheMap) {
    Start();
    ZoomIn();
    TDataMap& map = Karta().Map();
    Karta().Painter().RedrawMap();
    const QImage screen = Karta().Painter().MapImage().copy();
    const double scale = Karta().View().Scale();
    const float xWind = Karta().View().XWind(), yWind = Karta().View().YWind();
    const tMpxMapOptions options = map.Options;
    m_window->MiniMap().RenderSmallView();
    EXPECT_FALSE(m_window->MiniMap().Picture().isNull());
    EXPECT_EQ(Karta().View().Scale(), scale);
    EXPECT_EQ(Karta().View().XWind(), xWind);
    EXPECT_EQ(Karta().View().YWind(), yWind);
    EXPECT_EQ(map.Options.View3D, options.View3D);
    EXPECT_EQ(map.Options.mpNumberDom, options.mpNumberDom);
    EXPECT_EQ(map.Options.mpLineWidthMin, options.mpLineWidthMin);
    EXPECT_TRUE(map.Filter());
    EXPECT_TRUE(Karta().Painter().PictureValid());
    Karta().Painter().RedrawMap();
    EXPECT_EQ(Karta().Painter().MapImage(), screen);
}

// `urbis-cli render --data` draws the same pixels as the window for the same
// view: one render job, one set of city rules.
TEST_F(Program, TheCommandLineRendererDrawsWhatTheWindowShows) {
    Start();
    const TDataMap& m = Karta().Map();
    const float cx = std::round((m.MinX() + m.MaxX()) / 2), cy = std::round((m.MinY() + m.MaxY()) / 2);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", m_dir.filePath("run"));
    env.insert("XDG_DATA_HOME", m_dir.filePath("home"));
    // The quarter whole, and street level with house numbers.
    for (const double wanted : {m_window->Project().Scale, 700.0}) {
        Karta().CentreOn(cx, cy, wanted);
        // What the window shows: the picture with its scale bar.
        const QImage window = Karta().Painter().Compose().convertToFormat(QImage::Format_RGB32);
        const QString out = m_dir.filePath(QStringLiteral("view-%1.png").arg(wanted));
        QStringList args{"render", "--data", Folder(), "--center", QStringLiteral("%1,%2").arg(cx, 0, 'f', 0).arg(cy, 0, 'f', 0),
                         "--scale", QString::number(Scale(), 'g', 17), "--size",
                         QStringLiteral("%1x%2").arg(window.width()).arg(window.height()), "-o", out};
        if (!m.Options.UseGDIPlus) args << "--fast";
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(URBIS_CLI, args);
        ASSERT_TRUE(cli.waitForFinished(60000));
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        const QImage drawn = QImage(out).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(drawn.size(), window.size());
        int differ = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) differ += drawn.pixel(x, y) != window.pixel(x, y);
        EXPECT_EQ(differ, 0) << "at scale " << Scale();
        std::set<QRgb> colours;
        for (int y = 0; y < drawn.height(); y += 4)
            for (int x = 0; x < drawn.width(); x += 4) colours.insert(drawn.pixel(x, y));
        EXPECT_GT(colours.size(), 3u) << "the picture shows the map, not the background alone";
    }
}

}  // namespace
}  // namespace urbis::shell
