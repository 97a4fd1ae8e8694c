/*
 * Cuts a PostgreSQL URI apart first and percent-decodes each piece afterwards, so an escaped
 * delimiter never acts as a separator. ParsePostgresAddress strips the scheme, the query, the path
 * and the user part, hands the rest to ReadHostPort, and applies the query parameters last, so
 * they replace what the earlier parts set. The helpers write straight into the address being
 * built; a refusal throws, so the caller never gets a half-filled one.
 */
#include "postgres_address.h"

#include <set>
#include <stdexcept>

namespace urbis::reports {

namespace {

constexpr std::string_view kSchemes[] = {"postgresql://", "postgres://"};

[[noreturn]] void Refuse(const std::string& what) {
    throw std::runtime_error("bad PostgreSQL address: " + what);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// URI percent-decoding: "+" stays a plus sign here, unlike in forms.
std::string Decode(std::string_view text, const char* part) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: for "%4", i + 2 is 2, the size of the text, so it is refused
        // before text[i + 2] is read.
        if (i + 2 >= text.size()) Refuse(std::string("a bad %-escape in the ") + part);
        int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) Refuse(std::string("a bad %-escape in the ") + part);
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (out.find('\0') != std::string::npos) Refuse(std::string("a NUL byte in the ") + part);
    return out;
}

int ReadPort(std::string_view text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos)
        Refuse("the port is not a number");
    // At most five digits get here, so stoi cannot overflow; 99999 converts and then fails the
    // range check.
    int port = std::stoi(std::string(text));
    if (port < 1 || port > 65535) Refuse("the port is out of range");
    return port;
}

// An empty host is allowed. An IPv6 address needs its brackets: a bare "::1" splits at the first
// colon into an empty host and the port ":1", which ReadPort refuses, while "[::1]:5433" gives
// "::1" and "5433".
void ReadHostPort(std::string_view text, TPostgresAddress& address) {
    if (text.find(',') != std::string_view::npos) Refuse("several hosts are not supported");
    std::string_view host = text, port;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos) Refuse("an unclosed [ in the host");
        host = text.substr(1, close - 1);
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') Refuse("text after the host's ]");
            port = rest.substr(1);
            if (port.empty()) Refuse("the port is not a number");
        }
    } else if (size_t colon = text.find(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty()) Refuse("the port is not a number");
    }
    // Decoded only after the split, so a socket folder written as %2Ftmp arrives here as /tmp.
    address.host = Decode(host, "host");
    if (!port.empty()) address.port = ReadPort(port);
}

void ReadParameter(std::string_view key, std::string value, TPostgresAddress& address) {
    if (key == "host") {
        address.host = std::move(value);
    } else if (key == "port") {
        address.port = ReadPort(value);
    } else if (key == "user") {
        address.user = std::move(value);
    } else if (key == "password") {
        address.password = std::move(value);
    } else if (key == "dbname") {
        address.database = std::move(value);
    } else if (key == "sslmode") {
        static const std::set<std::string> modes = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
        if (!modes.count(value)) Refuse("an unknown sslmode");
        address.sslMode = std::move(value);
    } else if (key == "connect_timeout") {
        if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos)
            Refuse("connect_timeout is not a number of seconds");
        address.connectTimeout = std::stoi(value);
    } else {
        Refuse("the parameter \"" + std::string(key) + "\" is not supported");
    }
}

}  // namespace

// Looks at the prefix alone, in lower case only; ParsePostgresAddress can still throw for an
// address accepted here.
bool IsPostgresAddress(std::string_view address) {
    for (std::string_view scheme : kSchemes)
        if (address.substr(0, scheme.size()) == scheme) return true;
    return false;
}

TPostgresAddress ParsePostgresAddress(std::string_view text) {
    TPostgresAddress address;
    bool known = false;
    for (std::string_view scheme : kSchemes)
        if (text.substr(0, scheme.size()) == scheme) {
            text.remove_prefix(scheme.size());
            known = true;
            break;
        }
    if (!known) Refuse("it does not start with postgresql://");
    if (text.find('#') != std::string_view::npos) Refuse("a # in it (write it as %23)");

    std::string_view query;
    if (size_t mark = text.find('?'); mark != std::string_view::npos) {
        query = text.substr(mark + 1);
        text = text.substr(0, mark);
    }
    // The user part ends at the last "@" before the path, so that an "@"
    // left unescaped in a password does not cut it short.
    size_t slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view userInfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        // The first colon ends the user name, so "u:a:b" gives the password "a:b".
        size_t colon = userInfo.find(':');
        address.user = Decode(userInfo.substr(0, colon), "user name");
        if (colon != std::string_view::npos) {
            std::string password = Decode(userInfo.substr(colon + 1), "password");
            if (!password.empty()) address.password = std::move(password);
        }
    }
    ReadHostPort(authority, address);
    if (path.find('/') != std::string_view::npos) Refuse("a / in the database name (write it as %2F)");
    address.database = Decode(path, "database name");

    std::set<std::string> seen;
    while (!query.empty()) {
        size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        size_t equals = pair.find('=');
        if (equals == std::string_view::npos) Refuse("a parameter without a value");
        std::string key = Decode(pair.substr(0, equals), "parameter name");
        // Names are compared after decoding, so "host=a&%68ost=b" counts as given twice.
        if (!seen.insert(key).second) Refuse("the parameter \"" + key + "\" given twice");
        ReadParameter(key, Decode(pair.substr(equals + 1), "parameter value"), address);
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
        // A trailing & is refused here; a doubled one fails above, as the empty pair between has
        // no "=".
        if (query.empty()) Refuse("an empty parameter");
    }
    // An empty password parameter also clears one given before the "@": "u:p@h/d?password=" ends
    // with none, which leaves the choice to the client library.
    if (address.password && address.password->empty()) address.password.reset();
    return address;
}

std::string TPostgresAddress::Describe() const {
    std::string text = "postgresql://";
    if (!user.empty()) text += user + "@";
    bool socket = !host.empty() && host.front() == '/';
    if (!socket) text += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != -1) text += ":" + std::to_string(port);
    text += "/" + database;
    if (socket) text += "?host=" + host;
    return text;
}

}  // namespace urbis::reports
