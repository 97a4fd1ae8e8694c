#pragma once
// The language of the program's texts. The texts are written in Russian; an
// English translation is built in and shown when the user asks for it, or
// when the system speaks English and the user left the choice to it.
#include <QLocale>
#include <QSettings>
#include <QString>

class QTranslator;

namespace urbis::shell {

// The program's own settings file of the user, ~/.config/urbis/urbis.conf:
// the language, the window's state and the last view.
QSettings ProgramSettings();

enum class TLanguageChoice { System, Russian, English };
enum class TLanguage { Russian, English };

// The user's choice, kept in the program's settings as "interface/language"
// ("ru", "en", anything else: the system's).
TLanguageChoice StoredLanguageChoice();
// False when the settings could not be written.
bool StoreLanguageChoice(TLanguageChoice choice);

// The language the texts appear in: English for a system whose first user
// interface language is English, Russian for every other (the texts' own).
TLanguage ResolveLanguage(TLanguageChoice choice, const QLocale& system);

// The built-in translation of the program's texts into English.
QString EnglishTranslationFile();

// Installs the translation for `language` into the running application (none
// for Russian). False when the English translation could not be loaded; the
// texts then stay Russian.
bool InstallLanguage(TLanguage language);
// Qt's own texts in `language`, installed; null when Qt has them in English
// only or their file is missing. The application owns the translator.
QTranslator* InstallQtTranslation(TLanguage language);

// The language the running program shows its texts in.
TLanguage CurrentLanguage();

}  // namespace urbis::shell
