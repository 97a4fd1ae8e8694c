// Desktop habits: the common keys, mnemonics on every menu item, the About
// window, the mini-map and the smoothing in the View menu, Qt's own texts in
// the program's language.
#include <QDialog>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <set>

#include "directory/search_panel.h"
#include "program_fixture.h"
#include "shell/exit_window.h"
#include "shell/language.h"
#include "shell/settings_dialog.h"
#include "shell/tips_window.h"

namespace urbis::shell {
namespace {

class Desktop : public testing::Program {
protected:
    void SetUp() override {
        Program::SetUp();
        ASSERT_TRUE(Start().DatabasesOpen);
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }
    // Presses the key on the window; the class of the first modal window it
    // opens (which is then closed), empty when none opened.
    QString ModalOf(QKeyCombination key) {
        QString seen;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget(); w && seen.isEmpty()) {
                seen = QString::fromLatin1(w->metaObject()->className());
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
                else w->close();
            }
        });
        watch.start();
        m_window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), key.key(), key.keyboardModifiers());
        QTest::qWait(100);
        return seen;
    }
    QAction* ViewAction(const QString& text) {
        for (QAction* menu : m_window->menuBar()->actions())
            for (QAction* a : menu->menu()->actions())
                if (QString(a->text()).remove(QLatin1Char('&')) == text) return a;
        return nullptr;
    }
};

// Each menu's items have a mnemonic each, and no two of one menu share it.
TEST_F(Desktop, EveryMenuAndItemHasItsOwnMnemonic) {
    std::function<void(QMenu*, const QString&)> check = [&](QMenu* menu, const QString& where) {
        std::set<QChar> letters;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            const QString text = a->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            ASSERT_GE(amp, 0) << (where + " › " + text).toStdString();
            ASSERT_LT(amp + 1, text.size());
            EXPECT_TRUE(letters.insert(text[amp + 1].toLower()).second) << (where + " › " + text).toStdString();
            if (a->menu()) check(a->menu(), where + " › " + text);
        }
    };
    QMenu bar;
    bar.addActions(m_window->menuBar()->actions());
    check(&bar, "menu bar");
    check(m_window->MapMenu(), "map menu");
}

TEST_F(Desktop, TheCommonKeysDoWhatTheySayAnywhereInTheWindow) {
    // F1: the help (this city has none: the help window says so), not the tips.
    QStringList told;
    m_window->HelpWindow().TellUser = [&](const QString& text) { told << text; };
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("нет файла справки")));
    EXPECT_FALSE(m_window->TipsWindow().isVisible());

    // Ctrl+F: the search section, its words field focused.
    m_window->SetSection(0);
    Karta().setFocus();
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(m_window->ActiveSection(), 1);
    EXPECT_EQ(QApplication::focusWidget(), m_window->SearchPanel().REM);

    // Ctrl+P: the print dialog.
    EXPECT_EQ(ModalOf(Qt::CTRL | Qt::Key_P).toStdString(), "urbis::TMpxMapPrint");

    // Ctrl+Q: out through the exit window.
    EXPECT_EQ(ModalOf(Qt::CTRL | Qt::Key_Q).toStdString(), "urbis::shell::TFormExit");
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(Desktop, AboutNamesTheVersionAndTheLicences) {
    QString shown;
    m_window->OnShowDialog = [&](QDialog* box) {
        shown = static_cast<QMessageBox*>(box)->text();
        QTimer::singleShot(0, box, &QDialog::accept);
    };
    QAction* about = ViewAction(QStringLiteral("О программе…"));
    ASSERT_NE(about, nullptr);
    about->trigger();
    for (const char* part : {URBIS_VERSION, "OpenStreetMap", "ODbL", "id-tagging-schema", "Maki", "CC0", "LGPL", "SQLite",
                             "общественное достояние", "Anti-Grain Geometry", "libosmium", "Boost Software License", "zlib"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(part))) << part << "\n" << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromLatin1(qVersion())));
}

TEST_F(Desktop, TheMiniMapItemFollowsTheMiniMap) {
    QAction* item = ViewAction(QStringLiteral("Миникарта"));
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(m_window->MiniMapWindow()->isVisible());
    item->trigger();
    EXPECT_TRUE(m_window->MiniMapWindow()->isVisible());
    // Its own close button: the item says so the next time the menu opens.
    m_window->MiniMapWindow()->close();
    QMenu* view = m_window->menuBar()->actions()[1]->menu();
    emit view->aboutToShow();
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(m_window->MiniMapWindow()->isVisible());
    EXPECT_TRUE(item->isChecked());
}

// The View menu's quality and the settings' «Включить сглаживание» are one
// setting: each shows what the other chose, and it lasts.
TEST_F(Desktop, SmoothingIsOneSetting) {
    QAction* normal = ViewAction(QStringLiteral("Обычное качество"));
    QAction* best = ViewAction(QStringLiteral("Наилучшее качество"));
    ASSERT_TRUE(normal && best);
    // Smooth by default.
    EXPECT_TRUE(best->isChecked());
    EXPECT_TRUE(Karta().Map().Options.UseGDIPlus);
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        (smooth ? best : normal)->trigger();
        EXPECT_EQ(Karta().Map().Options.UseGDIPlus, smooth);
        EXPECT_EQ(m_window->DataModule()->Alias(), smooth);
        TFormConfig dialog(*m_window);
        EXPECT_EQ(dialog.cbAlias->isChecked(), smooth);
    }
    // And the other way.
    {
        TFormConfig dialog(*m_window);
        dialog.cbAlias->setChecked(false);
        ASSERT_TRUE(dialog.Apply());
    }
    EXPECT_TRUE(normal->isChecked());
    EXPECT_FALSE(m_window->DataModule()->Alias());
}

// Qt's own texts (buttons, the file dialog) are Russian in the Russian interface.
TEST(QtTexts, RussianWithTheProgram) {
    ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"))
        << "qt6-translations-l10n is in the setup's list";
    EXPECT_EQ(InstallQtTranslation(TLanguage::English), nullptr);
    QTranslator* qt = InstallQtTranslation(TLanguage::Russian);
    ASSERT_NE(qt, nullptr);
    const auto removed = qScopeGuard([qt] {
        QCoreApplication::removeTranslator(qt);
        delete qt;
    });
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString(), "&Да");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No").toStdString(), "&Нет");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Перейти к:");
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Save"));
}

}  // namespace
}  // namespace urbis::shell
