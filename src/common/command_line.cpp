/*
 * Turns the arguments of a command-line tool into checked values, with help and mistake messages
 * worded by this code instead of by Qt. Options are declared first, then Parse runs, and only then
 * do the readers return values from the parser. An option declared with Flag or Value goes into
 * the Qt parser, the list of known names and the rows of the help. The built-in descriptions are
 * translated in the constructor, so InstallToolLanguage has to run before a TCommandLine is built.
 */
#include "common/command_line.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <algorithm>
#include <cstdio>

// Stands outside the namespace because Q_INIT_RESOURCE declares a global function, which would
// otherwise be looked for inside urbis.
static void InitToolTranslationResources() { Q_INIT_RESOURCE(translations); }

namespace urbis {

namespace {


// A negative number where an argument stands ("-12.5") is an argument, not a
// row of short options: it is hidden from the parser behind this mark.
const QString kNegativeMark = QStringLiteral("\u0001");
const QRegularExpression kNegativeNumber(QStringLiteral("^-[0-9.]"));

// What a number out of range should have been. A tiny positive bound means
// "above zero"; the 32-bit bounds of whole numbers are no bound to tell.
QString RangeText(const QString& what, const QString& text, double min, double max) {
    // Whole-number bounds arrive here as doubles, which hold the 32-bit limits exactly, so
    // comparing for equality works: 1 to INT32_MAX counts as a lower bound alone and is told as
    // "not less than 1".
    const bool low = std::isfinite(min) && min != INT32_MIN, high = std::isfinite(max) && max != INT32_MAX;
    if (min > 0 && min < 1e-6 && !high) return QCoreApplication::translate("CommandLine", "%1: нужно число больше 0, а не %2").arg(what, text);
    if (low && high)
        return QCoreApplication::translate("CommandLine", "%1: нужно число от %2 до %3, а не %4").arg(what, QString::number(min), QString::number(max), text);
    if (low) return QCoreApplication::translate("CommandLine", "%1: нужно число не меньше %2, а не %3").arg(what, QString::number(min), text);
    return QCoreApplication::translate("CommandLine", "%1: нужно число не больше %2, а не %3").arg(what, QString::number(max), text);
}

QString Dashed(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

}  // namespace

bool InstallToolLanguage() {
    if (!QCoreApplication::instance()) return false;
    const QStringList languages = QLocale::system().uiLanguages();
    const QLocale first = languages.isEmpty() ? QLocale::system() : QLocale(languages.first());
    if (first.language() != QLocale::English) return true;  // the texts are Russian as written
    InitToolTranslationResources();
    auto* translator = new QTranslator(QCoreApplication::instance());  // lives as long as the application
    if (!translator->load(QStringLiteral(":/i18n/urbis_en.qm")) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

void PrintOut(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    // Flushed at once, so the text shows up in a pipe before a long run goes on and keeps its
    // order with standard error.
    std::fflush(stdout);
}

void PrintError(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

TCommandLine::TCommandLine(QString program, QString synopsis, QString summary)
    : m_program(std::move(program)), m_synopsis(std::move(synopsis)), m_summary(std::move(summary)) {
    m_parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    m_parser.addOption(QCommandLineOption(QStringLiteral("version")));
    m_names << QStringLiteral("h") << QStringLiteral("help") << QStringLiteral("version");
    m_shown.push_back({{QStringLiteral("h"), QStringLiteral("help")}, {}, QCoreApplication::translate("CommandLine", "показать эту справку")});
    m_shown.push_back({{QStringLiteral("version")}, {}, QCoreApplication::translate("CommandLine", "показать версию программы")});
}

TCommandLine& TCommandLine::Flag(const QStringList& names, const QString& description) {
    m_parser.addOption(QCommandLineOption(names));
    m_names << names;
    m_shown.push_back({names, {}, description});
    return *this;
}

TCommandLine& TCommandLine::Value(const QStringList& names, const QString& valueName, const QString& description) {
    m_parser.addOption(QCommandLineOption(names, description, valueName));
    // Parse consults this list to know that the argument after such an option is its value, so a
    // "-5" there is not hidden.
    m_valueNames << names;
    m_names << names;
    m_shown.push_back({names, valueName, description});
    return *this;
}

// The parser accepts these options, but they enter neither m_names nor m_shown: the help omits
// them and Has answers false, unless the program declares one itself.
TCommandLine& TCommandLine::AcceptQtOptions() {
    m_qtOptions = true;
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
                             "qwindowtitle", "title", "qwindowicon", "icon", "display", "style", "stylesheet", "session",
                             "qmljsdebugger"})
    {
        m_parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
        m_valueNames << QString::fromLatin1(name);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"})
        m_parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    return *this;
}

// Works in three stages: hide negative positionals, let Qt parse, turn the outcome into a status.
// If -x takes a value, "-x -3 -4" leaves -3 alone as that value, hides -4, and ends with -4 as the
// one positional argument.
int TCommandLine::Parse(const QStringList& arguments) {
    // Hide negative numbers that stand as arguments (not as an option's value).
    QStringList marked{m_program};
    bool valueNext = false, optionsEnded = false;
    for (const QString& a : arguments) {
        if (!valueNext && !optionsEnded && kNegativeNumber.match(a).hasMatch()) {
            marked << kNegativeMark + a;
            continue;
        }
        marked << a;
        // A value is passed over whatever it looks like, so even "--" here does not end the
        // options.
        if (valueNext) {
            valueNext = false;
            continue;
        }
        if (a == QLatin1String("--")) optionsEnded = true;
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a.contains(QLatin1Char('='))) continue;
        const QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        // Outside Qt mode a single-dash word such as -size is read as short options, so a match
        // with the long name size must not make the next argument a value; the check below undoes
        // it.
        if (m_valueNames.contains(name)) valueNext = true;
        // -oFILE: the value is inside the argument.
        if (!a.startsWith(QLatin1String("--")) && name.size() > 1 && !m_qtOptions) valueNext = false;
    }
    // parse() only reports failure, while process() would print its own message and exit the
    // program.
    if (!m_parser.parse(marked)) {
        const QStringList unknown = m_parser.unknownOptionNames();
        if (!unknown.isEmpty()) return Mistake(QCoreApplication::translate("CommandLine", "неизвестный параметр «%1»").arg(Dashed(unknown.first())));
        // The option's name is cut from between the quotes in Qt's error text; when there are no
        // quotes, the message has a blank in its place.
        const QRegularExpressionMatch quoted = QRegularExpression(QStringLiteral("'([^']*)'")).match(m_parser.errorText());
        return Mistake(QCoreApplication::translate("CommandLine", "у параметра %1 нет значения").arg(quoted.hasMatch() ? quoted.captured(1) : QString()));
    }
    // Reached only when the parse succeeded: --help beside an unknown option is still a mistake.
    // Positional arguments are not stored when the help is printed.
    if (m_parser.isSet(QStringLiteral("help"))) {
        PrintOut(HelpText());
        return 0;
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        // Only the first word is printed: "urbis-cli render" reports as urbis-cli.
        PrintOut(QStringLiteral("%1 %2\n").arg(m_program.section(QLatin1Char(' '), 0, 0), QString::fromLatin1(kProgramVersion)));
        return 0;
    }
    m_positional.clear();
    for (QString p : m_parser.positionalArguments()) {
        if (p.startsWith(kNegativeMark)) p.remove(0, kNegativeMark.size());
        m_positional << p;
    }
    return kGoOn;
}

int TCommandLine::Parse(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& a : arguments) list << QString::fromStdString(a);
    return Parse(list);
}

int TCommandLine::Parse(int argc, char** argv) {
    QStringList list;
    for (int i = 1; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
    return Parse(list);
}

// The last occurrence wins. An option given with an empty value returns that empty text, not the
// fallback.
QString TCommandLine::Text(const QString& name, const QString& fallback) const {
    const QStringList values = Texts(name);
    return values.isEmpty() ? fallback : values.last();
}

std::string TCommandLine::Utf8(const QString& name, const std::string& fallback) const {
    const QStringList values = Texts(name);
    return values.isEmpty() ? fallback : values.last().toStdString();
}

bool TCommandLine::NumberOf(const QString& what, const QString& text, double& value, double min, double max) {
    bool ok = false;
    const double v = text.trimmed().isEmpty() ? 0 : text.toDouble(&ok);  // always the C locale's digits
    if (!ok || !std::isfinite(v)) {
        Mistake(QCoreApplication::translate("CommandLine", "%1: «%2» — не число").arg(what, text));
        return false;
    }
    if (v < min || v > max) {
        Mistake(RangeText(what, text, min, max));
        return false;
    }
    value = v;
    return true;
}

bool TCommandLine::IntegerOf(const QString& what, const QString& text, int& value, int min, int max) {
    bool ok = false;
    // Read as 64 bits so that 3000000000 is reported as out of range, not as no whole number; the
    // range check then makes the cast to int exact.
    const qlonglong v = text.toLongLong(&ok);
    if (!ok) {
        Mistake(QCoreApplication::translate("CommandLine", "%1: «%2» — не целое число").arg(what, text));
        return false;
    }
    if (v < min || v > max) {
        Mistake(RangeText(what, text, min, max));
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

bool TCommandLine::Number(const QString& name, double& value, double min, double max) {
    return !Has(name) || NumberOf(Dashed(name), Text(name), value, min, max);
}

bool TCommandLine::Integer(const QString& name, int& value, int min, int max) {
    return !Has(name) || IntegerOf(Dashed(name), Text(name), value, min, max);
}

bool TCommandLine::Pair(const QString& name, QChar separator, double& a, double& b) {
    if (!Has(name)) return true;
    const QString text = Text(name);
    const QStringList parts = text.split(separator);
    // "640x480" split at x gives two parts. "1,2,3" split at the comma gives three and is refused,
    // while "5," gives two and fails below on the empty second.
    if (parts.size() != 2) {
        Mistake(QCoreApplication::translate("CommandLine", "%1: «%2» — нужны два числа через «%3»").arg(Dashed(name), text, QString(separator)));
        return false;
    }
    // Both numbers are read into locals first, so a bad second one leaves a and b as they were.
    double x = 0, y = 0;
    if (!NumberOf(Dashed(name), parts[0], x) || !NumberOf(Dashed(name), parts[1], y)) return false;
    a = x;
    b = y;
    return true;
}

int TCommandLine::Mistake(const QString& message) {
    // Both texts go into one arg call, so a "%1" inside the message is printed as it stands.
    PrintError(QCoreApplication::translate("CommandLine", "%1: %2 (справка: %1 --help)").arg(m_program, message) + QLatin1Char('\n'));
    return kStatusMistake;
}

int TCommandLine::UsageMistake(const QString& message) {
    if (!message.isEmpty()) return Mistake(message);
    PrintError(QCoreApplication::translate("CommandLine", "использование: %1 %2").arg(m_program, m_synopsis) + QLatin1Char('\n'));
    return kStatusMistake;
}

// The first pass builds the option column and finds its width, the second pads to it. "-h, --help"
// is 10 characters, so if it is the widest, "--version" gets one space of padding before the two
// that separate the columns.
QString TCommandLine::HelpText() const {
    QString text = QCoreApplication::translate("CommandLine", "использование: %1 %2").arg(m_program, m_synopsis) + QLatin1Char('\n');
    if (!m_summary.isEmpty()) text += m_summary + QLatin1Char('\n');
    text += QLatin1Char('\n') + QCoreApplication::translate("CommandLine", "параметры:") + QLatin1Char('\n');
    QStringList left;
    int width = 0;
    for (const TShownOption& o : m_shown) {
        QStringList dashed;
        for (const QString& n : o.Names) dashed << Dashed(n);
        QString l = dashed.join(QStringLiteral(", "));
        if (!o.ValueName.isEmpty()) l += QLatin1Char(' ') + o.ValueName;
        width = std::max(width, static_cast<int>(l.size()));
        left << l;
    }
    for (size_t i = 0; i < m_shown.size(); ++i) {
        QString line = QStringLiteral("  ") + left[static_cast<int>(i)].leftJustified(width) + QStringLiteral("  ") +
                       m_shown[i].Description;
        while (line.endsWith(QLatin1Char(' '))) line.chop(1);
        text += line + QLatin1Char('\n');
    }
    return text;
}

}  // namespace urbis
