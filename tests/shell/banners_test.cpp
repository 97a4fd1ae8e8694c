// The banners: their rotation over each place's adverts, the real-estate
// banner rolling away and back, the pictures placed on the map, a click
// listing the advertised firm, and the exit window every close goes through.
#include <QBuffer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

#include "directory/firm_list.h"
#include "map/render/city_style.h"
#include "shell/exit_window.h"
#include "program_fixture.h"

namespace urbis::shell::testing {

namespace {

// Checks the banners by writing adverts with pictures of one colour into the city's database
// before Start opens the window, then reading back which firm and which colour each place shows.
// The tests call the timer handlers themselves instead of waiting, so a result depends on the
// number of ticks and not on the clock. Exec and the picture helpers supply the records, and
// kPlaces lets one loop run over the three rotating places. The exit window is tested alone and
// with the city's data, and the last tests cover the help texts the same window opens.
QByteArray Picture(QColor colour, const char* format, QSize size = {40, 20}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Runs statements with bound values on one database file.
void Exec(const QString& path, const QString& sql, const QVariantList& values) {
    // Qt keeps connections by name for the whole program; this one is named after the file, apart
    // from the connections the window opens.
    const QString name = QStringLiteral("banners-") + path;
    {
        // The inner block ends the query and the connection object before removeDatabase, which
        // otherwise finds the connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        // Values are bound in the order of the question marks, so the list must follow the
        // statement. Binding also carries picture bytes through unchanged.
        for (const QVariant& v : values) q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

// Qt reads GIF but does not write it: one red pixel, by hand.
QByteArray RedGif() {
    static const char kGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                               ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
    // The length is given because the data contains zero bytes, at which a plain string would end;
    // the 1 taken off is the literal's own closing zero.
    return QByteArray(kGif, sizeof kGif - 1);
}

// The colour at the middle of the picture, or 0 when there is none. An opaque pixel has a full
// alpha byte, so even a black picture is not taken for an empty label.
QRgb Shown(const QLabel* label) {
    const QPixmap pixmap = label->pixmap();
    return pixmap.isNull() ? 0 : pixmap.toImage().pixel(pixmap.width() / 2, pixmap.height() / 2);
}

// One row of the table below: the two database fields that make an advert belong to a place, and
// the members of TBanners that give its rotation and advance it. The fields and the members have
// to name the same place.
struct TPlace {
    const char* name;
    const char* pictureField;
    const char* flagField;
    const TBannerRotation& (TBanners::*rotation)() const;
    void (TBanners::*tick)();
};

const TPlace kPlaces[] = {
    {"VIP", "VipBanner", "fVipBanner", &TBanners::Vip, &TBanners::TimerVIPBannerTimer},
    {"rotating", "BannerRotator", "fBannerRotator", &TBanners::Rotator, &TBanners::TimerROTATORTimer},
    {"real estate", "BannerNedvi", "fBannerNedvi", &TBanners::Nedvi, &TBanners::NedviBannerTimerTimer},
};

}  // namespace

class Banners : public Program {
protected:
    // Replaces every advert of the city with three of each place, for firms
    // 101, 102, 103 in red, green and blue.
    void ThreeOfEach() {
        data::testing::Sql(MainDatabase(), {"DELETE FROM Reklama"});
        // The number runs on over the places, so their adverts get the IDs 1 to 3, 4 to 6 and 7 to
        // 9. The middle advert of each is a JPEG and the others BMP, so each place has to read
        // both.
        int id = 1;
        for (const TPlace& place : kPlaces)
            for (int i = 0; i < 3; ++i)
                Exec(MainDatabase(),
                     QStringLiteral("INSERT INTO Reklama (ID, Link, TypeReklama, %1, %2) VALUES (?, ?, 0, ?, 1)")
                         .arg(QString::fromLatin1(place.pictureField), QString::fromLatin1(place.flagField)),
                     {id++, 101 + i, Picture(i == 0 ? Qt::red : i == 1 ? Qt::green : Qt::blue, i == 1 ? "JPEG" : "BMP")});
    }
};

TEST_F(Banners, EachPlaceCyclesThroughItsAdvertsInOrder) {
    ThreeOfEach();
    ASSERT_TRUE(Start().DatabasesOpen);
    TBanners& banners = m_window->Banners();
    for (const TPlace& place : kPlaces) {
        SCOPED_TRACE(place.name);
        const TBannerRotation& rotation = (banners.*place.rotation)();
        // The first advert is up before any tick, so the list starts with it.
        std::vector<int32_t> firms{rotation.CurrentFirm()};
        for (int i = 0; i < 4; ++i) {
            (banners.*place.tick)();
            firms.push_back(rotation.CurrentFirm());
            EXPECT_NE(Shown(rotation.Label()), 0u) << "tick " << i;
        }
        // Four ticks over three adverts: the list has to wrap from 103 to 101 and go on.
        EXPECT_EQ(firms, (std::vector<int32_t>{101, 102, 103, 101, 102}));
        // The picture shown is the record's: blue after the third.
        (banners.*place.tick)();
        // The fifth tick brings 103. Its blue is a BMP, which keeps the colour exactly; the green
        // JPEG could not be compared like this.
        EXPECT_EQ(qBlue(Shown(rotation.Label())), 255);
    }
}

TEST_F(Banners, ANullPictureLeavesTheRotatingBannerButEmptiesTheVip) {
    ThreeOfEach();
    // The second advert of both places loses its picture but keeps its row and its flag, so it
    // still has its turn.
    data::testing::Sql(MainDatabase(), {"UPDATE Reklama SET BannerRotator = NULL WHERE fBannerRotator = 1 AND Link = 102",
                                        "UPDATE Reklama SET VipBanner = NULL WHERE fVipBanner = 1 AND Link = 102"});
    ASSERT_TRUE(Start().DatabasesOpen);
    TBanners& banners = m_window->Banners();
    const QRgb before = Shown(banners.Rotator().Label());
    ASSERT_EQ(qRed(before), 255);
    banners.TimerROTATORTimer();
    // The rotation has moved on to 102 while the red picture of 101 stays up: the firm and the
    // picture shown differ for this turn.
    EXPECT_EQ(banners.Rotator().CurrentFirm(), 102);
    EXPECT_EQ(Shown(banners.Rotator().Label()), before);
    banners.TimerVIPBannerTimer();
    EXPECT_TRUE(banners.Vip().Label()->pixmap().isNull());
}

TEST_F(Banners, NoAdvertsShowNothingAndTheirClicksDoNothing) {
    data::testing::Sql(MainDatabase(), {"DELETE FROM Reklama"});
    ASSERT_TRUE(Start().DatabasesOpen);
    TBanners& banners = m_window->Banners();
    int clicks = 0;
    // Counts the clicks that get through, for all places together.
    banners.OnBannerClick = [&](int32_t) { ++clicks; };
    for (const TPlace& place : kPlaces) {
        (banners.*place.tick)();
        const TBannerRotation& rotation = (banners.*place.rotation)();
        EXPECT_TRUE(rotation.Label()->pixmap().isNull()) << place.name;
        // -1 stands for no firm; the click that follows must not pass it on to the handler.
        EXPECT_EQ(rotation.CurrentFirm(), -1);
        QTest::mouseClick(rotation.Label(), Qt::LeftButton);
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(banners.MapBannerPanel()->isVisible());
}

TEST_F(Banners, AClickListsTheAdvertisedFirmInTheSearchSectionAndAsksForItsArticle) {
    const int32_t cafe = data::testing::SqlValue(MainDatabase(), "SELECT ID FROM Main WHERE Name = 'Кафе'").toInt();
    // A firm that is not found would give 0, and the checks below would then compare against
    // nothing.
    ASSERT_GT(cafe, 0);
    // Removes just the VIP adverts, so the one added next is the only one in its place and is
    // shown from the start.
    data::testing::Sql(MainDatabase(), {"DELETE FROM Reklama WHERE fVipBanner = 1"});
    Exec(MainDatabase(), QStringLiteral("INSERT INTO Reklama (ID, Link, VipBanner, fVipBanner) VALUES (77, ?, ?, 1)"),
         {cafe, RedGif()});
    ASSERT_TRUE(Start().DatabasesOpen);
    EXPECT_EQ(qRed(Shown(m_window->Banners().Vip().Label())), 255) << "a GIF banner shows";
    data::TTableView& firms = (*m_window->DataModule())[QStringLiteral("MainTable")];
    std::vector<int32_t> articles;
    m_window->OnOpenArticle = [&](int32_t firm) { articles.push_back(firm); };
    QTest::mouseClick(m_window->Banners().Vip().Label(), Qt::LeftButton);
    EXPECT_EQ(m_window->ActiveSection(), 1);
    EXPECT_EQ(articles, std::vector<int32_t>{cafe});
    // One record left in the table, and the right one: the click narrows the list to the firm and
    // does not merely move to it.
    EXPECT_EQ(firms.RecordCount(), 1);
    EXPECT_EQ(firms.Int(QStringLiteral("ID")), cafe);
}

TEST_F(Banners, TheRealEstateBannerRollsAwayWaitsAndComesBack) {
    ThreeOfEach();
    ASSERT_TRUE(Start().DatabasesOpen);
    TBanners& banners = m_window->Banners();
    QWidget* panel = banners.MapBannerPanel();
    ASSERT_TRUE(panel->isVisible());
    const int height = m_window->height();
    // The panel ends level with the map's lower edge; mapTo brings that edge into the window's
    // coordinates for the comparison.
    EXPECT_EQ(panel->y() + panel->height(), Karta().mapTo(m_window.get(), QPoint(0, Karta().height())).y());

    QTest::mouseClick(banners.RollButton(), Qt::LeftButton);
    // The button stays off from the click until the panel is back, so a roll cannot be started a
    // second time halfway.
    EXPECT_FALSE(banners.RollButton()->isEnabled());
    EXPECT_TRUE(banners.RollTimer().isActive());
    int ticks = 0;
    // The limit of 100 ticks turns a roll that does not end into a failed check instead of an
    // endless loop.
    for (; !banners.Rolled() && ticks < 100; ++ticks) banners.RollTimerTimer();
    ASSERT_TRUE(banners.Rolled());
    // A top edge at the window's height puts the whole panel just below the visible part.
    EXPECT_EQ(panel->y(), height);
    EXPECT_FALSE(banners.RollTimer().isActive());
    // The two timers take turns: the roll timer stops when the panel is gone and the waiting one
    // takes over.
    EXPECT_TRUE(banners.WaitRollTimer().isActive());
    EXPECT_FALSE(banners.RollButton()->isEnabled());
    // A resize while it is away leaves it away.
    m_window->resize(m_window->width() - 10, m_window->height());
    banners.Relayout();
    EXPECT_EQ(panel->y(), height);

    // The end of the wait starts the roll timer again, this time for the way back.
    banners.WaitRollTimerTimer();
    EXPECT_FALSE(banners.WaitRollTimer().isActive());
    EXPECT_TRUE(banners.RollTimer().isActive());
    for (ticks = 0; banners.Rolled() && ticks < 100; ++ticks) banners.RollTimerTimer();
    ASSERT_FALSE(banners.Rolled());
    EXPECT_LE(panel->y(), m_window->height() - panel->height() - 24);
    // The roll may pass its line by less than 40 pixels. With a window 600 high and a panel of 100
    // the line is at 476, and 437 to 476 is accepted.
    EXPECT_GT(panel->y(), m_window->height() - panel->height() - 24 - 40);
    EXPECT_TRUE(banners.RollButton()->isEnabled());
    EXPECT_FALSE(banners.RollTimer().isActive());
}

TEST_F(Banners, MapBannersBecomeLockedObjectsThatHideWithTheLogos) {
    const float x = 1000, y = 2000, x1 = 900, y1 = 2100;  // the second corner to the left
    data::testing::Sql(MainDatabase(), {"DELETE FROM MapBanners"});
    const QString insert = QStringLiteral("INSERT INTO MapBanners (ID, Link, Typ, X, Y, X1, Y1, Picture) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Three records on the same corners that differ in type: 1 becomes an icon, 2 a stretched
    // picture, and 7 is not a known type.
    Exec(MainDatabase(), insert, {11, 501, 1, x, y, x1, y1, RedGif()});
    Exec(MainDatabase(), insert, {12, 502, 2, x, y, x1, y1, Picture(Qt::green, "JPEG")});
    Exec(MainDatabase(), insert, {13, 503, 7, x, y, x1, y1, Picture(Qt::blue, "BMP")});
    ASSERT_TRUE(Start().DatabasesOpen);
    TDataMap& map = Karta().Map();
    EXPECT_TRUE(map.IsCategoryClickable(category::kMapBanner));
    // Objects are found by the firm's number (Link) plus a base, not by the record's ID; a
    // negative index means there is none.
    EXPECT_LT(map.FindByID(503 + category::kBannerIdBase, false), 0) << "an unknown type adds nothing";

    const int32_t icon = map.FindByID(501 + category::kBannerIdBase, false);
    ASSERT_GE(icon, 0);
    // Copies the object into the map's buffer, where the checks below and GetZametka read it.
    map.EditObject(icon);
    EXPECT_EQ(map.Buffer().Kind, cZametka);
    EXPECT_TRUE(map.Buffer().Locked);
    TMpxMapZametka note;
    ASSERT_TRUE(map.GetZametka(note));
    // The width counts without its sign: 900 to 1000 is 100, so half of it gives 1000 + 50. The
    // middle of the two corners would be 950.
    EXPECT_FLOAT_EQ(note.X, 1050);  // half the width to the right of the first corner
    EXPECT_FLOAT_EQ(note.Y, 2050);
    EXPECT_EQ(note.NameLib, "REKLAMA");
    // The picture is named after the record's ID, 11, while the object is found through the firm,
    // 501.
    EXPECT_EQ(note.NamePic, "11");
    const QImage* picture = m_window->Icons().PictureByName("REKLAMA", "11");
    ASSERT_NE(picture, nullptr) << "a GIF banner becomes a picture the icons can show";
    EXPECT_EQ(qRed(picture->pixel(0, 0)), 255);

    const int32_t stretched = map.FindByID(502 + category::kBannerIdBase, false);
    ASSERT_GE(stretched, 0);
    const TMpxMapObjectMem& rec = map.Object(stretched);
    EXPECT_EQ(rec.Kind, cBitmap);
    EXPECT_EQ(rec.Layer, 32);
    auto bmp = rec.BitmapData();
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->Format, 1) << "a JPEG banner is drawn as one";
    // The second corner is kept as the record has it, to the left of the first, and not put in
    // order.
    EXPECT_EQ(bmp->Corners[2], (TMapPoint{x1, y1}));

    bool visible = true;
    m_window->CityStyle().Filter(rec, visible);
    EXPECT_TRUE(visible);
    m_window->SetLogosVisible(false);
    // `visible` is still true from the call before, so the false below comes from this call.
    m_window->CityStyle().Filter(rec, visible);
    EXPECT_FALSE(visible);
}

TEST(ExitWindow, ClosesByItselfAfterFiveSecondsOrAtTheTickAfterEscape) {
    {
        // Without a data module there is no advert to look for, and the firm stays at -1.
        TFormExit form(nullptr);
        form.show();
        EXPECT_EQ(form.BannerFirm(), -1);
        for (int tick = 1; tick <= 50; ++tick) form.Timer1Timer();
        EXPECT_TRUE(form.isVisible()) << "50 ticks are ten seconds of counting, not past them";
        // The gauge is full at tick 50, yet the window closes at tick 51: the count is checked for
        // having passed the limit.
        EXPECT_EQ(form.Gauge()->value(), 100);
        form.Timer1Timer();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // Escape and a click on the closing area must act alike: each only marks the window, and the
    // tick does the closing.
    for (bool byKey : {true, false}) {
        TFormExit form(nullptr);
        form.show();
        form.Timer1Timer();
        if (byKey) QTest::keyClick(&form, Qt::Key_Escape);
        else QTest::mouseClick(form.CloseArea(), Qt::LeftButton);
        EXPECT_TRUE(form.isVisible()) << "it closes at the next tick";
        form.Timer1Timer();
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(Banners, TheExitWindowShowsTheExitBannerAndItsClickAsksForTheArticle) {
    data::testing::Sql(MainDatabase(), {"DELETE FROM Reklama"});
    // The exit advert has a picture field and a flag of its own and takes no part in the rotations
    // of kPlaces.
    Exec(MainDatabase(), QStringLiteral("INSERT INTO Reklama (ID, Link, BannerExit, fBannerExit) VALUES (5, 321, ?, 1)"),
         {Picture(Qt::blue, "JPEG", {237, 201})});
    ASSERT_TRUE(Start().DatabasesOpen);
    TFormExit form(m_window->DataModule());
    EXPECT_EQ(form.BannerFirm(), 321);
    EXPECT_FALSE(form.Banner()->pixmap().isNull());
    std::vector<int32_t> clicked;
    form.OnBannerClick = [&](int32_t firm) { clicked.push_back(firm); };
    form.show();
    QTest::mouseClick(form.Banner(), Qt::LeftButton);
    EXPECT_EQ(clicked, std::vector<int32_t>{321});
    // After Escape this tick would close the window; after a click on the banner it must not.
    form.Timer1Timer();
    EXPECT_TRUE(form.isVisible()) << "a banner's click keeps the window open";
}

TEST_F(Banners, EveryCloseGoesTheExitPath) {
    ASSERT_TRUE(Start().DatabasesOpen);
    // With the exit window switched off, the path goes straight on to hiding the main window.
    m_window->ShowExitWindow = false;
    EXPECT_FALSE(m_window->close()) << "the window's own close request is refused and replaced";
    EXPECT_TRUE(m_window->isVisible());
    // The replacement for the refused close waits in the event queue, so nothing is hidden until
    // the events are processed.
    QApplication::processEvents();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_window->MiniMapWindow()->isVisible());
}

}  // namespace urbis::shell::testing

namespace urbis::shell::testing {

// A real-estate agency's article comes from the agency's own row: none, or
// a damaged one, is told to the user and shows nothing.
TEST_F(Banners, AnAgencysArticleThatIsMissingOrDamagedIsToldNotShown) {
    // There is one question mark for two rows: agency 7 gets bytes that begin like a help file and
    // break off, agency 8 has no article at all.
    Exec(MainDatabase(), QStringLiteral("INSERT INTO Firm (ID, Name, Statja) VALUES (7, 'Агентство', ?), (8, 'Пустое', NULL)"),
         {QByteArray("ITSF and nothing else")});
    ASSERT_TRUE(Start().DatabasesOpen);
    QStringList told;
    // Collects the messages in a list, so the test can read them and no message box waits for an
    // answer.
    m_window->HelpWindow().TellUser = [&](const QString& text) { told << text; };
    EXPECT_FALSE(m_window->ShowAgentArticle(8));
    EXPECT_FALSE(m_window->ShowAgentArticle(99));
    EXPECT_FALSE(m_window->ShowAgentArticle(7));
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[0], QStringLiteral("У этого агентства нет статьи."));
    // A missing agency (99) is told in the same words as one whose article is empty (8).
    EXPECT_EQ(told[1], told[0]);
    EXPECT_TRUE(told[2].contains(QStringLiteral("повреждён"))) << told[2].toStdString();
    EXPECT_FALSE(m_window->HelpWindow().isVisible());
}

}  // namespace urbis::shell::testing

namespace urbis::shell::testing {

// "Обновление" shows the publisher's help on updating from the city's BASE
// folder: a city without one, or with a damaged one, is told so.
TEST_F(Banners, TheUpdateButtonShowsTheCitysHelpOnUpdating) {
    ASSERT_TRUE(Start().DatabasesOpen);
    QToolButton* update = m_window->findChild<QToolButton*>(QStringLiteral("UpdateButton"));
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(update->isEnabled());
    QStringList told;
    m_window->HelpWindow().TellUser = [&](const QString& text) { told << text; };
    // The help file is not there yet, so the message has to name it.
    update->click();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("howupdate.chm"))) << told[0].toStdString();
    // Written while the window is already open: the button has to look for the file at each click,
    // not once at the start.
    QFile help(Folder() + "/BASE/howupdate.chm");
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.write("ITSF and nothing else");
    // Closing writes out what is buffered, so the next click finds the complete damaged file.
    help.close();
    update->click();
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[1].contains(QStringLiteral("повреждён"))) << told[1].toStdString();
    EXPECT_FALSE(m_window->HelpWindow().isVisible());
}

}  // namespace urbis::shell::testing
