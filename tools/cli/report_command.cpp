// send-report: one error report through the program's own sender.
#include <cstdio>
#include <string>

#include "cli.h"
#include "feedback/report_form.h"
#include "feedback/report_sender.h"
#include "json_writer.h"

namespace urbis::cli {

int SendReport(const Args& args) {
    feedback::TReportServer server;
    server.host.clear();
    feedback::TReportForm form;
    bool haveFirm = false;
    const std::pair<const char*, feedback::TReportItem> items[] = {
        {"--name", feedback::TReportItem::Name},   {"--address", feedback::TReportItem::Address},
        {"--category", feedback::TReportItem::Category}, {"--phone", feedback::TReportItem::Phone},
        {"--site", feedback::TReportItem::Site},   {"--email", feedback::TReportItem::Email}};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) return Fail("send-report: '" + a + "' needs a value", 2);
        const std::string& value = args[++i];
        bool known = true;
        if (a == "--host") {
            server.host = value;
        } else if (a == "--port") {
            try {
                server.port = std::stoi(value);
            } catch (const std::exception&) {
                return Fail("send-report: bad port '" + value + "'", 2);
            }
        } else if (a == "--firm") {
            form.firmName = value;
            haveFirm = true;
        } else if (a == "--comment") {
            form.comment = value;
        } else {
            known = false;
            for (const auto& [option, item] : items)
                if (a == option) {
                    form.items[static_cast<size_t>(item)] = value;
                    known = true;
                }
        }
        if (!known) return Fail("send-report: unexpected argument '" + a + "'", 2);
    }
    if (server.host.empty() || !haveFirm) return Fail("send-report: --host and --firm are required", 2);

    form.reportId = feedback::NewReportId();
    std::string answer;
    int code = 0;
    bool delivered = feedback::SendReport(server, feedback::EncodeReportForm(form), answer, code);
    JsonWriter json;
    json.BeginObject().Key("delivered").Bool(delivered);
    if (code != 0) json.Key("error").Int(code).Key("message").String(answer);
    else json.Key("answer").String(answer);
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
    return delivered ? 0 : 1;
}

}  // namespace urbis::cli
