// The exchange against a loopback server: what goes on the wire, when a
// report counts as delivered, and every way it can fail.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <mutex>

#include "feedback/report_form.h"
#include "feedback/report_request.h"
#include "feedback/report_sender.h"
#include "feedback/test_server.h"

namespace urbis::feedback {
namespace {

using testing::TTestServer;

// What the worker reported, in order.
struct TRecorder {
    // Guards the events only. The other fields are written without it by the callbacks and read
    // after Join, when the worker has ended.
    std::mutex mutex;
    std::vector<std::string> events;
    int errorCode = 0;
    std::string body;
    bool delivered = false;

    // The callbacks keep a pointer to the recorder, so it must outlive the sender; the tests
    // declare it first. Each value is stored before its event is added.
    TReportEvents Events() {
        return {.started = [this] { Add("started"); },
                .error =
                    [this](int code, const std::string&) {
                        errorCode = code;
                        Add("error");
                    },
                .response =
                    [this](const std::string& text) {
                        body = text;
                        Add("response");
                    },
                .finished =
                    [this](bool ok) {
                        delivered = ok;
                        Add("finished");
                    }};
    }
    void Add(const char* event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
};

// Sets the port and both time limits and leaves the rest at the defaults. The limits are long, so
// that a slow machine does not turn a good exchange into a timeout.
TReportServer Loopback(int port) {
    TReportServer server;
    server.port = port;
    server.connectTimeout = std::chrono::seconds(30);
    server.transferTimeout = std::chrono::seconds(60);
    return server;
}

// Holds quotes, an ampersand, an equals sign, a plus, Cyrillic and a line break, all of which have
// to be encoded. It gives the same bytes on each call, so the tests can compare what arrived with
// a fresh one.
std::string SampleBody() {
    TReportForm form;
    form.firmName = "Кафе \"Уют\" & бар";
    form.items[0] = "Уют=1+1";
    form.comment = "две\nстроки";
    return EncodeReportForm(form);
}

// Delivered means that the answer is exactly the two letters OK. A line end after them, lower case
// or an empty answer is not a delivery, yet it is no error either: the exchange went through, so
// the events are the same and only the final flag differs.
TEST(ReportSender, PostsTheFormAsIsAndSucceedsOnlyOnOk) {
    struct Case {
        const char* answer;
        bool delivered;
    } cases[] = {{"OK", true}, {"OK\r\n", false}, {"ok", false}, {"", false}, {"Ошибка", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TTestServer server([&](const httplib::Request&, httplib::Response& response) {
            response.set_content(c.answer, "text/plain");
        });
        TRecorder recorder;
        {
            TReportSender sender(recorder.Events());
            ASSERT_EQ(sender.Start(Loopback(server.Port()), SampleBody()), TReportSender::TStart::Started);
            // Start only sets the worker going; after Join all its events are in the recorder.
            sender.Join();
        }
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"started", "response", "finished"}));
        EXPECT_EQ(recorder.body, c.answer);
        EXPECT_EQ(recorder.delivered, c.delivered);

        auto seen = server.Seen();
        // One report is one request, also when the answer was not OK.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].path, "/geterror.php");
        EXPECT_EQ(seen[0].version, "HTTP/1.0");
        EXPECT_EQ(seen[0].body, SampleBody());
        // A missing header gives a text that fails the comparison, instead of reading past the end
        // of the map.
        auto header = [&](const char* name) {
            auto it = seen[0].headers.find(name);
            return it == seen[0].headers.end() ? std::string("(none)") : it->second;
        };
        EXPECT_EQ(header("User-Agent"), "UrbisAgent");
        EXPECT_EQ(header("Accept"), "*/*");
        EXPECT_EQ(header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(header("Content-Length"), std::to_string(SampleBody().size()));
    }
}

TEST(ReportSender, FailuresAreErrorsAndNeverDeliveries) {
    // A bound socket that does not listen: connections to it are refused.
    int closedSocket = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the system picks a free one and getsockname tells which. The
    // socket stays open until the end of the test, so that nobody else can take the port and start
    // listening on it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(closedSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(closedSocket, reinterpret_cast<sockaddr*>(&address), &length);
    const int refusedPort = ntohs(address.sin_port);

    enum Kind { Refused, ServerError, Slow, HugeAnswer };
    struct Case {
        Kind kind;
        // Each way of failing has its own code. For an HTTP error it is the status itself, 500.
        int code;
    } cases[] = {{Refused, 7}, {ServerError, 500}, {Slow, 28}, {HugeAnswer, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The handler needs the server it is being given to, so it goes through a pointer that is
        // set right after construction, before any request is sent.
        TTestServer* self = nullptr;
        TTestServer server([&](const httplib::Request&, httplib::Response& response) {
            // The body says OK on purpose: the status has to outweigh the text, or this would pass
            // for a delivery.
            if (c.kind == ServerError) {
                response.status = 500;
                response.set_content("OK", "text/plain");
            } else if (c.kind == Slow) {
                self->Hold();
                response.set_content("OK", "text/plain");
            } else {
                // One byte more than the largest answer accepted. The refused case never gets to
                // this handler, as its request goes to the other port.
                response.set_content(std::string(MaxAnswerBytes + 1, 'O'), "text/plain");
            }
        });
        self = &server;
        TReportServer target = Loopback(c.kind == Refused ? refusedPort : server.Port());
        // The handler holds its answer, so the transfer runs out after 300 ms instead of a minute.
        if (c.kind == Slow) target.transferTimeout = std::chrono::milliseconds(300);
        TRecorder recorder;
        {
            TReportSender sender(recorder.Events());
            ASSERT_EQ(sender.Start(target, SampleBody()), TReportSender::TStart::Started);
            sender.Join();
        }
        // Lets a held handler finish, so that the server can be shut down.
        server.Release();
        // The error takes the place of the response, and finished still comes last, so an owner
        // can wait for it alone.
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"started", "error", "finished"}));
        EXPECT_EQ(recorder.errorCode, c.code);
        EXPECT_FALSE(recorder.delivered);
    }
    close(closedSocket);
}

TEST(ReportSender, CancelAbortsARunningTransferAndOneRunsAtATime) {
    TTestServer* self = nullptr;
    TTestServer server([&](const httplib::Request&, httplib::Response& response) {
        self->Hold();
        response.set_content("OK", "text/plain");
    });
    self = &server;
    TRecorder recorder;
    TReportSender sender(recorder.Events());
    ASSERT_EQ(sender.Start(Loopback(server.Port()), SampleBody()), TReportSender::TStart::Started);
    // Without this wait the cancel could come before the request was sent, and the test would not
    // show a running transfer being stopped.
    ASSERT_TRUE(server.WaitForRequest());
    // The second start is turned away, not queued: the server sees one request in all.
    EXPECT_EQ(sender.Start(Loopback(server.Port()), SampleBody()), TReportSender::TStart::Busy);
    sender.Cancel();
    sender.Join();  // returns although the server still holds the request
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"started", "error", "finished"}));
    // A cancelled transfer is reported as an error with a code of its own, so it can be told from
    // a timeout, which gives 28.
    EXPECT_EQ(recorder.errorCode, 42);
    EXPECT_FALSE(recorder.delivered);
    EXPECT_EQ(server.Seen().size(), 1u);
    // The handler is released only now, so Join cannot have returned because an answer came.
    server.Release();
}

TEST(ReportSender, ATooLargeReportIsRefusedBeforeSending) {
    TTestServer server([](const httplib::Request&, httplib::Response& response) {
        response.set_content("OK", "text/plain");
    });
    TRecorder recorder;
    TReportSender sender(recorder.Events());
    // One byte over the limit is refused by Start itself: no worker reports anything, not even
    // started, and Join returns at once.
    EXPECT_EQ(sender.Start(Loopback(server.Port()), std::string(MaxReportBodyBytes + 1, 'a')),
              TReportSender::TStart::TooLarge);
    sender.Join();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(server.Seen().empty());

    std::string answer;
    int code = 0;
    // Exactly the limit is still sent. SendReport checks the size too, so calling it directly does
    // not get round the limit; of the three attempts only this one reaches the server.
    EXPECT_TRUE(SendReport(Loopback(server.Port()), std::string(MaxReportBodyBytes, 'a'), answer, code));
    EXPECT_EQ(answer, "OK");
    EXPECT_FALSE(SendReport(Loopback(server.Port()), std::string(MaxReportBodyBytes + 1, 'a'), answer, code));
    EXPECT_EQ(code, ReportErrorTooLarge);
    EXPECT_EQ(server.Seen().size(), 1u);
}

TEST(ReportSender, ReachabilityIsATcpConnectToTheServer) {
    // The handler does nothing, because the check needs a connection and no HTTP answer.
    TTestServer server([](const httplib::Request&, httplib::Response&) {});
    EXPECT_TRUE(ReportServerReachable(Loopback(server.Port())));
    int closedSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is bound but nothing listens on it, so the connection is refused.
    ASSERT_EQ(bind(closedSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(closedSocket, reinterpret_cast<sockaddr*>(&address), &length);
    EXPECT_FALSE(ReportServerReachable(Loopback(ntohs(address.sin_port))));
    close(closedSocket);
}

TEST(ReportRequest, NotificationsArriveOnTheOwnersThreadInOrder) {
    TTestServer server([](const httplib::Request&, httplib::Response& response) {
        response.set_content("OK", "text/plain");
    });
    TReportRequest request;
    std::vector<QString> order;
    bool allOnOwner = true;
    // Notes the order and whether the call came on the thread that owns the request. One call
    // elsewhere leaves allOnOwner false for good.
    auto note = [&](const QString& what) {
        allOnOwner = allOnOwner && QThread::currentThread() == request.thread();
        order.push_back(what);
    };
    // Connected without a context object, the lambdas run on whichever thread emits the signal. A
    // notification sent straight from the worker would therefore be caught by note.
    QObject::connect(&request, &TReportRequest::Started, [&] { note("started"); });
    QObject::connect(&request, &TReportRequest::Error, [&](int, const QString&) { note("error"); });
    QObject::connect(&request, &TReportRequest::Response, [&](const QString& body) { note("response " + body); });
    QSignalSpy finished(&request, &TReportRequest::Finished);
    QObject::connect(&request, &TReportRequest::Finished, [&](bool delivered) {
        note(delivered ? "delivered" : "not delivered");
    });
    ASSERT_EQ(request.Start(Loopback(server.Port()), SampleBody()), TReportSender::TStart::Started);
    // Waiting runs the event loop, through which the notifications reach this thread. The loop
    // ends only after the emission of Finished is complete, so the last note is already in the
    // list.
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(allOnOwner);
    EXPECT_EQ(order, (std::vector<QString>{"started", "response OK", "delivered"}));
}

}  // namespace
}  // namespace urbis::feedback
