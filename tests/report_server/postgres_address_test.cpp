// Reading postgresql:// addresses: what each part becomes, what is refused,
// and that no message repeats a password.
#include <gtest/gtest.h>

#include "postgres_address.h"
#include "report_store.h"

namespace urbis::reports {
namespace {

struct TAddressCase {
    std::string text;
    TPostgresAddress expected;
    std::string described;
};

TPostgresAddress Address(std::string user, std::optional<std::string> password, std::string host, int port,
                         std::string database) {
    TPostgresAddress address;
    address.user = std::move(user);
    address.password = std::move(password);
    address.host = std::move(host);
    address.port = port;
    address.database = std::move(database);
    return address;
}

TEST(PostgresAddressTest, ReadsEachPart) {
    TPostgresAddress withOptions = Address("", std::nullopt, "/run/pg sock", 5433, "reports");
    withOptions.sslMode = "require";
    withOptions.connectTimeout = 3;
    const TAddressCase cases[] = {
        {"postgresql://urbis@db.example:5432/reports", Address("urbis", std::nullopt, "db.example", 5432, "reports"),
         "postgresql://urbis@db.example:5432/reports"},
        {"postgres://db.example/reports", Address("", std::nullopt, "db.example", -1, "reports"),
         "postgresql://db.example/reports"},
        // Escaped characters, a "+" that stays a plus, an "@" left unescaped in the password.
        {"postgresql://us%40er:p%3Aa+s@s%2Fw@[::1]:6543/r%C3%A9ports",
         Address("us@er", "p:a+s@s/w", "::1", 6543, "réports"), "postgresql://us@er@[::1]:6543/réports"},
        {"postgresql://urbis:@localhost/reports", Address("urbis", std::nullopt, "localhost", -1, "reports"),
         "postgresql://urbis@localhost/reports"},
        {"postgresql://%2Frun%2Fpostgresql/reports", Address("", std::nullopt, "/run/postgresql", -1, "reports"),
         "postgresql:///reports?host=/run/postgresql"},
        {"postgresql:///reports?host=%2Frun%2Fpg%20sock&port=5433&sslmode=require&connect_timeout=3", withOptions,
         "postgresql://:5433/reports?host=/run/pg sock"},
        {"postgresql://", Address("", std::nullopt, "", -1, ""), "postgresql:///"},
    };
    for (const TAddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(IsPostgresAddress(c.text));
        TPostgresAddress address = ParsePostgresAddress(c.text);
        EXPECT_EQ(address.user, c.expected.user);
        EXPECT_EQ(address.password, c.expected.password);
        EXPECT_EQ(address.host, c.expected.host);
        EXPECT_EQ(address.port, c.expected.port);
        EXPECT_EQ(address.database, c.expected.database);
        EXPECT_EQ(address.sslMode, c.expected.sslMode);
        EXPECT_EQ(address.connectTimeout, c.expected.connectTimeout);
        EXPECT_EQ(address.Describe(), c.described);
    }
    EXPECT_FALSE(IsPostgresAddress("reports.db"));
    EXPECT_FALSE(IsPostgresAddress("/var/lib/postgresql://x"));
}

TEST(PostgresAddressTest, RefusesWhatItDoesNotUnderstandWithoutRepeatingThePassword) {
    const std::string secret = "Hush-77";
    for (const char* text : {
             "postgresql://u:Hush-77@host:0/db",                          // port out of range
             "postgresql://u:Hush-77@host:65536/db",                      // port out of range
             "postgresql://u:Hush-77@host:54x/db",                        // port not a number
             "postgresql://u:Hush-77@host:/db",                           // port missing
             "postgresql://u:Hush-77@h1,h2/db",                           // several hosts
             "postgresql://u:Hush-77@[::1/db",                            // unclosed bracket
             "postgresql://u:Hush-77%2@host/db",                          // cut escape
             "postgresql://u:Hush-77%zz@host/db",                         // bad escape
             "postgresql://u:Hush-77%00@host/db",                         // NUL
             "postgresql://u:Hush-77@host/db/more",                       // a path, not a name
             "postgresql://u:Hush-77@host/db#frag",                       // a fragment
             "postgresql://u:Hush-77@host/db?sslmode=sometimes",          // unknown mode
             "postgresql://u:Hush-77@host/db?options=-c%20x%3Dy",         // not passed through
             "postgresql://u:Hush-77@host/db?connect_timeout=1;x=y",      // not a number
             "postgresql://u:Hush-77@host/db?port=1&port=2",              // twice
             "postgresql://u:Hush-77@host/db?sslmode",                    // no value
             "postgresql://u:Hush-77@host/db?sslmode=require&",           // empty parameter
         }) {
        SCOPED_TRACE(text);
        try {
            ParsePostgresAddress(text);
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).find(secret), std::string::npos) << error.what();
        }
        // The store refuses it the same way, without trying to connect.
        EXPECT_THROW(OpenReportStore(text), std::runtime_error);
    }
}

}  // namespace
}  // namespace urbis::reports
