// The command line of every program of the project, through QCommandLineParser:
// --help (the usage on standard output, status 0) and --version ("NAME
// VERSION", status 0) everywhere, and a mistake (an unknown option, a missing
// value, a value that is no number or out of range) told in one line on
// standard error with status 2. Texts are in the user's language: the English
// translation is loaded when the user reads English (InstallToolLanguage).
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace urbis {

inline constexpr const char* kProgramVersion = URBIS_VERSION;

// Statuses a program ends with.
inline constexpr int kStatusMistake = 2;  // the command line is wrong
inline constexpr int kGoOn = -1;          // Parse: nothing to end with

// Loads the English translation of the texts into the running application
// when the user's first language is English (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG). Needs a QCoreApplication; false when it could not be loaded.
bool InstallToolLanguage();

// Text to standard output or standard error as UTF-8, with no line end added.
void PrintOut(const QString& text);
void PrintError(const QString& text);

class TCommandLine {
public:
    // `program` as the user types it ("urbis-cli render"); `synopsis` the
    // usage after the program's name; `summary` what it does, one line or more.
    TCommandLine(QString program, QString synopsis, QString summary);

    // A switch, and an option with a value (`valueName` shown in the help).
    // Names without dashes; one letter is a short option ("o" for -o).
    TCommandLine& Flag(const QStringList& names, const QString& description);
    TCommandLine& Value(const QStringList& names, const QString& valueName, const QString& description);
    // A program written for the window system takes Qt's own options
    // (-platform NAME, -style NAME, ...), single-dash words all of them.
    TCommandLine& AcceptQtOptions();

    // kGoOn, or the status to end with: 0 after --help or --version, 2 after
    // a mistake (said on standard error). Arguments without the program name.
    int Parse(const QStringList& arguments);
    int Parse(const std::vector<std::string>& arguments);  // UTF-8
    int Parse(int argc, char** argv);                       // argv[0] is the program

    // Options this command line does not define are never given.
    bool Has(const QString& name) const { return m_names.contains(name) && m_parser.isSet(name); }
    // The last value given, or `fallback`.
    QString Text(const QString& name, const QString& fallback = {}) const;
    std::string Utf8(const QString& name, const std::string& fallback = {}) const;
    QStringList Texts(const QString& name) const { return m_names.contains(name) ? m_parser.values(name) : QStringList(); }
    const QStringList& Positional() const { return m_positional; }

    // Values read as numbers. Each leaves `value` alone when the option is
    // absent, and false after saying what is wrong: then return Mistaken().
    bool Number(const QString& name, double& value, double min = -HUGE_VAL, double max = HUGE_VAL);
    bool Integer(const QString& name, int& value, int min = INT32_MIN, int max = INT32_MAX);
    // Two numbers with a separator between: "X,Y", "WxH".
    bool Pair(const QString& name, QChar separator, double& a, double& b);
    // A positional argument or part of a value, named `what` in the message.
    bool NumberOf(const QString& what, const QString& text, double& value, double min = -HUGE_VAL,
                  double max = HUGE_VAL);
    bool IntegerOf(const QString& what, const QString& text, int& value, int min = INT32_MIN, int max = INT32_MAX);

    // Says "PROGRAM: message (PROGRAM --help)" on standard error; returns 2.
    int Mistake(const QString& message);
    // The status after a false from a number: 2.
    int Mistaken() const { return kStatusMistake; }
    // A wrong count of positional arguments or a missing option: the usage line.
    int UsageMistake(const QString& message = {});

    QString HelpText() const;
    const QString& Program() const { return m_program; }

private:
    struct TShownOption {
        QStringList Names;
        QString ValueName, Description;
    };
    QString m_program, m_synopsis, m_summary;
    QCommandLineParser m_parser;
    std::vector<TShownOption> m_shown;
    QStringList m_positional;
    QStringList m_names;       // every option's names
    QStringList m_valueNames;  // the options that take a value
    bool m_qtOptions = false;
};

// Where a stream is written: "-" names standard output.
inline bool IsStandardStream(const QString& path) { return path == QLatin1String("-"); }

}  // namespace urbis
