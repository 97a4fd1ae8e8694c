// The notebook's notes and bookmarks in the window: a note put from the
// map's menu, the notebook's buttons, and both kept across a restart.
#include "program_fixture.h"

#include "directory/firm_list.h"
#include "directory/notebook.h"
#include "directory/zaklad.h"
#include "directory/zamet.h"

namespace urbis::shell {
namespace {

using Notebook = testing::Program;

// Counts the user's notes among all map objects and, when asked, appends a position for each. It
// does not clear the vector, so a caller that uses it twice must empty it first.
int NotesOnMap(const TDataMap& map, std::vector<TMapPoint>* at = nullptr) {
    int notes = 0;
    for (int32_t i = 0; i < map.ObjectCount(); ++i)
        if (map.Object(i).Category == category::kUserNote) {
            ++notes;
            if (at) at->push_back(BoundsCorners(map.Object(i))[0]);
        }
    return notes;
}

// Compares texts without their mnemonic ampersands and looks only at the menu's own entries, not
// into submenus. Gives null when nothing matches.
QAction* MenuAction(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (QString(a->text()).remove(QLatin1Char('&')) == text) return a;
    return nullptr;
}

TEST_F(Notebook, ANotePutFromTheMapMenuAndABookmarkAreThereAfterARestart) {
    ASSERT_TRUE(Start().DatabasesOpen);
    ZoomIn();
    QWidget* map = &Karta();
    QTest::mouseClick(map, Qt::RightButton, Qt::NoModifier, QPoint(400, 300));
    ASSERT_TRUE(m_window->MapMenu()->isVisible());
    // The menu is closed and its entry triggered directly below; the note must still land where
    // the right click was.
    m_window->MapMenu()->hide();
    QAction* put = MenuAction(m_window->MapMenu(), "Поставить заметку");
    ASSERT_TRUE(put);
    ASSERT_TRUE(put->isEnabled());
    directory::TFrameZamet* notes = m_window->NotesPanel();
    ASSERT_TRUE(notes);
    // Stands in for the user at the note window: fills in the name and returns true to accept,
    // which lets the note be made.
    notes->OnNoteWindow = [](directory::TFormPutZamet& form) {
        form.NameEdit->setText("Встреча");
        return true;
    };
    put->trigger();
    // The clicked pixel is turned into map units with the current view, so the view must not move
    // between the click and this line.
    const TMapPoint clicked = Karta().ToMap(QPointF(400, 300));
    std::vector<TMapPoint> at;
    ASSERT_EQ(NotesOnMap(Karta().Map(), &at), 1);
    EXPECT_NEAR(at[0].X, clicked.X, 0.5);
    EXPECT_NEAR(at[0].Y, clicked.Y, 0.5);
    // Picking the note opens it for editing.
    QString editing;
    // Replaces the accepting hook. It records what the window was opened with and returns false,
    // so the note stays as it was.
    notes->OnNoteWindow = [&](directory::TFormPutZamet& form) {
        editing = form.OkButton->text() + ":" + form.NameEdit->text();
        return false;
    };
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    QApplication::processEvents();
    EXPECT_EQ(editing, "Сохранить:Встреча");
    // Hiding the notes hides the new one too.
    m_window->SetNotesVisible(false);
    // The entry offers the opposite of the current state, so finding "show" proves the notes are
    // hidden.
    EXPECT_TRUE(MenuAction(m_window->MapMenu(), "Показать заметки на карте"));
    m_window->SetNotesVisible(true);

    // The notebook's buttons: notes over the firm list, bookmarks in its place.
    auto* notesButton = m_window->findChild<QToolButton*>("tefxSpeedButton18");
    auto* bookmarksButton = m_window->findChild<QToolButton*>("tefxSpeedButton19");
    ASSERT_TRUE(notesButton && bookmarksButton);
    EXPECT_TRUE(notesButton->isEnabled());
    notesButton->click();
    EXPECT_EQ(m_window->ActiveSection(), 5);
    EXPECT_TRUE(notes->isVisible());
    // The single row is the group's heading, not the note itself.
    ASSERT_EQ(notes->SpisokZametka().RowCount(), 1);
    EXPECT_EQ(notes->SpisokZametka().Rows().Row(0).Html, "<p><b>Мои заметки</b></p>");
    bookmarksButton->click();
    EXPECT_EQ(m_window->ActiveSection(), 6);
    directory::TFrameZaklad* bookmarks = m_window->BookmarksPanel();
    ASSERT_TRUE(bookmarks);
    EXPECT_TRUE(bookmarks->isVisible());
    EXPECT_FALSE(m_window->FirmList().isVisible());
    ASSERT_TRUE(bookmarks->AddBookmark("Квартал"));
    const QImage picture = directory::ReadBookmarkPicture(bookmarks->Notebook().Bookmark("Квартал")->Bitmap);
    // The saved picture is a fifth of the view's width in whole pixels: a view 1003 wide would
    // give 200.
    EXPECT_EQ(picture.width(), Karta().View().ClientWidth() / 5);
    // Read now because the view goes away with the window below.
    const float x = Karta().View().XWind(), y = Karta().View().YWind();

    // Ends the first run; Start() then builds a new window over the same folders. Pointers taken
    // from the old window, such as map and notes, must not be used after this, and bookmarks is
    // fetched anew.
    m_window.reset();
    ASSERT_TRUE(Start().DatabasesOpen);
    at.clear();
    ASSERT_EQ(NotesOnMap(Karta().Map(), &at), 1);
    EXPECT_NEAR(at[0].X, clicked.X, 0.5);
    EXPECT_NEAR(at[0].Y, clicked.Y, 0.5);
    m_window->SetSection(6);
    bookmarks = m_window->BookmarksPanel();
    ASSERT_EQ(bookmarks->Grid().rowCount(), 1);
    bookmarks->SetCurrentName("Квартал");
    // Showing the bookmark must bring the view back to the corner noted before the restart, within
    // 2 units.
    ASSERT_TRUE(bookmarks->ShowBookmark());
    EXPECT_NEAR(Karta().View().XWind(), x, 2);
    EXPECT_NEAR(Karta().View().YWind(), y, 2);
    // Back to the rubricator: the firm list returns, the bookmarks go.
    m_window->SetSection(0);
    EXPECT_TRUE(m_window->FirmList().isVisible());
    EXPECT_FALSE(bookmarks->isVisible());
}

}  // namespace
}  // namespace urbis::shell
