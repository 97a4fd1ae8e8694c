// The report server over loopback: what it stores from the program's own
// sender, what it refuses, and what the publisher's page shows.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>

#include "feedback/report_form.h"
#include "feedback/report_sender.h"
#include "report_server.h"

namespace urbis::reports {
namespace {

class ReportServerTest : public ::testing::Test {
protected:
    void Start(std::optional<std::string> password = std::nullopt) {
        m_folder = std::filesystem::temp_directory_path() /
                   ("urbis-report-server-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_folder);
        m_store = std::make_unique<TReportStore>((m_folder / "reports.db").string());
        SetUpReportServer(m_server, *m_store, password);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
        m_store.reset();
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
    }
    httplib::Client Client() {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(60, 0);
        return client;
    }
    feedback::TReportServer Target() const {
        feedback::TReportServer target;
        target.port = m_port;
        target.transferTimeout = std::chrono::seconds(60);
        return target;
    }
    std::string Page(const std::string& path) {
        auto result = Client().Get(path.c_str());
        EXPECT_TRUE(result);
        return result ? result->body : std::string();
    }

    std::filesystem::path m_folder;
    std::unique_ptr<TReportStore> m_store;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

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

TEST_F(ReportServerTest, StoresWhatTheProgramSendsDecoded) {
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

TEST_F(ReportServerTest, RefusesWhatIsNotAReportAndStoresNothing) {
    Start();
    const std::string tooLarge = "sity=4&firmname=a&info=" + std::string(MaxFormBytes, 'a');
    for (const std::string& body :
         {std::string(""), std::string("firmname=a&sity=4&info="), std::string("sity=4&firmname=a&bogus=1&info="),
          std::string("sity=4&firmname=a&firmname=b&info="), std::string("sity=5&firmname=a&info="),
          std::string("sity=4&firmname=%G1&info="), std::string("sity=4&info="), std::string("sity=4&firmname=a"),
          std::string("sity=4&firmname=a&info=&"), tooLarge}) {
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

TEST_F(ReportServerTest, ThePageEscapesEveryValueAndPagesNewestFirst) {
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
