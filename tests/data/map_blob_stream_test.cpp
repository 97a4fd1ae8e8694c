// The map blob read in pieces over a connection of its own.
#include <gtest/gtest.h>

#include <QFile>

#include <memory>

#include "data/map_blob_stream.h"
#include "data_fixture.h"

namespace urbis::data::testing {
namespace {

QByteArray ReadAll(TMapBlobStream& stream) {
    QByteArray all;
    for (auto piece = stream.Next(); !piece.empty(); piece = stream.Next())
        all.append(reinterpret_cast<const char*>(piece.data()), static_cast<qsizetype>(piece.size()));
    return all;
}

using MapBlobStream = DataFolder;

TEST_F(MapBlobStream, ReadsTheFirstProjectRecordsMapWhole) {
    // Larger than one piece, and a second record that must not be read.
    MakeMain({"CREATE TABLE Data (DATA blob, NAMEPROJECT text)",
              "INSERT INTO Data VALUES (randomblob(700000), 'first')",
              "INSERT INTO Data VALUES (randomblob(1000), 'second')"});
    const QByteArray expected = SqlValue(MainPath(), "SELECT DATA FROM Data WHERE NAMEPROJECT = 'first'").toByteArray();
    ASSERT_EQ(expected.size(), 700000);
    TMapBlobStream stream(MainDatabasePath(Folder()));
    EXPECT_EQ(stream.Size(), 700000u);
    EXPECT_EQ(ReadAll(stream), expected);
    EXPECT_FALSE(stream.Failed());
    EXPECT_TRUE(stream.Next().empty());
}

TEST_F(MapBlobStream, NothingToReadGivesAnEmptyStream) {
    const struct {
        const char* name;
        std::initializer_list<const char*> statements;
    } cases[] = {
        {"no project table", {"CREATE TABLE Other (x int)"}},
        {"no project record", {"CREATE TABLE Data (DATA blob)"}},
        {"first record without a map", {"CREATE TABLE Data (DATA blob)", "INSERT INTO Data VALUES (NULL)",
                                        "INSERT INTO Data VALUES (randomblob(100))"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(MainPath());
        MakeMain(c.statements);
        TMapBlobStream stream(MainDatabasePath(Folder()));
        EXPECT_EQ(stream.Size(), 0u);
        EXPECT_TRUE(stream.Next().empty());
    }
}

TEST_F(MapBlobStream, MissingOrDamagedFileGivesAnEmptyStreamAndIsLeftAlone) {
    {
        TMapBlobStream stream(MainPath());
        EXPECT_EQ(stream.Size(), 0u);
        EXPECT_FALSE(QFile::exists(MainPath()));  // read-only: never created
    }
    QFile file(MainPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'x'));
    file.close();
    TMapBlobStream stream(MainPath());
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_TRUE(stream.Next().empty());
    EXPECT_EQ(QFileInfo(MainPath()).size(), 5000);
}

TEST_F(MapBlobStream, TheOpeningLetsAReaderFinishBeforeItChangesTables) {
    // A main database whose tables must be made and brought to their
    // designs, while its map is being read over a connection of its own.
    MakeMain({"CREATE TABLE Data (DATA blob)", "INSERT INTO Data VALUES (randomblob(300000))"});
    auto reader = std::make_unique<TMapBlobStream>(MainDatabasePath(Folder()));
    ASSERT_GT(reader->Size(), 0u);
    ASSERT_FALSE(reader->Next().empty());
    {
        TDM dm;  // nobody waits for the reader: the changes cannot be written
        EXPECT_FALSE(Open(dm));
    }
    int calls = 0;
    TDM dm;
    dm.OnBeforeSchemaChange = [&] {
        ++calls;
        reader.reset();
    };
    ASSERT_TRUE(Open(dm)) << dm.LastError().toStdString();
    EXPECT_EQ(calls, 1);
    dm.SetTablesActive(false);
    TDM again;
    again.OnBeforeSchemaChange = [&] { ++calls; };
    ASSERT_TRUE(Open(again));
    EXPECT_EQ(calls, 1);  // nothing left to change
    EXPECT_EQ(TMapBlobStream(MainDatabasePath(Folder())).Size(), 300000u);
}

}  // namespace
}  // namespace urbis::data::testing
