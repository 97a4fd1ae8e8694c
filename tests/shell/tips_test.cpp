// The tips window: paging through the fifteen tips with their pictures, the
// show-at-start choice stored at once and honoured by the next start, and
// the help button over a city without a help file.
#include <QCheckBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextBrowser>
#include <QToolButton>

#include "directory/pictures.h"
#include "program_fixture.h"
#include "shell/tips_window.h"

namespace urbis::shell {
namespace {

TEST(Tips, PagingReachesBothEndsAndDisablesTheirButtons) {
    std::map<QString, QImage> pictures;
    directory::LoadBasePictures(pictures);
    TfrmClues tips(pictures);
    EXPECT_EQ(tips.windowTitle(), QStringLiteral("Справочная система Урбис"));
    EXPECT_EQ(tips.CurrentTip(), 1);
    EXPECT_FALSE(tips.PreviousButton()->isEnabled());
    EXPECT_TRUE(tips.Grid()->toHtml().contains(QStringLiteral("1. ОБНОВЛЕНИЯ Урбис")));
    for (int n = 2; n <= TfrmClues::kTipCount; ++n) {
        ASSERT_TRUE(tips.NextButton()->isEnabled()) << n;
        tips.NextButton()->click();
        EXPECT_EQ(tips.CurrentTip(), n);
        EXPECT_TRUE(tips.PreviousButton()->isEnabled());
        // Each tip shows its own picture, and the picture is there.
        const QString name = QStringLiteral("clue%1").arg(n);
        EXPECT_TRUE(tips.Grid()->toHtml().contains(QStringLiteral("src=\"") + name + QLatin1Char('"'))) << n;
        EXPECT_FALSE(tips.Grid()->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().isNull()) << n;
    }
    EXPECT_FALSE(tips.NextButton()->isEnabled());
    EXPECT_TRUE(tips.Grid()->toHtml().contains(QStringLiteral("15. Настройки:")));
    for (int n = TfrmClues::kTipCount - 1; n >= 1; --n) tips.PreviousButton()->click();
    EXPECT_EQ(tips.CurrentTip(), 1);
    EXPECT_FALSE(tips.PreviousButton()->isEnabled());
    EXPECT_TRUE(tips.NextButton()->isEnabled());
    EXPECT_TRUE(TfrmClues::TextCell(4).contains(QStringLiteral("4. Чтобы посмотреть маршруты транспортных средств:")));
    EXPECT_EQ(TfrmClues::PictureCell(7),
              QStringLiteral("<font color=\"#2B60DE\"><img width=\"130\" height=\"150\" src=\"clue7\"></font>"));
}

// Every tip's text wraps inside the window: nothing runs past its right
// edge or below its bottom (the browser scrolls neither way).
TEST(Tips, EveryTipFitsTheWindow) {
    std::map<QString, QImage> pictures;
    directory::LoadBasePictures(pictures);
    TfrmClues tips(pictures);
    tips.show();
    QApplication::processEvents();
    for (int n = 1; n <= TfrmClues::kTipCount; ++n) {
        tips.ShowTip(n);
        QTextDocument* doc = tips.Grid()->document();
        const QSize room = tips.Grid()->viewport()->size();
        EXPECT_LE(doc->size().width(), room.width()) << "tip " << n;
        EXPECT_LE(doc->size().height(), room.height()) << "tip " << n;
    }
}

class TipsAtStart : public testing::Program {};

TEST_F(TipsAtStart, TheBoxIsStoredAtOnceAndTheNextStartHonoursIt) {
    ASSERT_TRUE(Start().DatabasesOpen);
    // The built city does not show them.
    EXPECT_FALSE(m_window->DataModule()->Project().Clues);
    EXPECT_FALSE(m_window->TipsWindow().isVisible());
    m_window->ShowTips();
    TfrmClues& tips = m_window->TipsWindow();
    ASSERT_TRUE(tips.isVisible());
    EXPECT_FALSE(tips.ShowAtStartBox()->isChecked());
    tips.NextButton()->click();
    tips.ShowAtStartBox()->click();
    EXPECT_TRUE(m_window->DataModule()->Project().Clues);
    // "Закрыть" hides it and the tip is kept for the next opening.
    tips.findChild<QPushButton*>(QStringLiteral("TeSpeedButton1"))->click();
    EXPECT_FALSE(tips.isVisible());
    m_window->ShowTips();
    EXPECT_EQ(tips.CurrentTip(), 2);

    // The next start shows them; unchecking stores false and the start after does not.
    m_window.reset();
    ASSERT_TRUE(Start().DatabasesOpen);
    ASSERT_TRUE(m_window->TipsWindow().isVisible());
    EXPECT_TRUE(m_window->TipsWindow().ShowAtStartBox()->isChecked());
    m_window->TipsWindow().ShowAtStartBox()->click();
    EXPECT_FALSE(m_window->DataModule()->Project().Clues);
    m_window.reset();
    ASSERT_TRUE(Start().DatabasesOpen);
    EXPECT_FALSE(m_window->TipsWindow().isVisible());
}

TEST_F(TipsAtStart, AFailedStoreIsToldAndTheBoxGoesBack) {
    ASSERT_TRUE(Start().DatabasesOpen);
    m_window->ShowTips();
    TfrmClues& tips = m_window->TipsWindow();
    QStringList told;
    tips.TellUser = [&](const QString& text) { told << text; };
    {
        // Another program holds the user's database for writing.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        other.setDatabaseName(m_window->DataModule()->Database(data::TDatabaseId::User)->Path());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        tips.ShowAtStartBox()->click();
        lock.exec(QStringLiteral("ROLLBACK"));
        lock.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    EXPECT_EQ(told.size(), 1);
    EXPECT_FALSE(tips.ShowAtStartBox()->isChecked());
    EXPECT_FALSE(m_window->DataModule()->Project().Clues);
}

// The help button opens the project's help; a city without one says so.
TEST_F(TipsAtStart, TheHelpButtonTellsWhenTheCityHasNoHelp) {
    ASSERT_TRUE(Start().DatabasesOpen);
    QToolButton* help = nullptr;
    for (QToolButton* b : m_window->findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("Справка")) help = b;
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isEnabled());
    QStringList told;
    m_window->HelpWindow().TellUser = [&](const QString& text) { told << text; };
    help->click();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("нет файла справки")));
    EXPECT_FALSE(m_window->HelpWindow().isVisible());
}

}  // namespace
}  // namespace urbis::shell
