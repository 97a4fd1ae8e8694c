// The opening sequence on real files: first starts, damaged and missing files,
// schema upkeep, the firm cache, map categories, project settings, banners.
#include <unistd.h>

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include "data/database.h"
#include "data_fixture.h"
#include "map/model/data_map.h"

namespace urbis::data {
namespace {

using testing::DataFolder;
using testing::MakePublisherMain;
using testing::Sql;
using testing::SqlValue;

// A file that cannot be opened gives the same empty array as a file of no bytes, so equal bytes do
// not show that a file exists. Tests that care about existence ask QFileInfo as well.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads through a connection of its own, so a test sees what is stored in the file, not what an
// open TDM holds. No value comes back both when the file cannot be opened and when it has no such
// table. The connection is a local and ends with the call.
std::optional<TStoredTable> Structure(const QString& path, TDatabaseId id, const char* table) {
    TDatabase db(id, path);
    QString why;
    if (!db.Open(false, &why)) return std::nullopt;
    return db.ReadStructure(QString::fromLatin1(table));
}

// The result points into s.Fields, so it holds only while that structure lives and is not changed.
// Names are compared without case, as SQLite compares column names. A null result is an answer in
// itself: tests use it to show that a column was dropped.
const TFieldDesign* StoredField(const TStoredTable& s, const char* name) {
    for (const auto& f : s.Fields)
        if (f.Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

using Opening = DataFolder;

TEST_F(Opening, FirstStartCreatesUserAndPhotoDatabasesWithEveryTableEmpty) {
    MakeMain();
    TDM dm;
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(UserPath()));
    EXPECT_TRUE(QFileInfo::exists(PhotoPath()));
    // Notes are private, so neither the group nor others may read the new file. The expression
    // keeps just those two bits and expects none of them set.
    EXPECT_EQ(QFileInfo(UserPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    for (const auto& t : TableDesigns()) {
        const QString path = t.Database == TDatabaseId::Main ? MainPath()
                             : t.Database == TDatabaseId::User ? UserPath() : PhotoPath();
        // The main database's one row is the publisher's project record; the
        // user's favourites start as the firms the publisher's file marks chosen.
        const qlonglong rows = path == MainPath() && t.Name == "Data" ? 1
                               : t.Name == "Favourites" ? SqlValue(MainPath(), "SELECT count(*) FROM Main WHERE Chosen>0").toLongLong()
                                                        : 0;
        // The table name is quoted because it comes from the designs and has to pass as an
        // identifier whatever word it is. A missing table makes the query fail, which does not
        // compare equal to the expected count, so this line checks existence as well as the number
        // of rows.
        EXPECT_EQ(SqlValue(path, ("SELECT count(*) FROM \"" + t.Name.toStdString() + "\"").c_str()), QVariant(rows))
            << t.Name.toStdString();
    }
    for (const auto& v : dm.Views()) EXPECT_TRUE(v->Active()) << v->Name().toStdString();
    // Settings, notes and bookmarks work on the fresh file; the map is
    // drawn smooth until the user chooses otherwise.
    EXPECT_TRUE(dm.Alias());
    // Alias goes true, false, true, false here. The two counts of one row show that a change
    // rewrites the stored row and does not add another for each call.
    dm.SetAlias(false);
    EXPECT_FALSE(dm.Alias());
    dm.SetAlias(true);
    EXPECT_TRUE(dm.Alias());
    EXPECT_EQ(SqlValue(UserPath(), "SELECT count(*) FROM config").toInt(), 1);
    dm.SetAlias(false);
    EXPECT_EQ(SqlValue(UserPath(), "SELECT count(*) FROM config").toInt(), 1);
    TTableView& tabs = dm["TabTable"];
    tabs.Append();
    tabs.SetValue("Name", "Центр");
    tabs.SetValue("X", 1.5);
    ASSERT_TRUE(tabs.Post());
    // The view still stands on the posted record, so the value can be read back without a Locate.
    EXPECT_EQ(tabs.Float("X"), 1.5);
    // A project record without a map or settings: sound defaults, and the start says so.
    EXPECT_FALSE(dm.ProjectComplete());
    EXPECT_FALSE(dm.Warnings().isEmpty());
    // The record holds no settings, so these figures are the defaults that Project() fills in for
    // empty fields.
    const TProjectRecord p = dm.Project();
    EXPECT_EQ(p.Scale, 100);
    EXPECT_EQ(p.MaxScale, 5000);
    EXPECT_EQ(p.TimeBlink, 3);
}

// A data folder the user database cannot be written in. Its rights say so to
// a user; a run as root writes anywhere the rights allow, so a folder in
// place of SQLite's journal stops the writes there as well.
class ReadOnlyData : public DataFolder {
protected:
    // Call this after the files in the folder are ready: once the owner's write right is gone,
    // nothing there can be added or removed. The blocking folder has to be made first for the same
    // reason. A failed ASSERT leaves Lock but not the test that called it.
    void Lock() {
        ASSERT_TRUE(QDir(Base()).mkdir("user.dat-journal"));
        QFile(Base()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Deleting files needs the write right on their folder, so it is given back before the folder
    // can be cleared away. GoogleTest runs TearDown after a failed ASSERT too, so a test that
    // stops early does not leave a locked folder behind.
    void TearDown() override {
        QFile(Base()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString UserCopy() const { return UserFallback() + "/user.dat"; }
};

// The first opening leaves complete main and photo databases, and with user.dat then removed the
// user database is the one thing still to be made. The locked folder sends it to the fallback
// folder. Nothing was moved there, so no notice is expected, unlike in the next test.
TEST_F(ReadOnlyData, AFirstStartMakesTheUserDatabaseInTheUsersFolder) {
    MakeMain();
    {
        TDM dm;
        ASSERT_TRUE(Open(dm));  // makes every main table while it can
    }
    // The removal comes after the scope above has closed its databases and before Lock, which
    // would take away the right to delete here.
    QFile::remove(UserPath());
    Lock();
    TDM dm;
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    EXPECT_EQ(dm.DatabasePath(TDatabaseId::User), UserCopy());
    EXPECT_TRUE(QFileInfo::exists(UserCopy()));
    EXPECT_FALSE(QFileInfo::exists(UserPath()));
    EXPECT_TRUE(dm.Notices().isEmpty()) << dm.Notices().join("; ").toStdString();
}

// Two starts over the same locked folder. The first finds two notes, copies the file, tells of it
// and adds a third note. The second finds that copy with its three notes, uses it and says
// nothing. Had it copied the city's file again, it would count two.
TEST_F(ReadOnlyData, TheUsersNotesMoveToTheUsersFolderAndTheMoveIsToldOnce) {
    MakeMain();
    {
        TDM dm;
        ASSERT_TRUE(Open(dm));
    }
    Sql(UserPath(), {"INSERT INTO MainZamet (ID, NAME) VALUES (1, 'Дом')",
                     "INSERT INTO Zamet (ID, Link, NAME, X, Y) VALUES (1, 1, 'Подъезд', 10, 20), (2, 1, 'Двор', 30, 40)"});
    // Taken once the inserts are done and before the starts under test, so the comparison at the
    // end shows that neither the move nor the new note touched the file in the city's folder.
    const QByteArray original = FileBytes(UserPath());
    Lock();
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        TDM dm;
        ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
        EXPECT_EQ(dm.DatabasePath(TDatabaseId::User), UserCopy());
        EXPECT_EQ(dm["ZametTable1"].RecordCount(), start == 1 ? 2 : 3);
        // All six rights of group and others must be off in the copy. This is checked on both
        // starts, so a second opening may not widen them either.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(QFileInfo(UserCopy()).permissions() & others, 0);
        if (start == 1) {
            ASSERT_EQ(dm.Notices().size(), 1);
            EXPECT_TRUE(dm.Notices()[0].contains(UserCopy())) << dm.Notices()[0].toStdString();
            // What the user adds now goes into their copy.
            TTableView& notes = dm["ZametTable1"];
            notes.Append();
            // Link 1 is the ID of the group inserted above, as in the two notes already stored.
            notes.SetValue("Link", 1);
            notes.SetValue("NAME", "Гараж");
            ASSERT_TRUE(notes.Post());
        } else {
            EXPECT_TRUE(dm.Notices().isEmpty()) << dm.Notices().join("; ").toStdString();
        }
    }
    EXPECT_EQ(SqlValue(UserCopy(), "SELECT count(*) FROM Zamet").toInt(), 3);
    EXPECT_EQ(FileBytes(UserPath()), original);
    EXPECT_FALSE(QFileInfo::exists(UserCopy() + ".part"));
}

// A program stopped dead leaves its last notes in SQLite's write-ahead log
// beside the file: when the file moves to the user's folder, they move too.
TEST_F(ReadOnlyData, NotesStillInTheWriteAheadLogMoveWithTheFile) {
    MakeMain();
    {
        TDM dm;
        ASSERT_TRUE(Open(dm));
    }
    // A folder outside the database folder, to keep the snapshot apart while the live files are
    // closed and deleted.
    const QString stopped = Folder() + "/stopped";
    ASSERT_TRUE(QDir().mkpath(stopped));
    {
        // The files as they are while a connection that wrote is still open.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
        db.setDatabaseName(UserPath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("PRAGMA journal_mode") && q.next());
        EXPECT_EQ(q.value(0).toString(), "wal");
        ASSERT_TRUE(q.exec("INSERT INTO MainZamet (ID, NAME) VALUES (1, 'Дом')"));
        ASSERT_TRUE(q.exec("INSERT INTO Zamet (ID, Link, NAME, X, Y) VALUES (1, 1, 'Подъезд', 10, 20)"));
        // Both copies must be taken while the connection is open. Closing the last connection
        // writes the log back into the database and deletes it, and the case under test would be
        // gone. The -shm file is not needed, as SQLite rebuilds it from the log.
        ASSERT_TRUE(QFile::copy(UserPath(), stopped + "/user.dat"));
        ASSERT_TRUE(QFile::copy(UserPath() + "-wal", stopped + "/user.dat-wal"));
        // An assigned empty query lets go of the connection. The database handle goes at the end
        // of the scope, and removeDatabase may be called after that, since Qt warns when a
        // connection is removed while a query or handle still uses it.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase("writer");
    // QFile::copy does not overwrite, so the files in place are removed before the snapshot is put
    // back.
    for (const char* file : {"user.dat", "user.dat-wal"}) {
        QFile::remove(Base() + "/" + file);
        ASSERT_TRUE(QFile::copy(stopped + "/" + file, Base() + "/" + file));
    }
    Lock();
    TDM dm;
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    EXPECT_EQ(dm.DatabasePath(TDatabaseId::User), UserCopy());
    // The two inserts are far too small to trigger SQLite's automatic checkpoint, so the note is
    // still in the log and not in the database file. Finding one record means the log was taken
    // along.
    EXPECT_EQ(dm["ZametTable1"].RecordCount(), 1);
}

// With no main database the opening fails and leaves no user or photo database either, though a
// first start would otherwise make both.
TEST_F(Opening, MissingMainDatabaseIsAClearMessageAndNothingIsCreated) {
    TDM dm;
    EXPECT_FALSE(Open(dm));
    EXPECT_TRUE(dm.LastError().contains("data.dat")) << dm.LastError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(MainPath()));
    EXPECT_FALSE(QFileInfo::exists(UserPath()));
    EXPECT_FALSE(QFileInfo::exists(PhotoPath()));

    // Here the folder itself is missing, not just the file in it. The test sets the location and
    // calls OpenDatabases directly, since the location differs from the fixture's own folder.
    TDM nowhere;
    nowhere.SetLocation(Folder() + "/none", UserFallback());
    EXPECT_FALSE(nowhere.OpenDatabases());
    EXPECT_FALSE(nowhere.LastError().isEmpty());
}

TEST_F(Opening, DamagedFilesAreNamedAndLeftUntouched) {
    struct Case {
        const char* file;
        QByteArray bytes;
    };
    // The length is given because the 16-byte SQLite header ends in a zero byte, at which the
    // constructor would otherwise stop.
    QByteArray header("SQLite format 3\0", 16);
    // Four ways to be damaged: no header, a right header followed by nonsense, a short text, and a
    // header with too little after it to be a database. The second and fourth pass a check of the
    // first 16 bytes, so looking at the header alone would not refuse them.
    const Case cases[] = {
        {"data.dat", QByteArray(3000, 'x')},
        {"data.dat", header + QByteArray(5000, '\x7f')},
        {"user.dat", QByteArray("not a database at all")},
        {"photo.dat", header + QByteArray(100, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from a sound main database with no user or photo file, and then one
        // file is replaced. The other two therefore cannot be the cause of the failure, and the
        // message has to name the replaced one.
        for (const char* f : {"data.dat", "user.dat", "photo.dat"}) QFile::remove(Base() + "/" + f);
        MakeMain();
        const QString path = Base() + "/" + c.file;
        QFile::remove(path);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        TDM dm;
        EXPECT_FALSE(Open(dm));
        EXPECT_TRUE(dm.LastError().contains(c.file)) << dm.LastError().toStdString();
        // Byte for byte, so a repair, a new header or added tables would all show here.
        EXPECT_EQ(FileBytes(path), c.bytes);
    }
}

// The main database is the publisher's: a file that is not the city's is
// refused, named, and left as it was — not filled with empty tables.
TEST_F(Opening, AMainFileThatIsNotTheCitysIsRefusedAndLeftUntouched) {
    // All three open as valid databases: SQLite takes a file of no bytes as an empty database, the
    // second has foreign tables, and the third has the right tables but no row in Data. The
    // refusal therefore has to rest on the content. The makers return nothing because ASSERT_TRUE
    // can be used only in functions returning void.
    const struct {
        const char* what;
        std::function<void(const QString& path)> make;
    } cases[] = {
        {"an empty file", [](const QString& path) { QFile f(path); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }},
        {"a database of something else",
         [](const QString& path) { Sql(path, {"CREATE TABLE Notes (ID INTEGER, Text TEXT)", "INSERT INTO Notes VALUES (1, 'x')"}); }},
        {"the city's tables without a project record",
         [](const QString& path) { MakePublisherMain(path); Sql(path, {"DELETE FROM Data"}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The backup is deleted as well, so that one left by an earlier case cannot fail the check
        // at the end of this one.
        for (const char* f : {"data.dat", "user.dat", "photo.dat", "data.dat.bak"}) QFile::remove(Base() + "/" + f);
        c.make(MainPath());
        const QByteArray before = FileBytes(MainPath());
        TDM dm;
        EXPECT_FALSE(Open(dm));
        EXPECT_TRUE(dm.LastError().contains("data.dat")) << dm.LastError().toStdString();
        EXPECT_EQ(FileBytes(MainPath()), before);
        EXPECT_FALSE(QFileInfo::exists(MainPath() + ".bak"));
    }
}

// An older city: its project record and map, but tables of this version's
// catalogue missing. It opens, with the missing tables made in its own file
// when that can be written, else in the user's database beside it.
TEST_F(Opening, AnOlderCityLackingCatalogueTablesOpens) {
    // The same older city is opened twice, first where its file can be changed and then where it
    // cannot. The first round expects the dropped tables back in data.dat. The second expects
    // data.dat unchanged and the view served from the user's database.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        if (readOnly && geteuid() == 0) continue;  // rights do not hold for root
        QFile::setPermissions(Base(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const char* f : {"data.dat", "user.dat", "photo.dat", "data.dat.bak"}) QFile::remove(Base() + "/" + f);
        MakeMain();
        {
            TDM photo;  // the photo database made while the folder is writable
            ASSERT_TRUE(Open(photo)) << photo.LastError().toStdString();
        }
        // The opening above made a user database as well. Without this removal it would already be
        // there, and the start under test would not have to make one.
        QFile::remove(UserPath());
        // The tables are dropped after that full opening, which would have made them again, and
        // before the bytes are read, so that the comparison is with the older city.
        Sql(MainPath(), {"DROP TABLE Type_Balkon", "DROP TABLE Type_House"});
        const QByteArray before = FileBytes(MainPath());
        if (readOnly) {
            QFile::setPermissions(MainPath(), QFileDevice::ReadOwner);
            QFile::setPermissions(Base(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        TDM dm;
        ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
        ASSERT_NE(dm.View("Nedvig_Balkon"), nullptr);
        // The view reports which database serves it. That is how the test tells the two outcomes
        // apart without knowing where the fallback file lies.
        const QString holder = dm.View("Nedvig_Balkon")->Database().Path();
        if (readOnly) {
            EXPECT_EQ(FileBytes(MainPath()), before);
            EXPECT_EQ(dm.View("Nedvig_Balkon")->Database().Id(), TDatabaseId::User);
        } else {
            EXPECT_EQ(holder, MainPath());
            EXPECT_TRUE(Structure(MainPath(), TDatabaseId::Main, "Type_Balkon"));
            EXPECT_TRUE(Structure(MainPath(), TDatabaseId::Main, "Type_House"));
        }
        EXPECT_TRUE(dm.View("Nedvig_Balkon")->Active());
        // Both rights are restored for the next round, which deletes and rewrites these files, and
        // for the clearing of the folder.
        QFile::setPermissions(Base(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(MainPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// The user's notes are theirs alone, also in a file left readable by others.
TEST_F(Opening, AnExistingUserDatabaseBecomesOwnerOnly) {
    MakeMain();
    // Setting user_version makes SQLite write a real database file that has no tables yet. The
    // opening thus meets an existing file and not a first start.
    Sql(UserPath(), {"PRAGMA user_version=1"});
    ASSERT_TRUE(QFile::setPermissions(UserPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                     QFileDevice::ReadOther | QFileDevice::WriteOther));
    TDM dm;
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    // Qt reports the rights of the current user in flags of their own beside the owner's, so those
    // are masked out. What remains must be exactly read and write for the owner.
    EXPECT_EQ(QFileInfo(UserPath()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(Opening, NamesAreMatchedWithoutRegardToCase) {
    // Both the folder and the file bear names in another case. On a file system that tells case
    // apart, a lookup by exact name would find neither, and a careless one could put a second
    // data.dat beside the first, which the last check rules out.
    QDir(Folder()).rename("BASE", "base");
    MakePublisherMain(Folder() + "/base/DATA.DAT");
    TDM dm;
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    EXPECT_EQ(QFileInfo(dm.DatabasePath(TDatabaseId::Main)).fileName(), QStringLiteral("DATA.DAT"));
    EXPECT_FALSE(QFileInfo::exists(Folder() + "/base/data.dat"));
}

using Upkeep = DataFolder;

TEST_F(Upkeep, MainWithoutFirstShowIsRestructuredKeepingEveryFirm) {
    // This table departs from the design in three ways: FirstShow is missing, ID numbers itself,
    // and Old is extra. The two rows carry values in kept columns and in the one that goes, so the
    // test can follow both.
    MakeMain({
        "CREATE TABLE Main (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(150), WWW VARCHAR(50), "
        "Email VARCHAR(50), Favorit BOOLEAN, Raiting INTEGER, ReklamaFlag INTEGER, FavoritColor INTEGER, "
        "BannerFirstLoad BOOLEAN, Chosen INTEGER, Statja TEXT, DateModify DATETIME, FlagModify CHAR(1), Old TEXT)",
        "INSERT INTO Main (ID, Name, Raiting, Chosen, Statja, Old) VALUES (7, 'Первая', 2, 1, 'текст', 'x'), "
        "(9, 'Вторая', 0, 0, NULL, 'y')",
    });
    TDM dm;
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    auto s = Structure(MainPath(), TDatabaseId::Main, "Main");
    ASSERT_TRUE(s);
    // Asking the program's own comparison whether anything still differs shows that the
    // restructure reaches the design, so the next start has no reason to repeat it.
    EXPECT_FALSE(DiffersFromDesign(*FindTableDesign("Main"), *s));
    EXPECT_EQ(StoredField(*s, "ID")->Type, TFieldType::Integer);  // the publisher's IDs, no longer numbered
    EXPECT_EQ(StoredField(*s, "Old"), nullptr);  // not designed: dropped with the restructure
    TTableView& firms = dm["MainTable"];
    ASSERT_EQ(firms.RecordCount(), 2);
    // Text, Int and the like read the current record, so Locate must succeed before them.
    ASSERT_TRUE(firms.Locate("ID", 7));
    EXPECT_EQ(firms.Text("Name"), QStringLiteral("Первая"));
    EXPECT_EQ(firms.Int("Raiting"), 2);
    EXPECT_EQ(firms.Text("Statja"), QStringLiteral("текст"));
    // A column added by the restructure is null in the old rows. Bool reads null as false, which
    // is why the first-show view below lists no firm.
    EXPECT_TRUE(firms.IsNull("FirstShow"));
    EXPECT_FALSE(firms.Bool("FirstShow"));
    EXPECT_EQ(dm["MainTable1stShow"].RecordCount(), 0);
    // The file as it was is kept aside until the next good start.
    const QString backup = MainPath() + ".bak";
    ASSERT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(SqlValue(backup, "SELECT Old FROM Main WHERE ID=7").toString(), QStringLiteral("x"));
    // The tables are closed before a second TDM opens the same files. That start finds nothing to
    // change, and a good start of that kind removes the backup.
    dm.SetTablesActive(false);
    TDM next;
    ASSERT_TRUE(Open(next));
    EXPECT_FALSE(QFileInfo::exists(backup));
}

// The program reads the publisher's files only, but an older city in a
// folder it may write is still brought to this version's designs first.
TEST_F(Upkeep, AnOlderCityOpenedReadOnlyIsStillRestructuredWhereItMayBeWritten) {
    MakeMain({"CREATE TABLE Main (ID INTEGER PRIMARY KEY, Name VARCHAR(150), Raiting INTEGER)",
              "INSERT INTO Main (ID, Name, Raiting) VALUES (7, 'Первая', 2)"});
    TDM dm;
    // Set before Open, because the opening decides how the publisher's files are held.
    dm.SetPublisherFilesReadOnly(true);
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    auto s = Structure(MainPath(), TDatabaseId::Main, "Main");
    ASSERT_TRUE(s);
    EXPECT_FALSE(DiffersFromDesign(*FindTableDesign("Main"), *s));
    // The connection ends up read-only although the table was changed during this same opening:
    // the upkeep comes first, and the read-only rule holds for the work after it.
    EXPECT_TRUE(dm.Database(TDatabaseId::Main)->ReadOnly());
    EXPECT_TRUE(dm.Database(TDatabaseId::Photo)->ReadOnly());
    TTableView& firms = dm["MainTable"];
    ASSERT_TRUE(firms.Locate("ID", 7));
    EXPECT_EQ(firms.Text("Name"), QStringLiteral("Первая"));
}

TEST_F(Upkeep, ExtraFieldAloneIsNoDifference) {
    // Everything the design asks for is here, both indexes included, under names made of the
    // table, a dollar sign and the index. Note is the one addition. It stays, while Old in the
    // test before goes, because there the table had to be rebuilt for other reasons.
    MakeMain({
        "CREATE TABLE Town (ID INTEGER, NAME VARCHAR(50), DateModify DATETIME, FlagModify VARCHAR(1), Note TEXT)",
        "CREATE UNIQUE INDEX \"Town$IDINDEX\" ON Town (ID)",
        "CREATE INDEX \"Town$NAMEINDEX\" ON Town (NAME)",
        "INSERT INTO Town VALUES (0, 'Астана', NULL, NULL, 'keep me')",
    });
    TDM dm;
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    EXPECT_EQ(SqlValue(MainPath(), "SELECT Note FROM Town").toString(), QStringLiteral("keep me"));
    EXPECT_FALSE(QFileInfo::exists(MainPath() + ".bak"));
}

TEST_F(Upkeep, DifferencesThatRestructure) {
    struct Case {
        const char* what;
        const char* create;
        const char* index;
    };
    // Each case breaks one rule: the index name, the index fields, a text length of 30 in place of
    // 50, or the type of ID. All carry the extra Note column, which alone is no difference, so its
    // absence afterwards shows that the table was really rebuilt.
    const Case cases[] = {
        {"index of another name", "CREATE TABLE Town (ID INTEGER, NAME VARCHAR(50), DateModify DATETIME, "
                                  "FlagModify VARCHAR(1), Note TEXT)",
         "CREATE INDEX NAMEIDX ON Town (NAME)"},
        {"index on other fields", "CREATE TABLE Town (ID INTEGER, NAME VARCHAR(50), DateModify DATETIME, "
                                  "FlagModify VARCHAR(1), Note TEXT)",
         "CREATE INDEX \"Town$NAMEINDEX\" ON Town (ID)"},
        {"shorter text", "CREATE TABLE Town (ID INTEGER, NAME VARCHAR(30), DateModify DATETIME, "
                         "FlagModify VARCHAR(1), Note TEXT)",
         "CREATE INDEX \"Town$NAMEINDEX\" ON Town (NAME)"},
        {"other type", "CREATE TABLE Town (ID DOUBLE, NAME VARCHAR(50), DateModify DATETIME, "
                       "FlagModify VARCHAR(1), Note TEXT)",
         "CREATE INDEX \"Town$NAMEINDEX\" ON Town (NAME)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {"data.dat", "user.dat", "photo.dat", "data.dat.bak"}) QFile::remove(Base() + "/" + f);
        MakeMain({c.create, "CREATE UNIQUE INDEX \"Town$IDINDEX\" ON Town (ID)", c.index,
                  "INSERT INTO Town VALUES (0, 'Астана', NULL, NULL, 'x'), (1, 'Косшы', NULL, NULL, 'y')"});
        TDM dm;
        ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
        auto s = Structure(MainPath(), TDatabaseId::Main, "Town");
        ASSERT_TRUE(s);
        EXPECT_FALSE(DiffersFromDesign(*FindTableDesign("Town"), *s));
        // The two designed indexes and no more: one under a foreign name has to go with the old
        // table and not stay beside its replacement.
        EXPECT_EQ(s->Indexes.size(), 2u);
        EXPECT_EQ(StoredField(*s, "Note"), nullptr);
        TTableView& towns = dm["TownTable"];
        ASSERT_EQ(towns.RecordCount(), 2);
        EXPECT_EQ(towns.Text("NAME"), QStringLiteral("Астана"));
        EXPECT_TRUE(QFileInfo::exists(MainPath() + ".bak"));
    }
}

// The keys of the result are table names in lower case, and an index is listed by the part of its
// name after the dollar sign: Town$BOTH becomes BOTH. Street's INTEGER PRIMARY KEY adds nothing to
// the list, as SQLite keeps it as the row id without an index.
TEST_F(Upkeep, EveryTablesStructureIsReadAtOnce) {
    MakeMain({"CREATE TABLE Town (ID INTEGER, NAME VARCHAR(50) UNIQUE)",
              "CREATE INDEX \"Town$BOTH\" ON Town (NAME, ID)",
              "CREATE TABLE Street (ID INTEGER PRIMARY KEY, NAME CHAR(50))",
              "CREATE UNIQUE INDEX \"Street$IDINDEX\" ON Street (ID)"});
    TDatabase db(TDatabaseId::Main, MainPath());
    QString why;
    ASSERT_TRUE(db.Open(false, &why)) << why.toStdString();
    const auto all = db.ReadStructures();
    ASSERT_TRUE(all);
    ASSERT_TRUE(all->contains("town") && all->contains("street"));
    const TStoredTable& town = all->at("town");
    ASSERT_EQ(town.Fields.size(), 2u);
    EXPECT_EQ(town.Fields[0].Name, QStringLiteral("ID"));
    EXPECT_EQ(town.Fields[1].Name, QStringLiteral("NAME"));
    // The UNIQUE constraint's own index is not one of the designed kind.
    ASSERT_EQ(town.Indexes.size(), 1u);
    EXPECT_EQ(town.Indexes[0].Name, QStringLiteral("BOTH"));
    // The fields come in the index's order, NAME before ID, not in the table's. An index on the
    // same fields in another order is a different index.
    EXPECT_EQ(town.Indexes[0].Fields, (QStringList{"NAME", "ID"}));
    EXPECT_FALSE(town.Indexes[0].Unique);
    const TStoredTable& street = all->at("street");
    ASSERT_EQ(street.Indexes.size(), 1u);
    EXPECT_EQ(street.Indexes[0].Name, QStringLiteral("IDINDEX"));
    EXPECT_TRUE(street.Indexes[0].Unique);
    // One table alone, named in another case.
    const auto one = db.ReadStructures(QStringLiteral("STREET"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 1u);
    EXPECT_EQ(one->begin()->first, QStringLiteral("street"));
    // An unknown table gives no value, not an empty structure, so a caller can tell a missing
    // table from one without fields.
    EXPECT_FALSE(db.ReadStructure(QStringLiteral("Nowhere")));
}

TEST_F(Upkeep, AFailedRestructureChangesNothing) {
    MakeMain();
    // Two bookmarks of one name cannot take the designed unique name index.
    Sql(UserPath(), {"CREATE TABLE Tabs (Name VARCHAR(30), X DOUBLE, Y DOUBLE, X1 DOUBLE, Y1 DOUBLE, Bitmap TEXT)",
                     "CREATE TABLE MainZamet (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME VARCHAR(20))",
                     "INSERT INTO MainZamet (NAME) VALUES ('группа')",
                     "INSERT INTO Tabs (Name, X) VALUES ('Дом', 1), ('Дом', 2)"});
    TDM dm;
    EXPECT_FALSE(Open(dm));
    // The message has to name the table that could not be brought to its design.
    EXPECT_TRUE(dm.LastError().contains("Tabs")) << dm.LastError().toStdString();
    EXPECT_FALSE(dm["TabTable"].Active());  // nothing opened after a failed upkeep
    EXPECT_TRUE(dm.FirmCache().empty());
    // MainZamet was restructured earlier in the same transaction: rolled back too.
    auto s = Structure(UserPath(), TDatabaseId::User, "MainZamet");
    ASSERT_TRUE(s);
    // 20 is the length the test itself stored. Any other would mean that the change to this table
    // was kept although Tabs failed after it.
    EXPECT_EQ(StoredField(*s, "NAME")->Size, 20);
    EXPECT_EQ(SqlValue(UserPath(), "SELECT count(*) FROM Tabs").toInt(), 2);
    // The files are as they were: no copy of them is left behind.
    for (const QString& path : {MainPath(), UserPath()}) EXPECT_FALSE(QFileInfo::exists(path + ".bak")) << path.toStdString();
}

// A damaged user database is told as damaged, naming the file, and left as
// it is: never opened as if it held no notes.
TEST_F(Upkeep, ADamagedUserDatabaseIsToldAndLeftAlone) {
    MakeMain();
    {
        TDM first;
        ASSERT_TRUE(Open(first));
    }
    // Enough notes for their table to take pages of its own, past the catalogue.
    Sql(UserPath(), {"PRAGMA journal_mode=DELETE", "INSERT INTO MainZamet (NAME) VALUES ('группа')"});
    // Each round stores 400 random bytes as 800 hexadecimal characters, about 32,000 in all, which
    // spreads the notes over many pages. The journal mode was set to DELETE first so that the rows
    // go into the file itself and not into a log beside it.
    for (int i = 0; i < 40; ++i)
        Sql(UserPath(), {"INSERT INTO Zamet (Link, NAME, TEXT) SELECT 1, 'заметка', hex(randomblob(400))"});
    QFile file(UserPath());
    // ReadWrite keeps the content, whereas WriteOnly by itself would empty the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The page size is asked of the file and not assumed, since the damage must cover exactly one
    // whole page. The check after it makes sure that the page hit lies well past the first ones,
    // so the header stays good.
    const qint64 pageSize = SqlValue(UserPath(), "PRAGMA page_size").toLongLong();
    ASSERT_GT(file.size(), pageSize * 6);
    // The last page but one zeroed, as a failing disk leaves it.
    file.seek(file.size() - 2 * pageSize);
    file.write(QByteArray(pageSize, '\0'));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are read after the damage and before the opening, so the last check would catch
    // any write, even one that leaves the notes alone.
    const QByteArray damaged = file.readAll();
    file.close();

    TDM dm;
    EXPECT_FALSE(Open(dm));
    EXPECT_TRUE(dm.LastError().contains(QDir::toNativeSeparators(UserPath()))) << dm.LastError().toStdString();
    // The message must contain the Russian word for damaged, not just report that the opening
    // failed.
    EXPECT_TRUE(dm.LastError().contains("повреждён")) << dm.LastError().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
}

// SetUp opens and closes the databases once, so the tables exist and a test can insert rows with
// plain SQL. Each test then opens a TDM of its own after its inserts, because the caches are
// filled while opening. A failed ASSERT in SetUp keeps the test body from running.
class Caches : public DataFolder {
protected:
    void SetUp() override {
        DataFolder::SetUp();
        MakeMain();
        TDM schema;
        ASSERT_TRUE(Open(schema));
    }
};

TEST_F(Caches, FirmCacheUpperCasesAndJoinsPhonesOfEveryAddress) {
    const std::string longName(150, 'a');
    const std::string insert = "INSERT INTO Main (ID, Name, WWW, Email, Raiting) VALUES "
                               "(1, 'Аптека №1', 'www.apteka.kz', 'info@apteka.kz', 1), "
                               "(2, '" + longName + "', NULL, NULL, 0), (3, 'Без адреса', '', '', 0)";
    // The string behind insert must outlive this call, as the list holds bare pointers. The rows
    // cover a name longer than the cache keeps, null and empty texts, a firm with three addresses
    // and a firm with none.
    Sql(MainPath(), {insert.c_str(),
                     "INSERT INTO Address (ID, Link, Phone, FAX) VALUES "
                     "(10, 1, '8-7172-55-12-34', '55-12-35'), (11, 1, ' 22-33 ', NULL), (12, 1, '44', '5-5'), "
                     "(13, 2, '1', '2')"});
    TDM dm;
    ASSERT_TRUE(Open(dm));
    ASSERT_EQ(dm.FirmCache().size(), 3u);
    // In the firm view's order: rating, then name.
    EXPECT_EQ(dm.FirmCache()[0].ID, 2);
    // Of the 150 letters stored, 128 are kept, in upper case.
    EXPECT_EQ(dm.FirmCache()[0].Name, QString(128, 'A'));
    EXPECT_EQ(dm.FirmCache()[0].Phones, QStringLiteral(" 1 2"));
    EXPECT_EQ(dm.FirmCache()[1].ID, 3);
    EXPECT_EQ(dm.FirmCache()[1].Phones, QString());
    const TTypeMainTable& a = dm.FirmCache()[2];
    EXPECT_EQ(a.Name, QStringLiteral("АПТЕКА №1"));
    EXPECT_EQ(a.Web, QStringLiteral("WWW.APTEKA.KZ"));
    EXPECT_EQ(a.Email, QStringLiteral("INFO@APTEKA.KZ"));
    // Each number loses its dashes and blanks and is put after one space, phone before fax,
    // address by address: 10 gives " 87172551234 551235", 11 gives " 2233" and a lone space for
    // its missing fax, 12 gives " 44 55". That lone space is the double gap in the middle.
    EXPECT_EQ(a.Phones, QStringLiteral(" 87172551234 551235 2233  44 55"));
}

TEST_F(Caches, FirmCachePhonesStopAt255Characters) {
    Sql(MainPath(), {"INSERT INTO Main (ID, Name) VALUES (1, 'x')"});
    // One address adds two numbers of seven digits with a space before each, 16 characters, so
    // thirty make 480. The limit of 255 falls after fifteen whole addresses, 240 characters, and
    // 15 more, which cuts the last digit off a fax. The temporary string lives until Sql returns,
    // so its pointer holds for the call.
    for (int i = 0; i < 30; ++i)
        Sql(MainPath(), {("INSERT INTO Address (ID, Link, Phone, FAX) VALUES (" + std::to_string(100 + i) +
                          ", 1, '1234567', '7654321')").c_str()});
    TDM dm;
    ASSERT_TRUE(Open(dm));
    ASSERT_EQ(dm.FirmCache().size(), 1u);
    EXPECT_EQ(dm.FirmCache()[0].Phones.size(), 255);
    EXPECT_TRUE(dm.FirmCache()[0].Phones.startsWith(" 1234567 7654321 1234567"));
}

// The rows try the limits one by one. Category 10 has a lower limit of 50 and an upper one of 0,
// which means none. 11 is inside its range at times but flagged hidden. 12 is bounded on both
// sides. 13 has an upper limit so near zero that it counts as none too.
TEST_F(Caches, CategoryVisibilityFollowsScaleRangesAndFlags) {
    Sql(MainPath(), {"INSERT INTO MapKateg (ID, MinScale, MaxScale, Visible, MouseEvent) VALUES "
                     "(10, 50, 0, 1, 1), (11, 0, 100, 0, 0), (12, 100, 200, 1, 0), (13, 0, 0.00005, 1, 1)"});
    TDataMap map;
    TDM dm(&map);
    int redraws = 0;
    // The hook is set before Open so that redraws during the opening are counted: one for the
    // whole of it, not one for each category.
    dm.OnMapRedraw = [&] { ++redraws; };
    ASSERT_TRUE(Open(dm));
    EXPECT_EQ(redraws, 1);
    // Stored flags first.
    EXPECT_TRUE(map.IsCategoryVisible(10));
    EXPECT_FALSE(map.IsCategoryVisible(11));
    // Clickability from the table, and the host's own markers.
    EXPECT_TRUE(map.IsCategoryClickable(10));
    EXPECT_FALSE(map.IsCategoryClickable(11));
    EXPECT_FALSE(map.IsCategoryClickable(12));
    // None of these codes has a row in MapKateg, so their being clickable cannot come from the
    // table.
    for (int32_t code : {400000, 400001, 400003}) EXPECT_TRUE(map.IsCategoryClickable(code));
    ASSERT_EQ(dm.CategoryScales.size(), 4u);

    struct Step {
        double scale;
        bool c10, c11, c12, c13;
    };
    // Both limits belong to the range: 10 appears at exactly 50, and 12 shows at 100 and at 200
    // but not at 200.1. Category 11 stays hidden at 50 and 100, inside its range, because its
    // stored flag wins. 13 is visible throughout.
    const Step steps[] = {
        {49.9, false, false, false, true}, {50, true, false, false, true},   {100, true, false, true, true},
        {200, true, false, true, true},    {200.1, true, false, false, true}, {999999, true, false, false, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.scale);
        dm.UpdateCategoryScaleVisibility(s.scale);
        EXPECT_EQ(map.IsCategoryVisible(10), s.c10);
        EXPECT_EQ(map.IsCategoryVisible(11), s.c11);
        EXPECT_EQ(map.IsCategoryVisible(12), s.c12);
        EXPECT_EQ(map.IsCategoryVisible(13), s.c13);
        EXPECT_TRUE(map.IsCategoryVisible(14));  // not in the table: untouched
    }
}

// A user who never chose draws smooth: the settings table is empty at first.
TEST_F(Caches, DrawingIsSmoothUntilTheUserChoosesTheFastOne) {
    TDataMap map;
    TDM dm(&map);
    ASSERT_TRUE(Open(dm));
    // The settings table has no row yet, so this value is the default and not something stored.
    EXPECT_TRUE(dm.Alias());
    dm.ApplyProjectSettings();
    EXPECT_TRUE(map.Options.UseGDIPlus);
    EXPECT_EQ(map.Options.AntiAliasing, kSmoothingHighQuality);
    dm.SetAlias(false);
    EXPECT_FALSE(dm.Alias());
    // The choice reaches the map's options through ApplyProjectSettings, so it is called again
    // after the change.
    dm.ApplyProjectSettings();
    EXPECT_FALSE(map.Options.UseGDIPlus);
}

TEST_F(Caches, ProjectSettingsReachTheMapAndGoBack) {
    Sql(MainPath(), {"DELETE FROM Data", "INSERT INTO Data (PointX, PointY, Scale, MinScaleAddress, MinScale3D, FindScale, View3DAngle, "
                     "ColorBackground, TimeBlink, ObjectView, View3D, MinScale, MaxScale) VALUES "
                     "(10, 20, 250, 150, 400, 800, 390, 12345, 5, 2, 1, 10, 3000)"});
    TDataMap map;
    TDM dm(&map);
    int32_t background = 0;
    // Both hooks work on one variable, which stands in for the host's colour. Applying the
    // settings writes it and saving reads it, so the 777 assigned further down is what gets saved.
    dm.OnSetBackgroundColor = [&](int32_t c) { background = c; };
    dm.OnGetBackgroundColor = [&] { return background; };
    ASSERT_TRUE(Open(dm));
    dm.SetAlias(true);
    dm.ApplyProjectSettings();
    EXPECT_EQ(background, 12345);
    EXPECT_EQ(map.Options.MinScaleAddress, 150);
    EXPECT_EQ(map.Options.MinScale3D, 400);
    // The stored 390 comes out as 30: a full turn of 360 is taken off.
    EXPECT_EQ(map.Options.View3DAngle, 30);
    EXPECT_TRUE(map.Options.View3D);
    EXPECT_EQ(map.Options.ObjectView, 2);
    EXPECT_TRUE(map.Options.UseGDIPlus);
    EXPECT_EQ(map.Options.AntiAliasing, kSmoothingHighQuality);
    // TimeBlink is kept in seconds and the interval is given in milliseconds, so 5 becomes 5000.
    EXPECT_EQ(dm.BlinkIntervalMs(), 5000);
    EXPECT_TRUE(dm.AliasCopy());
    dm.SetAlias(false);
    dm.ApplyProjectSettings();
    EXPECT_FALSE(map.Options.UseGDIPlus);
    EXPECT_EQ(map.Options.AntiAliasing, kSmoothingNone);

    // Two options are changed on a copy that is then put back whole, so the rest keep the values
    // just applied. Saving can then tell what the user changed from what is still the publisher's.
    tMpxMapOptions o = map.Options;
    o.ObjectView = 7;
    o.MinScaleAddress = 333;
    map.SetOptions(o);
    background = 777;
    const QByteArray publisher = FileBytes(MainPath());
    ASSERT_TRUE(dm.SaveProjectSettings());
    // The user's values go to the user's file and are read over the publisher's record.
    EXPECT_EQ(SqlValue(UserPath(), "SELECT ObjectView FROM Settings").toInt(), 7);
    EXPECT_EQ(SqlValue(UserPath(), "SELECT MinScaleAddress FROM Settings").toDouble(), 333);
    EXPECT_EQ(SqlValue(UserPath(), "SELECT ColorBackground FROM Settings").toInt(), 777);
    // The publisher's own value is not copied: a later release may change it.
    EXPECT_TRUE(SqlValue(UserPath(), "SELECT MinScale3D IS NULL FROM Settings").toBool());
    EXPECT_EQ(FileBytes(MainPath()), publisher);
    // The merged record: 7, 333 and 777 come from the user's file, while 400, 250 and 3000 were
    // not changed and come from the publisher's.
    const TProjectRecord p = dm.Project();
    EXPECT_EQ(p.ObjectView, 7);
    EXPECT_EQ(p.MinScaleAddress, 333);
    EXPECT_EQ(p.ColorBackground, 777);
    EXPECT_EQ(p.MinScale3D, 400);
    EXPECT_EQ(p.Scale, 250);
    EXPECT_EQ(p.MaxScale, 3000);
}

TEST_F(Caches, TheMapItsSizeTheStreamAndTheSettingsComeFromOneProjectRecord) {
    // Rows stored in an order other than their row ids', or listed in
    // another order by an index on the map: every reader takes the record
    // with the lowest row id, the map and the settings alike.
    const struct {
        // SQL promises no order without ORDER BY, and SQLite may walk an index in place of the
        // table. It sorts null before any blob and 01 before ff, so in the indexed cases the wrong
        // row would come first. The right one has the name "chosen" and scale 300.
        const char* name;
        std::initializer_list<const char*> statements;
        QByteArray map;  // the chosen record's; empty: it has none
    } cases[] = {
        {"inserted after a later row id",
         {"INSERT INTO Data (rowid, DATA, NAMEPROJECT, Scale) VALUES (9, x'aaaa', 'other', 900)",
          "INSERT INTO Data (rowid, DATA, NAMEPROJECT, Scale) VALUES (3, x'bbbb', 'chosen', 300)"},
         QByteArray::fromHex("bbbb")},
        {"an index on the map lists another row first",
         {"CREATE INDEX MapOrder ON Data (DATA)",
          "INSERT INTO Data (rowid, DATA, NAMEPROJECT, Scale) VALUES (1, x'ff01', 'chosen', 300)",
          "INSERT INTO Data (rowid, DATA, NAMEPROJECT, Scale) VALUES (2, x'0102', 'other', 900)"},
         QByteArray::fromHex("ff01")},
        {"an index on the map lists a row without one first",
         {"CREATE INDEX MapOrder ON Data (DATA)",
          "INSERT INTO Data (rowid, DATA, NAMEPROJECT, Scale) VALUES (1, x'ff01', 'chosen', 300)",
          "INSERT INTO Data (rowid, DATA, NAMEPROJECT, Scale) VALUES (2, NULL, 'other', 900)"},
         QByteArray::fromHex("ff01")},
        {"the chosen record has no map",
         {"INSERT INTO Data (rowid, DATA, NAMEPROJECT, Scale) VALUES (4, x'0102', 'other', 900)",
          "INSERT INTO Data (rowid, DATA, NAMEPROJECT, Scale) VALUES (2, NULL, 'chosen', 300)"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is dropped as well as the rows, because it would outlive the DELETE and shape
        // the next case.
        Sql(MainPath(), {"DELETE FROM Data", "DROP INDEX IF EXISTS MapOrder"});
        Sql(MainPath(), c.statements);
        {
            TDataMap map;
            TDM dm(&map);
            ASSERT_TRUE(Open(dm));
            const TProjectRecord p = dm.Project();
            EXPECT_EQ(p.NameProject, QStringLiteral("chosen"));
            EXPECT_EQ(p.Scale, 300);
            EXPECT_EQ(dm.MapBlob(), c.map);
            // In the last case the other record does have a map, and the project still counts as
            // incomplete: the map is not fetched from another row when the chosen one has none.
            EXPECT_EQ(dm.ProjectComplete(), !c.map.isEmpty());
            // The user's settings are read over that same record, and written into none.
            map.Options.ObjectView = 7;
            ASSERT_TRUE(dm.SaveProjectSettings());
            EXPECT_EQ(dm.Project().ObjectView, 7);
            EXPECT_EQ(dm.Project().Scale, 300);
        }
        EXPECT_EQ(SqlValue(MainPath(), "SELECT count(*) FROM Data WHERE ObjectView = 7").toInt(), 0);
    }
}

TEST_F(Caches, ListPicturesTakeBannersOfEveryPictureKind) {
    // At 4 by 3 the picture differs in size from the one-pixel GIF, so the sizes checked later
    // tell which banner came out under which name. Sizes are compared and not pixels, as JPEG does
    // not keep those exactly.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    auto encode = [&](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    // The smallest GIF: one white pixel.
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c000000000100010000"
                                               "02024401003b");
    TDM writer;
    ASSERT_TRUE(Open(writer));
    TTableView& adverts = writer["ReklamaTable1"];
    // Six adverts with IDs 1 to 6. The first three are good pictures with the flag set. The fourth
    // has its flag at 0, the fifth has no bytes and the sixth cannot be decoded, so #4, #5 and #6
    // must be missing from the list.
    const std::vector<std::pair<QByteArray, int>> rows = {
        {encode("BMP"), 1}, {encode("JPEG"), 1}, {gif, 1}, {encode("BMP"), 0}, {QByteArray(), 1}, {"junk", 1}};
    for (size_t i = 0; i < rows.size(); ++i) {
        adverts.Append();
        adverts.SetValue("ID", static_cast<int>(i + 1));
        adverts.SetBytes("Banner", rows[i].first);
        adverts.SetValue("fBanner", rows[i].second);
        ASSERT_TRUE(adverts.Post());
    }
    writer.SetTablesActive(false);

    TDM dm;
    // The base picture is set before Open, since the list is put together while opening and takes
    // it in beside the banners.
    dm.BasePictures["phone"] = image;
    ASSERT_TRUE(Open(dm));
    QStringList names;
    for (const auto& [name, picture] : dm.ListPictures) names << name;
    EXPECT_EQ(names, (QStringList{"#1", "#2", "#3", "phone"}));
    EXPECT_EQ(dm.ListPictures["#2"].size(), QSize(4, 3));
    EXPECT_EQ(dm.ListPictures["#3"].size(), QSize(1, 1));
    // Filling the list must leave the view as it was: no filter and all six adverts in sight,
    // including those without a usable banner.
    EXPECT_EQ(dm["ReklamaTable1"].FilterText(), QString());
    EXPECT_EQ(dm["ReklamaTable1"].RecordCount(), 6);
}

TEST_F(Caches, ShowAllFirmsListsEveryFirmInStoredOrder) {
    Sql(MainPath(), {"INSERT INTO Main (ID, Name, Raiting) VALUES (5, 'b', 0), (3, 'a', 9), (8, 'c', 1)"});
    TDM dm;
    ASSERT_TRUE(Open(dm));
    // This is the order of insertion. Sorting by ID would give 3, 5, 8, by name 3, 5, 8 as well,
    // and by rating 5, 8, 3, so none of those can pass for it.
    EXPECT_EQ(dm.ResultIDs.Ids(), (std::vector<int32_t>{5, 3, 8}));
    dm.PrefilterIDs.Assign({8});
    // With the filter on, the search view shows the firms listed in PrefilterIDs, here firm 8
    // alone.
    TTableView& search = dm["MainSearsh"];
    search.SetFiltered(true);
    EXPECT_EQ(search.RecordCount(), 1);
    dm.SelectAddonInfo(42);
    EXPECT_EQ(dm["AddonTable"].FilterText(), QStringLiteral("ID=42"));
}

}  // namespace
}  // namespace urbis::data

namespace urbis::data {
namespace {

// Favourites are the user's: kept in user.dat, never in the publisher's
// file; those an older version marked in Main.Chosen are carried over once.
TEST_F(Opening, FavouritesLiveInTheUsersDatabaseAndAreCarriedOverOnce) {
    MakeMain();
    // One firm is marked, one has 0 and one null, and just the value above zero counts as a
    // favourite.
    Sql(MainPath(), {"INSERT INTO Main (ID, Name, Chosen) VALUES (1, 'А', 1), (2, 'Б', 0), (3, 'В', NULL)"});
    const QByteArray publisher = FileBytes(MainPath());
    {
        TDM dm;
        ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
        EXPECT_EQ(dm.FavouriteIDs.Ids(), (std::vector<int32_t>{1}));
        ASSERT_TRUE(dm.AddFavourite(3));
        // Firm 1 is removed from the favourites while Main.Chosen still marks it. If the next
        // start carried the marks over again, it would list 1 and 3. The expected answer is 3
        // alone.
        ASSERT_TRUE(dm.RemoveFavourite(1));
    }
    TDM dm;
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    // Once carried over, the publisher's mark does not come back.
    EXPECT_EQ(dm.FavouriteIDs.Ids(), (std::vector<int32_t>{3}));
    EXPECT_EQ(FileBytes(MainPath()), publisher);
}


// The user's settings over a city installed read-only: stored in the user's
// database (in the user's folder, since the city's cannot be written), in
// force at the next opening, and the publisher's files unchanged to the byte.
TEST_F(ReadOnlyData, SettingsAreTheUsersAndTheCityFilesStayAsPublished) {
    MakeMain({"CREATE TABLE Data (DATA blob, FindScale float, TimeBlink int, Clues bool, Scale float, ColorSearch int)",
              "INSERT INTO Data (FindScale, TimeBlink, Clues, Scale, ColorSearch) VALUES (500, 3, 0, 250, 255)"});
    {
        TDM dm;
        ASSERT_TRUE(Open(dm));  // makes every table while it can
    }
    QFile::remove(UserPath());
    Lock();
    // Read after the preparing start has made its changes to the tables, so the comparison at the
    // end covers the read-only openings and nothing earlier.
    const QByteArray main = FileBytes(MainPath()), photo = FileBytes(PhotoPath());
    // Both openings go through this helper, so neither can forget the read-only flag, which has to
    // be set before Open.
    auto open = [&](TDM& dm) {
        dm.SetPublisherFilesReadOnly(true);
        return Open(dm);
    };
    {
        TDM dm;
        ASSERT_TRUE(open(dm)) << dm.LastError().toStdString();
        EXPECT_TRUE(dm.Database(TDatabaseId::Main)->ReadOnly());
        EXPECT_TRUE(dm.Database(TDatabaseId::Photo)->ReadOnly());
        // Even where the file's rights would let it (a run as root), the record is not written.
        TTableView* record = dm.ProjectRecord();
        ASSERT_NE(record, nullptr);
        record->Edit();
        record->SetValue(QStringLiteral("FindScale"), 600);
        EXPECT_FALSE(record->Post());
        // The refused Post leaves the edit pending, so it is cancelled before the settings are
        // read.
        record->Cancel();
        QString why;
        ASSERT_TRUE(dm.SetUserSettings({{"FindScale", 900}, {"TimeBlink", 2}, {"Clues", true}, {"Alias", false}}, &why))
            << why.toStdString();
        EXPECT_EQ(dm.Project().FindScale, 900);
    }
    TDM dm;
    ASSERT_TRUE(open(dm)) << dm.LastError().toStdString();
    EXPECT_EQ(dm.DatabasePath(TDatabaseId::User), UserCopy());
    const TProjectRecord p = dm.Project();
    EXPECT_EQ(p.FindScale, 900);
    EXPECT_EQ(p.TimeBlink, 2);
    EXPECT_TRUE(p.Clues);
    EXPECT_FALSE(dm.Alias());
    EXPECT_EQ(p.Scale, 250);         // the publisher's, never set by the user
    EXPECT_EQ(p.ColorSearch, 255);
    const auto user = dm.UserSettings();
    // Exactly the four values set above, Alias among them. The user's store holds no copies of the
    // publisher's other settings, and the two lines after this show 500 kept beside the 900 in
    // force.
    EXPECT_EQ(user.size(), 4u);
    EXPECT_EQ(dm.PublisherSettings().at("FindScale").toDouble(), 500);
    EXPECT_EQ(dm.Settings().at("FindScale").toDouble(), 900);
    EXPECT_EQ(FileBytes(MainPath()), main);
    EXPECT_EQ(FileBytes(PhotoPath()), photo);
    EXPECT_FALSE(QFileInfo::exists(UserPath()));
}

// A value set back to the publisher's is the publisher's again: the user
// then follows a new release of the city there.
TEST_F(Opening, ASettingSetBackToThePublishersFollowsTheNextRelease) {
    MakeMain({"CREATE TABLE Data (DATA blob, FindScale float, TimeBlink int)",
              "INSERT INTO Data (FindScale, TimeBlink) VALUES (500, 3)"});
    {
        TDM dm;
        ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
        ASSERT_TRUE(dm.SetUserSettings({{"FindScale", 800}, {"TimeBlink", 4}}));
        // 500 equals the publisher's value, so the user's 800 is taken out and not replaced by a
        // stored 500. After the release FindScale therefore follows to 700, while TimeBlink keeps
        // the user's 4 over the new 5.
        ASSERT_TRUE(dm.SetUserSettings({{"FindScale", 500.0}}));
    }
    Sql(MainPath(), {"UPDATE Data SET FindScale=700, TimeBlink=5"});  // the next release
    TDM dm;
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    EXPECT_EQ(dm.Project().FindScale, 700);
    EXPECT_EQ(dm.Project().TimeBlink, 4);
}

// Settings from the dialog or a command line are checked as the dialog
// bounds them; a bad one stores nothing of the lot.
TEST_F(Opening, SettingsAreCheckedAndStoredAllOrNone) {
    // The pairs sit on the limits: TimeBlink takes 5 but not 6 or 0, ObjectView 10 but not 11.
    // Names match without case. Colours may be hexadecimal, and 16777216 is one more than 24 bits
    // can hold. A flag takes true or 0 but not yes or 2, an angle must be whole, and a scale must
    // be a number above zero.
    const struct {
        const char* name;
        QVariant value;
        QVariant stored;  // invalid: refused
    } cases[] = {
        {"TimeBlink", QStringLiteral("5"), 5},
        {"timeblink", QStringLiteral("3"), 3},
        {"TimeBlink", QStringLiteral("6"), {}},
        {"TimeBlink", 0, {}},
        {"Bogus", QStringLiteral("1"), {}},
        {"FindScale", QStringLiteral("0"), {}},
        {"FindScale", QStringLiteral("-5"), {}},
        {"FindScale", QStringLiteral("abc"), {}},
        {"FindScale", QStringLiteral("nan"), {}},
        {"FindScale", QStringLiteral("1234.5"), 1234.5},
        {"ColorSearch", QStringLiteral("0x0000FF"), 255},
        {"ColorSearch", QStringLiteral("16777216"), {}},
        {"ColorSearch", QStringLiteral("-1"), {}},
        {"Fly", QStringLiteral("true"), true},
        {"Fly", QStringLiteral("0"), false},
        {"Fly", QStringLiteral("yes"), {}},
        {"Fly", 2, {}},
        {"View3DAngle", QStringLiteral("45.5"), {}},
        {"View3DAngle", QStringLiteral("90"), 90},
        {"ObjectView", 11, {}},
        {"ObjectView", 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value.toString().toStdString());
        QString why;
        const QVariant v = CheckedSetting(QString::fromLatin1(c.name), c.value, &why);
        EXPECT_EQ(v.isValid(), c.stored.isValid());
        // Both sides are compared as numbers, so a flag, a whole number and a fraction can share
        // one column of expected values.
        if (c.stored.isValid()) EXPECT_EQ(v.toDouble(), c.stored.toDouble());
        else EXPECT_FALSE(why.isEmpty());
    }
    MakeMain();
    TDM dm;
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    QString why;
    // FindScale is good and TimeBlink is not. The call must store neither, and the reason must
    // name the one at fault.
    EXPECT_FALSE(dm.SetUserSettings({{"FindScale", 900}, {"TimeBlink", 9}}, &why));
    EXPECT_TRUE(why.contains("TimeBlink")) << why.toStdString();
    EXPECT_TRUE(dm.UserSettings().empty());
}

// Two processes storing settings at once: each waits for the other, both
// values are kept, in the one row.
TEST_F(Opening, TwoWritersOfTheSettingsKeepBothValues) {
    MakeMain();
    // Two TDM objects with their own connections play the two processes. Both are open before
    // either writes, so second has not seen the 700 at its opening. Were it to store the whole set
    // it had read then, that value would be lost.
    TDM first, second;
    ASSERT_TRUE(Open(first)) << first.LastError().toStdString();
    ASSERT_TRUE(Open(second)) << second.LastError().toStdString();
    ASSERT_TRUE(first.SetUserSettings({{"FindScale", 700}}));
    ASSERT_TRUE(second.SetUserSettings({{"TimeBlink", 4}, {"Alias", false}}));
    EXPECT_EQ(first.Project().TimeBlink, 4);  // read from the file, not from a copy
    EXPECT_FALSE(first.Alias());
    EXPECT_EQ(SqlValue(UserPath(), "SELECT count(*) FROM Settings").toInt(), 1);
    TDM third;
    ASSERT_TRUE(Open(third));
    EXPECT_EQ(third.Project().FindScale, 700);
    EXPECT_EQ(third.Project().TimeBlink, 4);
}

#ifdef URBIS_CLI
// Scripts read and set the same settings: the ones in force, the
// publisher's and the user's as JSON; a bad name or value is a mistake
// (status 2) that stores nothing.
TEST_F(Opening, TheCommandLineShowsAndSetsTheUsersSettings) {
    MakeMain({"CREATE TABLE Data (DATA blob, FindScale float, TimeBlink int, View3D bool)",
              "INSERT INTO Data (FindScale, TimeBlink, View3D) VALUES (500, 3, 1)"});
    {
        // This opening makes the missing tables and brings Data to its design. Without it the
        // program under test might change the file, and the bytes taken next would not match at
        // the end.
        TDM dm;
        ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    }
    const QByteArray publisher = FileBytes(MainPath());
    // The child process gets its data home pointed at the test's fallback folder, so it cannot
    // touch the settings of whoever runs the tests. Output that is not JSON gives an empty object,
    // on which the later checks fail. The exit status is stored only when asked for.
    auto run = [&](const QStringList& args, int* status = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", UserFallback());
        p.setProcessEnvironment(env);
        p.start(URBIS_CLI, QStringList{"settings", Folder()} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        if (status) *status = p.exitCode();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    };
    int status = -1;
    // The name is given in lower case and Alias as 0, while the answer has the designed spelling
    // and a real JSON false. TimeBlink is not set, so the settings in force show the publisher's
    // 3.
    const QJsonObject set = run({"--set", "findscale=900", "--set", "View3D=false", "--set", "Alias=0"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(set["settings"]["FindScale"].toDouble(), 900);
    EXPECT_EQ(set["settings"]["TimeBlink"].toInt(), 3);
    EXPECT_EQ(set["settings"]["View3D"], QJsonValue(false));
    EXPECT_EQ(set["settings"]["Alias"], QJsonValue(false));
    EXPECT_EQ(set["publisher"]["FindScale"].toDouble(), 500);
    EXPECT_EQ(set["publisher"]["View3D"], QJsonValue(true));
    // QJsonObject lists its keys sorted, so the order here is alphabetical and not that of the
    // command line.
    EXPECT_EQ(set["user"].toObject().keys(), (QStringList{"Alias", "FindScale", "View3D"}));
    // In turn: a value out of range, a text for a number, an unknown name, no equals sign, no
    // name, and a word that is not a flag. A good TimeBlink=4 stands before each of them, so
    // storing as the arguments are read would leave a trace.
    for (const char* bad : {"TimeBlink=9", "FindScale=abc", "Nope=1", "FindScale", "=3", "Fly=maybe"}) {
        run({"--set", "TimeBlink=4", "--set", bad}, &status);
        EXPECT_EQ(status, 2) << bad;
    }
    const QJsonObject shown = run({}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown["settings"]["TimeBlink"].toInt(), 3);  // nothing of a refused line was stored
    TDM dm;
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    EXPECT_EQ(dm.Project().FindScale, 900);
    EXPECT_FALSE(dm.Project().View3D);
    EXPECT_FALSE(dm.Alias());
    EXPECT_EQ(FileBytes(MainPath()), publisher);
}
#endif

}  // namespace
}  // namespace urbis::data
