// The English translation: built into the program, complete for the texts
// people see first, and chosen from the menu, the settings or the system.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include "directory/firm_texts.h"
#include "directory/open_hours.h"
#include "shell/language.h"
#include "shell/main_window.h"
#include "shell/tips_window.h"

namespace urbis::shell {
namespace {

// An explicit choice wins over the locale; only System looks at it. Then any English locale gives
// English and the rest of the table gives Russian, even German and the neutral "C" locale, so
// Russian is the fallback and not a match.
TEST(Language, SystemLocaleAndChoiceGiveTheLanguage) {
    struct TCase {
        TLanguageChoice Choice;
        const char* Locale;
        TLanguage Expected;
    };
    const TCase cases[] = {
        {TLanguageChoice::System, "en_US", TLanguage::English},  {TLanguageChoice::System, "en_GB", TLanguage::English},
        {TLanguageChoice::System, "ru_RU", TLanguage::Russian},  {TLanguageChoice::System, "kk_KZ", TLanguage::Russian},
        {TLanguageChoice::System, "de_DE", TLanguage::Russian},  {TLanguageChoice::System, "C", TLanguage::Russian},
        {TLanguageChoice::Russian, "en_US", TLanguage::Russian}, {TLanguageChoice::English, "ru_RU", TLanguage::English},
    };
    // The locale is printed on failure because the comparison alone would not tell which row
    // broke.
    for (const TCase& c : cases)
        EXPECT_EQ(ResolveLanguage(c.Choice, QLocale(QString::fromLatin1(c.Locale))), c.Expected) << c.Locale;
}

// The program's settings in a folder of the test's own.
class LanguageSettings : public ::testing::Test {
protected:
    // QSettings::setPath works only for QSettings objects made afterwards, so the redirection has
    // to stand before a test body stores or reads anything.
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
    }
    // The path is static state of the whole process. It is put back here, before m_folder is
    // destroyed with its contents, so that later tests in the same run do not point at a folder
    // that is gone.
    void TearDown() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    QTemporaryDir m_folder;
};

TEST_F(LanguageSettings, ChoiceIsKeptAndReadBack) {
    EXPECT_EQ(StoredLanguageChoice(), TLanguageChoice::System);  // nothing stored yet
    // Each value differs from the one before it, starting from the default System, so a store that
    // did nothing would show up. System comes last to prove that an explicit choice can be taken
    // back.
    for (TLanguageChoice choice : {TLanguageChoice::English, TLanguageChoice::Russian, TLanguageChoice::System}) {
        ASSERT_TRUE(StoreLanguageChoice(choice));
        EXPECT_EQ(StoredLanguageChoice(), choice);
    }
    // The temporary QSettings writes the value out when it dies at the end of the statement,
    // before the next read. Its names and key must be those the choice is stored under: the loop
    // left System behind, so with another key the next check would pass without ever meeting "xx".
    QSettings(QStringLiteral("urbis"), QStringLiteral("urbis")).setValue(QStringLiteral("interface/language"), QStringLiteral("xx"));
    EXPECT_EQ(StoredLanguageChoice(), TLanguageChoice::System);  // unknown: the system's
}

TEST_F(LanguageSettings, MenuStoresTheChoiceAndSaysWhenItTakesEffect) {
    TMainWindow window;
    QStringList told;
    // The hook collects the window's messages, so that the test can check both that one was given
    // and that none was.
    window.OnMessage = [&](const QString& text) { told << text; };
    // The rest depends on this: were the program running in English, the two menu entries would
    // swap roles and the silent one would be the English one.
    ASSERT_EQ(CurrentLanguage(), TLanguage::Russian);
    // The language it runs in already: stored, nothing to say.
    window.LanguageAction(TLanguageChoice::Russian)->trigger();
    EXPECT_EQ(StoredLanguageChoice(), TLanguageChoice::Russian);
    EXPECT_TRUE(told.isEmpty());
    window.LanguageAction(TLanguageChoice::English)->trigger();
    EXPECT_EQ(StoredLanguageChoice(), TLanguageChoice::English);
    // The two entries exclude each other: choosing English must also take the mark off Russian,
    // which was triggered just before.
    EXPECT_TRUE(window.LanguageAction(TLanguageChoice::English)->isChecked());
    EXPECT_FALSE(window.LanguageAction(TLanguageChoice::Russian)->isChecked());
    // Exactly one message in all, from the second trigger. The check is fatal because told[0] is
    // read next.
    ASSERT_EQ(told.size(), 1);
    // Said in both languages: the user may read only the chosen one.
    EXPECT_TRUE(told[0].contains(QStringLiteral("при следующем запуске")));
    EXPECT_TRUE(told[0].contains(QStringLiteral("at the next start")));
}

// The built-in translation, installed as the program installs it for English.
class EnglishTexts : public ::testing::Test {
protected:
    void SetUp() override {
        InstallLanguage(TLanguage::Russian);  // makes the built-in resources available
        // Loading must follow the line above, since the file lies in the resources it makes
        // available.
        ASSERT_TRUE(m_translator.load(EnglishTranslationFile())) << EnglishTranslationFile().toStdString();
        // The application keeps only a pointer to the translator, so m_translator has to live
        // until TearDown takes it out again. Leaving it in would turn the texts of later tests
        // English.
        ASSERT_TRUE(QCoreApplication::installTranslator(&m_translator));
    }
    void TearDown() override { QCoreApplication::removeTranslator(&m_translator); }
    QTranslator m_translator;
};

// A lookup needs both the context and the exact source text. When either has no match, translate()
// returns the source unchanged, so a missing translation fails here by showing Russian.
TEST_F(EnglishTexts, RepresentativeTextsOfEachPartComeOutInEnglish) {
    struct TCase {
        const char* Context;
        const char* Source;
        const char* English;
    };
    // Source texts must match the program's literals to the character, with the ampersand, the
    // line break and the %1. The placeholder stays in the result because nothing is filled in at
    // this level.
    const TCase cases[] = {
        {"urbis::shell::TMainWindow", "&Файл", "&File"},
        {"urbis::shell::TMainWindow", "Скрыть &логотипы на карте", "Hide &logos on the map"},
        {"urbis::shell::TMainWindow", "Приносим извинения! Адрес отсутствует на схеме.", "Sorry! The address is not on the map."},
        {"urbis::shell::TFormConfig", "Настройки программы", "Program settings"},
        {"urbis::shell::TfrmClues", "Следующий совет", "Next tip"},
        {"urbis::shell::TFormExit", "До свидания!\nEsc — закрыть сразу", "Goodbye!\nEsc — close at once"},
        {"urbis::shell::TSplash", "Войти", "Enter"},
        {"urbis::directory::FirmTexts", "Показать на карте", "Show on the map"},
        {"urbis::directory::OpenHours", "Закрыто, откроется в %1", "Closed, opens at %1"},
        {"urbis::directory::OfferTexts", "Фотографии квартиры", "Photos of the flat"},
        {"urbis::directory::TFrameTransport", "Найти проезд", "Find trip"},
        {"urbis::directory::TFrameZamet", "Вы действительно хотите удалить заметку?", "Do you really want to delete the note?"},
        {"urbis::directory::TFrameSearsh", "Только открытые сейчас", "Open now only"},
        {"urbis::feedback::TSendBugForm", "Сообщение об ошибке", "Error report"},
        {"urbis::TMpxMapPrint", "Печатать только контуры", "Print outlines only"},
        {"urbis::data::TDM", "Открытие баз данных", "Opening the databases"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.Context, c.Source).toStdString(), c.English) << c.Source;
}

// The texts as the program composes them, through the same contexts the code uses.
TEST_F(EnglishTexts, ComposedTextsAreEnglish) {
    using directory::TOpenKind;
    using directory::TOpenState;
    // The state holds a day offset and minutes from midnight: offset 1 reads as "tomorrow", and 9
    // * 60 = 540 minutes prints as 09:00.
    EXPECT_EQ(directory::OpenStateText(TOpenState{TOpenKind::Closed, 1, 9 * 60}, 1).toStdString(), "Closed, opens tomorrow at 09:00");
    // The last argument is today's weekday, counted from Monday as 1. Friday is 5, and 5 + 2 = 7
    // is Sunday; an offset beyond tomorrow is named by its day.
    EXPECT_EQ(directory::OpenStateText(TOpenState{TOpenKind::Closed, 2, 10 * 60}, 5).toStdString(), "Closed, opens on Sunday at 10:00");
    // With -1 for the minutes there is no time to tell, so the text is the bare word.
    EXPECT_EQ(directory::OpenStateText(TOpenState{TOpenKind::Open, 0, -1}, 1).toStdString(), "Open");
    EXPECT_EQ(directory::NothingFoundText().toStdString(), "Nothing was found for this query. ");
    EXPECT_TRUE(TfrmClues::TextCell(1).contains(QStringLiteral("Urbis UPDATES"))) << TfrmClues::TextCell(1).toStdString();
    // The window is made after SetUp has installed the translator, so its menus are built with the
    // English texts in reach.
    TMainWindow window;
    const QList<QAction*> menus = window.menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    QStringList titles;
    // Mnemonic ampersands are dropped, and the joined string then checks the names, their order
    // and their number in one comparison.
    for (QAction* a : menus) titles << QString(a->text()).remove(QLatin1Char('&'));
    EXPECT_EQ(titles.join(QLatin1Char(',')).toStdString(), "File,View,Settings,Help");
}

}  // namespace
}  // namespace urbis::shell
