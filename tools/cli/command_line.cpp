// The command line of each urbis-cli subcommand, read through the project's
// TCommandLine; the common options and the output of results.
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

#include "cli.h"
#include "new_file.h"

namespace urbis::cli {

namespace {

// Turns the running subcommand's usage text into a TCommandLine, checks what was parsed, and sends
// results to a file or standard output. SetRunningCommand fills these two strings and CommandLine
// reads them, so the name and usage must be set before a subcommand asks for its parser. The
// subcommand then declares its options, calls ParseCommand, and reads positionals and values only
// after that has returned kGoOn.
std::string g_name, g_usage;

}  // namespace

void SetRunningCommand(const std::string& name, const std::string& usage) {
    g_name = name;
    g_usage = usage;
}

TCommandLine CommandLine() {
    // The table's text: the synopsis (its first line and the lines that go on
    // with options), then what the command does.
    const QStringList lines = QString::fromStdString(g_usage).split(QLatin1Char('\n'));
    QStringList synopsis, summary;
    // A line after the first joins the synopsis only while the summary is still empty and the line
    // opens with one of [ ( - |. So "x FILE", "[--y N]", "Prints it", "- note" gives two synopsis
    // lines and two summary lines. A blank line goes to the summary and thereby ends the synopsis;
    // the isEmpty test also keeps line[0] from reading an empty string.
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const bool goesOn = i == 0 || (summary.isEmpty() && !line.isEmpty() && QStringLiteral("[(-|").contains(line[0]));
        (goesOn ? synopsis : summary) << line;
    }
    QString first = synopsis.isEmpty() ? QString() : synopsis.takeFirst();
    // The name is passed on in the program name below, so it is cut from the synopsis to keep it
    // from appearing twice.
    if (first.startsWith(QString::fromStdString(g_name))) first = first.mid(static_cast<int>(g_name.size())).trimmed();
    synopsis.prepend(first);
    return TCommandLine(QStringLiteral("urbis-cli ") + QString::fromStdString(g_name), synopsis.join(QLatin1Char(' ')),
                        summary.join(QLatin1Char('\n')));
}

int ParseCommand(TCommandLine& commandLine, const Args& args, int minPositional, int maxPositional) {
    if (const int status = commandLine.Parse(args); status != kGoOn) return status;
    const int count = static_cast<int>(commandLine.Positional().size());
    if (count < minPositional) return commandLine.UsageMistake();
    // A negative maximum switches this check off. With a maximum of 1 and three positionals, index
    // 1 is the first surplus one, and that is the one the message names.
    if (maxPositional >= 0 && count > maxPositional)
        return commandLine.Mistake(QCoreApplication::translate("Cli", "лишний аргумент «%1»").arg(commandLine.Positional()[maxPositional]));
    return kGoOn;
}

std::string PositionalArg(const TCommandLine& commandLine, int i) { return commandLine.Positional()[i].toStdString(); }

bool Int32Of(TCommandLine& commandLine, const QString& what, const std::string& text, int32_t& value, int32_t min,
             int32_t max) {
    int v = 0;
    if (!commandLine.IntegerOf(what, QString::fromStdString(text), v, min, max)) return false;
    // Written only after the range check has passed, so on failure the caller's variable keeps its
    // old value.
    value = v;
    return true;
}

void AddMapSource(TCommandLine& commandLine, bool data, bool checkLog) {
    commandLine.Value({QStringLiteral("blob")}, QStringLiteral("FILE"), QCoreApplication::translate("Cli", "блок карты (raw deflate, как в записи проекта)"))
        .Value({QStringLiteral("stream")}, QStringLiteral("FILE"), QCoreApplication::translate("Cli", "несжатый поток карты"));
    if (data)
        commandLine.Value({QStringLiteral("data")}, QStringLiteral("DIR"), QCoreApplication::translate("Cli", "карта из записи проекта папки данных DIR"));
    if (checkLog)
        commandLine.Value({QStringLiteral("check-log")}, QStringLiteral("DIR"),
                          QCoreApplication::translate("Cli", "пройти проверку и записать изъятое в DIR/errors.log"));
}

bool ReadMapSource(TCommandLine& commandLine, MapSourceArgs& src) {
    int given = 0;
    // Adds up the texts each option holds, so one source holding two texts is refused just like
    // two different sources.
    for (const char* name : {"blob", "stream", "data"}) given += static_cast<int>(commandLine.Texts(QString::fromLatin1(name)).size());
    if (given != 1) {
        commandLine.Mistake(QCoreApplication::translate("Cli", "нужна одна карта: --blob FILE, --stream FILE или --data DIR"));
        return false;
    }
    src.blob = commandLine.Utf8(QStringLiteral("blob"));
    src.stream = commandLine.Utf8(QStringLiteral("stream"));
    src.data = commandLine.Utf8(QStringLiteral("data"));
    src.checkLog = commandLine.Utf8(QStringLiteral("check-log"));
    return true;
}

bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    if (IsStandardStream(QString::fromStdString(path))) {
        // The flush is part of the test because stdout is buffered: a full disk or closed pipe may
        // show up only when the buffer is written out.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            error = QCoreApplication::translate("Cli", "не удалось записать на стандартный вывод").toStdString();
            return false;
        }
        return true;
    }
    // A new file made exclusively beside the target, renamed over it only
    // when whole: a link planted under either name is replaced, not followed.
    std::string why;
    if (!tools::WriteNewFile(path, bytes, why)) {
        error = QCoreApplication::translate("Cli", "не удалось записать %1: %2")
                    .arg(QString::fromStdString(path), QString::fromStdString(why))
                    .toStdString();
        return false;
    }
    return true;
}

// Uses the same test as WriteOutput, so the account cannot land among the result's bytes.
FILE* AccountStream(const std::string& out) { return IsStandardStream(QString::fromStdString(out)) ? stderr : stdout; }

}  // namespace urbis::cli
