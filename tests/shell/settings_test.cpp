// "Настройки программы": what it shows of the stored settings, what Apply
// stores and hands to the window, and a save that fails.
#include <QFile>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "program_fixture.h"
#include "shell/settings_dialog.h"
#include "shell/tips_window.h"

namespace urbis::shell {
namespace {

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test starts with the small city built and the program entered. The base SetUp has to run
// first because Start() opens what it builds.
class Settings : public testing::Program {
protected:
    void SetUp() override {
        Program::SetUp();
        ASSERT_TRUE(Start().DatabasesOpen);
    }
    // Reads the record from the data module, not the window's own copy in m_window->Project();
    // tests compare both to tell storing from taking over.
    data::TProjectRecord Stored() { return m_window->DataModule()->Project(); }
};

// Every value passes through a control and back, so a control with too narrow a range or a lossy
// conversion would change a setting the user never touched.
TEST_F(Settings, ApplyingWithoutChangesStoresWhatWasThere) {
    const data::TProjectRecord before = Stored();
    // The smoothing flag is read through its own call and so is compared apart from the record.
    const bool alias = m_window->DataModule()->Alias();
    TFormConfig dialog(*m_window);
    EXPECT_EQ(dialog.Label7->text(), QString::number(before.TimeBlink) + QStringLiteral(" сек."));
    ASSERT_TRUE(dialog.Apply());
    const data::TProjectRecord after = Stored();
    EXPECT_EQ(after.FindScale, before.FindScale);
    EXPECT_EQ(after.MinScale3D, before.MinScale3D);
    EXPECT_EQ(after.MinScaleAddress, before.MinScaleAddress);
    EXPECT_EQ(after.View3DAngle, before.View3DAngle);
    EXPECT_EQ(after.ObjectView, before.ObjectView);
    EXPECT_EQ(after.ColorBackground, before.ColorBackground);
    EXPECT_EQ(after.ColorSelect, before.ColorSelect);
    EXPECT_EQ(after.ColorSearch, before.ColorSearch);
    EXPECT_EQ(after.TimeBlink, before.TimeBlink);
    EXPECT_EQ(after.Fly, before.Fly);
    EXPECT_EQ(after.View3D, before.View3D);
    EXPECT_EQ(after.Clues, before.Clues);
    EXPECT_EQ(m_window->DataModule()->Alias(), alias);
}

TEST_F(Settings, AppliedValuesAreStoredAndTheWindowTakesThem) {
    // Taken before anything is applied, to prove at the end that saving left the city's own
    // database untouched.
    const QByteArray publisher = FileBytes(MainDatabase());
    const int32_t mapDetail = Karta().Map().Options.ObjectView;
    TFormConfig dialog(*m_window);
    dialog.FindScaleEdit->setValue(750);
    dialog.MinScaleAddressEdit->setValue(420);
    dialog.Timer->setValue(4);
    EXPECT_EQ(dialog.Label7->text(), QStringLiteral("4 сек."));
    // The value must differ from the current one: Qt sliders and spin boxes give no change signal
    // when set to what they hold, and the preview check below would then prove nothing. A level of
    // 7 becomes 6, any other becomes 7.
    dialog.Detalize->setValue(mapDetail == 7 ? 6 : 7);
    // The preview shows the new detail at once.
    EXPECT_EQ(dialog.DataMap1->Settings().Options.ObjectView, dialog.Detalize->value());
    dialog.TeDBCheckBox1->setChecked(true);
    EXPECT_TRUE(dialog.sTrackBar1->isEnabled());
    dialog.sTrackBar1->setValue(2);
    // Answers in place of the colour picker, with the same colour for both buttons clicked below.
    dialog.OnPickColor = [](QColor) { return QColor(10, 20, 30); };
    dialog.ColorSearch->click();
    dialog.ColorBackground->click();
    EXPECT_EQ(dialog.DataMap1->Settings().BackgroundColor, QColor(10, 20, 30));
    dialog.cbAlias->setChecked(true);
    ASSERT_TRUE(dialog.Apply());

    const data::TProjectRecord stored = Stored();
    EXPECT_EQ(stored.FindScale, 750);
    EXPECT_EQ(stored.MinScaleAddress, 420);
    EXPECT_EQ(stored.TimeBlink, 4);
    EXPECT_EQ(stored.ObjectView, dialog.Detalize->value());
    // Colours are stored with red in the lowest byte: 10 + 20 * 256 + 30 * 65536 = 1971210.
    EXPECT_EQ(stored.ColorSearch, 10 | 20 << 8 | 30 << 16);
    EXPECT_TRUE(stored.Fly);
    EXPECT_TRUE(m_window->DataModule()->Alias());
    // The window: flights at the slow speed, the new search scale and colours;
    // the detail level waits for the next start.
    EXPECT_TRUE(m_window->FlightsOn());
    // Bar position 2, set above, stands for speed 15.
    EXPECT_EQ(m_window->FlySpeed(), 15);
    EXPECT_EQ(m_window->Project().FindScale, 750);
    EXPECT_EQ(m_window->CityStyle().State.ColorSearch, stored.ColorSearch);
    EXPECT_EQ(Karta().Painter().BackgroundColor, QColor(10, 20, 30));
    EXPECT_EQ(Karta().Map().Options.MinScaleAddress, 420);
    // The dialog's smoothing box reaches the map as this option, at once and without a restart.
    EXPECT_TRUE(Karta().Map().Options.UseGDIPlus);
    // Unlike the other settings, the detail level is stored but the running map keeps the old one.
    EXPECT_EQ(Karta().Map().Options.ObjectView, mapDetail);

    // The next opening shows what was stored; the speed bar shows the window's speed.
    TFormConfig again(*m_window);
    // A second dialog is built from scratch, so these values come from what was applied and not
    // from the first dialog's controls.
    EXPECT_EQ(again.FindScaleEdit->value(), 750);
    EXPECT_EQ(again.sTrackBar1->value(), 2);
    EXPECT_TRUE(again.cbAlias->isChecked());
    // All of it is the user's: the city's own files are only read, and as they were published.
    EXPECT_EQ(FileBytes(MainDatabase()), publisher);
    EXPECT_TRUE(m_window->DataModule()->Database(data::TDatabaseId::Main)->ReadOnly());
    EXPECT_TRUE(m_window->DataModule()->Database(data::TDatabaseId::Photo)->ReadOnly());
}

// A failed save must be all or nothing: neither the stored record, nor the window's copy, nor the
// flights may take a value from the dialog.
TEST_F(Settings, ASaveThatFailsIsToldAndChangesNothing) {
    const data::TProjectRecord before = Stored();
    const bool flights = m_window->FlightsOn();
    QStringList messages;
    {
        // Another program holds the user's database for writing.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        // A second connection under its own name to the very file the program saves to, so the two
        // compete for SQLite's lock as separate programs would.
        other.setDatabaseName(m_window->DataModule()->Database(data::TDatabaseId::User)->Path());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        // Takes the lock at once rather than at the first write, so it is held when Apply tries to
        // save.
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        TFormConfig dialog(*m_window);
        dialog.OnMessage = [&](const QString& text) { messages << text; };
        dialog.FindScaleEdit->setValue(before.FindScale + 100);
        // Set opposite to the stored value, so that a flight setting taken over despite the
        // failure would be noticed.
        dialog.TeDBCheckBox1->setChecked(!before.Fly);
        EXPECT_FALSE(dialog.Apply());
        // The lock is let go before the record is read again below.
        lock.exec(QStringLiteral("ROLLBACK"));
        lock.finish();
        other.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery of a connection alive when it is removed, which is why
    // both live in the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не удалось сохранить настройки")));
    EXPECT_EQ(Stored().FindScale, before.FindScale);
    EXPECT_EQ(m_window->Project().FindScale, before.FindScale);
    EXPECT_EQ(m_window->FlightsOn(), flights);
}

// The View menu's quality and the dialog's smoothing are one setting, the
// user's, kept for the next start.
TEST_F(Settings, TheViewMenusQualityIsTheSmoothingSettingAndIsKept) {
    // Searches the menus one level deep and gives null when the text is not found. It asks
    // m_window each time, so it still works after the window is replaced in the loop.
    auto action = [&](const QString& text) -> QAction* {
        for (QAction* menu : m_window->menuBar()->actions())
            if (menu->menu())
                for (QAction* a : menu->menu()->actions())
                    if (QString(a->text()).remove(QLatin1Char('&')) == text) return a;
        return nullptr;
    };
    const QByteArray publisher = FileBytes(MainDatabase());
    // Whatever the setting is at first, this order switches it both on and off, with a restart
    // after each step.
    for (const bool best : {false, true, false}) {
        SCOPED_TRACE(best);
        QAction* a = action(best ? QStringLiteral("Наилучшее качество") : QStringLiteral("Обычное качество"));
        ASSERT_NE(a, nullptr);
        a->trigger();
        EXPECT_EQ(m_window->DataModule()->Alias(), best);
        EXPECT_EQ(TFormConfig(*m_window).cbAlias->isChecked(), best);
        // The old window must be gone before Start() builds the next one. The action a dies with
        // it, so the entry is looked up again below.
        m_window.reset();
        ASSERT_TRUE(Start().DatabasesOpen);
        EXPECT_EQ(Karta().Map().Options.UseGDIPlus, best);
        EXPECT_TRUE(action(best ? QStringLiteral("Наилучшее качество") : QStringLiteral("Обычное качество"))->isChecked());
    }
    EXPECT_EQ(FileBytes(MainDatabase()), publisher);
}

// A higher position means a slower flight, each step halving the speed: 60, 30, 15.
TEST(SettingsSpeed, BarPositionsAndSpeedsGoBothWays) {
    for (const auto& [position, speed] : {std::pair{0, 60}, std::pair{1, 30}, std::pair{2, 15}}) {
        EXPECT_EQ(TFormConfig::SpeedOfPosition(position), speed);
        EXPECT_EQ(TFormConfig::PositionOfSpeed(speed), position);
    }
    // A speed that belongs to no position falls back to position 0 and is not rounded to a
    // neighbour.
    EXPECT_EQ(TFormConfig::PositionOfSpeed(45), 0);
}

}  // namespace
}  // namespace urbis::shell

namespace urbis::shell {
namespace {

// "Советы" in the settings dialog shows the tips over the modal dialog,
// taking input itself; opened from the window's menu they leave the map free.
TEST_F(Settings, TheTipsButtonShowsTheTipsOverTheDialog) {
    {
        TFormConfig dialog(*m_window);
        // The button is found by its object name, so renaming it in the dialog breaks this test.
        auto* tips = dialog.findChild<QPushButton*>(QStringLiteral("tefxSpeedButton3"));
        ASSERT_NE(tips, nullptr);
        tips->click();
        EXPECT_TRUE(m_window->TipsWindow().isVisible());
        EXPECT_TRUE(m_window->TipsWindow().isModal());
    }
    // Qt applies a change of modality only when a window is shown anew, so the tips are hidden
    // before the second opening. Both openings use the same window, which must drop the modal
    // state it had over the dialog.
    m_window->TipsWindow().hide();
    m_window->ShowTips();
    EXPECT_TRUE(m_window->TipsWindow().isVisible());
    EXPECT_FALSE(m_window->TipsWindow().isModal());
}

}  // namespace
}  // namespace urbis::shell
