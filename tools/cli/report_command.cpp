// send-report: one error report through the program's own sender.
#include <cstdio>
#include <string>

#include <QCoreApplication>

#include "cli.h"
#include "feedback/report_form.h"
#include "feedback/report_sender.h"
#include "json_writer.h"

namespace urbis::cli {

// Options are checked first, then the form is filled, encoded and sent, and one JSON object goes
// to standard output. A mistake in the options returns before anything is sent or printed as JSON.
int SendReport(const Args& args) {
    TCommandLine commandLine = CommandLine();
    const QString v = QStringLiteral("V");
    commandLine.Value({QStringLiteral("host")}, QStringLiteral("H"), QCoreApplication::translate("Cli", "сервер сообщений об ошибках"))
        .Value({QStringLiteral("port")}, QStringLiteral("P"), QCoreApplication::translate("Cli", "его порт"))
        .Value({QStringLiteral("firm")}, QStringLiteral("NAME"), QCoreApplication::translate("Cli", "фирма, о которой сообщение"))
        .Value({QStringLiteral("name")}, v, QCoreApplication::translate("Cli", "исправленное название"))
        .Value({QStringLiteral("address")}, v, QCoreApplication::translate("Cli", "исправленный адрес"))
        .Value({QStringLiteral("category")}, v, QCoreApplication::translate("Cli", "исправленная рубрика"))
        .Value({QStringLiteral("phone")}, v, QCoreApplication::translate("Cli", "исправленный телефон"))
        .Value({QStringLiteral("site")}, v, QCoreApplication::translate("Cli", "исправленный сайт"))
        .Value({QStringLiteral("email")}, v, QCoreApplication::translate("Cli", "исправленная почта"))
        .Value({QStringLiteral("comment")}, QStringLiteral("TEXT"), QCoreApplication::translate("Cli", "комментарий"));
    if (const int status = ParseCommand(commandLine, args, 0, 0); status != kGoOn) return status;
    feedback::TReportServer server;
    server.host = commandLine.Utf8(QStringLiteral("host"));
    // A port outside 1 to 65535 ends the command here, before the form is built.
    if (!commandLine.Integer(QStringLiteral("port"), server.port, 1, 65535)) return commandLine.Mistaken();
    // An empty --host counts as missing, while --firm is tested only for being present.
    if (server.host.empty() || !commandLine.Has(QStringLiteral("firm"))) return commandLine.Mistake(QCoreApplication::translate("Cli", "нужны --host и --firm"));
    feedback::TReportForm form;
    form.firmName = commandLine.Utf8(QStringLiteral("firm"));
    form.comment = commandLine.Utf8(QStringLiteral("comment"));
    // The enum value is the index into form.items, so the order of these pairs is free, but each
    // option must stay paired with its own item.
    const std::pair<const char*, feedback::TReportItem> items[] = {
        {"name", feedback::TReportItem::Name},   {"address", feedback::TReportItem::Address},
        {"category", feedback::TReportItem::Category}, {"phone", feedback::TReportItem::Phone},
        {"site", feedback::TReportItem::Site},   {"email", feedback::TReportItem::Email}};
    // Only options that were given are copied. The other items stay as the form was constructed,
    // and an option given with empty text is still assigned.
    for (const auto& [option, item] : items)
        if (commandLine.Has(QString::fromLatin1(option)))
            form.items[static_cast<size_t>(item)] = commandLine.Utf8(QString::fromLatin1(option));

    form.reportId = feedback::NewReportId();
    std::string answer;
    int code = 0;
    bool delivered = feedback::SendReport(server, feedback::EncodeReportForm(form), answer, code);
    JsonWriter json;
    json.BeginObject().Key("delivered").Bool(delivered);
    // The same string serves both outcomes: with a nonzero code it is printed as the message,
    // otherwise as the server's answer. Since delivered is written separately, a false with code 0
    // still prints "answer" and ends with status 1.
    if (code != 0) json.Key("error").Int(code).Key("message").String(answer);
    else json.Key("answer").String(answer);
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
    return delivered ? 0 : 1;
}

}  // namespace urbis::cli
