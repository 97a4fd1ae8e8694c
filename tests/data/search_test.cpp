// The directory's firm searches on a small data folder: the word rule with
// its index, the extended and address searches, a category's firms, and the
// views the searches leave behind.
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <memory>
#include <random>

#include "data/phone_match.h"
#include "data_fixture.h"

namespace urbis::data {
namespace {

using testing::DataFolder;

// Every address a test writes lies in this one town, whose row SetUp inserts, so the searches are
// told apart by street, house, phone and category alone.
constexpr int kTown = 1;

// Runs each test in a fixed order: SetUp has a short-lived module create the tables, the test
// writes its rows through the raw connection, Module() then opens the module under test on them,
// and the searches come last. Found() and Words() dereference m_dm, so they need Module() first.
class Search : public DataFolder {
protected:
    void SetUp() override {
        DataFolder::SetUp();
        MakeMain();
        {
            // Lives only inside this block, so it is destroyed before the raw connection opens;
            // the tables it created stay in the file.
            TDM schema;  // every table from its design
            ASSERT_TRUE(DataFolder::Open(schema)) << schema.LastError().toStdString();
        }
        // A name of its own keeps this connection apart from Qt's default one. Each test registers
        // the same name again, which is why TearDown has to remove it.
        m_raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("search-raw"));
        m_raw.setDatabaseName(MainPath());
        ASSERT_TRUE(m_raw.open());
        Exec("INSERT INTO Town (ID, NAME) VALUES (?, ?)", {kTown, "Астана"});
    }
    void TearDown() override {
        // The order matters: the module goes first, then the raw connection closes, and m_raw is
        // replaced by an empty handle because Qt warns about a connection still in use when
        // removeDatabase is called while a handle refers to it.
        m_dm.reset();
        m_raw.close();
        m_raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("search-raw"));
    }

    // Writes through a connection of the test's own, values bound.
    void Exec(const char* sql, const QVariantList& values = {}) {
        QSqlQuery q(m_raw);
        // ASSERT_TRUE returns from this helper only. The test is marked as failed but its body
        // runs on, so later failures may merely follow from this one; look at the first message.
        ASSERT_TRUE(q.prepare(QString::fromUtf8(sql))) << sql;
        // Values are bound by position and must come in the order of the question marks.
        for (const QVariant& v : values) q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql << ": " << q.lastError().text().toStdString();
    }
    // Results are sorted by rating and then by name, so tests that leave the rating at 0 get their
    // firms in name order, whatever the IDs are.
    void Firm(int id, const QString& name, int rating = 0) {
        Exec("INSERT INTO Main (ID, Name, Raiting) VALUES (?, ?, ?)", {id, name, rating});
    }
    // Rows are numbered upward in the order of the calls, so a firm's first call here writes the
    // advert with its lowest ID.
    void Advert(int firm, const QString& memo) {
        Exec("INSERT INTO Reklama (ID, Link, Memo) VALUES (?, ?, ?)", {++m_rowId, firm, memo});
    }
    void Street(int id, const QString& name) { Exec("INSERT INTO Street (ID, NAME) VALUES (?, ?)", {id, name}); }
    void Address(int firm, int street, const QString& house, const QString& phone = {}) {
        Exec("INSERT INTO Address (ID, Link, Town, Street, House, Phone) VALUES (?, ?, ?, ?, ?, ?)",
             {++m_rowId, firm, kTown, street, house, phone});
    }
    // Only the link row is written. The firm need not exist, which lets a test link a category to
    // a missing firm, and the same pair may be written twice.
    void Category(int firm, int category) {
        Exec("INSERT INTO Tovar (ID, Link, KATEG) VALUES (?, ?, ?)", {++m_rowId, firm, category});
    }

    // The module opened on what the test wrote.
    TDM& Module() {
        m_dm = std::make_unique<TDM>();
        // EXPECT rather than ASSERT, since googletest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(DataFolder::Open(*m_dm)) << m_dm->LastError().toStdString();
        return *m_dm;
    }
    // Hands out a reference to the module's own list, so the next search changes what it shows;
    // copy it to keep a result.
    const std::vector<int32_t>& Found() const { return m_dm->ResultIDs.Ids(); }
    // Returns a copy, so results of several searches can be held side by side. The search's own
    // return value is dropped; tests that need it call SearchByWords directly.
    std::vector<int32_t> Words(const char* text) {
        m_dm->SearchByWords(QString::fromUtf8(text));
        return Found();
    }

    QSqlDatabase m_raw;
    std::unique_ptr<TDM> m_dm;
    // Shared by the Reklama, Address and Tovar helpers and raised before use, so the first row
    // gets 1001 and no two helper rows share an ID.
    int m_rowId = 1000;
};

using Ids = std::vector<int32_t>;

// ---- word search -----------------------------------------------------------------------------------

TEST_F(Search, AWordMatchesANameOnlyAtAWordStart) {
    struct Case {
        const char* name;
        bool found;
    };
    // The pairs fix which characters let a word begin after them: blank, dot, dash, comma, both
    // slashes, an opening bracket and the straight quote do. An underscore, «, a colon, an
    // apostrophe, a closing bracket or another letter do not.
    const Case cases[] = {
        {"аптека Центральная", true},  {"Центр аптека", true},    {"Центр.аптека", true},
        {"Центр-аптека", true},        {"Центр,аптека", true},    {"Центр/аптека", true},
        {"Центр\\аптека", true},       {"Центр(аптека)", true},   {"ТОО \"аптека\"", true},
        {"Фитоаптека", false},         {"Центр_аптека", false},   {"ТОО «аптека»", false},
        {"Центр:аптека", false},       {"Центр'аптека", false},   {"Центр)аптека", false},
    };
    int id = 0;
    // Firms are numbered from 1 in table order, so case i is firm i + 1; the check below relies on
    // it.
    for (const Case& c : cases) Firm(++id, QString::fromUtf8(c.name));
    Module();
    const Ids found = Words("Аптека");
    // The result comes in name order, not table order, so each firm is looked up by ID instead of
    // comparing whole lists.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(std::find(found.begin(), found.end(), static_cast<int32_t>(i + 1)) != found.end(), cases[i].found)
            << cases[i].name;
}

// Names and memos follow different rules. Firm 1 has the word only inside its name and no memo, so
// it stays out; firms 2 and 3 come in through their memos. Firm 3 is listed first because
// «Оптовик» sorts before «Фитоаптека Плюс».
TEST_F(Search, AWordInsideALongerWordIsFoundByTheMemoAnywhere) {
    Firm(1, "Фитоаптека");
    Firm(2, "Фитоаптека Плюс");
    Advert(2, "Круглосуточная АПТЕКА и оптика");
    Firm(3, "Оптовик");
    Advert(3, "Фитоаптека на углу");  // inside a word of the memo counts
    Module();
    EXPECT_EQ(Words("аптека"), (Ids{3, 2}));
}

// The name and the memo are each tested against the whole query and never pooled. «аптека
// доставка» has one word in each and finds nothing, while the order of the words, extra blanks and
// a line break in the memo make no difference.
TEST_F(Search, EveryWordMustMatchTheNameOrEveryWordTheMemo) {
    Firm(1, "Аптека Здоровье");
    Advert(1, "Доставка лекарств\r\nпо городу");
    Module();
    EXPECT_EQ(Words("аптека здоровье"), (Ids{1}));
    EXPECT_EQ(Words("доставка городу"), (Ids{1}));
    EXPECT_EQ(Words("аптека доставка"), Ids{});
    EXPECT_EQ(Words("  здоровье   аптека "), (Ids{1}));
}

// In «Строймаркет Маркет» the first «маркет» begins at the sixth letter, inside a word, and the
// search does not go on to the second, so firm 1 is missed. Firm 2 has the word at the very start,
// and firm 3 gets in by its memo.
TEST_F(Search, OnlyTheFirstOccurrenceInTheNameCounts) {
    Firm(1, "Строймаркет Маркет");
    Firm(2, "Маркет Строймаркет");
    Firm(3, "Супермаркет");
    Advert(3, "маркет");
    Module();
    EXPECT_EQ(Words("маркет"), (Ids{2, 3}));
}

// An empty first advert still counts as the first: firm 1 is not found by the text of its second
// advert, nor firm 2 by «шиномонтаж».
TEST_F(Search, OnlyTheFirmsFirstAdvertIsRead) {
    Firm(1, "Первая");
    Advert(1, "");
    Advert(1, "автосервис");
    Firm(2, "Вторая");
    Advert(2, "автосервис");
    Advert(2, "шиномонтаж");
    Module();
    EXPECT_EQ(Words("автосервис"), (Ids{2}));
    EXPECT_EQ(Words("шиномонтаж"), Ids{});
}

TEST_F(Search, FirmsComeInRatingThenNameOrderWithProgress) {
    Firm(1, "Бета кафе", 1);
    Firm(2, "Альфа кафе", 1);
    Firm(3, "Гамма кафе", 0);
    Firm(4, "Дельта", 0);
    TDM& dm = Module();
    std::vector<std::pair<int, int>> progress;
    // The callback writes to a local vector while the module lives on until TearDown, so no search
    // may run once this test's body has ended.
    dm.OnSearchProgress = [&](int done, int total) { progress.emplace_back(done, total); };
    EXPECT_TRUE(dm.SearchByWords("КАФЕ"));
    // Firm 3 leads with rating 0; firms 2 and 1 share rating 1 and follow by name, «Альфа» before
    // «Бета».
    EXPECT_EQ(Found(), (Ids{3, 2, 1}));
    ASSERT_FALSE(progress.empty());
    // The total counts the firms searched, not those found: four here, though «Дельта» does not
    // match. The first report comes with nothing done and the last with everything done.
    EXPECT_EQ(progress.front(), std::make_pair(0, 4));
    EXPECT_EQ(progress.back(), std::make_pair(4, 4));
    EXPECT_EQ(dm.ListedFirmIds(), (Ids{3, 2, 1}));
}

TEST_F(Search, AQueryMatchingNothingEmptiesTheList) {
    Firm(1, "Аптека");
    TDM& dm = Module();
    ASSERT_EQ(dm.ResultIDs.Size(), 1);  // every firm at the start
    // False is returned both here and for blank text further down. Only the list tells the two
    // apart: a search without matches empties it, a blank one leaves it alone.
    EXPECT_FALSE(dm.SearchByWords("несуществующее"));
    EXPECT_TRUE(Found().empty());
    EXPECT_TRUE(dm.ListedFirmIds().empty());
    // Blank text is no search: the list stays as it was.
    dm.ResultIDs.Assign({1});
    EXPECT_FALSE(dm.SearchByWords("  \t "));
    EXPECT_EQ(Found(), (Ids{1}));
}

// A search that finds nothing offers the closest words that find firms:
// one or two typing errors, or a word typed on the Latin layout.
TEST_F(Search, NothingFoundOffersTheClosestWordsThatFindFirms) {
    Firm(1, "Аптека на проспекте Абая");
    Firm(2, "Кафе Рассвет");
    Firm(3, "Банк");
    Advert(3, "обмен валюты");
    TDM& dm = Module();
    // Typed text and the suggestion expected for it, where an empty string means no suggestion.
    // Correcting each word is not enough: «апткеа кафе» has close words for both parts, but no
    // firm holds both, so nothing is offered.
    const std::pair<const char*, const char*> cases[] = {
        {"ghjcgtrn", "проспект"},                 // the Latin layout
        {"прспект", "проспект"},                  // a letter left out
        {"апткеа", "аптека"},                     // two neighbours swapped
        {"кафе расвет", "кафе рассвет"},          // one word right, one wrong
        {"апткеа кафе", ""},                      // right words, no firm with both
        {"ьфнл", ""},                             // nothing close
        {",fyr", "банк"},                         // the other layout's punctuation is its letters
        {"валюьы", "валюты"},                     // the memo's words count too
        {"кафе", ""},                             // found: nothing to offer
    };
    for (const auto& [typed, offered] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(dm.SuggestWords(QString::fromUtf8(typed)).toStdString(), std::string(offered));
    }
    // Swapping two neighbouring letters counts as one edit, not as two replacements.
    EXPECT_EQ(EditDistance(u"ПРОСПЕКТ", u"ПРОСПКЕТ", 2), 1);
    EXPECT_EQ(EditDistance(u"АБВГ", u"ГВБА", 2), 3) << "counted only up to the limit and one more";
    // The result is in upper case whatever the case of the input, and it is empty for text without
    // Latin-layout letters to convert.
    EXPECT_EQ(FromLatinLayout(u"Ghjcgtrn"), QStringLiteral("ПРОСПЕКТ"));
    EXPECT_TRUE(FromLatinLayout(u"АПТЕКА").isEmpty());
}

// When the exact rule finds nothing the search forgives: one or two edits by
// the word's length, the other keyboard layout, the other alphabet; and of
// the close words only the closest count. Each typed text finds its firm.
TEST_F(Search, ForgivingWordsFindTheFirmMeant) {
    Firm(1, "Аптека Береке");
    Firm(2, "Ресторан Астана");
    Advert(2, "Банкетный зал");
    Firm(3, "Кафе Рассвет");
    Firm(4, "Халык Банк");
    Firm(5, "Шоколадница");
    Firm(6, "Arman Travel");
    Firm(7, "Аптечный склад");
    TDM& dm = Module();
    // The last column is the text the search took the query for, every word included: «кафе
    // расвет» is read as «кафе рассвет», with the correct word carried along unchanged.
    const struct {
        const char* typed;
        Ids found;
        const char* readAs;  // "": found exactly
    } cases[] = {
        {"аптеко", {1}, "аптека"},             // one letter wrong; «аптечный», two off, is not listed
        {"аптка", {1}, "аптека"},              // one left out
        {"аптеак", {1}, "аптека"},             // neighbours swapped
        {"ресторн", {2}, "ресторан"},          // one left out
        {"ристорон", {2}, "ресторан"},         // two wrong
        {"банкетнй", {2}, "банкетный"},        // the memo's words forgive too
        {"кафе расвет", {3}, "кафе рассвет"},  // one word right, the other not
        {"fgntrf", {1}, "аптека"},             // Russian on the Latin layout
        {"rfat", {3}, "кафе"},
        {"Halyk", {4}, "халык"},               // Latin letters for a Russian name
        {"cafe", {3}, "кафе"},
        {"shokoladnica", {5}, "шоколадница"},
        {"арман", {6}, "arman"},               // Russian letters for a Latin name
        {"Фкьфт", {6}, "arman"},               // a Latin name on the Russian layout
        {"кафе", {3}, ""},                     // found exactly: nothing forgiven
        {"ьфнл", {}, ""},                      // nothing close
        {"аптека астана", {}, ""},             // close words, but no firm with both
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Words(c.typed), c.found);
        // A non-empty reading means the forgiving rule gave the result. An empty one covers both
        // an exact hit and a search that found nothing even when forgiving, and neither is
        // reported as forgiving.
        EXPECT_EQ(dm.LastWordSearchForgiving(), *c.readAs != 0);
        EXPECT_EQ(dm.LastSimilarWords().toStdString(), std::string(c.readAs));
    }
}

// A firm is found by what its categories are called: their names, synonyms
// and the readers' terms where the city has them, one typo off too.
TEST_F(Search, WordsFindFirmsByTheirCategoriesNamesAndTerms) {
    // The firms' names hold none of the category words searched for, so a hit has to come through
    // Tovar to Kateg and its terms. Firm 3 has no category and serves the query that mixes a
    // category with a name.
    Firm(1, "Europharma");
    Firm(2, "Гудвин");
    Firm(3, "Береке");
    Category(1, 10);
    Category(2, 11);
    Exec("INSERT INTO Kateg (ID, Link, NAME, Synonym) VALUES (10, 0, 'Аптека', 'лекарства'), (11, 0, 'Кафе', 'кофейня')");
    // The module's design does not create this table, so the test does, and before Module() opens.
    // Link holds the category's ID.
    Exec("CREATE TABLE KategTerm (Link INTEGER NOT NULL, Lang TEXT NOT NULL, Term TEXT NOT NULL)");
    Exec("INSERT INTO KategTerm VALUES (10, 'en', 'pharmacy'), (10, 'en', 'chemist'), (11, 'en', 'cafe')");
    TDM& dm = Module();
    // «кафе береке» finds nothing because the two words belong to different firms: the first to
    // firm 2's category, the second to firm 3's name.
    const std::pair<const char*, Ids> cases[] = {
        {"аптека", {1}}, {"pharmacy", {1}}, {"лекарства", {1}}, {"cafe", {2}}, {"кофейня", {2}},
        {"farmacy", {1}},  // forgiven
        {"кафе береке", {}},
    };
    for (const auto& [typed, found] : cases) EXPECT_EQ(Words(typed), found) << typed;
    // The forgiving flag describes the latest search only, so both queries are run again, each
    // followed by its own check.
    Words("farmacy");
    EXPECT_TRUE(dm.LastWordSearchForgiving());
    Words("pharmacy");
    EXPECT_FALSE(dm.LastWordSearchForgiving()) << "a term is found exactly";
}

// A missing KategTerm table and a NULL synonym must neither stop the search nor hide the
// category's name; only the foreign term finds nothing.
TEST_F(Search, WithoutATermTableCategoriesNamesStillCount) {
    Firm(1, "Europharma");
    Category(1, 10);
    Exec("INSERT INTO Kateg (ID, Link, NAME, Synonym) VALUES (10, 0, 'Аптека', NULL)");
    Module();
    EXPECT_EQ(Words("аптека"), (Ids{1}));
    EXPECT_EQ(Words("pharmacy"), Ids{});
}

TEST(WordReadings, TheOtherLayoutAndTheOtherAlphabet) {
    // Letter pairs are read before single letters: SH gives Ш, KH gives Х and YA gives Я, while a
    // lone H is Х and a lone Y is Ы. C depends on what follows, К in CAFE but Ц in CENTR.
    const std::pair<const char16_t*, const char16_t*> latinToCyrillic[] = {
        {u"HALYK", u"ХАЛЫК"}, {u"SHKOLA", u"ШКОЛА"}, {u"CAFE", u"КАФЕ"}, {u"CENTR", u"ЦЕНТР"},
        {u"ZHOL", u"ЖОЛ"}, {u"MAYAK", u"МАЯК"}, {u"KHIMCHISTKA", u"ХИМЧИСТКА"}, {u"YUG", u"ЮГ"},
    };
    for (const auto& [latin, cyrillic] : latinToCyrillic)
        EXPECT_EQ(LatinToCyrillic(latin), QStringView(cyrillic)) << QString::fromUtf16(latin).toStdString();
    EXPECT_EQ(CyrillicToLatin(u"ХАЛЫК БАНК"), QStringLiteral("HALYK BANK"));
    EXPECT_EQ(CyrillicToLatin(u"ШЫМКЕНТ"), QStringLiteral("SHYMKENT"));
    // The Kazakh Қ becomes a plain K, so going to Latin loses the difference from К.
    EXPECT_EQ(CyrillicToLatin(u"ҚАЗАҚСТАН"), QStringLiteral("KAZAKSTAN"));
    // Maps by key, not by sound: these are the Russian letters on the keys H, A, L, Y and K.
    EXPECT_EQ(ToLatinLayout(u"РФДНЛ"), QStringLiteral("HALYK"));
    // An empty result means there was nothing to convert, so a word already in the target alphabet
    // gives no second reading.
    EXPECT_TRUE(LatinToCyrillic(u"АПТЕКА").isEmpty());
    EXPECT_TRUE(CyrillicToLatin(u"CAFE").isEmpty());
    // The order is the typed word, then the other layout (КАФЕ), then the other alphabet (РФАТ).
    // Digits alone have no other reading.
    EXPECT_EQ(WordReadings(u"RFAT"), (QStringList{"RFAT", "КАФЕ", "РФАТ"}));
    EXPECT_EQ(WordReadings(u"123"), (QStringList{"123"}));
    // Words of one or two letters must match exactly, three or four letters allow one edit, and
    // five or more allow two.
    for (const auto& [letters, edits] : {std::pair{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {12, 2}})
        EXPECT_EQ(ForgivenEdits(letters), edits) << letters;
}

// Changes reach the file in two ways, through the module's own view and through the raw
// connection, which the module's code takes no part in. After either, the next search must drop
// the old word and find the new one without reopening.
TEST_F(Search, TheIndexFollowsChangedNamesAndMemos) {
    Firm(1, "Кафе Восток");
    Firm(2, "Бар");
    Advert(2, "кофе");
    TDM& dm = Module();
    EXPECT_EQ(Words("восток"), (Ids{1}));
    // Through the program's own views.
    TTableView& firms = dm["MainTable"];
    // The searches above leave MainTable filtered to their results; without the filter Locate can
    // reach any firm.
    firms.SetFiltered(false);
    ASSERT_TRUE(firms.Locate("ID", 1));
    firms.Edit();
    firms.SetValue("Name", "Кафе Запад");
    ASSERT_TRUE(firms.Post());
    EXPECT_EQ(Words("восток"), Ids{});
    EXPECT_EQ(Words("запад"), (Ids{1}));
    // Through another connection to the file.
    Exec("UPDATE Reklama SET Memo = ? WHERE Link = 2", {"чай"});
    // By the exact rule: the forgiving one reads «кофе» as «кафе» now.
    EXPECT_EQ(dm.FirmWordIndex().Find(SplitSearchWords("кофе")), Ids{});
    EXPECT_EQ(Words("чай"), (Ids{2}));
}

// The index answers exactly as the rule tested firm by firm, on texts made
// of few letters, separators and digits so that words recur inside others.
TEST(FirmWordIndex, AnswersAsTheRuleForEveryFirm) {
    // A fixed seed gives the same texts on every run, so a failing query can be reproduced.
    std::mt19937 rng(11);
    // А and Б stand twice to come up more often. The signs mix separators that begin a word with
    // «, _ and :, which do not.
    const QString alphabet = QStringLiteral("АБВАБ1 .-,/\\(\"«_:");
    // Returns between 0 and maxLength characters, so empty names, memos and queries occur too.
    auto text = [&](int maxLength) {
        QString s;
        for (int i = 0, n = static_cast<int>(rng() % static_cast<unsigned>(maxLength + 1)); i < n; ++i)
            s += alphabet[static_cast<int>(rng() % static_cast<unsigned>(alphabet.size()))];
        return s;
    };
    struct Firm {
        QString name, memo;
    };
    std::vector<Firm> firms;
    TFirmWordIndex index;
    for (int id = 0; id < 400; ++id) {
        // About one firm in three gets a null memo. Its position in the vector equals the ID given
        // to the index, which the comparison below depends on.
        firms.push_back({text(12), rng() % 3 ? text(24) : QString()});
        index.Add(id, firms.back().name, firms.back().memo);
    }
    // Comes after the last Add and before the first Find.
    index.Build();
    int matched = 0;
    for (int query = 0; query < 3000; ++query) {
        // The first part may have up to one to four characters in turn; every third query adds a
        // blank and a second part, which gives queries of several words.
        const QStringList words = SplitSearchWords(text(1 + query % 4) + (query % 3 ? QString() : " " + text(3)));
        std::vector<int32_t> expected;
        // The slow rule walks the firms by rising ID, so the index has to return its IDs in that
        // order as well. A query without words is expected to find nothing.
        for (int id = 0; id < 400; ++id)
            if (!words.isEmpty() && FirmMatchesWords(firms[id].name, firms[id].memo, words)) expected.push_back(id);
        ASSERT_EQ(index.Find(words), expected) << words.join('|').toStdString();
        matched += !expected.empty();
    }
    // Keeps the comparison from passing merely because both sides came back empty.
    EXPECT_GT(matched, 1000);  // the queries do find firms
}

// ---- extended and address search --------------------------------------------------------------------

class AddressSearch : public Search {
protected:
    void SetUp() override {
        Search::SetUp();
        Street(10, "улица Ленина");
        Street(11, "Абая");
        // A street with a very large ID, to show that a search by its name still reaches it.
        Street(10000000, "Последняя");
        // The names begin with А, Б, В, Г and Д in turn, so at equal ratings the name order is
        // also the ID order. Firm 2 has no house and firm 4 has two addresses, on different
        // streets.
        Firm(1, "Аптека");
        Address(1, 10, "5", "22-33-44");
        Firm(2, "Булочная");
        Address(2, 10, "", "8-7172-22-33-45");
        Firm(3, "Ветклиника");
        Address(3, 11, "5", "22-33-46");
        Firm(4, "Гастроном");
        Address(4, 10, "12а", "");
        Address(4, 11, "7", "");
        Firm(5, "Дальний");
        Address(5, 10000000, "1", "");
    }
};

TEST_F(AddressSearch, AStreetWithoutHouseFindsEveryFirmOnIt) {
    TDM& dm = Module();
    dm.SearchExtended(" Улица ЛЕНИНА ", "", "", "");
    // No house typed means any house, so firm 4 at 12а is listed along with firm 2, which has
    // none.
    EXPECT_EQ(Found(), (Ids{1, 2, 4}));
    // With a phone, the address text decides: only an address without a house.
    dm.SearchExtended("улица ленина", "", "22", "");
    // Firm 1's phone holds 22 as well, but its address has house 5; firm 4 has no phone on this
    // street.
    EXPECT_EQ(Found(), (Ids{2}));
    dm.SearchExtended("ленина", "5", "22", "");  // the street's name ends the text matched
    EXPECT_EQ(Found(), (Ids{1}));
}

TEST_F(AddressSearch, APhoneIsMatchedWithOrWithoutDashes) {
    TDM& dm = Module();
    // Dashes are ignored on both sides: «22-33-4» becomes 22334, which the numbers of firms 1, 2
    // and 3 all contain, firm 2's after its area code.
    const struct {
        const char* typed;
        Ids found;
    } cases[] = {
        {"22-33-44", {1}},  {"223344", {1}}, {" 2-2-3-3-4-4 ", {1}}, {"22-33-4", {1, 2, 3}},
        {"7172-22", {2}},   {"99", {}},
    };
    for (const auto& c : cases) {
        dm.SearchExtended("", "", QString::fromUtf8(c.typed), "");
        EXPECT_EQ(Found(), c.found) << c.typed;
    }
}

// A phone is found by its digits, however either side wrote it: blanks,
// dashes, brackets, the country's code or the trunk prefix; five digits or
// more of it find the numbers that hold them.
TEST_F(Search, APhoneIsFoundByItsDigitsInAnyNotation) {
    Street(10, "Абая");
    Firm(1, "Береке");
    Address(1, 10, "1", "+7 775 689 4885");
    Firm(2, "Самал");
    Address(2, 10, "2", "8 (7172) 56-62-14");
    Firm(3, "Достык");
    Address(3, 10, "3", "+7 (7172) 48-63-40, 48-63-41 факс");
    Firm(4, "Орион");
    Address(4, 10, "4", "39 10 00");
    TDM& dm = Module();
    // Prefixes are dropped before comparing. «87756894885» loses the 8 and leaves 7756894885,
    // which is part of the stored 77756894885. In the other direction, firm 4's short local number
    // is found by a longer typed one that ends in it.
    const struct {
        const char* typed;
        Ids found;
    } cases[] = {
        {"6894885", {1}},           {"87756894885", {1}},     {"+7 775 689 4885", {1}}, {"+77756894885", {1}},
        {"8 (775) 689-48-85", {1}}, {"7756894885", {1}},      {"689 4885", {1}},        {"00 7 775 689 48 85", {1}},
        {"56 62 14", {2}},          {"56-62-14", {2}},        {"+7 7172 566214", {2}},  {"87172566214", {2}},
        {"(7172) 566214", {2}},     {"486341", {3}},          {"48-63-4", {3}},
        {"4863404863", {}},         // never across two numbers of a field
        {"+7 7172 39 10 00", {4}},  // a local number, typed with the area code
        {"391000", {4}},            {"5555555", {}},          {"нет", {}},
    };
    for (const auto& c : cases) {
        dm.SearchExtended("", "", QString::fromUtf8(c.typed), "");
        EXPECT_EQ(Found(), c.found) << c.typed;
    }
    // Worked out from the stored numbers written with a plus, those of firms 1 and 3.
    EXPECT_EQ(dm.PhoneCountryCode(), QStringLiteral("7"));
}

TEST(PhoneDigits, NumbersCountryCodesAndTypedPrefixes) {
    // Blanks, dashes, brackets and dots stay within a number, while a comma, a semicolon, letters
    // or a slash end it; so the 44 after the slash stands alone.
    EXPECT_EQ(PhoneNumbers(u"+7 (7172) 48-63-40, 48-63-41 факс; 8.7172.11.22.33/44"),
              (std::vector<QString>{"77172486340", "486341", "87172112233", "44"}));
    EXPECT_EQ(PhoneNumbers(u"+7 700 1+7 701 2"), (std::vector<QString>{"77001", "77012"})) << "a plus begins a number";
    for (const auto& [digits, code] : {std::pair{"77172486340", "7"}, {"380441234567", "380"}, {"4930123456", "49"},
                                       {"12125550100", "1"}, {"998711234567", "998"}})
        EXPECT_EQ(CountryCodeOf(QString::fromLatin1(digits)), QString::fromLatin1(code)) << digits;
    // The city's own code, from the numbers written with a plus.
    const std::vector<QString> kyiv = {"+380 44 123 45 67", "044 765 43 21", "+380 (44) 222-33-44, +7 495 1234567",
                                       "+380 67 000 11 22"};
    // Three numbers begin with +380 and one with +7, so the most frequent code wins. Numbers
    // without a plus do not count, and with none there is no code.
    EXPECT_EQ(CommonCountryCode(kyiv), QStringLiteral("380"));
    EXPECT_TRUE(CommonCountryCode({"044 765 43 21"}).isEmpty());
    // The trunk 0 here and the country code in the next line both come off, so either way of
    // typing gives the same digits.
    EXPECT_EQ(TypedPhoneDigits(u"044 123 45 67", u"380"), QStringLiteral("441234567"));
    EXPECT_EQ(TypedPhoneDigits(u"+380 44 123 45 67", u"380"), QStringLiteral("441234567"));
    // Under country code 7 the leading 8 is the trunk prefix.
    EXPECT_EQ(TypedPhoneDigits(u"8 7172 56 62 14", u"7"), QStringLiteral("7172566214"));
    EXPECT_EQ(TypedPhoneDigits(u"+7 495 123 45 67", u"380"), QStringLiteral("74951234567")) << "another country's stays";
    EXPECT_EQ(TypedPhoneDigits(u"0 12", u"380"), QStringLiteral("012")) << "too short to carry a prefix";
}

TEST_F(AddressSearch, AnUnknownStreetFindsNothing) {
    TDM& dm = Module();
    // A category of -1 sets no limit on the category. The last two arguments are a second street
    // and house, blank here.
    dm.SearchByAddress(-1, "Нет такой", "", "", "");
    EXPECT_TRUE(Found().empty());
    dm.SearchExtended("нет такой", "1", "", "");
    EXPECT_TRUE(Found().empty());
    dm.SearchByAddress(-1, "Последняя", "1");
    EXPECT_EQ(Found(), (Ids{5}));
}

TEST_F(AddressSearch, HousesAndStreetsAreComparedWithoutRegardToCase) {
    TDM& dm = Module();
    dm.SearchExtended("улица ленина", "12а", "", "");  // upper-cased as typed
    EXPECT_EQ(Found(), (Ids{4}));
    dm.SearchByAddress(-1, "УЛИЦА ЛЕНИНА", "12А");
    EXPECT_EQ(Found(), (Ids{4}));
}

TEST_F(AddressSearch, ACategoryLimitsTheFirmsAtTheAddresses) {
    Firm(6, "Ещё одна аптека");
    Address(6, 10, "5", "");
    Address(6, 10, "5", "");  // two offices in the building: listed twice
    // Firm 1 is in category 7, firm 6 in both 7 and 8, and firm 3, on the other street, in 7.
    Category(1, 7);
    Category(6, 7);
    Category(6, 8);
    Category(3, 7);
    TDM& dm = Module();
    dm.SearchByAddress(-1, "улица ленина", "5");
    // The result holds one entry for each matching address, so firm 6 appears twice; ListedFirmIds
    // further down names it once.
    EXPECT_EQ(Found(), (Ids{1, 6, 6}));
    dm.SearchByAddress(8, "улица ленина", "5");
    EXPECT_EQ(Found(), (Ids{6, 6}));
    // The two addresses are alternatives: the first gives firms 1, 6 and 6, the second firm 3, and
    // the whole is put in name order.
    dm.SearchByAddress(7, "Улица Ленина", "5", "абая", "5");
    EXPECT_EQ(Found(), (Ids{1, 3, 6, 6}));
    EXPECT_EQ(dm.ListedFirmIds(), (Ids{1, 3, 6}));
    dm.SearchByAddress(9, "улица ленина", "5");
    EXPECT_TRUE(Found().empty());
}

TEST_F(AddressSearch, ATypedHouseHoldingAQuoteIsAValueNotFilterText) {
    Firm(7, "Кавычки");
    Address(7, 11, "9'");
    TDM& dm = Module();
    // Pasted into a filter as text, these would change its meaning: the first would hold for every
    // row, the second would bring in street 10. As values they equal no stored house.
    for (const char* house : {"1' or '1'='1", "5') or (STREET=10", "'"}) {
        dm.SearchByAddress(-1, "абая", QString::fromUtf8(house));
        EXPECT_TRUE(Found().empty()) << house;
        dm.SearchExtended("абая", QString::fromUtf8(house), "", "");
        EXPECT_TRUE(Found().empty()) << house;
    }
    // The quote is an ordinary character of the house, so the firm that really has it is found.
    dm.SearchByAddress(-1, "абая", "9'");
    EXPECT_EQ(Found(), (Ids{7}));
}

TEST_F(Search, TheExtendedSearchStopsAtItsLimit) {
    // One transaction for all rows; otherwise SQLite would commit after every insert, which is
    // very slow for this many firms.
    ASSERT_TRUE(m_raw.transaction());
    QSqlQuery q(m_raw);
    ASSERT_TRUE(q.prepare("INSERT INTO Main (ID, Name, Email) VALUES (?, ?, ?)"));
    // Five firms more than the limit, all matching the first search, so the cut must show.
    const int firms = TDM::kExtendedSearchLimit + 5;
    for (int id = 1; id <= firms; ++id) {
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("Фирма %1").arg(id));
        q.addBindValue(QStringLiteral("info@firm%1.kz").arg(id));
        ASSERT_TRUE(q.exec());
    }
    ASSERT_TRUE(m_raw.commit());
    TDM& dm = Module();
    dm.SearchExtended("", "", "", "@firm");
    ASSERT_EQ(Found().size(), static_cast<size_t>(TDM::kExtendedSearchLimit));
    EXPECT_EQ(Found().front(), 1);
    EXPECT_EQ(Found().back(), TDM::kExtendedSearchLimit);
    // The dot closes the number, so no longer one can match, and case is ignored. Firm 40003
    // exists only while the limit plus five reaches that ID; change the two together.
    dm.SearchExtended("", "", "", "FIRM40003.");
    EXPECT_EQ(Found(), (Ids{40003}));
}

TEST_F(AddressSearch, EverySearchLeavesOnlyTheResultListFiltering) {
    TDM& dm = Module();
    // Several entries find nothing, among them category 7, which has no firms here, so the views
    // must be left in order after empty results too.
    const std::vector<std::pair<const char*, std::function<void()>>> searches = {
        {"words", [&] { dm.SearchByWords("аптека"); }},
        {"street", [&] { dm.SearchExtended("улица ленина", "", "", ""); }},
        {"street and phone", [&] { dm.SearchExtended("улица ленина", "", "22", ""); }},
        {"phone found nowhere", [&] { dm.SearchExtended("", "", "000", ""); }},
        {"e-mail", [&] { dm.SearchExtended("", "", "", "@"); }},
        {"address", [&] { dm.SearchByAddress(7, "абая", "5", "улица ленина", ""); }},
        {"unknown street", [&] { dm.SearchByAddress(-1, "нет", "1"); }},
        {"category", [&] { dm.FillCategoryFirms(7); }},
    };
    for (const auto& [name, run] : searches) {
        SCOPED_TRACE(name);
        // Upsets the state before each run, so that the checks cannot pass on what the previous
        // search left behind.
        dm.SetFavouritesMode(true);
        dm["MainTable"].SetFiltered(false);
        run();
        EXPECT_TRUE(dm.PrefilterIDs.Empty());
        EXPECT_FALSE(dm["MainSearsh"].Filtered());
        for (const char* view : {"AddressSearsh", "AddressSearsh1"}) {
            EXPECT_TRUE(dm[view].FilterText().isEmpty()) << view;
            EXPECT_FALSE(dm[view].Filtered()) << view;
        }
        // MainTable is filtered yet has no filter text: the result list alone decides which firms
        // it shows.
        EXPECT_TRUE(dm["MainTable"].FilterText().isEmpty());
        EXPECT_TRUE(dm["MainTable"].Filtered());
    }
}

// ---- a category's firms ---------------------------------------------------------------------------------

TEST_F(Search, ACategoryListsItsFirmsOncePerLink) {
    Firm(1, "Бета", 0);
    Firm(2, "Альфа", 0);
    Firm(3, "Гамма", 0);
    Category(2, 5);
    Category(1, 5);
    Category(2, 5);
    Category(3, 6);
    Category(99, 5);  // a link to a firm that is gone
    TDM& dm = Module();
    dm.FillCategoryFirms(5);
    // One entry per link, in the order the links were written: sorting by name would give 2, 2, 1.
    // ListedFirmIds drops the repeat, and the link to the missing firm 99 appears in neither.
    EXPECT_EQ(Found(), (Ids{2, 1, 2}));
    EXPECT_EQ(dm.ListedFirmIds(), (Ids{2, 1}));
    dm.FillCategoryFirms(42);
    EXPECT_TRUE(Found().empty());
    EXPECT_TRUE(dm.ListedFirmIds().empty());
}

// ---- the command line ---------------------------------------------------------------------------------

#ifdef URBIS_CLI
TEST_F(AddressSearch, TheCommandLinePrintsTheFirmsAndWritesNothing) {
    Category(1, 7);
    Category(4, 7);
    Category(2, 7);
    // Opened and closed once before the first digest, so that whatever opening may write is
    // already in the file and a later difference comes from the command line.
    Module();
    m_dm.reset();
    auto digest = [&] {
        QFile f(MainPath());
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    };
    const QByteArray before = digest();
    // Arguments, the firms expected in order, and whether the answer must be marked as forgiving.
    // An address takes a street and a house, optionally followed by a second pair; an empty house
    // means the whole street.
    const struct {
        QStringList args;
        Ids firms;
        bool forgiving = false;
    } cases[] = {
        {{"search", Folder(), "--words", "аптека"}, {1}},
        {{"search", Folder(), "--words", "аптеко"}, {1}, true},
        {{"search", Folder(), "--street", "улица ленина", "--phone", "22-33-45"}, {2}},
        {{"search", Folder(), "--address", "абая", "7", "улица ленина", "5"}, {1, 4}},
        {{"search", Folder(), "--address", "улица ленина", "", "--category", "7"}, {1, 2, 4}},
        {{"category-firms", Folder(), "7"}, {1, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the program run on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Points the user's data folder into the test's own directory, away from the real home.
        env.insert("XDG_DATA_HOME", m_dir.filePath("home"));
        cli.setProcessEnvironment(env);
        cli.start(URBIS_CLI, c.args);
        ASSERT_TRUE(cli.waitForFinished(60000));
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        const QJsonObject answer = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
        const QJsonArray firms = answer["firms"].toArray();
        // A missing field reads as false in Qt, so this also accepts an answer that leaves it out.
        EXPECT_EQ(answer["forgiving"].toBool(), c.forgiving);
        Ids ids;
        for (const auto& v : firms) ids.push_back(v.toInt());
        EXPECT_EQ(ids, c.firms);
    }
    // Compared once after all the runs: not one byte of the main file may have changed.
    EXPECT_EQ(digest(), before);

    QProcess bad;
    // A category that is not a number must give a failing exit code and exactly one line on the
    // error stream.
    bad.start(URBIS_CLI, {"search", Folder(), "--address", "абая", "5", "--category", "семь"});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_NE(bad.exitCode(), 0);
    EXPECT_EQ(bad.readAllStandardError().count('\n'), 1);
}
#endif

}  // namespace
}  // namespace urbis::data
