// The report server's web side: the form senders post, the publisher's
// page and its JSON twin. main.cpp only reads the command line.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

#include "report_store.h"

namespace urbis::reports {

constexpr size_t MaxFormBytes = 64 * 1024;
constexpr int ReportsPerPage = 50;

// Decodes a posted form ("sity=4" first, then "firmname", the error fields
// and "info", values percent-encoded code page 1251, and the sender's
// "reportid" when it sends one) into UTF-8; nothing
// when the form is malformed, names a field twice or names an unknown one,
// or a value holds a NUL.
std::optional<TStoredReport> ParseReportForm(std::string_view body);

// Text made safe for HTML element content and attribute values.
std::string HtmlEscape(std::string_view text);

// Sets up the routes on `server`. With a password, the page and the JSON
// ask for HTTP Basic authentication as user "publisher"; the form is open
// to every sender either way.
void SetUpReportServer(httplib::Server& server, TReportStore& store, std::optional<std::string> password);

}  // namespace urbis::reports
