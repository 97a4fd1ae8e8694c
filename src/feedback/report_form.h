// The error report's form: what the user ticked and typed about one firm,
// and the exact request body the report server receives.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace urbis::feedback {

// The six things a user can say are wrong, in the order they are sent.
enum class TReportItem { Name, Address, Category, Phone, Site, Email };
constexpr int ReportItemCount = 6;

// The form key of an item ("errname" ...), without the "=".
std::string_view ReportItemKey(TReportItem item);
// The index of a form key, or nothing when the key is not one of the six.
std::optional<TReportItem> ReportItemFromKey(std::string_view key);

struct TReportForm {
    std::string firmName;  // UTF-8, the whole name as the card carries it
    // One entry per item; set when its box is ticked. UTF-8.
    std::array<std::optional<std::string>, ReportItemCount> items;
    std::string comment;  // UTF-8; lines separated by "\n" or "\r\n"
    // Made once per report by its sender (NewReportId) and sent with every
    // attempt: the server stores a report once however often it arrives.
    std::string reportId;

    bool HasSomething() const;  // a box ticked or a comment typed
};

// The largest body the report server accepts; a longer report is refused
// before anything is sent.
constexpr size_t MaxReportBodyBytes = 64 * 1024;

// The request body: "sity=4", "firmname", the ticked items in their order,
// then "info" holding CR LF and every comment line ended by CR LF. Values
// travel as their code page 1251 bytes, percent-encoded, so "&", "=", "+"
// and line breaks in them cannot split the form. When a value holds a
// letter the code page lacks, "charset=utf-8" follows "sity=4" and every
// value travels as UTF-8 instead: no letter is lost.
// A report ID, when the form has one, goes last as "reportid".
std::string EncodeReportForm(const TReportForm& form);

// A new random report ID: 32 lower-case hexadecimal digits.
std::string NewReportId();
// Whether `id` may be a report ID: 1 to 64 letters, digits, "-" or "_".
bool ValidReportId(std::string_view id);

// Percent-encodes bytes: letters, digits and "-._~" stay, all else is %XX.
std::string PercentEncode(std::string_view bytes);
// Reverses PercentEncode (and reads "+" as a space, as forms allow).
// Nothing when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace urbis::feedback
