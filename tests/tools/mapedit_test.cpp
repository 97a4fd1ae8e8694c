// The map editor's window and document on the offscreen platform: saving and
// reopening in each form, the copy kept before a project record is
// rewritten, interrupted saves, the property panel with the undo history,
// the raster underlay, and closing a changed map.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <span>

#include "editor_window.h"
#include "map/model/cp1251.h"
#include "map/model/map_stream.h"
#include "map/render/text_measurer.h"
#include "sample_city.h"

namespace urbis::mapedit {
namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened reads as an empty array, the same result as an empty file, so
// callers compare the bytes with ones they know.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Succeeds only when every byte was accepted: QFile::write returns the count it took, so a short
// write counts as a failure along with a file that does not open.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The bytes are copied, so the array stays valid after a temporary vector, such as the one
// DeflateRaw returns, is gone.
QByteArray AsArray(const std::vector<uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

// A data folder whose data.dat holds two project rows: the first stored is
// the project record, the second must never be touched.
bool MakeDataFolder(const QString& folder, const QByteArray& blob) {
    // SQLite creates a missing database file when it is opened but not a missing folder, so BASE
    // has to exist first. mkpath makes the parent folder too, and succeeds if both are already
    // there.
    if (!QDir().mkpath(folder + QStringLiteral("/BASE"))) return false;
    bool ok = false;
    {
        // The connection and its query live in this inner block so that both are destroyed before
        // removeDatabase. Qt warns of a connection still in use, and its queries stop working, if
        // it is removed while objects refer to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(folder + QStringLiteral("/BASE/data.dat"));
        ok = db.open();
        QSqlQuery q(db);
        // Each step runs only if the ones before it succeeded, so the first failure skips the rest
        // and is what the function returns, while the close and the removal below still happen.
        ok = ok && q.exec(QStringLiteral("CREATE TABLE \"Data\" (\"NAMEPROJECT\" TEXT, \"DATA\" BLOB, \"PointX\" REAL, "
                                         "\"PointY\" REAL, \"Scale\" REAL, \"ColorBackground\" INTEGER)"));
        ok = ok && q.prepare(QStringLiteral("INSERT INTO \"Data\" VALUES (?, ?, 500, 500, 100, 16777215)"));
        // One prepared statement serves both rows: the values are bound by position anew before
        // each exec. Insertion order gives the project record the lower rowid, and StoredRows
        // relies on that order.
        for (const QByteArray& b : {blob, QByteArray("second row")}) {
            q.addBindValue(QStringLiteral("city"));
            q.addBindValue(b);
            ok = ok && q.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

// The DATA column of each row, in stored order.
std::vector<QByteArray> StoredRows(const QString& folder) {
    // Stays empty when the database does not open, so a test that needs the rows checks their
    // number before it indexes them.
    std::vector<QByteArray> rows;
    {
        // As in MakeDataFolder, the inner block ends the connection and the query before the name
        // is removed. Each helper has a connection name of its own and frees it on the way out, so
        // it can be called again.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(folder + QStringLiteral("/BASE/data.dat"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT \"DATA\" FROM \"Data\" ORDER BY rowid"));
            while (q.next()) rows.push_back(q.value(0).toByteArray());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return rows;
}

// Runs one statement on the fixture's database from outside the editor, for example to plant a
// trigger before a save. False means that either the open or the statement failed.
bool RunSql(const QString& folder, const QString& statement) {
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sql"));
        db.setDatabaseName(folder + QStringLiteral("/BASE/data.dat"));
        ok = db.open() && QSqlQuery(db).exec(statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sql"));
    return ok;
}

// A sample city in a temporary folder, in the form asked for.
class EditorFixture {
public:
    // Builds the map in memory, serialises it once and stores it in the form asked for. Stream
    // keeps the plain bytes, Blob the raw-deflated ones, and Data puts the same deflated bytes in
    // the DATA column of the project record. A failure is only noted in m_ready, because gtest's
    // ASSERT macros cannot be used in a constructor.
    explicit EditorFixture(TMapForm form) {
        TDataMap sample;
        // Static, so the pointer handed to the map stays valid for as long as the map can use it.
        static TQtTextMeasurer measurer;
        sample.SetTextMeasurer(&measurer);
        BuildSampleCity(sample, {300, 7, false});
        const std::vector<uint8_t> stream = WriteMapStream(sample);
        const QByteArray bytes = form == TMapForm::Stream ? AsArray(stream) : AsArray(DeflateRaw(stream));
        switch (form) {
            case TMapForm::Data:
                // For Data the path names the project folder and not a file; the database lies
                // below it in BASE/data.dat, which is what File() works out.
                m_source = {form, m_dir.filePath(QStringLiteral("city"))};
                m_ready = MakeDataFolder(m_source.Path, bytes);
                break;
            case TMapForm::Blob:
            case TMapForm::Stream:
                m_source = {form, m_dir.filePath(form == TMapForm::Blob ? QStringLiteral("city.blob") : QStringLiteral("city.stream"))};
                m_ready = WriteAll(m_source.Path, bytes);
                break;
        }
    }
    // To be asserted first in each test: it covers both the temporary folder and the writing of
    // the sample, and without it a later failure would look like one of the editor's.
    bool Ready() const { return m_ready && m_dir.isValid(); }
    // The file a save rewrites.
    QString File() const {
        return m_source.Form == TMapForm::Data ? m_source.Path + QStringLiteral("/BASE/data.dat") : m_source.Path;
    }
    // The first polygon with an address: a building.
    static int32_t Building(const TDataMap& map) {
        // Returns the object's index in the map, or -1 when there is none. Some tests assert on
        // that value and others let Select fail on it.
        for (int32_t i = 0; i < map.ObjectCount(); ++i)
            if (map.Object(i).Kind == cPolygon && map.Object(i).HasAddress) return i;
        return -1;
    }

    QTemporaryDir m_dir;
    TMapSource m_source;
    bool m_ready = false;
};

// Serves both as the test name suffix, where gtest accepts only letters, digits and underscores,
// and as the file ending of the copies, such as "copy.Blob".
const char* FormName(TMapForm form) {
    return form == TMapForm::Data ? "Data" : form == TMapForm::Blob ? "Blob" : "Stream";
}

// Carries only the form as its parameter; each test builds its own EditorFixture from it, so no
// files are shared between tests.
class EverySource : public ::testing::TestWithParam<TMapForm> {};

TEST_P(EverySource, SavedMapReopensTheSameAndAProjectRecordIsCopiedFirst) {
    EditorFixture f(GetParam());
    ASSERT_TRUE(f.Ready());
    const QByteArray original = ReadAll(f.File());
    TEditorWindow window;
    QString error;
    ASSERT_TRUE(window.Open(f.m_source, &error)) << error.toStdString();
    TDataMap& map = window.Karta().Map();
    const int32_t building = EditorFixture::Building(map);
    ASSERT_GE(building, 0);
    ASSERT_TRUE(window.Karta().Editor().Select(building, false));
    ASSERT_EQ(window.Karta().Editor().Run("MoveObject", std::vector<std::string>{"25", "-10"}), TEditResult::Done);
    ASSERT_TRUE(window.Modified());
    // The serialised stream is the yardstick for equality: two maps count as the same when
    // WriteMapStream gives the same bytes, whatever form they were loaded from. It is taken before
    // the save, so a save that altered the map in memory would show up as well.
    const Bytes edited = WriteMapStream(map);

    ASSERT_TRUE(window.SaveTo(f.m_source, &error)) << error.toStdString();
    EXPECT_FALSE(window.Modified());
    // Loaded through a fresh document into a fresh map, so that nothing the window still holds in
    // memory can hide a fault in what was written.
    TDataMap reopened;
    TMapDocument document;
    ASSERT_TRUE(document.Load(f.m_source, reopened, &error)) << error.toStdString();
    EXPECT_EQ(WriteMapStream(reopened), edited);
    // Only the new file is left: no temporary beside it.
    EXPECT_EQ(QDir(QFileInfo(f.File()).path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("city.")).size(),
              GetParam() == TMapForm::Data ? 0 : 1);
    // Only a project record has a database around it to protect: the .bak must equal the whole
    // file from before the save, and the second row must come through untouched.
    if (GetParam() == TMapForm::Data) {
        EXPECT_EQ(ReadAll(f.File() + QStringLiteral(".bak")), original) << "data.dat as it was before the save";
        const std::vector<QByteArray> rows = StoredRows(f.m_source.Path);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1], QByteArray("second row")) << "only the project record is rewritten";
    }
    // Saved into the other forms too: each reopens as the same map.
    for (TMapForm other : {TMapForm::Blob, TMapForm::Stream}) {
        // These targets differ from the source the window was opened from. The map in the window
        // is not edited in between, so the same bytes are expected from both copies.
        const TMapSource target{other, f.m_dir.filePath(QStringLiteral("copy.") + FormName(other))};
        ASSERT_TRUE(window.SaveTo(target, &error)) << error.toStdString();
        TDataMap copy;
        ASSERT_TRUE(TMapDocument().Load(target, copy, &error)) << error.toStdString();
        EXPECT_EQ(WriteMapStream(copy), edited) << FormName(other);
    }
}

// The save is made to fail part-way, then four things are checked: the error is reported, the map
// still counts as modified, the stored file is unchanged byte for byte, and no partial file lies
// beside it.
TEST_P(EverySource, AFailingWriteLeavesTheOldMapAsItWas) {
    EditorFixture f(GetParam());
    ASSERT_TRUE(f.Ready());
    const QByteArray original = ReadAll(f.File());
    TEditorWindow window;
    QString error;
    ASSERT_TRUE(window.Open(f.m_source, &error)) << error.toStdString();
    const int32_t building = EditorFixture::Building(window.Karta().Map());
    ASSERT_TRUE(window.Karta().Editor().Select(building, false));
    ASSERT_EQ(window.Karta().Editor().Run("DeleteObject"), TEditResult::Done);
    // The disk fills half-way through the file.
    window.Document().Writer = [](QIODevice& out, const QByteArray& bytes) {
        // Half of the bytes really go out before the failure is reported, so there is a partial
        // file to clean up and not just an early refusal.
        out.write(bytes.left(bytes.size() / 2));
        return false;
    };
    EXPECT_FALSE(window.SaveTo(f.m_source, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(window.Modified()) << "the changes are still unsaved";
    EXPECT_EQ(ReadAll(f.File()), original);
    const QStringList left = QDir(QFileInfo(f.File()).path()).entryList(QDir::Files | QDir::Hidden);
    // In the Data form the folder listed is BASE, where no name holds "city.", hence 0. In the
    // other forms the original city.blob or city.stream is the one match, and a leftover temporary
    // would make it 2.
    EXPECT_EQ(left.filter(QStringLiteral("city.")).size(), GetParam() == TMapForm::Data ? 0 : 1) << left.join(' ').toStdString();
    EXPECT_TRUE(left.filter(QStringLiteral(".bak")).isEmpty()) << "a half-written copy is not kept";
    TDataMap reopened;
    ASSERT_TRUE(TMapDocument().Load(f.m_source, reopened, &error)) << error.toStdString();
    // The deletion exists only in the window, so the map on disk must still have exactly one
    // object more.
    EXPECT_EQ(reopened.ObjectCount(), window.Karta().Map().ObjectCount() + 1);
}

// In a shared folder another user may plant links under the names a save
// writes: they are replaced, and what they point at stays as it was.
TEST(SaveTo, APlantedLinkIsReplacedNeverFollowed) {
    EditorFixture f(TMapForm::Stream);
    ASSERT_TRUE(f.Ready());
    TEditorWindow window;
    QString error;
    ASSERT_TRUE(window.Open(f.m_source, &error)) << error.toStdString();
    const QString victim = f.m_dir.filePath(QStringLiteral("victim"));
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep me");
    }
    const QString target = f.m_dir.filePath(QStringLiteral("copy.Blob"));
    // QFile::link makes its second argument a link to the first, so the target and its .tmp name
    // both lead to the victim before the save. A write that went through either link would change
    // the "keep me" text.
    ASSERT_TRUE(QFile::link(victim, target));
    ASSERT_TRUE(QFile::link(victim, target + QStringLiteral(".tmp")));
    ASSERT_TRUE(window.SaveTo({TMapForm::Blob, target}, &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(victim), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    TDataMap copy;
    EXPECT_TRUE(TMapDocument().Load({TMapForm::Blob, target}, copy, &error)) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Forms, EverySource, ::testing::Values(TMapForm::Data, TMapForm::Blob, TMapForm::Stream),
                         [](const auto& info) { return std::string(FormName(info.param)); });

// The database refuses the new map inside the transaction: the record keeps
// the old one (the copy beside it was made first).
TEST(ProjectRecord, ARefusedUpdateLeavesTheRecordAsItWas) {
    EditorFixture f(TMapForm::Data);
    ASSERT_TRUE(f.Ready());
    // RAISE(ABORT) makes any UPDATE of the table fail with this message and undoes what the
    // statement did. The rows are already inserted, so the map still opens; only the save runs
    // into it, and the word "full" must reach the error shown to the user.
    ASSERT_TRUE(RunSql(f.m_source.Path, QStringLiteral("CREATE TRIGGER full BEFORE UPDATE ON \"Data\" "
                                                       "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    const std::vector<QByteArray> before = StoredRows(f.m_source.Path);
    TEditorWindow window;
    QString error;
    ASSERT_TRUE(window.Open(f.m_source, &error)) << error.toStdString();
    ASSERT_TRUE(window.Karta().Editor().Select(EditorFixture::Building(window.Karta().Map()), false));
    ASSERT_EQ(window.Karta().Editor().Run("DeleteObject"), TEditResult::Done);
    EXPECT_FALSE(window.SaveTo(f.m_source, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("full"))) << error.toStdString();
    EXPECT_EQ(StoredRows(f.m_source.Path), before);
    EXPECT_TRUE(window.Modified());
}

// Two cases: a database whose project record holds no map data, where the error must name
// data.dat, and a folder that was never created, where any non-empty error will do.
TEST(ProjectRecord, AFolderWithoutAMapIsRefusedWithItsName) {
    QTemporaryDir dir;
    ASSERT_TRUE(MakeDataFolder(dir.filePath(QStringLiteral("empty")), QByteArray()));
    TDataMap map;
    QString error;
    EXPECT_FALSE(TMapDocument().Load({TMapForm::Data, dir.filePath(QStringLiteral("empty"))}, map, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("data.dat"))) << error.toStdString();
    EXPECT_FALSE(TMapDocument().Load({TMapForm::Data, dir.filePath(QStringLiteral("none"))}, map, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The panel's changes are commands: each one a step that Ctrl+Z takes back.
TEST(PropertyPanel, ChangesTheObjectAndUndoRestoresIt) {
    EditorFixture f(TMapForm::Stream);
    ASSERT_TRUE(f.Ready());
    TEditorWindow window;
    QString error;
    ASSERT_TRUE(window.Open(f.m_source, &error)) << error.toStdString();
    TDataMap& map = window.Karta().Map();
    const int32_t building = EditorFixture::Building(map);
    const Bytes before = WriteMapStream(map);
    ASSERT_TRUE(window.Karta().Editor().Select(building, false));
    // The selection was made on the editor directly, so the window is refreshed before the panel
    // is read or changed.
    window.Refresh();
    TPropertyPanel& panel = window.Properties();
    ASSERT_TRUE(panel.isEnabled());
    EXPECT_EQ(panel.Layer().value(), map.Object(building).Layer);
    // Set relative to the stored layer so that the value differs from it; a field left at its old
    // value would give no step to count below.
    panel.Layer().setValue(map.Object(building).Layer + 3);
    panel.PenColor().SetValue(0x0000FF);
    panel.BrushStyle().setCurrentIndex(6);
    panel.Street().setText(QStringLiteral("Проспект Мира"));
    panel.House().setText(QStringLiteral("12А"));
    // Read back from the control and not computed as the old layer plus 3, because a spin box
    // clamps what it is given to its range.
    const int32_t layerWanted = panel.Layer().value();
    EXPECT_EQ(panel.Apply(), TEditResult::Done);

    const TMpxMapObjectMem& rec = map.Object(building);
    EXPECT_EQ(rec.Layer, layerWanted);
    // Only the low 24 bits are compared, so whatever the top byte holds does not matter here.
    EXPECT_EQ(rec.Pen.Color & 0xFFFFFF, 0x0000FF);
    EXPECT_EQ(rec.Brush.Style, 6);
    const TAdres address = map.DecodeAddress(rec);
    // The map keeps street names in capitals.
    EXPECT_EQ(QString::fromStdString(cp1251::ToUtf8(address.Street)), QStringLiteral("ПРОСПЕКТ МИРА"));
    EXPECT_EQ(cp1251::ToUtf8(address.House), "12А");
    EXPECT_TRUE(window.Modified());
    // Layer, pen, brush, address: four steps, each listed.
    EXPECT_EQ(window.Karta().Editor().History().UndoCount(), 4u);
    EXPECT_EQ(window.HistoryList().count(), 4);

    while (window.UndoAction().isEnabled()) window.UndoAction().trigger();
    EXPECT_EQ(WriteMapStream(map), before);
    EXPECT_EQ(window.HistoryList().count(), 4) << "entries gone back over stay listed";
    EXPECT_TRUE(window.RedoAction().isEnabled());
    // One redo replays the oldest of the steps gone back over. The layer is right after a single
    // redo only if Apply issues the layer change before the pen, brush and address.
    window.RedoAction().trigger();
    EXPECT_EQ(map.Object(building).Layer, layerWanted);
}

TEST(PropertyPanel, ALockedObjectRefusesAndKeepsItsValues) {
    EditorFixture f(TMapForm::Stream);
    ASSERT_TRUE(f.Ready());
    TEditorWindow window;
    QString error;
    ASSERT_TRUE(window.Open(f.m_source, &error));
    TDataMap& map = window.Karta().Map();
    const int32_t building = EditorFixture::Building(map);
    ASSERT_TRUE(window.Karta().Editor().Select(building, false));
    ASSERT_EQ(window.Karta().Editor().Run("mpxMapMenuLock", std::vector<std::string>{"1"}), TEditResult::Done);
    // A locked object can still be selected; the lock has to stop the change itself and not the
    // choice of object.
    ASSERT_TRUE(window.Karta().Editor().Select(building, false));
    window.Refresh();
    // Taken after the lock, which may itself change the stream, so the comparison below sees only
    // what the refused Apply did.
    const Bytes before = WriteMapStream(map);
    window.Properties().Category().setValue(map.Object(building).Category + 1);
    EXPECT_EQ(window.Properties().Apply(), TEditResult::Refused);
    EXPECT_EQ(WriteMapStream(map), before);
}

TEST(PropertyPanel, ATextObjectTakesNewWords) {
    EditorFixture f(TMapForm::Stream);
    ASSERT_TRUE(f.Ready());
    TEditorWindow window;
    QString error;
    ASSERT_TRUE(window.Open(f.m_source, &error));
    TDataMap& map = window.Karta().Map();
    // Takes the first text object in map order; the loop stops as soon as one is found, and -1
    // fails the assertion after it.
    int32_t label = -1;
    for (int32_t i = 0; i < map.ObjectCount() && label < 0; ++i)
        if (map.Object(i).Kind == cText) label = i;
    ASSERT_GE(label, 0);
    const Bytes before = WriteMapStream(map);
    ASSERT_TRUE(window.Karta().Editor().Select(label, false));
    window.Refresh();
    ASSERT_TRUE(window.Properties().Text().isEnabled());
    window.Properties().Text().setText(QStringLiteral("Новое название"));
    EXPECT_EQ(window.Properties().Apply(), TEditResult::Done);
    ASSERT_TRUE(window.Karta().Editor().Select(label, false));
    TMpxMapText text;
    ASSERT_TRUE(map.GetText(text));
    EXPECT_EQ(cp1251::ToUtf8(text.Text), "Новое название");
    // A single undo must bring back the original bytes, so new words count as one step, including
    // whatever else in the record changes with them.
    window.UndoAction().trigger();
    EXPECT_EQ(WriteMapStream(map), before);
}

TEST(Raster, PlacementsAreReadFromTheCommandLineForm) {
    struct Case {
        const char* Text;
        bool Ok;
        const char* File;
        QRectF Rect;
    };
    // The last four comma-separated fields are the corners and all before them is the name, so
    // "a,b.png,100,50,0,0" gives the file "a,b.png". Its corners come in reverse and are put in
    // order as x 0 to 100 and y 0 to 50. Exponents are accepted, 4e1 being 40; a missing number,
    // an infinite one, an empty name or a zero width is refused.
    const Case cases[] = {
        {"plan.png,0,0,100,50", true, "plan.png", QRectF(0, 0, 100, 50)},
        {"a,b.png,100,50,0,0", true, "a,b.png", QRectF(0, 0, 100, 50)},  // corners either way, commas in the name
        {"plan.png,-10.5,2,3,4e1", true, "plan.png", QRectF(QPointF(-10.5, 2), QPointF(3, 40))},
        {"plan.png,0,0,100", false, "", {}},
        {"plan.png,0,0,x,50", false, "", {}},
        {"plan.png,0,0,0,50", false, "", {}},   // no width
        {",0,0,100,50", false, "", {}},
        {"plan.png,0,0,inf,50", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TRasterPlacement p;
        ASSERT_EQ(ParseRasterPlacement(QString::fromUtf8(c.Text), p), c.Ok);
        // After a refusal the placement's contents are left unchecked, so callers should not count
        // on them.
        if (!c.Ok) continue;
        EXPECT_EQ(p.File, QString::fromUtf8(c.File));
        EXPECT_EQ(p.MapRect, c.Rect);
    }
}

// A picture laid by its corners shows under the map where nothing is drawn.
TEST(Raster, ATileShowsOnItsCorners) {
    EditorFixture f(TMapForm::Stream);
    ASSERT_TRUE(f.Ready());
    const QString sheet = f.m_dir.filePath(QStringLiteral("sheet.png"));
    // One flat colour, so the pixel looked up is the same wherever it falls in the picture and
    // however the tile is scaled.
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 220));
    ASSERT_TRUE(picture.save(sheet));
    TEditorWindow window;
    QString error;
    ASSERT_TRUE(window.Open(f.m_source, &error));
    const TDataMap& map = window.Karta().Map();
    // Beyond the city's objects: only the raster can colour it.
    const float x0 = std::ceil(map.MaxX()) + 1000, y0 = std::ceil(map.MaxY()) + 1000;
    TRasterPlacement placement;
    // The corners pass through text here. arg prints six significant digits by default, so whole
    // numbers up to that length arrive unchanged, which the exact comparison of MapRect needs.
    ASSERT_TRUE(ParseRasterPlacement(QStringLiteral("%1,%2,%3,%4,%5").arg(sheet).arg(x0).arg(y0).arg(x0 + 200).arg(y0 + 200),
                                     placement));
    ASSERT_TRUE(window.AddRaster(placement, &error)) << error.toStdString();
    ASSERT_EQ(window.Raster().TileCount(), 1);
    EXPECT_EQ(window.Raster().Tile(0).MapRect, QRectF(x0, y0, 200, 200));
    window.show();
    window.Karta().CentreOn(x0 + 100, y0 + 100, 100);
    const QImage shown = window.Karta().grab().toImage();
    // Converted after CentreOn, so the points belong to the same view as the grabbed image. The
    // first is the middle of the 200 by 200 tile; the second lies 100 units before its first
    // corner on both axes.
    const QPointF inside = window.Karta().ToClient({x0 + 100, y0 + 100});
    const QPointF outside = window.Karta().ToClient({x0 - 100, y0 - 100});
    EXPECT_EQ(shown.pixelColor(inside.toPoint()), QColor(200, 30, 220));
    EXPECT_NE(shown.pixelColor(outside.toPoint()), QColor(200, 30, 220));

    // A picture that cannot be loaded must be named in the error and must not leave an entry
    // behind, so the count stays at 1.
    EXPECT_FALSE(window.AddRaster({f.m_dir.filePath(QStringLiteral("missing.png")), QRectF(0, 0, 10, 10)}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.png"))) << error.toStdString();
    EXPECT_EQ(window.Raster().TileCount(), 1);
}

// Closing a changed map asks; "Cancel" keeps the window, "Discard" closes it unsaved.
TEST(Closing, AChangedMapAsksBeforeClosing) {
    EditorFixture f(TMapForm::Stream);
    ASSERT_TRUE(f.Ready());
    const QByteArray original = ReadAll(f.File());
    TEditorWindow window;
    QString error;
    ASSERT_TRUE(window.Open(f.m_source, &error));
    window.show();
    EXPECT_TRUE(window.close()) << "nothing changed: no question";
    // A successful close hides the window, so it is shown again before the next attempts.
    window.show();
    ASSERT_TRUE(window.Karta().Editor().Select(EditorFixture::Building(window.Karta().Map()), false));
    ASSERT_EQ(window.Karta().Editor().Run("DeleteObject"), TEditResult::Done);
    int asked = 0;
    // Has to be called before close(), which blocks in the message box's own event loop. The zero
    // timer waits in the queue, fires inside that loop and clicks the button; without it the test
    // would hang. The counter rises only if a message box was really open, so it proves that the
    // question was asked.
    auto answer = [&](QMessageBox::StandardButton button) {
        // The button is captured by value because answer has returned by the time the timer fires;
        // the counter is a local of the test and outlives it.
        QTimer::singleShot(0, [&, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++asked;
                box->button(button)->click();
            }
        });
    };
    answer(QMessageBox::Cancel);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(asked, 1);
    answer(QMessageBox::Discard);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(asked, 2);
    // Discard must close without writing, so the file still has the bytes from before the
    // deletion.
    EXPECT_EQ(ReadAll(f.File()), original);
}

}  // namespace
}  // namespace urbis::mapedit

// Widgets need a QApplication for as long as the tests run, so this program has its own main. The
// platform variable is set first because Qt reads it while the application object is constructed;
// set later, it would have no effect.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    urbis::InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
