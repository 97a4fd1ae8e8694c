// The firm list's rows and cards read from a small directory.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTranslator>

#include "directory/firm_texts.h"
#include "directory/open_hours.h"
#include "directory/html_text.h"
#include "directory_fixture.h"

namespace urbis::directory {
namespace {

// Two firms at opposite ends: firm 1 has a row in every table and firm 2 has only a name, so each
// test can check both what is shown and what is left out. The IDs differ on purpose between
// tables: firm 1's adverts are 5 and 6 and its categories 10 to 12, so a link built from the wrong
// ID shows up.
class FirmTexts : public testing::DirectoryFolder {
protected:
    void SetUp() override {
        DirectoryFolder::SetUp();
        // Only advert 5 has a banner and an article; advert 6 of the same firm must not reach the
        // row or the card. The Tovar row for category 10 has Child 1 and stays off the card, while
        // 11 and 12 with Child 0 are listed. The second address has NULL in its hours and in all
        // seven day columns, which must read as unknown and not as closed.
        Main({"INSERT INTO Town(ID,NAME) VALUES (1,'Астана')",
              "INSERT INTO Street(ID,NAME) VALUES (7,'улица Мира'),(8,'проспект \"Абая\"')",
              "INSERT INTO Kateg(ID,Link,NAME) VALUES (10,0,'Еда'),(11,10,'Кафе'),(12,10,'Бары & <пабы>')",
              // A full card: advert memo, article, banner, two addresses, categories.
              "INSERT INTO Main(ID,Name,WWW,Email,Favorit,Raiting) VALUES "
              "(1,'Кафе \"Рога & <Копыта>\"','www.roga.kz','info@roga.kz',1,0),"
              "(2,'Пустая',NULL,NULL,0,0)",
              "INSERT INTO Reklama(ID,Link,Memo,Banner,Statja) VALUES (5,1,'Лучший кофе <в городе>' || char(13) || char(10),"
              "x'89504E47',x'4954534603'),(6,1,'второе объявление',NULL,NULL)",
              "INSERT INTO Tovar(ID,Link,KATEG,Child) VALUES (1,1,11,0),(2,1,10,1),(3,1,12,0)",
              "INSERT INTO Address(ID,Link,Town,Street,House,Office,Phone,FAX,OTDEL,StartWorkTime,EndWorkTime,"
              "StartPereryv,EndPereryv,\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\") VALUES "
              "(1,1,1,7,'12/1','оф. 3','22-33-44','22-33-45','Доставка','09:00:00','18:30:00','13:00:00','14:00:00',"
              "1,1,1,1,1,0,0),"
              "(2,1,1,8,'5',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL)"});
        // The user's comment goes in through User(), apart from the directory's own rows, and has
        // markup characters so that its escaping is tested too.
        User({"INSERT INTO Remarks(Link,Text) VALUES (1,'мой <любимый>')"});
        Reopen();
    }

    // Builds a card with the list limited to firms 1 and 2. An ID outside that list, such as 99,
    // can be passed as well and gives an empty card.
    QStringList Card(int32_t id) {
        dm->ResultIDs.Assign({1, 2});
        (*dm)["MainTable"].SetFiltered(true);
        return FirmCard(*dm, id);
    }
};

TEST_F(FirmTexts, RowsShowBannerCommentArticleAndTheNameAsTyped) {
    dm->ResultIDs.Assign({2, 1});
    (*dm)["MainTable"].SetFiltered(true);
    const auto firms = ReadFirmSummaries(*dm, QStringLiteral("MainTable"));
    ASSERT_EQ(firms.size(), 2u);
    // The order of the summaries is not part of this test, so each firm is picked by ID; the size
    // assertion above makes both indexes valid.
    const TFirmSummary& cafe = firms[0].ID == 1 ? firms[0] : firms[1];
    EXPECT_TRUE(cafe.Favorite);
    // The whole row is compared, so the order counts: banner, line break, comment icon, article
    // icon, name. The banner's source is the advert's ID 5, not the firm's ID 1.
    EXPECT_EQ(FirmRowHtml(cafe),
              QStringLiteral("<IMG width=\"100%\" src=\"#5\"><BR><IMG src=\"comment\"><IMG src=\"page\"><font color=\"#254117\"> "
                             "<b>Кафе &quot;Рога &amp; &lt;Копыта&gt;&quot;</b></font  >"));
    // The same summary gives a shorter row here: the banner stays, but the line break and both
    // icons are gone.
    EXPECT_EQ(FirstShowRowHtml(cafe), QStringLiteral("<IMG width=\"100%\" src=\"#5\"><font color=\"#254117\"> "
                                                     "<b>Кафе &quot;Рога &amp; &lt;Копыта&gt;&quot;</b></font  >"));
    const TFirmSummary& empty = firms[0].ID == 2 ? firms[0] : firms[1];
    // With no banner, comment or article the row starts straight at the name, with no empty image
    // or stray line break.
    EXPECT_EQ(FirmRowHtml(empty), QStringLiteral("<font color=\"#254117\"> <b>Пустая</b></font  >"));
    EXPECT_EQ(MoreRowHtml(12), QStringLiteral("<p align=\"Center\"><A href=\"#More_12\"><img src=\"Further\"></a></p>"));
}

TEST_F(FirmTexts, CardHasEveryPartInOrderWithDatabaseTextsEscaped) {
    const QStringList card = Card(1);
    // Five parts: texts, categories, one part for each of the two addresses, contacts. This has to
    // be an assertion that ends the test, because the lines below index up to card[4].
    ASSERT_EQ(card.size(), 5) << card.join(QStringLiteral("\n")).toStdString();
    // Memo without its final line break, the comment, the article.
    EXPECT_TRUE(card[0].startsWith(QStringLiteral("Лучший кофе &lt;в городе&gt;<BR><IMG src=\"comment\">мой &lt;любимый&gt;<br>")));
    // The article link carries the firm's ID 1 and not the ID of advert 5 that holds the article.
    EXPECT_TRUE(card[0].endsWith(QStringLiteral("<A href=\"#S_1\"><font color=\"#C25A7C\"><B>Показать статью</b></A>")));
    // Categories that are not inherited, separated, names escaped.
    EXPECT_EQ(card[1], QStringLiteral("<font color=\"#348017\">Сферы деятельности организации:</font><BR>"
                                      "<A href=\"#K_11\"><font color=\"#41627E\" face=\"Arial\" size=\"1\">Кафе</font></A><b>,</b> "
                                      "<A href=\"#K_12\"><font color=\"#41627E\" face=\"Arial\" size=\"1\">Бары &amp; &lt;пабы&gt;</font></A>"));
    const QString& first = card[2];
    // Each piece is looked for separately, so their order is not checked. Stored times lose their
    // seconds, 09:00:00 to 09:00, and the day flags 1,1,1,1,1,0,0 become days off on Saturday and
    // Sunday. The map link joins town, street and house with colons; the space becomes %20 while
    // Cyrillic letters stay as they are.
    for (const char* piece : {"<B><font color=\"#2554C7\">Доставка</font></B><BR>",
                              "<A href=\"#A_Астана:улица%20Мира:12/1\"><font color = \"#3BB9FF\"><b>улица Мира, 12/1</a></B></font>",
                              "<font color = \"#3BB9FF\"><b>, оф. 3</b></font>", "<b>Показать на карте</a>",
                              "<IMG src=\"PHONE\"><font size=\"10\" color=\"#236B83\">22-33-44</font><BR>",
                              "<IMG src=\"FAX\"><font size=\"10\" color=\"#236B83\">22-33-45</font><BR>",
                              "Время работы: </font><font color=\"#04801F\">09:00-18:30</font><BR>",
                              "<font color=\"#348017\"> Перерыв: 13:00-14:00</font><BR>",
                              "<font color=\"#348017\"> Выходн.дни: Сб, Вс</font><BR>"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(piece))) << piece << "\n" << first.toStdString();
    // A street name with quotes stays inside its link; no hours, no days off.
    EXPECT_TRUE(card[3].contains(QStringLiteral("href=\"#A_Астана:проспект%20%22Абая%22:5\"")));
    // The same quotes are written two ways: as %22 inside the link above and as &quot; in the
    // visible text.
    EXPECT_TRUE(card[3].contains(QStringLiteral("<b>проспект &quot;Абая&quot;, 5</a>")));
    // NULL day flags must drop the line altogether; read as zeros they would list all seven days
    // as days off.
    EXPECT_FALSE(card[3].contains(QStringLiteral("Время работы")));
    EXPECT_FALSE(card[3].contains(QStringLiteral("Выходн.дни")));
    EXPECT_TRUE(card[4].startsWith(QStringLiteral("<IMG src=\"WEB\"> <A href=\"http://www.roga.kz\"><font color=\"#2B65EC\">www.roga.kz</font></A><BR>"
                                                  "<IMG src=\"MAIL\"> <A href=\"mailto:info@roga.kz\">")));
    // The report link carries the whole name, markup and all, as one link part.
    EXPECT_TRUE(card[4].endsWith(QStringLiteral("<A href=\"#E_") + LinkPart(QStringLiteral("Кафе \"Рога & <Копыта>\"")) +
                                 QStringLiteral("\"><font color=\"#2B65EC\">Сообщить об ошибке</font></A>")));
}

TEST_F(FirmTexts, EachAddressSaysWhetherItIsOpenAtTheCitysTime) {
    // CityClock is shared by the whole test program. The guard puts it back even when an assertion
    // leaves the test early, so later tests do not run at a fixed time.
    const auto restore = qScopeGuard([] { CityClock = CityNow; });
    // A Wednesday, in the break and then after it.
    for (const auto& [time, said] : {std::pair{QTime(13, 30), "Закрыто, откроется в 14:00"}, std::pair{QTime(14, 5), "Открыто"}}) {
        // The init capture gives the clock its own copy of the time, as a structured binding
        // cannot be captured by name in C++17. 13:30 falls in the break from 13:00 to 14:00, so
        // the card names 14:00; 14:05 is past it.
        CityClock = [time = time] { return QDateTime(QDate(2026, 12, 16), time); };
        const QStringList card = Card(1);
        ASSERT_EQ(card.size(), 5);
        EXPECT_TRUE(card[2].contains(QString::fromUtf8(said))) << card[2].toStdString();
        // The second address has no hours, so it says so at both times, whatever the first address
        // shows.
        EXPECT_TRUE(card[3].contains(QStringLiteral("Часы работы неизвестны")));
    }
    // The list's rows and the search's «only open now»: the firm open by one
    // address of two, the other never said; nothing on a Saturday.
    const QDateTime wednesday(QDate(2026, 12, 16), QTime(14, 5)), saturday(QDate(2026, 12, 19), QTime(12, 0));
    // The moment is passed in and CityClock plays no part: the clock still stands at Wednesday
    // 14:05 when the Saturday call below finds nobody open. Firm 2 has no address at all and is
    // never counted as open.
    EXPECT_EQ(OpenFirms(*dm, {2, 1}, wednesday), std::vector<int32_t>{1});
    EXPECT_TRUE(OpenFirms(*dm, {2, 1}, saturday).empty());
    dm->ResultIDs.Assign({1, 2});
    (*dm)["MainTable"].SetFiltered(true);
    std::vector<TFirmSummary> firms = ReadFirmSummaries(*dm, QStringLiteral("MainTable"));
    // Fills the open state into the summaries in place, so it has to run before the rows are
    // built. Saturday and Sunday are both days off for the first address, which makes Monday 09:00
    // the next opening.
    SetOpenStates(firms, ReadFirmAddresses(*dm, {1, 2}), saturday);
    for (const TFirmSummary& f : firms) {
        // Firm 2 has no banner, so a line break in its row could only come from an opening-hours
        // line.
        if (f.ID == 1) EXPECT_TRUE(FirmRowHtml(f).endsWith(QStringLiteral("Закрыто, откроется в понедельник в 09:00</font>")));
        else EXPECT_FALSE(FirmRowHtml(f).contains(QStringLiteral("<BR>"))) << "unknown hours say nothing in a row";
    }
}

// Under the English translation the card's own words change, and nothing
// else: the database's texts stay as stored and every link keeps its target.
TEST_F(FirmTexts, EnglishCardTranslatesItsWordsAndKeepsDataAndLinks) {
    QTranslator english;
    // Without the translation loaded, every check below would compare against Russian text, so the
    // test stops here.
    ASSERT_TRUE(english.load(QStringLiteral(URBIS_EN_QM)));
    QCoreApplication::installTranslator(&english);
    // Declared after the translator and therefore run before its destructor: the application lets
    // go of the translator while it still exists.
    const auto restore = qScopeGuard([&] {
        QCoreApplication::removeTranslator(&english);
        CityClock = CityNow;
    });
    CityClock = [] { return QDateTime(QDate(2026, 12, 16), QTime(13, 30)); };  // a Wednesday, in the break
    // The parts are joined because this test asks only whether a text is present, not in which
    // part it stands.
    const QString card = Card(1).join(QLatin1Char('\n'));
    for (const char* piece : {// the card's words
                              "<B>Show the article</b>", "The organisation’s fields of activity:</font>", "<b>Show on the map</a>",
                              "<b>Nearest stop</a>", "Opening hours: </font><font color=\"#04801F\">09:00-18:30",
                              "<font color=\"#348017\"> Break: 13:00-14:00", "Days off: Sat, Sun", "Closed, opens at 14:00",
                              "Opening hours unknown", ">Report an error</font></A>",
                              // the data as stored, and the links' targets
                              "Доставка", "улица Мира, 12/1", "size=\"1\">Кафе</font>", "href=\"#S_1\"", "href=\"#K_11\"",
                              "href=\"#A_Астана:улица%20Мира:12/1\"", "href=\"#N_Астана:улица%20Мира:12/1\"", "href=\"#E_"})
        EXPECT_TRUE(card.contains(QString::fromUtf8(piece))) << piece << "\n" << card.toStdString();
    // Fragments of the card's own Russian words. The stored names remain Russian, so the test
    // cannot simply forbid Cyrillic; the match is case-sensitive, which keeps the short day names
    // from matching inside lower-case words.
    for (const char* russian : {"Показать", "Время работы", "Перерыв", "Выходн", "Сообщить", "Закрыто", "Сб", "Вс"})
        EXPECT_FALSE(card.contains(QString::fromUtf8(russian))) << russian;
}

TEST_F(FirmTexts, FirmWithNothingShowsOnlyTheLastPartAndAMissingFirmNoCard) {
    const QStringList card = Card(2);
    ASSERT_EQ(card.size(), 1);
    // The last part is still there for a firm without site or mail, but those two lines and their
    // breaks are not.
    EXPECT_FALSE(card[0].contains(QStringLiteral("<BR>")));
    EXPECT_TRUE(Card(99).isEmpty());
}

TEST_F(FirmTexts, MarkerAddressesInFirmOrderInUpperCase) {
    // Firm 2 is asked for first but has no address, so it adds no entry and both results belong to
    // firm 1, in the order entered. Names come back in upper case, Cyrillic included.
    const auto refs = ReadFirmAddresses(*dm, {2, 1});
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].Street, QStringLiteral("УЛИЦА МИРА"));
    EXPECT_EQ(refs[0].House, QStringLiteral("12/1"));
    EXPECT_EQ(refs[0].Town, QStringLiteral("АСТАНА"));
    EXPECT_EQ(refs[1].Street, QStringLiteral("ПРОСПЕКТ \"АБАЯ\""));
    EXPECT_EQ(refs[1].BuildingIndex, -1);
}

// A directory of 1,200 firms: a short list reads its firms' rows by lookups,
// a list of the whole directory in one pass; both must read the same.
class FirmTextsOfATown : public testing::DirectoryFolder {
protected:
    // Must equal the 1200 written inside URBIS_FIRMS below; a string literal cannot take its value
    // from this constant, so change both together.
    static constexpr int kFirms = 1200;
    void SetUp() override {
        DirectoryFolder::SetUp();
// A macro, because adjacent string literals are joined at compile time: each insert below starts
// with this table of numbers 1 to 1200.
#define URBIS_FIRMS "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1200) "
        // Everything follows from the firm's number i, so expected values can be computed. Firm 60
        // lives at house 60 on street 1, has a second address 60б, and its first advert, 100060,
        // has both banner and article. Firm 5 is the trap: its first advert has no banner but its
        // second, ID 5, does.
        Main({"INSERT INTO Town(ID,NAME) VALUES (1,'Астана')",
              "INSERT INTO Street(ID,NAME) VALUES (1,'улица Мира'),(2,'проспект Абая')",
              URBIS_FIRMS "INSERT INTO Main(ID,Name,Raiting) SELECT i, 'Фирма ' || i, 0 FROM n",
              // A firm's second address comes first in the Link index (by
              // Orientir) but was entered second.
              URBIS_FIRMS "INSERT INTO Address(ID,Link,Town,Street,House,Orientir) SELECT i, i, 1, 1 + i % 2, i, 'Я' FROM n",
              URBIS_FIRMS "INSERT INTO Address(ID,Link,Town,Street,House,Orientir) SELECT 5000 + i, i, 1, 1, i || 'б', 'А' "
                          "FROM n WHERE i % 4 = 0",
              // The first advert entered counts, though its ID is higher.
              URBIS_FIRMS "INSERT INTO Reklama(ID,Link,Memo,Banner,Statja) SELECT 100000 + i, i, 'м', "
                          "CASE WHEN i % 10 = 0 THEN x'47494638' END, CASE WHEN i % 15 = 0 THEN 'статья' END FROM n WHERE i % 5 = 0",
              URBIS_FIRMS "INSERT INTO Reklama(ID,Link,Memo,Banner) SELECT i, i, 'второе', x'47494638' FROM n WHERE i % 5 = 0"});
        User({URBIS_FIRMS "INSERT INTO Remarks(Link,Text) SELECT i, 'к' FROM n WHERE i % 7 = 0"});
#undef URBIS_FIRMS
        Reopen();
    }

    // Checks addresses and summaries against the rules in SetUp. The list must not be empty, must
    // not repeat a firm, and must stay within 1 to 1200.
    void ExpectListRead(const std::vector<int32_t>& ids) {
        // Addresses: in list order, each firm once, its own in the order entered.
        std::vector<int32_t> asked = ids;
        // Asks for the first firm a second time; if its addresses were returned twice, the final
        // count would not match.
        asked.push_back(ids.front());
        const auto refs = ReadFirmAddresses(*dm, asked);
        // Walks the results in step with the list, one entry per firm or two when the number
        // divides by 4. Firm 8 gives houses 8 and 8Б on УЛИЦА МИРА, firm 7 only house 7 on
        // ПРОСПЕКТ АБАЯ.
        size_t at = 0;
        for (int32_t id : ids) {
            // Ends only this helper, not the test that called it, and guards the indexing below.
            ASSERT_LT(at, refs.size());
            EXPECT_EQ(refs[at].FirmID, id);
            EXPECT_EQ(refs[at].House, QString::number(id));
            EXPECT_EQ(refs[at].Street, id % 2 ? QStringLiteral("ПРОСПЕКТ АБАЯ") : QStringLiteral("УЛИЦА МИРА"));
            EXPECT_EQ(refs[at].Town, QStringLiteral("АСТАНА"));
            ++at;
            if (id % 4 == 0) {
                ASSERT_LT(at, refs.size());
                EXPECT_EQ(refs[at].FirmID, id);
                EXPECT_EQ(refs[at].House, QString::number(id) + QStringLiteral("Б"));
                ++at;
            }
        }
        // Catches surplus entries after the last expected one.
        EXPECT_EQ(at, refs.size());

        dm->ResultIDs.Assign(ids);
        (*dm)["MainTable"].SetFilter(QString());
        (*dm)["MainTable"].SetFiltered(true);
        const auto firms = ReadFirmSummaries(*dm, QStringLiteral("MainTable"));
        EXPECT_EQ(firms.size(), ids.size());
        for (const TFirmSummary& f : firms) {
            // Firm 10 must report advert 100010. Firm 5 must report 0: the banner of its second
            // advert does not stand in for the one its first advert lacks.
            EXPECT_EQ(f.BannerAdvertID, f.ID % 10 == 0 ? 100000 + f.ID : 0) << f.ID;
            EXPECT_EQ(f.HasArticle, f.ID % 15 == 0) << f.ID;
            EXPECT_EQ(f.HasComment, f.ID % 7 == 0) << f.ID;
        }
    }
};

TEST_F(FirmTextsOfATown, AShortListReadsAsAWholeOne) {
    std::vector<int32_t> some;  // 550 firms from the last down: lookups, in two chunks
    // Takes 1200, 1198 and so on down to 102, so the list runs against the stored order and has
    // gaps between its firms.
    for (int32_t id = kFirms; some.size() < 550; id -= 2) some.push_back(id);
    ExpectListRead(some);
    std::vector<int32_t> all;  // one pass over each table
    for (int32_t id = kFirms; id >= 1; --id) all.push_back(id);
    ExpectListRead(all);
}

TEST_F(FirmTexts, CommandLineCardIsTheListsCard) {
    const QStringList card = Card(1);
    // The expected card is read first, then the directory is released before another process opens
    // the same folder.
    dm.reset();
    QProcess cli;
    cli.start(QStringLiteral(URBIS_CLI), {QStringLiteral("firm-card"), Folder(), QStringLiteral("1")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Output that is not valid JSON becomes an empty object, so the card comparison below fails
    // instead of crashing.
    const QJsonObject out = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    QStringList printed;
    for (const auto& part : out.value(QStringLiteral("card")).toArray()) printed << part.toString();
    EXPECT_EQ(printed, card);
    EXPECT_TRUE(out.value(QStringLiteral("row")).toString().contains(QStringLiteral("&lt;Копыта&gt;")));

    // A number with trailing characters has to be refused, not read as firm 1.
    cli.start(QStringLiteral(URBIS_CLI), {QStringLiteral("firm-card"), Folder(), QStringLiteral("1x")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_NE(cli.exitCode(), 0);
}

// The directory's commands print what the panels show.
TEST_F(FirmTexts, CommandLineTreeSearchAndCategoryAgreeWithThePanels) {
    dm.reset();
    // Taken before any command runs and compared at the end, to show that the commands leave the
    // number of firms unchanged.
    const QByteArray before = data::testing::SqlValue(MainPath(), "SELECT count(*) FROM Main").toByteArray();
    // Uses EXPECT and not ASSERT because the lambda returns a value, and a fatal assertion can
    // only return from a void function.
    auto run = [&](QStringList args) {
        QProcess cli;
        cli.start(QStringLiteral(URBIS_CLI), args);
        EXPECT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    };
    // Only category 12 contains the filter text. Its parent 10 does not match but is kept to hold
    // it, and its sibling 11 is dropped.
    const QJsonObject tree = run({"rubricator", Folder(), "--filter", "бар"});
    const QJsonArray roots = tree.value("nodes").toArray();
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(roots[0].toObject().value("text").toString(), QStringLiteral("Еда"));
    const QJsonArray children = roots[0].toObject().value("children").toArray();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children[0].toObject().value("id").toInt(), 12);
    // The match ignores case but the marked letters keep their stored form, Бар. The marking is
    // real markup, while the rest of the name is still escaped.
    EXPECT_EQ(children[0].toObject().value("text").toString(),
              QStringLiteral("<B><FONT Color=\"#FF0000\">Бар</FONT></B>ы &amp; &lt;пабы&gt;"));
    // Expected firm IDs per command. Category 99 does not exist, and since run() also checks the
    // exit code, that has to be an empty answer and not an error. The words «лучший кофе» stand
    // only in the advert's memo, and the address is found although its street is typed in lower
    // case.
    const struct {
        QStringList args;
        QJsonArray firms;
    } cases[] = {
        {{"category-firms", Folder(), "11"}, {1}},
        {{"category-firms", Folder(), "99"}, {}},
        {{"search", Folder(), "--words", "кафе"}, {1}},
        {{"search", Folder(), "--words", "лучший кофе"}, {1}},
        {{"search", Folder(), "--address", "улица мира", "12/1"}, {1}},
        {{"search", Folder(), "--street", "улица Мира", "--phone", "22-33-44"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.args).value("firms").toArray(), c.firms) << c.args.join(' ').toStdString();
    EXPECT_EQ(data::testing::SqlValue(MainPath(), "SELECT count(*) FROM Main").toByteArray(), before);
}

}  // namespace
}  // namespace urbis::directory

namespace urbis::directory {
namespace {

// Lines that only list a category's words leave the card; the firm's own
// details, and a line that merely starts with a category's name, stay.
TEST(FirmCardMemo, LinesListingTheFirmsCategoryWordsAreLeftOut) {
    // The first case loses its only line and becomes empty. In the second the whole line goes
    // although кофейня is no category, because the part before the colon is one. The third matches
    // without a colon and in lower case. «Кафе у дома» stays, since the text before its colon is
    // more than the category's name. Lines that stay keep their own line breaks.
    const QStringList categories = {QStringLiteral("Кафе"), QStringLiteral("Бильярд")};
    const std::pair<const char*, const char*> cases[] = {
        {"Кафе: кафе\r\n", ""},
        {"Кафе: кафе, кофейня\r\nСвежая выпечка\r\n", "Свежая выпечка\r\n"},
        {"бильярд\r\nЛучший кофе\r\n", "Лучший кофе\r\n"},
        {"Кафе у дома: кофе навынос\r\n", "Кафе у дома: кофе навынос\r\n"},
        {"Ресторан: ресторан\r\n", "Ресторан: ресторан\r\n"},  // not a category of this firm
        {"", ""},
    };
    for (const auto& [memo, shown] : cases)
        EXPECT_EQ(WithoutCategoryWords(QString::fromUtf8(memo), categories).toStdString(), std::string(shown)) << memo;
}

}  // namespace
}  // namespace urbis::directory
