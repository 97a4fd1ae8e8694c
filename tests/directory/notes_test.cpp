// The notes panel and the note window over a small user database and a map:
// placing, editing and deleting notes and groups, the notes' map objects
// kept in step, escaping, odd input, and changes that cannot be saved.
#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cmath>
#include <limits>

#include "directory/html_text.h"
#include "directory/notebook.h"
#include "directory/zamet.h"
#include "directory_fixture.h"
#include "fake_host.h"
#include "map/interact/view_icon.h"
#include "map/model/categories.h"
#include "map/render/icon_library.h"
#include "map/render/render_job.h"

namespace urbis::directory {
namespace {

using testing::FakeHost;

std::vector<uint8_t> Bitmap(QColor colour) {
    QImage image(8, 6, QImage::Format_RGB888);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return {bytes.begin(), bytes.end()};
}

// What the map holds for a note: its object, or none.
struct TOnMap {
    int32_t Category = 0, Layer = 0;
    int Kind = -1;
    TMpxMapZametka Block;
};

class Notes : public testing::DirectoryFolder {
protected:
    void SetUp() override {
        DirectoryFolder::SetUp();
        Reopen();
        host = std::make_unique<FakeHost>(*dm);
        // The default library second, as a user's may be: the window still opens on it.
        icons.AddEmptyLibrary("ZNAK");
        icons.Library("ZNAK")->AddPicture("flag", 0, false, Bitmap(Qt::blue));
        icons.AddEmptyLibrary("DEFAULT");
        icons.Library("DEFAULT")->AddPicture("house", 0, false, Bitmap(Qt::red));
        icons.Library("DEFAULT")->AddPicture("tree", 0, false, Bitmap(Qt::green));
        host->karta.Map().SetAllLocked(true);
        host->karta.Map().Options.mpLocked = true;
        panel = std::make_unique<TFrameZamet>(*host, icons);
        panel->resize(300, 500);
        panel->OnAsk = [this](const QString& text) {
            asked << text;
            return answer;
        };
        panel->OnMessage = [this](const QString& text) { told << text; };
    }
    void TearDown() override {
        panel.reset();
        host.reset();
    }

    // The note window answered by `fill`; true confirms.
    void Window(std::function<bool(TFormPutZamet&)> fill) { panel->OnNoteWindow = std::move(fill); }
    static void ClickIcon(TFormPutZamet& form, const QString& library, int index) {
        form.LibraryBox->setCurrentIndex(form.LibraryBox->findText(library));
        emit form.LibraryBox->activated(form.LibraryBox->currentIndex());
        form.Viewer->SetNomerSelect(index);
    }
    std::optional<int32_t> Place(float x, float y, const QString& name, const QString& text = {}) {
        Window([&](TFormPutZamet& f) {
            f.NameEdit->setText(name);
            f.TextEdit->setPlainText(text);
            return true;
        });
        return panel->PlaceNote({x, y});
    }
    std::optional<TOnMap> OnMap(int32_t noteId) {
        TDataMap& map = host->karta.Map();
        const int32_t index = map.FindByID(noteId + category::kNoteIdBase, false);
        if (index < 0) return std::nullopt;
        const TMpxMapObjectMem& rec = map.Object(index);
        TOnMap m{rec.Category, rec.Layer, rec.Kind, {}};
        m.Block = DecodeZametka(rec.BlockData()->Bytes);
        return m;
    }
    int Count(const char* sql) { return data::testing::SqlValue(UserPath(), sql).toInt(); }
    QString NotesRow(int groupRow) {
        panel->OpenNoteGroup(groupRow);
        return panel->SpisokZametka().Rows().Row(groupRow + 1).Html;
    }

    TMpxIcon icons;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TFrameZamet> panel;
    QStringList asked, told;
    bool answer = true;
};

TEST_F(Notes, TheFirstNoteMakesMyNotesAndStandsOnTheMapWithTheChosenIcon) {
    QString opened;
    Window([&](TFormPutZamet& f) {
        EXPECT_EQ(f.windowTitle(), "Заметки на схеме");
        EXPECT_EQ(f.OkButton->text(), "Добавить");
        opened = f.LibraryBox->currentText() + "/" + f.Result().NamePic;
        EXPECT_EQ(f.GroupBox->currentText(), "Мои заметки");
        f.NameEdit->setText("Вход");
        ClickIcon(f, "DEFAULT", 1);
        return true;
    });
    const std::optional<int32_t> id = panel->PlaceNote({1234.5f, -77.25f});
    ASSERT_TRUE(id);
    EXPECT_EQ(opened, "DEFAULT/HOUSE");  // the default library and its first icon
    const std::optional<TNote> note = panel->Notebook().Note(*id);
    ASSERT_TRUE(note);
    EXPECT_EQ(panel->Notebook().Groups()[0].Name, "Мои заметки");
    EXPECT_EQ(note->Link, panel->Notebook().Groups()[0].ID);
    EXPECT_EQ(note->Name, "Вход");
    EXPECT_EQ(note->NameLib + "/" + note->NamePic, "DEFAULT/TREE");
    EXPECT_FLOAT_EQ(note->X, 1234.5f);
    EXPECT_FLOAT_EQ(note->Y, -77.25f);
    const std::optional<TOnMap> m = OnMap(*id);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Kind, cZametka);
    EXPECT_EQ(m->Category, category::kUserNote);
    EXPECT_EQ(m->Layer, 32);
    EXPECT_EQ(m->Block.X, 1234.5f);
    EXPECT_EQ(m->Block.Y, -77.25f);
    EXPECT_EQ(m->Block.NameLib + "/" + m->Block.NamePic, "DEFAULT/TREE");
    EXPECT_TRUE(m->Block.Text.empty());
    ASSERT_EQ(panel->SpisokZametka().RowCount(), 1);
    EXPECT_EQ(panel->SpisokZametka().Rows().Row(0).Html, "<p><b>Мои заметки</b></p>");

    // A second note goes to the same group; a cancelled one leaves nothing.
    ASSERT_TRUE(Place(1, 2, "Второй"));
    const int objects = host->karta.Map().ObjectCount();
    Window([](TFormPutZamet& f) {
        f.NameEdit->setText("Передумал");
        return false;
    });
    EXPECT_FALSE(panel->PlaceNote({5, 5}));
    EXPECT_EQ(Count("SELECT count(*) FROM MainZamet"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Zamet"), 2);
    EXPECT_EQ(host->karta.Map().ObjectCount(), objects);
}

TEST_F(Notes, EditingKeepsTheIconUntilAnotherIsClickedAndMovesTheNoteBetweenGroups) {
    const std::optional<int32_t> other = panel->Notebook().AddGroup("Работа");
    ASSERT_TRUE(other);
    Window([](TFormPutZamet& f) {
        ClickIcon(f, "ZNAK", 0);
        f.NameEdit->setText("Старое");
        return true;
    });
    const std::optional<int32_t> id = panel->PlaceNote({10, 20});
    ASSERT_TRUE(id);
    // Only the name and group change: the icon stays, on the map too.
    Window([&](TFormPutZamet& f) {
        EXPECT_EQ(f.OkButton->text(), "Сохранить");
        EXPECT_EQ(f.NameEdit->text(), "Старое");
        EXPECT_EQ(f.LibraryBox->currentText(), "ZNAK");
        f.NameEdit->setText("Новое");
        f.GroupBox->setCurrentIndex(f.GroupBox->findData(*other));
        return true;
    });
    panel->AnchorClick("#E_" + QString::number(*id));
    std::optional<TNote> note = panel->Notebook().Note(*id);
    EXPECT_EQ(note->Name, "Новое");
    EXPECT_EQ(note->Link, *other);
    EXPECT_EQ(note->NameLib + "/" + note->NamePic, "ZNAK/FLAG");
    EXPECT_EQ(OnMap(*id)->Block.NameLib + "/" + OnMap(*id)->Block.NamePic, "ZNAK/FLAG");
    // Another icon clicked: stored and on the map, the point unchanged.
    Window([](TFormPutZamet& f) {
        ClickIcon(f, "DEFAULT", 1);
        return true;
    });
    panel->AnchorClick("#E_" + QString::number(*id));
    EXPECT_EQ(panel->Notebook().Note(*id)->NamePic, "TREE");
    const std::optional<TOnMap> m = OnMap(*id);
    EXPECT_EQ(m->Block.NameLib + "/" + m->Block.NamePic, "DEFAULT/TREE");
    EXPECT_EQ(m->Block.X, 10);
    EXPECT_EQ(m->Block.Y, 20);
    // Cancelled: nothing changes.
    Window([](TFormPutZamet& f) {
        f.NameEdit->setText("Нет");
        ClickIcon(f, "ZNAK", 0);
        return false;
    });
    panel->AnchorClick("#E_" + QString::number(*id));
    EXPECT_EQ(panel->Notebook().Note(*id)->Name, "Новое");
    EXPECT_EQ(OnMap(*id)->Block.NamePic, "TREE");
}

TEST_F(Notes, DeletingAGroupTakesItsNotesOffTheListAndTheMap) {
    const auto home = panel->Notebook().AddGroup("Дом");
    const auto work = panel->Notebook().AddGroup("Работа");
    ASSERT_TRUE(home && work);
    std::vector<int32_t> homeNotes, workNotes;
    for (int i = 0; i < 3; ++i) {
        TNote n{0, *home, QString("Д%1").arg(i), "DEFAULT", "HOUSE", {}, double(i), 0};
        homeNotes.push_back(*panel->Notebook().AddNote(n));
        n.Link = *work;
        workNotes.push_back(*panel->Notebook().AddNote(n));
    }
    panel->LoadNotesOnMap();
    panel->ListNoteGroups();
    ASSERT_EQ(panel->SpisokZametka().RowCount(), 2);
    panel->OpenNoteGroup(0);  // "Дом" open: its notes' row under it
    ASSERT_EQ(panel->SpisokZametka().RowCount(), 3);
    // No: nothing goes.
    answer = false;
    EXPECT_FALSE(panel->DeleteGroupCommand(0));
    EXPECT_EQ(Count("SELECT count(*) FROM Zamet"), 6);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Вы действительно желаете удалить всю группу?\n"
                        "Это приведет к удалению всего содержимого выбранной группы.");
    // The notes row has no group to delete.
    answer = true;
    EXPECT_FALSE(panel->DeleteGroupCommand(1));
    EXPECT_TRUE(panel->DeleteGroupCommand(0));
    EXPECT_EQ(Count("SELECT count(*) FROM MainZamet"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Zamet"), 3);
    for (int32_t id : homeNotes) EXPECT_FALSE(OnMap(id)) << id;
    for (int32_t id : workNotes) EXPECT_TRUE(OnMap(id)) << id;
    ASSERT_EQ(panel->SpisokZametka().RowCount(), 1);
    EXPECT_EQ(panel->SpisokZametka().Rows().Row(0).Html, "<p><b>Работа</b></p>");
}

TEST_F(Notes, TheNotesLinksShowEditAndDeleteOnlyWhatIsThere) {
    const std::optional<int32_t> id = Place(500, 600, "Точка");
    ASSERT_TRUE(id);
    const QString row = NotesRow(0);
    const QString n = QString::number(*id);
    EXPECT_EQ(row, " <p><IMG src=\"DEFAULTHOUSE\"><A href=\"#Z_" + n + "\"> <b>Точка</b></A> <A href=\"#E_" + n +
                       "\"> <B><FONT color=\"#00FF80\">Изменить</FONT></B></A> <A href=\"#D_" + n +
                       "\"> <B><FONT color=\"#FF0080\">Удалить</FONT></B></A></p><p></p>");
    // "#Z_": a jump to the note at the find scale.
    panel->AnchorClick("#Z_" + n);
    const TMapPoint centre = host->karta.View().ViewCentre();
    EXPECT_NEAR(centre.X, 500, 1);
    EXPECT_NEAR(centre.Y, 600, 1);
    EXPECT_NEAR(host->karta.View().Scale(), dm->Project().FindScale, 1e-6);
    // Links that are not whole numbers, or name no note, do nothing.
    int windows = 0;
    Window([&](TFormPutZamet&) { return ++windows, true; });
    for (const QString& bad : QStringList{"#E_" + n + "x", "#E_ " + n, "#D_99999999999", "#E_999", "#D_999"}) {
        panel->AnchorClick(bad);
        EXPECT_EQ(windows, 0) << bad.toStdString();
    }
    EXPECT_TRUE(asked.isEmpty());
    // Delete: asked; no keeps it.
    answer = false;
    panel->AnchorClick("#D_" + n);
    ASSERT_EQ(asked, QStringList{"Вы действительно хотите удалить заметку?"});
    EXPECT_TRUE(OnMap(*id));
    answer = true;
    panel->AnchorClick("#D_" + n);
    EXPECT_FALSE(OnMap(*id));
    EXPECT_FALSE(panel->Notebook().Note(*id));
    // The group stays, closed, without notes.
    EXPECT_EQ(panel->SpisokZametka().RowCount(), 1);
    // A note whose map object is gone cannot be deleted through its link.
    const std::optional<int32_t> lost = Place(1, 1, "Без объекта");
    RemoveNoteObject(host->karta.Map(), *lost);
    asked.clear();
    EXPECT_FALSE(panel->DeleteNote(*lost));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(panel->Notebook().Note(*lost));
}

// Names and texts are the user's: whatever they hold is shown as text,
// never as markup, and cannot break the links.
TEST_F(Notes, MarkupQuotesAndLongNamesAreShownAsText) {
    const QString longName(10000, QChar(0x0416));  // "Ж" × 10,000
    const QString hostile[] = {
        "<b>жирный</b> & \"кавычки\" 'апостроф'",
        "\"><A href=\"#D_1\">x</A><IMG src=\"",
        "<script>alert(1)</script>",
        longName,
    };
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.left(60).toStdString());
        panel->Notebook().DeleteGroup(panel->Notebook().Groups().empty() ? -1 : panel->Notebook().Groups()[0].ID);
        const std::optional<int32_t> group = panel->Notebook().AddGroup(text);
        ASSERT_TRUE(group);
        TNote n{0, *group, text, text, text, text, 0, 0};
        const std::optional<int32_t> id = panel->Notebook().AddNote(n);
        ASSERT_TRUE(id);
        const std::optional<TNote> stored = panel->Notebook().Note(*id);
        // Stored cut to the fields' sizes; the text whole.
        EXPECT_EQ(stored->Name, text.left(40));
        EXPECT_EQ(stored->NameLib, text.left(40));
        EXPECT_EQ(stored->NamePic, text.left(30));
        EXPECT_EQ(stored->Text, text);
        panel->ListNoteGroups();
        EXPECT_EQ(panel->SpisokZametka().Rows().Row(0).Html, "<p><b>" + HtmlEscape(text.left(40)) + "</b></p>");
        const QString row = NotesRow(0);
        // Only the program's own links and picture are markup.
        EXPECT_EQ(row.count("<A href="), 3);
        EXPECT_EQ(row.count("<IMG"), 1);
        EXPECT_FALSE(row.contains("<script>"));
        EXPECT_FALSE(row.contains("<b>жирный"));
        EXPECT_TRUE(row.contains(HtmlEscape(text.left(40))));
        EXPECT_TRUE(row.contains("<p>" + HtmlEscape(text) + "</p>"));
        // The row lays out and paints.
        panel->SpisokZametka().FitVisibleRows();
        panel->SpisokZametka().grab();
    }
}

// A note far outside the city is kept and drawn where it is; one whose
// icon library is missing shows "Error!" and can be given another icon.
TEST_F(Notes, NotesFarAwayOrWithAMissingLibraryStayUsable) {
    const float far = 3.0e9f;
    const std::optional<int32_t> id = Place(far, -far, "Далеко");
    ASSERT_TRUE(id);
    EXPECT_EQ(OnMap(*id)->Block.X, far);
    panel->AnchorClick("#Z_" + QString::number(*id));
    host->karta.Painter().FullRedraw();
    EXPECT_FLOAT_EQ(panel->Notebook().Note(*id)->X, far);
    // Beyond what a map point can hold: kept at its ends; not a number: 0.
    const auto group0 = panel->Notebook().Groups()[0].ID;
    const std::optional<int32_t> beyond = panel->Notebook().AddNote({0, group0, "За краем", "DEFAULT", "HOUSE", {}, 1e300, std::nan("")});
    ASSERT_TRUE(beyond);
    EXPECT_EQ(panel->Notebook().Note(*beyond)->X, std::numeric_limits<float>::max());
    EXPECT_EQ(panel->Notebook().Note(*beyond)->Y, 0);
    AddNoteObject(host->karta.Map(), *panel->Notebook().Note(*beyond));
    EXPECT_EQ(OnMap(*beyond)->Block.X, std::numeric_limits<float>::max());
    panel->AnchorClick("#Z_" + QString::number(*beyond));
    host->karta.Painter().FullRedraw();

    const auto group = panel->Notebook().Groups()[0].ID;
    const std::optional<int32_t> lost = panel->Notebook().AddNote({0, group, "Потерянный", "NOLIB", "X", {}, 5, 5});
    ASSERT_TRUE(lost);
    panel->LoadNotesOnMap();
    const QImage error = NotePicture(icons, TMpxMapObjectMem{});
    EXPECT_EQ(NoteIconPicture(icons, "NOLIB", "X"), error);
    EXPECT_NE(NoteIconPicture(icons, "DEFAULT", "HOUSE"), error);
    const QString row = NotesRow(0);
    EXPECT_TRUE(row.contains("<IMG src=\"NOLIBX\">"));
    EXPECT_FALSE(panel->SpisokZametka().Delegate().Pictures().Find("NOLIBX").isNull());
    QImage preview;
    Window([&](TFormPutZamet& f) {
        // The missing library's icon is kept until another is clicked.
        EXPECT_EQ(f.Result().NameLib, "NOLIB");
        preview = f.Preview->pixmap().toImage();
        ClickIcon(f, "DEFAULT", 0);
        return true;
    });
    EXPECT_TRUE(panel->EditNote(*lost));
    EXPECT_FALSE(preview.isNull());
    EXPECT_EQ(panel->Notebook().Note(*lost)->NameLib, "DEFAULT");
    EXPECT_EQ(OnMap(*lost)->Block.NameLib, "DEFAULT");
}

// A change that cannot be saved is told, and the map and the tables stay
// as they were: a full disk, a file that may not be written, a database
// another program holds locked.
TEST_F(Notes, AChangeThatCannotBeSavedIsToldAndLeavesTheMapAlone) {
    struct Case {
        const char* name;
        bool growthOnly;  // only what needs more room fails
        std::function<void(QSqlDatabase& own, QSqlDatabase& other)> block;
        std::function<void(QSqlDatabase& own, QSqlDatabase& other)> unblock;
    };
    const Case cases[] = {
        {"disk full", true,
         [](QSqlDatabase& own, QSqlDatabase&) {
             QSqlQuery q(own);
             q.exec("PRAGMA page_count");
             q.next();
             const int pages = q.value(0).toInt();
             q.exec(QString("PRAGMA max_page_count=%1").arg(pages));
         },
         [](QSqlDatabase& own, QSqlDatabase&) { QSqlQuery(own).exec("PRAGMA max_page_count=1073741823"); }},
        {"read-only", false,
         [](QSqlDatabase& own, QSqlDatabase&) { QSqlQuery(own).exec("PRAGMA query_only=ON"); },
         [](QSqlDatabase& own, QSqlDatabase&) { QSqlQuery(own).exec("PRAGMA query_only=OFF"); }},
        {"locked", false,
         [](QSqlDatabase&, QSqlDatabase& other) { ASSERT_TRUE(QSqlQuery(other).exec("BEGIN EXCLUSIVE")); },
         [](QSqlDatabase&, QSqlDatabase& other) { QSqlQuery(other).exec("ROLLBACK"); }},
    };
    const std::optional<int32_t> id = Place(10, 10, "Есть");
    ASSERT_TRUE(id);
    QSqlDatabase& own = dm->Database(data::TDatabaseId::User)->Sql();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(UserPath());
        ASSERT_TRUE(other.open());
        {
            // The test's own rows fill the file's free pages first.
            QSqlQuery(own).exec("PRAGMA wal_checkpoint(TRUNCATE)");
            c.block(own, other);
            told.clear();
            const int objects = host->karta.Map().ObjectCount();
            EXPECT_FALSE(Place(20, 20, QString(3000, 'z'), QString(20000, 'y')));
            EXPECT_EQ(host->karta.Map().ObjectCount(), objects);
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].startsWith("Не удалось сохранить заметку.")) << told[0].toStdString();
            if (!c.growthOnly) {
                Window([](TFormPutZamet& f) {
                    ClickIcon(f, "ZNAK", 0);
                    return true;
                });
                EXPECT_FALSE(panel->EditNote(*id));
                EXPECT_EQ(OnMap(*id)->Block.NameLib, "DEFAULT");
                EXPECT_FALSE(panel->DeleteNote(*id));
                EXPECT_TRUE(OnMap(*id));
                EXPECT_FALSE(panel->DeleteGroupCommand(0));
                EXPECT_TRUE(OnMap(*id));
                ASSERT_EQ(told.size(), 4) << told.join(" | ").toStdString();
                EXPECT_TRUE(told[1].startsWith("Не удалось сохранить заметку.")) << told[1].toStdString();
                EXPECT_TRUE(told[2].startsWith("Не удалось удалить заметку.")) << told[2].toStdString();
            }
            c.unblock(own, other);
        }
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("other");
        EXPECT_EQ(Count("SELECT count(*) FROM Zamet"), 1);
        EXPECT_EQ(Count("SELECT count(*) FROM MainZamet"), 1);
        EXPECT_EQ(panel->Notebook().Note(*id)->NameLib, "DEFAULT");
    }
    // Unblocked, the same changes go through.
    EXPECT_TRUE(Place(20, 20, "Теперь"));
}

TEST_F(Notes, GroupsAreAddedByNameAndListedInNameOrder) {
    for (const char* name : {"Вокзалы", "Аптеки", "Магазины"}) {
        panel->OnGroupName = [name] { return std::optional<QString>(name); };
        EXPECT_TRUE(panel->AddGroupCommand());
    }
    panel->OnGroupName = [] { return std::optional<QString>(); };
    EXPECT_FALSE(panel->AddGroupCommand());
    QStringList shown;
    for (const auto& row : panel->SpisokZametka().Rows().Rows()) shown << row.Html;
    EXPECT_EQ(shown, QStringList({"<p><b>Аптеки</b></p>", "<p><b>Вокзалы</b></p>", "<p><b>Магазины</b></p>"}));
    // An empty group does not open; a double click on an open group closes it.
    panel->OpenNoteGroup(0);
    EXPECT_EQ(panel->SpisokZametka().RowCount(), 3);
    panel->Notebook().AddNote({0, panel->GroupOfRow(1), "В", "DEFAULT", "HOUSE", {}, 0, 0});
    panel->OpenNoteGroup(1);
    EXPECT_EQ(panel->SpisokZametka().RowCount(), 4);
    EXPECT_TRUE(panel->SpisokZametka().RowData(1)->CardOpen);
    panel->OpenNoteGroup(1);
    EXPECT_EQ(panel->SpisokZametka().RowCount(), 3);
    EXPECT_FALSE(panel->SpisokZametka().RowData(1)->CardOpen);
}

// Notes are written through to the file at once: another connection sees
// each change as soon as the call returns, and the user database keeps a
// write-ahead log synced on every commit.
TEST_F(Notes, EveryChangeIsInTheFileWhenItReturns) {
    EXPECT_EQ(data::testing::SqlValue(UserPath(), "PRAGMA journal_mode").toString(), "wal");
    QSqlQuery q(dm->Database(data::TDatabaseId::User)->Sql());
    ASSERT_TRUE(q.exec("PRAGMA synchronous") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);  // FULL
    const std::optional<int32_t> id = Place(1, 2, "Сразу");
    ASSERT_TRUE(id);
    EXPECT_EQ(Count("SELECT count(*) FROM Zamet"), 1);
    panel->Notebook().UpdateNote({*id, panel->Notebook().Groups()[0].ID, "Другое", "DEFAULT", "TREE", "т", 0, 0});
    EXPECT_EQ(data::testing::SqlValue(UserPath(), "SELECT NAME FROM Zamet").toString(), "Другое");
    // The data module's views see the change too.
    EXPECT_EQ((*dm)["ZametTable1"].RecordCount(), 1);
}

}  // namespace
}  // namespace urbis::directory
