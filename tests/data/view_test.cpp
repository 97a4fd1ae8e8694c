// Table views over real files: order, filters, master links, lookups, editing
// and the detail rules wired by the data module.
#include <QDate>
#include <QTime>

#include "data_fixture.h"
#include "map/model/data_map.h"

namespace urbis::data {
namespace {

using testing::DataFolder;
using testing::Sql;
using testing::SqlValue;

// Fixture with one small, fixed firm database. SetUp creates the tables, fills them by plain SQL
// and then opens the module under test, so the expected ids and counts in the tests below all come
// from the rows inserted here.
class Views : public DataFolder {
protected:
    void SetUp() override {
        DataFolder::SetUp();
        MakeMain();
        {
            // The inner scope destroys this module before the rows go in and before m_dm opens the
            // same folder; only the tables it made are wanted.
            TDM schema;  // makes every table from its design
            ASSERT_TRUE(Open(schema)) << schema.LastError().toStdString();
        }
        // The gaps are deliberate: address 12 names street 99 and address 13 names town 7, and
        // neither has a row, so lookups have something to miss. The doubled quote in '12''а' is
        // SQL escaping; the stored house is 12'а.
        Sql(MainPath(), {
            "INSERT INTO Town (ID, NAME) VALUES (0, 'Астана')",
            "INSERT INTO Street (ID, NAME) VALUES (5, 'Кенесары'), "
            "(6, 'Очень длинное название улицы, которое не помещается в поле подстановки')",
            // Ordered by rating, then name: 1, 3, 2.
            "INSERT INTO Main (ID, Name, Raiting, Chosen) VALUES (1, 'Бета', 0, 1), (2, 'Альфа', 1, 0), "
            "(3, 'Гамма', 0, 2)",
            "INSERT INTO Address (ID, Link, Town, Street, House, Phone) VALUES "
            "(10, 1, 0, 5, '12', '111'), (11, 1, 0, 6, '12''а', '222'), (12, 2, 0, 99, '3', '333'), "
            "(13, 3, 7, 5, '4', '444')",
            "INSERT INTO Tovar (ID, Link, KATEG) VALUES (20, 1, 100), (21, 2, 100), (22, 3, 101)",
            "INSERT INTO Reklama (ID, Link) VALUES (30, 1)",
        });
        ASSERT_TRUE(Open(m_dm)) << m_dm.LastError().toStdString();
    }

    // Walks the view itself, so afterwards the view stands at Eof on its last row. A test that
    // needs a particular current record must position the view again.
    std::vector<int> Ids(TTableView& v, const char* field = "ID") {
        std::vector<int> ids;
        for (v.First(); !v.Eof(); v.Next()) ids.push_back(v.Int(QString::fromLatin1(field)));
        return ids;
    }

    TDM m_dm;
};

// Ids(addresses) starts over from First on each call, so it shows just the addresses whose Link is
// the firm that is current at that moment.
TEST_F(Views, OrderByIndexAndMasterLinkFollowTheCurrentRecord) {
    TTableView& firms = m_dm["MainTable"];
    TTableView& addresses = m_dm["AddressTable"];
    EXPECT_EQ(Ids(firms), (std::vector<int>{1, 3, 2}));
    firms.First();  // firm 1
    EXPECT_EQ(Ids(addresses), (std::vector<int>{10, 11}));
    firms.Next();  // firm 3
    EXPECT_EQ(Ids(addresses), (std::vector<int>{13}));
    firms.Next();  // firm 2
    EXPECT_EQ(Ids(addresses), (std::vector<int>{12}));
    EXPECT_EQ(addresses.RecordCount(), 1);
    // Eof stays on the last row, as a loop expects.
    firms.Next();
    EXPECT_TRUE(firms.Eof());
    EXPECT_EQ(firms.Int("ID"), 2);
}

// The search cache is built when first asked for, by then the firm view may
// show favourites in another order, with a card open on its details.
TEST_F(Views, FirmCacheHasEveryFirmInNameOrderAndMovesNoView) {
    TTableView& firms = m_dm["MainTable"];
    TTableView& addresses = m_dm["AddressTable"];
    ASSERT_TRUE(m_dm.AddFavourite(1));
    ASSERT_TRUE(m_dm.AddFavourite(3));
    m_dm.SetFavouritesMode(true);
    firms.SetFiltered(true);
    ASSERT_TRUE(firms.SetIndexName(QStringLiteral("WWW")));
    ASSERT_TRUE(firms.Locate("ID", 1));
    // Last rather than First, so that a detail view reset to its first row, address 10, would be
    // noticed below.
    addresses.Last();  // address 11 of firm 1
    const auto& cache = m_dm.FirmCache();
    EXPECT_EQ(firms.Int("ID"), 1);
    EXPECT_EQ(addresses.Int("ID"), 11);  // the card stays where it was
    std::vector<int> ids;
    for (const auto& firm : cache) ids.push_back(firm.ID);
    // Firm 2 is in the cache although the favourites filter hides it, and it comes last because
    // its rating is 1, even though its name sorts first.
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 2}));
    // Each phone is wrapped in its own pair of spaces, hence the two between 111 and 222.
    EXPECT_EQ(cache[0].Phones, QStringLiteral(" 111  222 "));
    EXPECT_EQ(Ids(firms), (std::vector<int>{1, 3}));  // the view still filtered
}

TEST_F(Views, LookupsFollowTheirKeysAndCutToWidth) {
    TTableView& firms = m_dm["MainTable"];
    TTableView& addresses = m_dm["AddressTable"];
    ASSERT_TRUE(firms.Locate("ID", 1));
    addresses.First();
    EXPECT_EQ(addresses.Text("TownStr"), QStringLiteral("Астана"));
    EXPECT_EQ(addresses.Text("StreetStr"), QStringLiteral("Кенесары"));
    addresses.Next();
    // The name of street 6 has 70 characters; the lookup field keeps 40.
    EXPECT_EQ(addresses.Text("StreetStr").size(), 40);
    ASSERT_TRUE(firms.Locate("ID", 3));
    // Moving the firm was enough to bring the address view to address 13; nothing repositions it
    // here.
    EXPECT_EQ(addresses.Text("TownStr"), QString());  // no town 7
    TTableView& categories = m_dm["TovarTable"];
    // The fixture inserts no names for its KATEG numbers, so this lookup comes out empty.
    EXPECT_EQ(categories.Text("KATEGSTR"), QString());
}

TEST_F(Views, ResultListFiltersOnlyWhileFiltered) {
    TTableView& firms = m_dm["MainTable"];
    EXPECT_EQ(m_dm.ResultIDs.Size(), 3);  // every firm after opening
    m_dm.ResultIDs.Assign({2, 3});
    // The list already holds two firms, but it has no effect until filtering is switched on.
    EXPECT_EQ(firms.RecordCount(), 3);
    firms.SetFiltered(true);
    // The list decides which firms are shown, not their order: 2 was given first, yet 3 leads by
    // its lower rating.
    EXPECT_EQ(Ids(firms), (std::vector<int>{3, 2}));
    m_dm.ResultIDs.Assign({1});
    // A change to the list reaches a view that is already filtered, without another SetFiltered.
    EXPECT_EQ(Ids(firms), (std::vector<int>{1}));
    m_dm.ResultIDs.Clear();
    EXPECT_TRUE(firms.IsEmpty());  // an empty list accepts nothing
    m_dm.ResultIDs.Assign({1, 2, 3});
    // Favourites are the user's list, whatever the result list holds.
    ASSERT_TRUE(m_dm.AddFavourite(1));
    ASSERT_TRUE(m_dm.AddFavourite(3));
    // Shares no firm with the favourites, so the next checks can tell which of the two lists is in
    // force.
    m_dm.ResultIDs.Assign({2});
    m_dm.SetFavouritesMode(true);
    EXPECT_EQ(Ids(firms), (std::vector<int>{1, 3}));
    ASSERT_TRUE(m_dm.RemoveFavourite(1));
    EXPECT_EQ(Ids(firms), (std::vector<int>{3}));
    m_dm.SetFavouritesMode(false);
    EXPECT_EQ(Ids(firms), (std::vector<int>{2}));  // the result list again
}

TEST_F(Views, FilterValuesWithQuotesAreMatchedNotExecuted) {
    TTableView& search = m_dm["AddressSearsh1"];
    ASSERT_TRUE(search.SetFilter("(STREET=? and HOUSE=?)", {6, "12'а"}));
    search.SetFiltered(true);
    EXPECT_EQ(Ids(search), (std::vector<int>{11}));
    // Pasted into the condition as text, this would be true for every row. Bound as a value it is
    // a house number that no address has.
    ASSERT_TRUE(search.SetFilter("(STREET=? and HOUSE=?)", {5, "12' or '1'='1"}));
    EXPECT_TRUE(search.IsEmpty());
    ASSERT_TRUE(search.SetFilter("HOUSE=?", {"x'); DROP TABLE Address; --"}));
    EXPECT_TRUE(search.IsEmpty());
    // A filter that cannot be read shows nothing rather than every row.
    EXPECT_FALSE(search.SetFilter("HOUSE='1' ; DELETE FROM Address"));
    EXPECT_TRUE(search.IsEmpty());
    // Counted in the database file, not through the view: all four addresses are still there.
    EXPECT_EQ(SqlValue(MainPath(), "SELECT count(*) FROM Address").toInt(), 4);
}

TEST_F(Views, EditingPostsCutsConvertsAndKeepsPlace) {
    TTableView& towns = m_dm["TownTable"];
    towns.Append();
    towns.SetValue("ID", 1);
    towns.SetValue("NAME", QString(60, QChar(0x0416)));  // longer than the field's 50
    ASSERT_TRUE(towns.Post()) << towns.LastError().toStdString();
    EXPECT_EQ(towns.Int("ID"), 1);  // stays on the posted row
    EXPECT_EQ(towns.Text("NAME"), QString(50, QChar(0x0416)));
    EXPECT_EQ(towns.RecordCount(), 2);

    // This view is not tied to the current firm, so it can reach address 13 and counts the
    // addresses of all firms.
    TTableView& addresses = m_dm["AddressSearsh1"];
    ASSERT_TRUE(addresses.Locate("ID", 13));
    addresses.Edit();
    addresses.SetValue("StartWorkTime", QTime(9, 30));
    addresses.SetValue("1", true);
    addresses.SetValue("2", false);
    EXPECT_EQ(addresses.Value("StartWorkTime").toTime(), QTime(9, 30));  // the buffer answers while editing
    ASSERT_TRUE(addresses.Post());
    EXPECT_EQ(addresses.Value("StartWorkTime").toTime(), QTime(9, 30));
    EXPECT_EQ(addresses.Value("1"), QVariant(true));
    EXPECT_EQ(addresses.Value("2"), QVariant(false));
    // These fields have three states: true, false and null for unknown. Bool folds null into
    // false, so only IsNull can tell unknown from no.
    EXPECT_TRUE(addresses.IsNull("3"));  // nothing known
    EXPECT_FALSE(addresses.Bool("3"));

    addresses.Edit();
    addresses.SetValue("House", "99");
    addresses.Cancel();
    EXPECT_EQ(addresses.Text("House"), QStringLiteral("4"));

    // Deleting keeps the position, the next row moving up.
    addresses.First();
    addresses.Next();
    ASSERT_TRUE(addresses.Delete());
    // With rows 10, 11, 12 and 13, the second one, 11, is deleted and 12 takes its place as the
    // current record.
    EXPECT_EQ(addresses.Int("ID"), 12);
    EXPECT_EQ(addresses.RecordCount(), 3);
}

TEST_F(Views, BinaryMemoAndBlobKeepEveryByte) {
    // The explicit length is required, since the data begins and ends with a zero byte and would
    // otherwise be cut at the first one.
    QByteArray bytes("\x00\x01\xFF\xFE" "GIF89a\x00", 11);
    TTableView& photos = m_dm["PhotoTable"];
    photos.Append();
    photos.SetValue("ID", 5);
    photos.SetBytes("Photo", bytes);
    ASSERT_TRUE(photos.Post());
    TTableView& project = m_dm["ProjectTable"];
    project.Edit();  // an empty table: the edit appends
    project.SetBytes("Spravka", bytes);
    project.SetValue("DATE_PUBLIC", QDate(2026, 12, 1));
    ASSERT_TRUE(project.Post());
    EXPECT_EQ(project.RecordCount(), 1);

    TDM again;
    // Closes the first module's tables before the second opens the same files, so the bytes
    // checked below are read back from storage.
    m_dm.SetTablesActive(false);
    ASSERT_TRUE(Open(again));
    TTableView& photos2 = again["PhotoTable"];
    photos2.SetFilter("ID=?", {5});
    EXPECT_EQ(photos2.Bytes("Photo"), bytes);
    EXPECT_EQ(again["ProjectTable"].Bytes("Spravka"), bytes);
    EXPECT_EQ(again.Project().DatePublic, QDate(2026, 12, 1));
}

TEST_F(Views, DetailEditPostsTheFirmFirstAndNewDetailsBelongToIt) {
    TTableView& firms = m_dm["MainTable"];
    TTableView& addresses = m_dm["AddressTable"];
    firms.Append();
    firms.SetValue("ID", 4);
    firms.SetValue("Name", "Дельта");
    addresses.Append();  // posts the new firm, then starts its first address
    EXPECT_EQ(firms.State(), TTableView::TState::Browse);
    EXPECT_EQ(firms.Int("ID"), 4);
    addresses.SetValue("ID", 14);
    addresses.SetValue("House", "1");
    ASSERT_TRUE(addresses.Post());
    // The test never sets Link; it is filled from the current firm. That is why firm 4 has to be
    // posted before its address is started.
    EXPECT_EQ(addresses.Int("Link"), 4);
    EXPECT_EQ(SqlValue(MainPath(), "SELECT Link FROM Address WHERE ID=14").toInt(), 4);
}

TEST_F(Views, DeletingAFirmDeletesItsAddressesAdvertsAndCategories) {
    TTableView& firms = m_dm["MainTable"];
    ASSERT_TRUE(firms.Locate("ID", 1));
    TTableView& others = m_dm["AddressSearsh1"];
    // Counted before the deletion as well, so that the 2 expected later shows this view following
    // a change made through another one.
    EXPECT_EQ(others.RecordCount(), 4);
    ASSERT_TRUE(firms.Delete());
    for (const char* table : {"Address", "Reklama", "Tovar"})
        EXPECT_EQ(SqlValue(MainPath(), (std::string("SELECT count(*) FROM ") + table + " WHERE Link=1").c_str()).toInt(), 0)
            << table;
    // Addresses 10 and 11 went with firm 1; 12 and 13 belong to other firms and stay.
    EXPECT_EQ(SqlValue(MainPath(), "SELECT count(*) FROM Address").toInt(), 2);
    EXPECT_EQ(others.RecordCount(), 2);  // other views of the table hear of it
    EXPECT_EQ(firms.RecordCount(), 2);
}

// Builds its own folder instead of using the fixture, because here the module must be given a map
// to work on.
TEST(NotesRule, DeletingNotesTakesTheirMapObjectsAndGroupsTheirNotes) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("BASE");
    testing::MakePublisherMain(dir.filePath("BASE/data.dat"));
    // Declared before dm, which is given its address, so the map is destroyed after the module.
    TDataMap map;
    auto addNote = [&](int32_t id) {
        map.AppendObject();
        map.Buffer().Kind = cZametka;
        map.Buffer().ID = id;
        map.SetZametka(TMpxMapZametka{.X = 10, .Y = 10, .NameLib = "Default", .NamePic = "1", .Text = "x"});
        map.PostObject();
    };
    TDM dm(&map);
    dm.SetLocation(dir.path(), dir.filePath("home"));
    ASSERT_TRUE(dm.OpenDatabases()) << dm.LastError().toStdString();
    TTableView& groups = dm["MainZametTable"];
    TTableView& notes = dm["ZametTable"];
    groups.Append();
    groups.SetValue("NAME", "Дом");
    ASSERT_TRUE(groups.Post());
    const int group = groups.Int("ID");
    EXPECT_GT(group, 0);  // numbered by the database
    for (const char* name : {"a", "b"}) {
        notes.Append();
        notes.SetValue("NAME", name);
        ASSERT_TRUE(notes.Post());
        EXPECT_EQ(notes.Int("Link"), group);
        // A note's map object carries the note's ID plus 1000000000, so note 1 is object
        // 1000000001. Object 7 below has no such offset and therefore matches no note.
        addNote(notes.Int("ID") + 1000000000);
    }
    addNote(7);  // some other object
    ASSERT_EQ(map.ObjectCount(), 3);
    notes.First();
    ASSERT_TRUE(notes.Delete());
    EXPECT_EQ(map.ObjectCount(), 2);
    EXPECT_EQ(notes.RecordCount(), 1);
    ASSERT_TRUE(groups.Delete());
    // Deleting the group took the remaining note and that note's map object, leaving object 7
    // alone: 3, then 2, then 1.
    EXPECT_EQ(map.ObjectCount(), 1);
    EXPECT_EQ(dm["ZametTable1"].RecordCount(), 0);
}

}  // namespace
}  // namespace urbis::data
