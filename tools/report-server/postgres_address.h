// A PostgreSQL connection address in its URI form,
// postgresql://[user[:password]@][host][:port][/database][?param=value&...],
// read strictly: what is not understood is refused, never passed on to the
// driver's connection string.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace urbis::reports {

struct TPostgresAddress {
    std::string user;                     // empty: the client library's default (PGUSER, the system user)
    std::optional<std::string> password;  // none: PGPASSWORD, PGPASSFILE or ~/.pgpass
    std::string host;                     // a name, an address or a socket folder; empty: the default
    int port = -1;                        // -1: the default (PGPORT, 5432)
    std::string database;                 // empty: the default (PGDATABASE, the user's name)
    std::string sslMode;                  // empty: the default ("prefer")
    int connectTimeout = 10;              // seconds

    // The address for messages and logs, the password left out.
    std::string Describe() const;
};

bool IsPostgresAddress(std::string_view address);

// Throws std::runtime_error saying what is wrong; the message never repeats
// the address, which may hold a password.
TPostgresAddress ParsePostgresAddress(std::string_view address);

}  // namespace urbis::reports
