// A PostgreSQL cluster of the test program's own (scripts/private-postgres.sh):
// started on first use in a temporary folder, listening on a Unix socket
// there only, stopped and removed when the tests end. Each test takes a fresh
// database of it.
#pragma once

#include <string>

namespace urbis::reports::testing {

// Percent-encodes everything but letters, digits and "-._~", for a value
// placed in a postgresql:// address.
std::string UriEncode(const std::string& text);

class TPrivatePostgres {
public:
    // The running cluster, or nullptr when PostgreSQL is not installed;
    // `why` then says what is missing. A cluster that is installed but does
    // not start fails the calling test.
    static TPrivatePostgres* Get(std::string& why);

    // The superuser's password, with characters an address must escape.
    static const std::string& Password();
    const std::string& SocketFolder() const { return m_folder; }

    // The name of a new, empty database.
    std::string NewDatabase();
    // The address of `database` with the given password (none: left out).
    std::string Address(const std::string& database, const std::string* password) const;
    // Runs SQL statements on `database` as the superuser; false (and a test
    // failure) when one fails.
    bool Execute(const std::string& database, const std::string& sql) const;

    // Stops and starts the server: every connection to it breaks.
    void Restart();
    void Stop();

private:
    std::string m_folder;
    int m_databases = 0;
};

}  // namespace urbis::reports::testing
