// The directory as a script reads it: the same texts the panels show.
#include <cstdio>
#include <string>

#include <QCoreApplication>

#include "cli.h"
#include "data/data_module.h"
#include "directory/firm_texts.h"
#include "directory/help_window.h"
#include "json_writer.h"

namespace urbis::cli {


// Prints a firm's card, the project's help pages or a firm's article pages as one JSON object.
// Each subcommand checks its arguments, opens the data folder into its own TDM, fetches its data
// and returns a nonzero status when there is none. HelpPages and Article differ in where their
// bytes come from and share PrintHelpPages for the rest.
int FirmCard(const Args& args) {
    TCommandLine commandLine = CommandLine();
    if (const int status = ParseCommand(commandLine, args, 2, 2); status != kGoOn) return status;
    const Args positional = {PositionalArg(commandLine, 0), PositionalArg(commandLine, 1)};
    int32_t number = 0;
    // Checked before the folder is opened, so a bad number ends the command without touching a
    // database.
    if (!Int32Of(commandLine, QStringLiteral("ID"), positional[1], number)) return commandLine.Mistaken();
    const std::optional<int32_t> id = number;
    data::TDM dm;
    if (!OpenDataFolder(dm, positional[0])) return 1;
    // The list of this one firm, as a search that found only it shows it.
    dm.ResultIDs.Assign({*id});
    // Taken by reference because ReadFirmSummaries below receives the module and the table's name,
    // not this view; the filter state has to be set on the module's own view.
    data::TTableView& firms = dm[QStringLiteral("MainTable")];
    firms.SetFilter(QString());
    firms.SetFiltered(true);
    const std::vector<directory::TFirmSummary> rows = directory::ReadFirmSummaries(dm, QStringLiteral("MainTable"));
    // An ID that matches no firm shows up here as an empty list, and the return also protects
    // rows.front() below.
    if (rows.empty()) return Fail(QCoreApplication::translate("Cli", "нет фирмы %1").arg(QString::fromStdString(positional[1])).toStdString());
    // The namespace is needed: the bare name would find this subcommand instead.
    const QStringList card = directory::FirmCard(dm, *id);

    JsonWriter j;
    j.BeginObject().Key("id").Int(*id).Key("row").String(directory::FirmRowHtml(rows.front()).toStdString());
    j.Key("card").BeginArray();
    for (const QString& part : card) j.String(part.toStdString());
    j.EndArray().EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

}  // namespace urbis::cli

namespace urbis::cli {

namespace {

// The pages of a help file as the help window lists them.
int PrintHelpPages(const QByteArray& bytes, const std::string& what) {
    directory::TChmFile file;
    // The caller's label goes before the reason, as in "article of firm 12: ...", so the message
    // tells which bytes could not be read.
    if (!file.Open(bytes)) return Fail(what + ": " + file.Error().toStdString());
    JsonWriter j;
    j.BeginObject().Key("pages").BeginArray();
    // A help file without pages gives an empty array and status 0.
    for (const directory::THelpPage& p : file.Pages())
        j.BeginObject().Key("path").String(p.Path.toStdString()).Key("title").String(p.Title.toStdString()).EndObject();
    j.EndArray().EndObject();
    std::printf("%s\n", j.Text().c_str());
    return 0;
}

}  // namespace

int HelpPages(const Args& args) {
    TCommandLine commandLine = CommandLine();
    if (const int status = ParseCommand(commandLine, args, 1, 1); status != kGoOn) return status;
    data::TDM dm;
    if (!OpenDataFolder(dm, PositionalArg(commandLine, 0))) return 1;
    const QByteArray bytes = directory::ProjectHelpBlob(dm);
    // Tested before the bytes are parsed, so a project without a help file gets a different
    // message from one whose file cannot be opened.
    if (bytes.isEmpty()) return Fail(QCoreApplication::translate("Cli", "у проекта нет файла справки").toStdString());
    return PrintHelpPages(bytes, "help file");
}

int Article(const Args& args) {
    TCommandLine commandLine = CommandLine();
    if (const int status = ParseCommand(commandLine, args, 2, 2); status != kGoOn) return status;
    // The ID is kept as typed for the messages, while the lookup uses the checked number.
    const std::string folder = PositionalArg(commandLine, 0), idText = PositionalArg(commandLine, 1);
    int32_t id = 0;
    if (!Int32Of(commandLine, QStringLiteral("FIRM_ID"), idText, id)) return commandLine.Mistaken();
    data::TDM dm;
    if (!OpenDataFolder(dm, folder)) return 1;
    const QByteArray bytes = directory::FirmArticleBlob(dm, id);
    if (bytes.isEmpty()) return Fail(QCoreApplication::translate("Cli", "у фирмы %1 нет статьи").arg(QString::fromStdString(idText)).toStdString());
    return PrintHelpPages(bytes, "article of firm " + idText);
}

}  // namespace urbis::cli
