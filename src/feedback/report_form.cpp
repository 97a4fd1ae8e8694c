/*
 * Turns a filled-in error report into a form-encoded request body, and makes and checks the IDs
 * that reports carry. EncodeReportForm first settles one charset for the whole form, then passes
 * each form value through AppendField, which converts it and percent-encodes the result.
 * PercentDecode undoes the encoding but leaves the bytes in whatever charset they had.
 */
#include "feedback/report_form.h"

#include <sys/random.h>

#include <random>

#include "map/model/cp1251.h"

namespace urbis::feedback {

namespace {

// Indexed by the value of TReportItem, so both must keep the same order; it is also the order in
// which the items are sent.
constexpr std::array<std::string_view, ReportItemCount> kItemKeys = {
    "errname", "erradress", "errrubri", "errphone", "errsite", "erremail"};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The key goes out as it is, so it must need no encoding. Charset conversion comes before
// percent-encoding, which works on bytes.
void AppendField(std::string& out, std::string_view key, std::string_view utf8Value, bool utf8) {
    if (!out.empty()) out += '&';
    out += key;
    out += '=';
    out += PercentEncode(utf8 ? std::string(utf8Value) : cp1251::FromUtf8(utf8Value));
}

// Tests by a round trip: text that comes back changed from the code page would lose something if
// sent in it.
bool FitsCp1251(std::string_view utf8) { return cp1251::ToUtf8(cp1251::FromUtf8(utf8)) == utf8; }

}  // namespace

std::string_view ReportItemKey(TReportItem item) { return kItemKeys[static_cast<size_t>(item)]; }

std::optional<TReportItem> ReportItemFromKey(std::string_view key) {
    for (size_t i = 0; i < kItemKeys.size(); ++i)
        if (kItemKeys[i] == key) return static_cast<TReportItem>(i);
    return std::nullopt;
}

bool TReportForm::HasSomething() const {
    if (!comment.empty()) return true;
    for (const auto& item : items)
        if (item) return true;
    return false;
}

std::string PercentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    // Unsigned, because a byte of 0x80 or more held as a negative char would index outside kHex.
    // Byte 0xCA becomes "%CA".
    for (unsigned char c : bytes) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2 and i + 2 is 2, so it is
            // refused.
            if (i + 2 >= text.size()) return std::nullopt;
            int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string EncodeReportForm(const TReportForm& form) {
    // Code page 1251 as ever, unless a letter would not survive it ("Қ"):
    // then the whole form goes as UTF-8, which the report server reads.
    bool utf8 = !FitsCp1251(form.firmName) || !FitsCp1251(form.comment);
    for (const auto& item : form.items) utf8 = utf8 || (item && !FitsCp1251(*item));
    std::string body = "sity=4";
    if (utf8) body += "&charset=utf-8";
    AppendField(body, "firmname", form.firmName, utf8);
    for (size_t i = 0; i < form.items.size(); ++i)
        if (form.items[i]) AppendField(body, kItemKeys[i], *form.items[i], utf8);
    // The comment box hands over its lines each ended by CR LF, after a
    // leading CR LF that keeps the comment apart from the field name.
    std::string info = "\r\n";
    // "a\r\nb" becomes "\r\na\r\nb\r\n". A final line break adds no empty line, and an empty
    // comment leaves just the leading CR LF.
    std::string_view rest = form.comment;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        info += line;
        info += "\r\n";
        // Must come before the step below: npos + 1 wraps to 0, which would remove nothing and
        // loop for ever.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    AppendField(body, "info", info, utf8);
    if (!form.reportId.empty()) AppendField(body, "reportid", form.reportId, utf8);
    return body;
}

std::string NewReportId() {
    unsigned char bytes[16];
    // A failed or short read discards what came and draws all 16 bytes from random_device.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device device;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

bool ValidReportId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

}  // namespace urbis::feedback
