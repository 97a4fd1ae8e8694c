/*
 * Turns HTTP requests into calls on the report store, and stored reports into pages. A posted form
 * is read under a size cap, parsed strictly, stamped with the time and the sender's address and
 * handed to the store; "OK" goes out only after the store returned an id. The two reading routes
 * first check the password, then turn the query into a firm filter and a page number and render
 * that page as HTML or JSON. The handlers share only the store, by reference, so it must outlive
 * the server and accept calls from several threads.
 */
#include "report_server.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <chrono>
#include <ctime>
#include <set>

#include "feedback/report_form.h"
#include "json_writer.h"
#include "map/model/cp1251.h"

namespace urbis::reports {

namespace {

using feedback::PercentDecode;

// gmtime_r fills a local struct, where gmtime would share one between the workers. The fixed
// width, as in 2024-01-05T09:07:03Z, makes text order the same as time order.
std::string NowUtc() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0) return std::nullopt;
        // Old bits run off the top of the unsigned value harmlessly, as at most 6 are still
        // waiting to be written when a new character comes.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// Compares without stopping at the first difference, so the time taken
// tells nothing about how much of a guess was right.
bool SameSecret(std::string_view given, std::string_view expected) {
    // A wrong length is only noted here and the loop still runs. Its number of steps follows the
    // given text, and the index wraps round when the expected one is shorter.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i % (expected.empty() ? 1 : expected.size())]);
    return difference == 0 && !expected.empty();
}

// A missing header reads as empty and is refused by the prefix test. User name and password are
// compared as one string, so a wrong name is answered just like a wrong password.
bool Authorized(const httplib::Request& request, const std::optional<std::string>& password) {
    if (!password) return true;
    std::string header = request.get_header_value("Authorization");
    if (header.rfind("Basic ", 0) != 0) return false;
    auto credentials = Base64Decode(std::string_view(header).substr(6));
    return credentials && SameSecret(*credentials, "publisher:" + *password);
}

std::string FormEncode(std::string_view utf8) { return feedback::PercentEncode(utf8); }

bool ValidUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The call alone returns a proxy; converting it to QString is what decodes the bytes and sets
    // the error flag, so this variable must stay though nothing reads it. Being stateless, the
    // decoder counts a sequence cut off at the end as an error instead of waiting for more.
    [[maybe_unused]] const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

struct TPageRequest {
    std::string firm;
    int page = 1;
};

TPageRequest ReadPageRequest(const httplib::Request& request) {
    TPageRequest page;
    page.firm = request.get_param_value("firm");
    std::string number = request.get_param_value("page");
    // At most 8 digits reach stoi, so it cannot throw: 99999999 fits an int. "0" becomes 1, while
    // "-2", "abc" or nine digits leave the default 1.
    if (!number.empty() && number.size() < 9 && number.find_first_not_of("0123456789") == std::string::npos)
        page.page = std::max(1, std::stoi(number));
    return page;
}

// Encoded twice for two readers: the firm for the URL, then the whole link for the HTML attribute.
// Page 2 of firm "abc" gives /?page=2&amp;firm=abc.
std::string PageLink(const TPageRequest& page, int number) {
    std::string link = "/?page=" + std::to_string(number);
    if (!page.firm.empty()) link += "&firm=" + FormEncode(page.firm);
    return HtmlEscape(link);
}

std::string RenderPage(TReportStore& store, const TPageRequest& page) {
    int64_t total = store.Count(page.firm);
    // Rounds up, so a page size of 50 would give 101 reports (101 + 49) / 50 = 3 pages. An empty
    // store still has page 1 of 1.
    int pages = static_cast<int>(std::max<int64_t>(1, (total + ReportsPerPage - 1) / ReportsPerPage));
    // A number past the end shows the last page; the links below count from this value, not from
    // the one asked for.
    int current = std::min(page.page, pages);
    auto reports = store.List(page.firm, (current - 1) * ReportsPerPage, ReportsPerPage);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"/><title>Сообщения об ошибках</title>"
        "<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 6px;vertical-align:top}"
        "td.info{white-space:pre-wrap}</style></head><body>\n<h1>Сообщения об ошибках</h1>\n"
        "<form method=\"get\" action=\"/\"><label>Фирма: <input type=\"text\" name=\"firm\" value=\"" +
        HtmlEscape(page.firm) + "\"/></label> <button type=\"submit\">Найти</button></form>\n<p>Всего: " +
        std::to_string(total) + "</p>\n<table>\n<tr><th>№</th><th>Время</th><th>Отправитель</th><th>Фирма</th>"
        "<th>Исправления</th><th>Комментарий</th></tr>\n";
    for (const TStoredReport& report : reports) {
        // Text that came with a report passes through HtmlEscape before it joins the page; a new
        // column needs the same.
        html += "<tr><td>" + std::to_string(report.id) + "</td><td>" + HtmlEscape(report.time) + "</td><td>" +
                HtmlEscape(report.sender) + "</td><td class=\"firm\">" + HtmlEscape(report.firmName) + "</td><td>";
        for (int i = 0; i < feedback::ReportItemCount; ++i)
            if (report.fields[i])
                html += "<div>" + std::string(feedback::ReportItemKey(static_cast<feedback::TReportItem>(i))) + ": " +
                        HtmlEscape(*report.fields[i]) + "</div>";
        html += "</td><td class=\"info\">" + HtmlEscape(report.info) + "</td></tr>\n";
    }
    html += "</table>\n<p>";
    if (current > 1) html += "<a href=\"" + PageLink(page, current - 1) + "\">&lt; Назад</a> ";
    html += "Страница " + std::to_string(current) + " из " + std::to_string(pages);
    if (current < pages) html += " <a href=\"" + PageLink(page, current + 1) + "\">Вперёд &gt;</a>";
    html += "</p>\n</body></html>\n";
    return html;
}

// Unlike the HTML page, this does not count the reports or pull the page number back: a page past
// the last gives an empty array, by which a client knows where to stop.
std::string RenderJson(TReportStore& store, const TPageRequest& page) {
    auto reports = store.List(page.firm, (page.page - 1) * ReportsPerPage, ReportsPerPage);
    JsonWriter json;
    json.BeginObject().Key("reports").BeginArray();
    for (const TStoredReport& report : reports) {
        json.BeginObject().Key("id").Int(report.id).Key("time").String(report.time);
        json.Key("sender").String(report.sender).Key("firmname").String(report.firmName);
        json.Key("fields").BeginObject();
        // A field that was not sent has no key at all, which keeps it apart from one sent empty.
        for (int i = 0; i < feedback::ReportItemCount; ++i)
            if (report.fields[i])
                json.Key(feedback::ReportItemKey(static_cast<feedback::TReportItem>(i))).String(*report.fields[i]);
        json.EndObject().Key("info").String(report.info).EndObject();
    }
    json.EndArray().EndObject();
    return json.Text();
}

}  // namespace

// Accepts "sity=4" first, then known fields, each at most once, with firmname and info required.
// In "sity=4&charset=utf-8&firmname=A&info=B" the second field switches the later values to UTF-8;
// without it they are read as cp1251. One bad field refuses the whole form, so no report is stored
// in part.
std::optional<TStoredReport> ParseReportForm(std::string_view body) {
    TStoredReport report;
    std::set<std::string> seen;
    bool first = true, utf8 = false;
    size_t place = 0;  // of the field, from 0
    for (;; ++place) {
        size_t end = body.find('&');
        std::string_view pair = body.substr(0, end);
        size_t equals = pair.find('=');
        // This also refuses an empty body and a trailing "&", which both leave an empty pair. Only
        // the first "=" divides, so later ones belong to the value.
        if (equals == std::string_view::npos) return std::nullopt;
        std::string key(pair.substr(0, equals));
        auto value = PercentDecode(pair.substr(equals + 1));
        // Keys are compared as sent, without percent-decoding; a repeated key is refused, so no
        // later value replaces an earlier one.
        if (!value || !seen.insert(key).second) return std::nullopt;
        // No text box gives a NUL, and not every database can keep one.
        if (value->find('\0') != std::string::npos) return std::nullopt;
        if (first != (key == "sity")) return std::nullopt;
        // Right after "sity", "charset=utf-8" says the values are UTF-8.
        if (key == "charset" && (place != 1 || *value != "utf-8")) return std::nullopt;
        if (key == "charset") utf8 = true;
        // The check comes before the bytes are taken as text, so a form that declares UTF-8 cannot
        // bring broken sequences into the store.
        if (utf8 && !ValidUtf8(*value)) return std::nullopt;
        std::string text = utf8 ? *value : cp1251::ToUtf8(*value);
        if (key == "sity") {
            if (text != "4") return std::nullopt;
        } else if (key == "charset") {
        } else if (key == "firmname") {
            report.firmName = text;
        } else if (key == "info") {
            report.info = text;
        } else if (key == "reportid") {
            if (!feedback::ValidReportId(*value)) return std::nullopt;
            report.reportId = *value;
        } else if (auto item = feedback::ReportItemFromKey(key)) {
            report.fields[static_cast<size_t>(*item)] = text;
        } else {
            return std::nullopt;
        }
        first = false;
        if (end == std::string_view::npos) break;
        body.remove_prefix(end + 1);
    }
    // Both must be present, but either may be empty.
    if (!seen.count("firmname") || !seen.count("info")) return std::nullopt;
    return report;
}

// Both kinds of quotes are replaced, so the result fits attribute values as well as text. Bytes of
// multi-byte UTF-8 characters match no case and pass unchanged.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Call before the server runs. The password is copied into the handlers, the store is not.
void SetUpReportServer(httplib::Server& server, TReportStore& store, std::optional<std::string> password) {
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_keep_alive_timeout(5);
    server.set_payload_max_length(MaxFormBytes);

    // The body is read here rather than by the library, whose own cap on
    // url-encoded forms is far below ours.
    server.Post("/geterror.php", [&store](const httplib::Request& request, httplib::Response& response,
                                          const httplib::ContentReader& reader) {
        std::string body;
        bool fits = reader([&](const char* data, size_t length) {
            // Tested before appending, so the body never grows past the cap; returning false stops
            // the reading.
            if (body.size() + length > MaxFormBytes) return false;
            body.append(data, length);
            return true;
        });
        if (!fits) {
            response.status = 413;
            response.set_content("too large", "text/plain");
            return;
        }
        auto report = ParseReportForm(body);
        if (!report) {
            response.status = 400;
            response.set_content("malformed report", "text/plain");
            return;
        }
        // Set after parsing and by the server itself: the form has no field for either.
        report->time = NowUtc();
        report->sender = request.remote_addr;
        // Tests whether there is an id, not its value. On failure the sender must not see "OK", so
        // that it knows to send the report again.
        if (!store.Add(*report)) {
            response.status = 500;
            response.set_content("not stored", "text/plain");
            return;
        }
        response.set_content("OK", "text/plain");
    });
    auto refuse = [](const httplib::Request&, httplib::Response& response) {
        response.status = 405;
        response.set_header("Allow", "POST");
    };
    server.Get("/geterror.php", refuse);
    server.Put("/geterror.php", refuse);
    server.Delete("/geterror.php", refuse);
    server.Patch("/geterror.php", refuse);

    // Wraps a handler so that the password check runs before it and an unauthorized request never
    // reaches the store. A new route that shows reports should be registered through it.
    auto guarded = [password](auto render) {
        return [password, render](const httplib::Request& request, httplib::Response& response) {
            if (!Authorized(request, password)) {
                response.status = 401;
                // This header makes a browser ask for the name and password; with the bare status
                // it would only show an error.
                response.set_header("WWW-Authenticate", "Basic realm=\"Urbis reports\", charset=\"UTF-8\"");
                return;
            }
            render(request, response);
        };
    };
    server.Get("/", guarded([&store](const httplib::Request& request, httplib::Response& response) {
        // The page has an inline style block and a form sent back to this server; scripts, images
        // or outside styles added to it would be blocked until this line allows them.
        response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
        response.set_content(RenderPage(store, ReadPageRequest(request)), "text/html; charset=utf-8");
    }));
    server.Get("/reports.json", guarded([&store](const httplib::Request& request, httplib::Response& response) {
        response.set_content(RenderJson(store, ReadPageRequest(request)), "application/json");
    }));
}

}  // namespace urbis::reports
