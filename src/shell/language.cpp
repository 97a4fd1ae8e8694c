/*
 * Keeps the user's language choice in the program's settings and puts the matching translations
 * into the running application. At the start the stored choice goes through ResolveLanguage, which
 * turns the system's choice into Russian or English, and the result goes to InstallLanguage. That
 * step needs the application object, since the translators are made as its children. g_current
 * records the language in use, so a choice stored later does not change what CurrentLanguage
 * returns until InstallLanguage runs again.
 */
#include "shell/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

// Stands outside the namespaces because Q_INIT_RESOURCE declares a global function; used inside
// one, it would not link.
static void InitTranslationResources() { Q_INIT_RESOURCE(translations); }

namespace urbis::shell {

namespace {

const QString kKey = QStringLiteral("interface/language");

TLanguage g_current = TLanguage::Russian;

}  // namespace

QSettings ProgramSettings() { return QSettings(QStringLiteral("urbis"), QStringLiteral("urbis")); }

TLanguageChoice StoredLanguageChoice() {
    const QString stored = ProgramSettings().value(kKey).toString();
    if (stored == QLatin1String("ru")) return TLanguageChoice::Russian;
    if (stored == QLatin1String("en")) return TLanguageChoice::English;
    // Nothing stored, "system" and an unknown word all end here.
    return TLanguageChoice::System;
}

bool StoreLanguageChoice(TLanguageChoice choice) {
    QSettings settings = ProgramSettings();
    switch (choice) {
        case TLanguageChoice::Russian: settings.setValue(kKey, QStringLiteral("ru")); break;
        case TLanguageChoice::English: settings.setValue(kKey, QStringLiteral("en")); break;
        case TLanguageChoice::System: settings.setValue(kKey, QStringLiteral("system")); break;
    }
    // Writes now, so that status() below can report a write that failed.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

TLanguage ResolveLanguage(TLanguageChoice choice, const QLocale& system) {
    switch (choice) {
        case TLanguageChoice::Russian: return TLanguage::Russian;
        case TLanguageChoice::English: return TLanguage::English;
        case TLanguageChoice::System: break;
    }
    // The first language the user reads (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    const QStringList languages = system.uiLanguages();
    const QLocale first = languages.isEmpty() ? system : QLocale(languages.first());
    // A first language of en-GB gives English; de-DE gives Russian, even when English comes second
    // in the list.
    return first.language() == QLocale::English ? TLanguage::English : TLanguage::Russian;
}

QString EnglishTranslationFile() { return QStringLiteral(":/i18n/urbis_en.qm"); }

QTranslator* InstallQtTranslation(TLanguage language) {
    // Qt's own texts are English already; in Russian they come from Debian's
    // qt6-translations-l10n, when it is installed.
    if (language != TLanguage::Russian) return nullptr;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

bool InstallLanguage(TLanguage language) {
    InitTranslationResources();
    // Set first, so that a failed load below leaves Russian recorded.
    g_current = TLanguage::Russian;
    // Qt's dialogs (the buttons «Да» / «Нет», the file dialog) speak the program's language.
    InstallQtTranslation(language);
    if (language == TLanguage::Russian) return true;
    // Lives as long as the application: the texts are looked up on every tr().
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(EnglishTranslationFile()) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    g_current = TLanguage::English;
    return true;
}

TLanguage CurrentLanguage() { return g_current; }

}  // namespace urbis::shell
