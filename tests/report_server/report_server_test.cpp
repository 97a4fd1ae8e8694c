// The report server over loopback: what it stores from the program's own
// sender, what it refuses, and what the publisher's page shows.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sqlite3.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

#include "feedback/report_form.h"
#include "feedback/report_sender.h"
#include "bounded_server.h"
#include "private_postgres.h"
#include "report_server.h"

namespace urbis::reports {
namespace {

// Runs a real web server on loopback over a real store and checks both ends: the answer a client
// gets and the rows the store then holds. SetUp only prepares an address, Start opens the store
// there and puts a TRunningServer over it, and a test that needs two servers skips Start and
// builds its own. Reports go in through feedback::SendReport, raw sockets or the store itself, and
// are read back through m_store or the pages. Tests on ReportStoreTest run once for each backend,
// the others on one. The server has to be gone before its store, and the store before its folder.
enum class TBackend { Sqlite, Postgres };

// The result also ends the names of the parameterized tests, where GoogleTest takes only letters,
// digits and underscores, so no spaces or dashes here.
const char* BackendName(TBackend backend) { return backend == TBackend::Sqlite ? "SQLite" : "PostgreSQL"; }
// GoogleTest finds this by argument-dependent lookup and prints the backend by name in its
// messages; it has to stay in the namespace of TBackend.
void PrintTo(TBackend backend, std::ostream* out) { *out << BackendName(backend); }

// The web server on a loopback ephemeral port over a store, on a thread.
class TRunningServer {
public:
    // Returns once the server reports that it is running, so a test can connect straight away and
    // the destructor does not call Stop on a server whose thread has not got that far.
    TRunningServer(TReportStore& store, std::optional<std::string> password) {
        SetUpReportServer(m_server, store, std::move(password));
        // Port 0 lets the system pick a free one, so test programs running side by side do not
        // collide; Bind hands back the port chosen.
        m_port = m_server.Bind("127.0.0.1", 0);
        // The thread holds `this`, so the object must stay where it is; the std::thread member and
        // the declared destructor already rule out copying and moving.
        m_thread = std::thread([this] { m_server.Run(); });
        while (!m_server.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stop makes Run return and join waits for that. Without the join, destroying a joinable
    // std::thread would end the whole test program.
    ~TRunningServer() {
        m_server.Stop();
        m_thread.join();
    }
    int Port() const { return m_port; }
    // Returns a copy, so a test can tighten the timeout or the attempts for itself, as the slow
    // connections test does, without touching other senders.
    feedback::TReportServer Target() const {
        feedback::TReportServer target;
        target.port = m_port;
        target.transferTimeout = std::chrono::seconds(60);
        return target;
    }
    // A failed request marks the test as failed and yields an empty string. The status is not
    // looked at, so the body of an error page comes back like any other.
    std::string Page(const std::string& path) const {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(60, 0);
        auto result = client.Get(path.c_str());
        // EXPECT and not ASSERT: ASSERT returns without a value, which a function returning a
        // string cannot do.
        EXPECT_TRUE(result);
        return result ? result->body : std::string();
    }

private:
    TBoundedServer m_server;
    int m_port = 0;
    std::thread m_thread;
};

// A report server over an SQLite file, or over a fresh database of the
// test program's own PostgreSQL cluster.
class ReportServerTest : public ::testing::Test {
protected:
    // Asked from SetUp and not from a constructor, so the override of the derived fixture is
    // already in force.
    virtual TBackend Backend() const { return TBackend::Sqlite; }
    void SetUp() override {
        // The random number keeps two runs at the same time out of each other's folder.
        m_folder = std::filesystem::temp_directory_path() /
                   ("urbis-report-server-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_folder);
        if (Backend() == TBackend::Sqlite) {
            m_address = (m_folder / "reports.db").string();
            return;
        }
        std::string why;
        m_postgres = testing::TPrivatePostgres::Get(why);
        // A skip in SetUp leaves out the test's body, but TearDown still runs: it finds no server
        // and no store and just removes the folder.
        if (!m_postgres) GTEST_SKIP() << why;
        m_database = m_postgres->NewDatabase();
        m_address = m_postgres->Address(m_database, &testing::TPrivatePostgres::Password());
    }
    // With no password given the publisher's pages open to anyone, which is what lets Page read
    // them without credentials.
    void Start(std::optional<std::string> password = std::nullopt) {
        m_store = OpenReportStore(m_address);
        m_server = std::make_unique<TRunningServer>(*m_store, std::move(password));
        m_port = m_server->Port();
    }
    void TearDown() override {
        // The server goes first because its requests work on the store; resetting the store
        // earlier would pull it from under a request still running.
        m_server.reset();
        // Closes the database before its file is deleted with the folder. Both resets do nothing
        // in tests that did not call Start.
        m_store.reset();
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
    }
    // Runs SQL on the store's database as another client would.
    void Execute(const std::string& sql) {
        // m_postgres is set only by the PostgreSQL branch of SetUp, so it tells the two backends
        // apart here.
        if (m_postgres) {
            m_postgres->Execute(m_database, sql);
            return;
        }
        // A second connection of its own, not the store's, so the store meets the change as it
        // would one made by another program. A failed ASSERT leaves this helper only, not the
        // calling test.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_address.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    httplib::Client Client() {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(60, 0);
        return client;
    }
    feedback::TReportServer Target() const { return m_server->Target(); }
    std::string Page(const std::string& path) { return m_server->Page(path); }

    std::filesystem::path m_folder;
    testing::TPrivatePostgres* m_postgres = nullptr;
    std::string m_database, m_address;
    std::unique_ptr<TReportStore> m_store;
    std::unique_ptr<TRunningServer> m_server;
    int m_port = 0;
};

// What the server does with what it stores, on either store.
class ReportStoreTest : public ReportServerTest, public ::testing::WithParamInterface<TBackend> {
protected:
    TBackend Backend() const override { return GetParam(); }
};

// The lambda turns the parameter into the end of the test's name, SQLite or PostgreSQL in place of
// 0 or 1.
INSTANTIATE_TEST_SUITE_P(Stores, ReportStoreTest, ::testing::Values(TBackend::Sqlite, TBackend::Postgres),
                         [](const auto& info) { return BackendName(info.param); });

// The cells of the firm column, read from the page as a parser sees it;
// fails the test when the page is not well formed.
std::vector<std::string> FirmCells(const std::string& html, int* scripts = nullptr) {
    // An XML parser is stricter than a browser: an unescaped `<` or `&` in a value becomes an
    // error here instead of being quietly repaired.
    QXmlStreamReader xml(QString::fromStdString(html));
    std::vector<std::string> cells;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        // Adds to the caller's counter without resetting it, so one counter can run over several
        // pages.
        if (scripts && xml.name() == u"script") ++*scripts;
        if (xml.name() == u"td" && xml.attributes().value("class") == u"firm")
            cells.push_back(xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
    }
    // A parse error also ends the loop above, so without this check a broken page would pass for a
    // shorter one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cells;
}

TEST_P(ReportStoreTest, StoresWhatTheProgramSendsDecoded) {
    Start();
    feedback::TReportForm form;
    // Quotes, `&`, `=`, `%` and `+` each mean something in a form body or in markup; one decoded
    // twice or not at all would change the name.
    form.firmName = "ООО \"Рога & Копыта\" = 100% +1";
    form.items[static_cast<size_t>(feedback::TReportItem::Phone)] = "+7 (7172) 55-55-55";
    form.comment = "первая строка\nвторая";
    std::string answer;
    int code = 0;
    ASSERT_TRUE(feedback::SendReport(Target(), feedback::EncodeReportForm(form), answer, code)) << answer << code;
    auto stored = m_store->List("", 0, 10);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].firmName, form.firmName);
    EXPECT_EQ(stored[0].sender, "127.0.0.1");
    // The comment is stored with a line break before and after it, and its own "\n" turned into
    // "\r\n".
    EXPECT_EQ(stored[0].info, "\r\nпервая строка\r\nвторая\r\n");
    // Only slot 3, the phone, was filled; an item left out must stay without a value, not become
    // an empty text.
    for (int i = 0; i < feedback::ReportItemCount; ++i)
        EXPECT_EQ(stored[0].fields[i], i == 3 ? form.items[3] : std::nullopt) << i;

    // Letters the code page lacks arrive as they were typed.
    feedback::TReportForm kazakh;
    kazakh.firmName = "ТОО «Қазақ» ★";
    kazakh.comment = "Көшесі";
    ASSERT_TRUE(feedback::SendReport(Target(), feedback::EncodeReportForm(kazakh), answer, code)) << answer << code;
    const auto both = m_store->List("", 0, 10);
    ASSERT_EQ(both.size(), 2u);
    // List gives the newest first, so the second report is at index 0.
    EXPECT_EQ(both[0].firmName, kazakh.firmName);
    EXPECT_EQ(both[0].info, "\r\nКөшесі\r\n");
    // Leaves one report for the JSON check below. The name goes into the statement as it is, which
    // works because it holds no single quote.
    Execute("DELETE FROM reports WHERE firmname = '" + kazakh.firmName + "'");

    auto json = QJsonDocument::fromJson(QByteArray::fromStdString(Page("/reports.json")));
    auto reports = json.object()["reports"].toArray();
    ASSERT_EQ(reports.size(), 1);
    QJsonObject report = reports[0].toObject();
    EXPECT_EQ(report["firmname"].toString().toStdString(), form.firmName);
    EXPECT_EQ(report["fields"].toObject()["errphone"].toString().toStdString(), *form.items[3]);
    // The size of 1 shows that items without a value are left out of the JSON altogether.
    EXPECT_EQ(report["fields"].toObject().size(), 1);
}

TEST_P(ReportStoreTest, RefusesWhatIsNotAReportAndStoresNothing) {
    Start();
    // The filler alone is MaxFormBytes long, so with the fields before it the body is over the
    // limit by the length of those fields.
    const std::string tooLarge = "sity=4&firmname=a&info=" + std::string(MaxFormBytes, 'a');
    // Each body is wrong in a way of its own: fields out of order, unknown, repeated or missing, a
    // broken escape (%G1), a zero byte, an empty, spaced or 65-character reportid, a charset that
    // is misplaced or foreign, or a byte that is not UTF-8 (%FF). A new rule of the parser belongs
    // here with a body that breaks it.
    for (const std::string& body :
         {std::string(""), std::string("firmname=a&sity=4&info="), std::string("sity=4&firmname=a&bogus=1&info="),
          std::string("sity=4&firmname=a&firmname=b&info="), std::string("sity=5&firmname=a&info="),
          std::string("sity=4&firmname=%G1&info="), std::string("sity=4&info="), std::string("sity=4&firmname=a"),
          std::string("sity=4&firmname=a&info=&"), std::string("sity=4&firmname=a%00b&info="),
          std::string("sity=4&firmname=a&info=&reportid="), std::string("sity=4&firmname=a&info=&reportid=a%20b"),
          std::string("sity=4&firmname=a&info=&reportid=") + std::string(65, 'a'),
          std::string("sity=4&firmname=a&charset=utf-8&info="), std::string("sity=4&charset=koi8-r&firmname=a&info="),
          std::string("sity=4&charset=utf-8&firmname=%FF&info="), std::string("charset=utf-8&sity=4&firmname=a&info="),
          tooLarge}) {
        auto result = Client().Post("/geterror.php", body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(result) << body.substr(0, 60);
        // Any 4xx will do: the refusal has to blame the request. A 5xx would mean that the server
        // failed on it instead of judging it.
        EXPECT_GE(result->status, 400) << body.substr(0, 60);
        EXPECT_LT(result->status, 500) << body.substr(0, 60);
        EXPECT_NE(result->body, "OK");
    }
    auto client = Client();
    // GET, PUT and DELETE in turn; the PUT carries a complete set of fields, and the answer still
    // has to be 405, about the method.
    for (int method = 0; method < 3; ++method) {
        auto result = method == 0   ? client.Get("/geterror.php")
                      : method == 1 ? client.Put("/geterror.php", "sity=4&firmname=a&info=", "text/plain")
                                    : client.Delete("/geterror.php");
        ASSERT_TRUE(result) << method;
        EXPECT_EQ(result->status, 405) << method;
    }
    // Asked of the store itself, so a report that was stored first and refused afterwards would
    // show.
    EXPECT_EQ(m_store->Count(""), 0);
}

TEST_P(ReportStoreTest, ThePageEscapesEveryValueAndPagesNewestFirst) {
    Start();
    const std::string markup = "<script>alert('x')</script> & \"Co\"";
    // Two full pages and one report more. Report 1, the oldest, carries the markup as its name and
    // so stands alone on page 3.
    for (int i = 1; i <= ReportsPerPage * 2 + 1; ++i) {
        TStoredReport report;
        // All reports share one time, so the time cannot decide their order; newest first has to
        // come from the order of adding.
        report.time = "2026-01-01T00:00:00Z";
        report.sender = "127.0.0.1";
        report.firmName = i == 1 ? markup : "Firm " + std::to_string(i);
        // Unescaped, this would close the table cell early and leave a tag that is not well
        // formed, which FirmCells reports as a parse error.
        report.info = "</td><img src=x onerror=alert(1)>";
        ASSERT_TRUE(m_store->Add(report));
    }
    int scripts = 0;
    auto first = FirmCells(Page("/"), &scripts);
    // The parser counts a script element only if the name's `<script>` reached the page as markup.
    EXPECT_EQ(scripts, 0);
    ASSERT_EQ(first.size(), static_cast<size_t>(ReportsPerPage));
    EXPECT_EQ(first.front(), "Firm " + std::to_string(ReportsPerPage * 2 + 1));
    auto last = FirmCells(Page("/?page=3"), &scripts);
    EXPECT_EQ(last, std::vector<std::string>{markup});
    EXPECT_EQ(scripts, 0);

    // The filter finds its text inside a name. PercentEncode keeps the characters of the markup
    // from being read as part of the address.
    auto filtered = FirmCells(Page("/?firm=" + feedback::PercentEncode("<script>")));
    EXPECT_EQ(filtered, std::vector<std::string>{markup});
    // The filter comes back in its input as text, not markup.
    QXmlStreamReader xml(QString::fromStdString(Page("/?firm=" + feedback::PercentEncode(markup))));
    QString echoed;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"input")
            echoed = xml.attributes().value("value").toString();
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(echoed.toStdString(), markup);
    // A filter that matches nothing still has to give a well-formed page, as FirmCells checks that
    // too.
    EXPECT_TRUE(FirmCells(Page("/?firm=nothing-like-it")).empty());
}

TEST_F(ReportServerTest, WithAPasswordThePublishersPagesAskForIt) {
    Start("s3cret");
    auto client = Client();
    for (const char* path : {"/", "/reports.json"}) {
        auto anonymous = client.Get(path);
        ASSERT_TRUE(anonymous);
        EXPECT_EQ(anonymous->status, 401);
        // Without this header a browser would show the 401 page and not ask for a name and
        // password.
        EXPECT_NE(anonymous->get_header_value("WWW-Authenticate").find("Basic"), std::string::npos);
        // The right pair, a password one character short, one a character too long, and a wrong
        // user: a comparison that stops at the shorter text would let one of the middle two in.
        for (auto [user, password, status] : {std::tuple{"publisher", "s3cret", 200}, {"publisher", "s3cre", 401},
                                              {"publisher", "s3cret!", 401}, {"admin", "s3cret", 401}}) {
            httplib::Client authorized("127.0.0.1", m_port);
            authorized.set_basic_auth(user, password);
            auto result = authorized.Get(path);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, status) << path << " " << user << ":" << password;
        }
    }
    // Sending needs no password even when the pages do; the program's sender is given none here.
    std::string answer;
    int code = 0;
    feedback::TReportForm form;
    form.firmName = "A";
    EXPECT_TRUE(feedback::SendReport(Target(), feedback::EncodeReportForm(form), answer, code));
}

}  // namespace
}  // namespace urbis::reports

namespace urbis::reports {
namespace {

TEST_F(ReportServerTest, TheCommandLineSenderSucceedsExactlyWhenDelivered) {
    Start();
    const std::string cli = URBIS_CLI;
    const std::string port = std::to_string(m_port);
    // The exit status a script would go by: 0 for delivered, 1 for a report that was not, 2 for
    // arguments without a firm.
    struct Case {
        std::string arguments;
        int status;
    } cases[] = {
        {"--host 127.0.0.1 --port " + port + " --firm 'Кафе \"Уют\" & бар' --phone 55-55 --comment 'a\nb'", 0},
        // Too long for the server: refused before anything is sent.
        {"--host 127.0.0.1 --port " + port + " --firm X --comment " + std::string(MaxFormBytes, 'a'), 1},
        {"--host 127.0.0.1 --port " + port, 2},
    };
    for (const Case& c : cases) {
        // The command goes through the shell, so the single quotes in the arguments are what keep
        // `&`, the double quotes and the line break inside one argument.
        int status = std::system((cli + " send-report " + c.arguments + " > /dev/null 2>&1").c_str());
        // A program ended by a signal has no exit status, and WEXITSTATUS would mean nothing.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.arguments.substr(0, 80);
    }
    auto stored = m_store->List("", 0, 10);
    // One row for three runs: neither of the failed runs left anything behind.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].firmName, "Кафе \"Уют\" & бар");
    EXPECT_EQ(stored[0].info, "\r\na\r\nb\r\n");
}

}  // namespace
}  // namespace urbis::reports

namespace urbis::reports {
namespace {

// Sends a form with a name and nothing else set. FirmForm further down also sets a comment and a
// report id, for tests where repeats matter.
bool SendFirm(const feedback::TReportServer& target, const std::string& firm, std::string& answer, int& code) {
    feedback::TReportForm form;
    form.firmName = firm;
    return feedback::SendReport(target, feedback::EncodeReportForm(form), answer, code);
}

TEST_P(ReportStoreTest, AReportTheDatabaseRefusesIsNotAnsweredOk) {
    Start();
    // PostgreSQL is made to refuse at the commit itself (a deferred check),
    // the last step before "OK"; SQLite at the insert.
    if (GetParam() == TBackend::Postgres)
        Execute("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'refused'; "
                "END$$; CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON reports DEFERRABLE INITIALLY DEFERRED "
                "FOR EACH ROW EXECUTE FUNCTION refuse()");
    else
        Execute("CREATE TRIGGER refuse BEFORE INSERT ON reports BEGIN SELECT RAISE(ABORT, 'refused'); END");
    std::string answer;
    int code = 0;
    EXPECT_FALSE(SendFirm(Target(), "Refused", answer, code));
    // 500 and not a 4xx: the report was good and the server could not keep it, and the sender must
    // be able to tell the two apart.
    EXPECT_EQ(code, 500);
    EXPECT_NE(answer, "OK");
    EXPECT_EQ(m_store->Count(""), 0);

    // The store goes on once the database takes reports again.
    Execute(GetParam() == TBackend::Postgres ? "DROP TRIGGER refuse ON reports" : "DROP TRIGGER refuse");
    // The same server and store go on after the failure with no restart, so the refused
    // transaction must not have left the connection unusable.
    EXPECT_TRUE(SendFirm(Target(), "Taken", answer, code)) << answer;
    auto stored = m_store->List("", 0, 10);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].firmName, "Taken");
}

// For behaviour that needs a database server: several programs on one database, a restart, and the
// password in the address.
class PostgresReportServerTest : public ReportServerTest {
protected:
    TBackend Backend() const override { return TBackend::Postgres; }
};

TEST_F(PostgresReportServerTest, TwoServersOnOneDatabaseLoseAndRepeatNothing) {
    // Both start at once on a database without the table yet.
    std::unique_ptr<TReportStore> stores[2];
    // Each opening writes only its own slot of both arrays, and they are read after the join, so
    // no lock is needed.
    std::string failures[2];
    // The exception is caught inside because one that leaves a std::thread ends the program; its
    // text is kept for the message below.
    auto open = [&](int i) {
        try {
            stores[i] = OpenReportStore(m_address);
        } catch (const std::exception& error) {
            failures[i] = error.what();
        }
    };
    std::thread opening(open, 1);
    open(0);
    opening.join();
    ASSERT_TRUE(stores[0] && stores[1]) << failures[0] << failures[1];
    // Declared after the stores and so destroyed before them, as the servers need.
    TRunningServer first(*stores[0], std::nullopt), second(*stores[1], std::nullopt);

    // 8 senders of 40 reports make 320, half of them for each server.
    constexpr int Senders = 8, PerSender = 40;
    // One list for each sender, so the threads share no vector.
    std::vector<std::string> refused[Senders];
    std::vector<std::thread> senders;
    for (int s = 0; s < Senders; ++s)
        senders.emplace_back([&, s] {
            for (int i = 0; i < PerSender; ++i) {
                std::string firm = "Firm " + std::to_string(s) + "-" + std::to_string(i), answer;
                int code = 0;
                // Each sender changes server at every report: sender 3 sends its report 4 to the
                // second server (7 is odd) and report 5 to the first.
                if (!SendFirm(((s + i) % 2 ? second : first).Target(), firm, answer, code)) refused[s].push_back(firm);
            }
        });
    for (auto& sender : senders) sender.join();
    // The message is built only when the check fails, so front() is not called on an empty list.
    for (const auto& r : refused) EXPECT_TRUE(r.empty()) << r.size() << " refused, first " << r.front();

    // The limit is ten above the 320 expected, so surplus rows would be returned and counted
    // instead of cut off.
    auto reports = stores[1]->List("", 0, Senders * PerSender + 10);
    EXPECT_EQ(stores[0]->Count(""), Senders * PerSender);
    ASSERT_EQ(reports.size(), static_cast<size_t>(Senders * PerSender));
    std::set<std::string> firms;
    for (size_t i = 0; i < reports.size(); ++i) {
        firms.insert(reports[i].firmName);
        if (i > 0) {
            EXPECT_GT(reports[i - 1].id, reports[i].id) << "newest first, each id once";
        }
    }
    // As many names as rows, and 320 rows: no report is stored twice and none is missing.
    EXPECT_EQ(firms.size(), reports.size());
    // Either server shows every report, whichever took it.
    EXPECT_EQ(first.Page("/reports.json?page=2"), second.Page("/reports.json?page=2"));
    // The last report of sender 7; %20 is the space. Report numbers end at 39, so no longer name
    // contains this text.
    EXPECT_EQ(FirmCells(first.Page("/?firm=Firm%207-39")), std::vector<std::string>{"Firm 7-39"});
}

TEST_F(PostgresReportServerTest, ReportsAreTakenAgainOnceTheDatabaseIsBackAfterARestart) {
    Start();
    std::string answer;
    int code = 0;
    // A report before the restart makes sure the store has a working connection to lose.
    ASSERT_TRUE(SendFirm(Target(), "Before", answer, code)) << answer;
    m_postgres->Restart();
    // Every connection of the store is broken now; each finds it out when
    // it begins a transaction, before anything of the report is sent.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(SendFirm(Target(), "After " + std::to_string(i), answer, code)) << i;
    // One report from before the restart and eight after it: none lost and none stored twice by a
    // second try.
    EXPECT_EQ(m_store->Count(""), 9);
    EXPECT_EQ(m_store->List("After", 0, 1).at(0).firmName, "After 7");
}

TEST_F(PostgresReportServerTest, ThePasswordComesFromTheAddressOrAPasswordFileAndIsNeverShown) {
    const std::string wrong = "Wrong-Secret-42";
    try {
        OpenReportStore(m_postgres->Address(m_database, &wrong));
        // Reached only if the open did not throw.
        ADD_FAILURE() << "a wrong password was taken";
    } catch (const std::runtime_error& error) {
        std::string message = error.what();
        EXPECT_EQ(message.find(wrong), std::string::npos) << message;
        // The message still has to name the database, or whoever runs the server could not tell
        // which address is meant.
        EXPECT_NE(message.find(m_database), std::string::npos) << message;
    }
    // The program says the same on its error stream, and nothing else of it.
    std::string command = std::string(URBIS_REPORT_SERVER) + " --db '" + m_postgres->Address(m_database, &wrong) +
                          "' --listen 127.0.0.1:0 2>&1";
    // The command sends its error stream into the pipe along with its output, so both are searched
    // for the password.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose waits for the program and returns its wait status, which has to be taken apart before
    // it is compared with 1.
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_EQ(output.find(wrong), std::string::npos) << output;
    // The password without its ending, so that a shortened or partly masked one is found as well.
    EXPECT_EQ(output.find("Wrong-Secret"), std::string::npos) << output;

    // No password in the address: the client library's password file.
    const auto passwordFile = m_folder / "pgpass";
    {
        std::string password;
        for (char c : testing::TPrivatePostgres::Password()) {
            // In the password file a colon separates fields and a backslash escapes, so both need
            // a backslash before them: `a:b` is written `a\:b`.
            if (c == ':' || c == '\\') password += '\\';
            password += c;
        }
        // The fields are host, port, database, user and password, with `*` for any host and port.
        // The unnamed stream closes at the end of the statement, so the line is on disk before the
        // file is used.
        std::ofstream(passwordFile) << "*:*:" << m_database << ":urbis:" << password << "\n";
        // libpq ignores a password file that the group or others can read.
        std::filesystem::permissions(passwordFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    setenv("PGPASSFILE", passwordFile.c_str(), 1);
    std::unique_ptr<TReportStore> store;
    // EXPECT_NO_THROW catches what is thrown and goes on, so the variable, which holds for the
    // whole process, is unset even after a failure.
    EXPECT_NO_THROW(store = OpenReportStore(m_postgres->Address(m_database, nullptr)));
    unsetenv("PGPASSFILE");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->Add(TStoredReport{0, "2026-01-01T00:00:00Z", "127.0.0.1", "A", {}, "", ""}));
}

}  // namespace
}  // namespace urbis::reports

namespace urbis::reports {
namespace {

feedback::TReportForm FirmForm(const std::string& firm) {
    feedback::TReportForm form;
    form.firmName = firm;
    form.comment = "закрыто";
    // The id belongs to the form: encoding the same form again repeats it, while a second form for
    // the same firm gets a new one.
    form.reportId = feedback::NewReportId();
    return form;
}

// Returns a connected socket that the caller has to close, or -1. Close-on-exec keeps it out of
// programs the tests start.
int ConnectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST_P(ReportStoreTest, AReportSentAgainIsStoredOnce) {
    Start();
    const feedback::TReportForm form = FirmForm("Повтор"), other = FirmForm("Другой");
    const std::string body = feedback::EncodeReportForm(form);
    // A sender that never reads its answer, as one whose connection broke.
    int lost = ConnectTo(m_port);
    ASSERT_GE(lost, 0);
    // Written by hand because SendReport would wait for the answer. Content-Length counts the
    // bytes of the encoded body.
    const std::string request = "POST /geterror.php HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    ASSERT_EQ(send(lost, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    close(lost);
    std::string answer;
    int code = 0;
    // Each repeat is answered as delivered although nothing new is stored; an error would only
    // make the sender try again.
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_TRUE(feedback::SendReport(Target(), body, answer, code)) << answer;
    EXPECT_TRUE(feedback::SendReport(Target(), feedback::EncodeReportForm(other), answer, code)) << answer;
    auto stored = m_store->List("", 0, 10);
    // Five sends of two forms leave two rows; the other firm's report shows that the id, and not
    // the comment they share, marks a repeat.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].firmName, "Повтор");
    EXPECT_EQ(stored[1].reportId, form.reportId);
    EXPECT_EQ(stored[0].firmName, "Другой");
}

TEST_F(ReportServerTest, SlowConnectionsHoldUpNoRealReport) {
    Start();
    // Each sends its headers a byte at a time and never ends them.
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        int fd = ConnectTo(m_port);
        ASSERT_GE(fd, 0);
        slow.push_back(fd);
    }
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        const std::string start = "POST /geterror.php HTTP/1.1\r\nHost: x\r\nX-Slow: ";
        // No blank line follows, so the server keeps waiting for the rest of the headers.
        // MSG_NOSIGNAL keeps a connection the server has closed from ending the test program with
        // SIGPIPE.
        for (int fd : slow) send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        while (trickling) {
            // MSG_DONTWAIT: one connection that takes no more must not stop the bytes for the
            // others.
            for (int fd : slow) send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // Gives the slow connections time to reach the server, so the real report comes after them.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // One attempt that gives up after 5 s: delivered means delivered within them.
    feedback::TReportServer target = Target();
    target.transferTimeout = std::chrono::seconds(5);
    target.attempts = 1;
    std::string answer;
    int code = 0;
    EXPECT_TRUE(feedback::SendReport(target, feedback::EncodeReportForm(FirmForm("Быстрый")), answer, code))
        << answer << " " << code;
    // The slow ones are closed at their deadline, each told why.
    int closed = 0;
    for (int fd : slow) {
        pollfd p{fd, POLLIN, 0};
        std::string got;
        char buffer[256];
        // Reads until the server closes, which recv shows as 0, or until ten seconds pass with
        // nothing to read, so a connection that is not closed fails the count and does not hang
        // the test.
        while (poll(&p, 1, 10000) == 1) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        // rfind from position 0 asks whether the answer starts with this status; the comparison
        // adds 1 or 0.
        closed += got.rfind("HTTP/1.1 408", 0) == 0;
    }
    trickling = false;
    // Joined before the sockets are closed: the thread could otherwise write to a number the
    // system has already given to another file.
    trickle.join();
    for (int fd : slow) close(fd);
    EXPECT_EQ(closed, 40);
    EXPECT_EQ(m_store->Count(""), 1);
}

// Many senders at once through the program's own sender: each is told the
// truth about its report, and each report is stored once.
TEST_F(ReportServerTest, ManySendersAtOnceAreEachToldTheTruth) {
    Start();
    constexpr int Senders = 500;
    std::vector<std::thread> threads;
    std::atomic<int> delivered{0};
    // Holds the threads back until all of them exist, so that the sends start as close together as
    // possible.
    std::atomic<bool> go{false};
    for (int i = 0; i < Senders; ++i)
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            feedback::TReportServer target = Target();
            target.transferTimeout = std::chrono::seconds(30);
            std::string answer;
            int code = 0;
            // FirmForm gives each sender its own report id, so none of them is taken for a repeat.
            if (feedback::SendReport(target, feedback::EncodeReportForm(FirmForm("Фирма " + std::to_string(i))), answer,
                                     code))
                ++delivered;
        });
    go = true;
    for (auto& t : threads) t.join();
    // Delivered, rows and different names must all be 500. A sender told of success without a row,
    // or a row whose sender was told of failure, would break one of them.
    EXPECT_EQ(delivered, Senders);
    std::set<std::string> firms;
    for (const TStoredReport& report : m_store->List("", 0, Senders * 2)) firms.insert(report.firmName);
    EXPECT_EQ(m_store->Count(""), Senders);
    EXPECT_EQ(firms.size(), static_cast<size_t>(Senders));
}

TEST_F(ReportServerTest, TheReportsFileIsReadableByItsOwnerOnly) {
    // With this mask a plainly created file would be readable by everyone (0644), so 0600 can only
    // come from the store. The mask holds for the whole process and is put back below.
    const mode_t previous = umask(022);
    Start();
    std::string answer;
    int code = 0;
    // EXPECT lets the test go on to restore the mask when the send fails.
    EXPECT_TRUE(feedback::SendReport(Target(), feedback::EncodeReportForm(FirmForm("Тайна")), answer, code)) << answer;
    umask(previous);
    // SQLite's write-ahead log and its shared-memory index hold or describe the same reports. They
    // are there while the database is open, so they are checked before TearDown closes it.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat status {};
        ASSERT_EQ(stat((m_address + suffix).c_str(), &status), 0) << suffix;
        EXPECT_EQ(status.st_mode & 0777, 0600u) << suffix;
    }
}

}  // namespace
}  // namespace urbis::reports
