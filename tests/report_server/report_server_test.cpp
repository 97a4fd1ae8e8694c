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
#include <sys/wait.h>
#include <thread>

#include "feedback/report_form.h"
#include "feedback/report_sender.h"
#include "private_postgres.h"
#include "report_server.h"

namespace urbis::reports {
namespace {

enum class TBackend { Sqlite, Postgres };

const char* BackendName(TBackend backend) { return backend == TBackend::Sqlite ? "SQLite" : "PostgreSQL"; }
void PrintTo(TBackend backend, std::ostream* out) { *out << BackendName(backend); }

// The web server on a loopback ephemeral port over a store, on a thread.
class TRunningServer {
public:
    TRunningServer(TReportStore& store, std::optional<std::string> password) {
        SetUpReportServer(m_server, store, std::move(password));
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TRunningServer() {
        m_server.stop();
        m_thread.join();
    }
    int Port() const { return m_port; }
    feedback::TReportServer Target() const {
        feedback::TReportServer target;
        target.port = m_port;
        target.transferTimeout = std::chrono::seconds(60);
        return target;
    }
    std::string Page(const std::string& path) const {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(60, 0);
        auto result = client.Get(path.c_str());
        EXPECT_TRUE(result);
        return result ? result->body : std::string();
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// A report server over an SQLite file, or over a fresh database of the
// test program's own PostgreSQL cluster.
class ReportServerTest : public ::testing::Test {
protected:
    virtual TBackend Backend() const { return TBackend::Sqlite; }
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("urbis-report-server-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_folder);
        if (Backend() == TBackend::Sqlite) {
            m_address = (m_folder / "reports.db").string();
            return;
        }
        std::string why;
        m_postgres = testing::TPrivatePostgres::Get(why);
        if (!m_postgres) GTEST_SKIP() << why;
        m_database = m_postgres->NewDatabase();
        m_address = m_postgres->Address(m_database, &testing::TPrivatePostgres::Password());
    }
    void Start(std::optional<std::string> password = std::nullopt) {
        m_store = OpenReportStore(m_address);
        m_server = std::make_unique<TRunningServer>(*m_store, std::move(password));
        m_port = m_server->Port();
    }
    void TearDown() override {
        m_server.reset();
        m_store.reset();
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
    }
    // Runs SQL on the store's database as another client would.
    void Execute(const std::string& sql) {
        if (m_postgres) {
            m_postgres->Execute(m_database, sql);
            return;
        }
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

INSTANTIATE_TEST_SUITE_P(Stores, ReportStoreTest, ::testing::Values(TBackend::Sqlite, TBackend::Postgres),
                         [](const auto& info) { return BackendName(info.param); });

// The cells of the firm column, read from the page as a parser sees it;
// fails the test when the page is not well formed.
std::vector<std::string> FirmCells(const std::string& html, int* scripts = nullptr) {
    QXmlStreamReader xml(QString::fromStdString(html));
    std::vector<std::string> cells;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (scripts && xml.name() == u"script") ++*scripts;
        if (xml.name() == u"td" && xml.attributes().value("class") == u"firm")
            cells.push_back(xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cells;
}

TEST_P(ReportStoreTest, StoresWhatTheProgramSendsDecoded) {
    Start();
    feedback::TReportForm form;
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
    EXPECT_EQ(stored[0].info, "\r\nпервая строка\r\nвторая\r\n");
    for (int i = 0; i < feedback::ReportItemCount; ++i)
        EXPECT_EQ(stored[0].fields[i], i == 3 ? form.items[3] : std::nullopt) << i;

    auto json = QJsonDocument::fromJson(QByteArray::fromStdString(Page("/reports.json")));
    auto reports = json.object()["reports"].toArray();
    ASSERT_EQ(reports.size(), 1);
    QJsonObject report = reports[0].toObject();
    EXPECT_EQ(report["firmname"].toString().toStdString(), form.firmName);
    EXPECT_EQ(report["fields"].toObject()["errphone"].toString().toStdString(), *form.items[3]);
    EXPECT_EQ(report["fields"].toObject().size(), 1);
}

TEST_P(ReportStoreTest, RefusesWhatIsNotAReportAndStoresNothing) {
    Start();
    const std::string tooLarge = "sity=4&firmname=a&info=" + std::string(MaxFormBytes, 'a');
    for (const std::string& body :
         {std::string(""), std::string("firmname=a&sity=4&info="), std::string("sity=4&firmname=a&bogus=1&info="),
          std::string("sity=4&firmname=a&firmname=b&info="), std::string("sity=5&firmname=a&info="),
          std::string("sity=4&firmname=%G1&info="), std::string("sity=4&info="), std::string("sity=4&firmname=a"),
          std::string("sity=4&firmname=a&info=&"), std::string("sity=4&firmname=a%00b&info="), tooLarge}) {
        auto result = Client().Post("/geterror.php", body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(result) << body.substr(0, 60);
        EXPECT_GE(result->status, 400) << body.substr(0, 60);
        EXPECT_LT(result->status, 500) << body.substr(0, 60);
        EXPECT_NE(result->body, "OK");
    }
    auto client = Client();
    for (int method = 0; method < 3; ++method) {
        auto result = method == 0   ? client.Get("/geterror.php")
                      : method == 1 ? client.Put("/geterror.php", "sity=4&firmname=a&info=", "text/plain")
                                    : client.Delete("/geterror.php");
        ASSERT_TRUE(result) << method;
        EXPECT_EQ(result->status, 405) << method;
    }
    EXPECT_EQ(m_store->Count(""), 0);
}

TEST_P(ReportStoreTest, ThePageEscapesEveryValueAndPagesNewestFirst) {
    Start();
    const std::string markup = "<script>alert('x')</script> & \"Co\"";
    for (int i = 1; i <= ReportsPerPage * 2 + 1; ++i) {
        TStoredReport report;
        report.time = "2026-01-01T00:00:00Z";
        report.sender = "127.0.0.1";
        report.firmName = i == 1 ? markup : "Firm " + std::to_string(i);
        report.info = "</td><img src=x onerror=alert(1)>";
        ASSERT_TRUE(m_store->Add(report));
    }
    int scripts = 0;
    auto first = FirmCells(Page("/"), &scripts);
    EXPECT_EQ(scripts, 0);
    ASSERT_EQ(first.size(), static_cast<size_t>(ReportsPerPage));
    EXPECT_EQ(first.front(), "Firm " + std::to_string(ReportsPerPage * 2 + 1));
    auto last = FirmCells(Page("/?page=3"), &scripts);
    EXPECT_EQ(last, std::vector<std::string>{markup});
    EXPECT_EQ(scripts, 0);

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
    EXPECT_TRUE(FirmCells(Page("/?firm=nothing-like-it")).empty());
}

TEST_F(ReportServerTest, WithAPasswordThePublishersPagesAskForIt) {
    Start("s3cret");
    auto client = Client();
    for (const char* path : {"/", "/reports.json"}) {
        auto anonymous = client.Get(path);
        ASSERT_TRUE(anonymous);
        EXPECT_EQ(anonymous->status, 401);
        EXPECT_NE(anonymous->get_header_value("WWW-Authenticate").find("Basic"), std::string::npos);
        for (auto [user, password, status] : {std::tuple{"publisher", "s3cret", 200}, {"publisher", "s3cre", 401},
                                              {"publisher", "s3cret!", 401}, {"admin", "s3cret", 401}}) {
            httplib::Client authorized("127.0.0.1", m_port);
            authorized.set_basic_auth(user, password);
            auto result = authorized.Get(path);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, status) << path << " " << user << ":" << password;
        }
    }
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
        int status = std::system((cli + " send-report " + c.arguments + " > /dev/null 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.arguments.substr(0, 80);
    }
    auto stored = m_store->List("", 0, 10);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].firmName, "Кафе \"Уют\" & бар");
    EXPECT_EQ(stored[0].info, "\r\na\r\nb\r\n");
}

}  // namespace
}  // namespace urbis::reports

namespace urbis::reports {
namespace {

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
    EXPECT_EQ(code, 500);
    EXPECT_NE(answer, "OK");
    EXPECT_EQ(m_store->Count(""), 0);

    // The store goes on once the database takes reports again.
    Execute(GetParam() == TBackend::Postgres ? "DROP TRIGGER refuse ON reports" : "DROP TRIGGER refuse");
    EXPECT_TRUE(SendFirm(Target(), "Taken", answer, code)) << answer;
    auto stored = m_store->List("", 0, 10);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].firmName, "Taken");
}

class PostgresReportServerTest : public ReportServerTest {
protected:
    TBackend Backend() const override { return TBackend::Postgres; }
};

TEST_F(PostgresReportServerTest, TwoServersOnOneDatabaseLoseAndRepeatNothing) {
    // Both start at once on a database without the table yet.
    std::unique_ptr<TReportStore> stores[2];
    std::string failures[2];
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
    TRunningServer first(*stores[0], std::nullopt), second(*stores[1], std::nullopt);

    constexpr int Senders = 8, PerSender = 40;
    std::vector<std::string> refused[Senders];
    std::vector<std::thread> senders;
    for (int s = 0; s < Senders; ++s)
        senders.emplace_back([&, s] {
            for (int i = 0; i < PerSender; ++i) {
                std::string firm = "Firm " + std::to_string(s) + "-" + std::to_string(i), answer;
                int code = 0;
                if (!SendFirm(((s + i) % 2 ? second : first).Target(), firm, answer, code)) refused[s].push_back(firm);
            }
        });
    for (auto& sender : senders) sender.join();
    for (const auto& r : refused) EXPECT_TRUE(r.empty()) << r.size() << " refused, first " << r.front();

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
    EXPECT_EQ(firms.size(), reports.size());
    // Either server shows every report, whichever took it.
    EXPECT_EQ(first.Page("/reports.json?page=2"), second.Page("/reports.json?page=2"));
    EXPECT_EQ(FirmCells(first.Page("/?firm=Firm%207-39")), std::vector<std::string>{"Firm 7-39"});
}

TEST_F(PostgresReportServerTest, ReportsAreTakenAgainOnceTheDatabaseIsBackAfterARestart) {
    Start();
    std::string answer;
    int code = 0;
    ASSERT_TRUE(SendFirm(Target(), "Before", answer, code)) << answer;
    m_postgres->Restart();
    // Every connection of the store is broken now; each finds it out when
    // it begins a transaction, before anything of the report is sent.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(SendFirm(Target(), "After " + std::to_string(i), answer, code)) << i;
    EXPECT_EQ(m_store->Count(""), 9);
    EXPECT_EQ(m_store->List("After", 0, 1).at(0).firmName, "After 7");
}

TEST_F(PostgresReportServerTest, ThePasswordComesFromTheAddressOrAPasswordFileAndIsNeverShown) {
    const std::string wrong = "Wrong-Secret-42";
    try {
        OpenReportStore(m_postgres->Address(m_database, &wrong));
        ADD_FAILURE() << "a wrong password was taken";
    } catch (const std::runtime_error& error) {
        std::string message = error.what();
        EXPECT_EQ(message.find(wrong), std::string::npos) << message;
        EXPECT_NE(message.find(m_database), std::string::npos) << message;
    }
    // The program says the same on its error stream, and nothing else of it.
    std::string command = std::string(URBIS_REPORT_SERVER) + " --db '" + m_postgres->Address(m_database, &wrong) +
                          "' --listen 127.0.0.1:0 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_EQ(output.find(wrong), std::string::npos) << output;
    EXPECT_EQ(output.find("Wrong-Secret"), std::string::npos) << output;

    // No password in the address: the client library's password file.
    const auto passwordFile = m_folder / "pgpass";
    {
        std::string password;
        for (char c : testing::TPrivatePostgres::Password()) {
            if (c == ':' || c == '\\') password += '\\';
            password += c;
        }
        std::ofstream(passwordFile) << "*:*:" << m_database << ":urbis:" << password << "\n";
        std::filesystem::permissions(passwordFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    setenv("PGPASSFILE", passwordFile.c_str(), 1);
    std::unique_ptr<TReportStore> store;
    EXPECT_NO_THROW(store = OpenReportStore(m_postgres->Address(m_database, nullptr)));
    unsetenv("PGPASSFILE");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->Add(TStoredReport{0, "2026-01-01T00:00:00Z", "127.0.0.1", "A", {}, ""}));
}

}  // namespace
}  // namespace urbis::reports
