// The error report's HTTP exchange: one POST of the encoded form to the
// report server, run on a worker thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace urbis::feedback {

struct TReportServer {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds transferTimeout{30000};
    // A report whose answer did not come (no connection, a timeout, a
    // dropped connection, a busy server) is sent again, with the same
    // report ID, so the server stores it once: this many attempts at most,
    // this far apart.
    int attempts = 3;
    std::chrono::milliseconds retryPause{1000};
};

// The error notification carries libcurl's codes (< 100) and HTTP statuses
// (>= 400); SendReport also gives this one for a report refused before sending.
constexpr int ReportErrorTooLarge = 1001;

// The largest answer read; a longer one fails the exchange.
constexpr size_t MaxAnswerBytes = 64 * 1024;

// Is the report server reachable at all: unless it is on this machine, a
// network interface other than loopback must be up (else NoNetwork), and
// then a TCP connection to it must open within the connect timeout (else
// ServerUnreachable: the network is there, the server is not).
enum class TReachability { Reachable, NoNetwork, ServerUnreachable };
TReachability ProbeReportServer(const TReportServer& server);
inline bool ReportServerReachable(const TReportServer& server) {
    return ProbeReportServer(server) == TReachability::Reachable;
}
// "host:port" as a user reads it ("[::1]:8080" for an IPv6 address).
std::string ServerAddressText(const TReportServer& server);

// The notifications are called on the worker thread, in this order:
// started; error (zero or once); response (when an answer came); finished.
struct TReportEvents {
    std::function<void()> started;
    std::function<void(int code, const std::string& message)> error;
    std::function<void(const std::string& body)> response;
    std::function<void(bool delivered)> finished;
};

class TReportSender {
public:
    explicit TReportSender(TReportEvents events) : m_events(std::move(events)) {}
    // Aborts a running exchange and waits for its thread.
    ~TReportSender();
    TReportSender(const TReportSender&) = delete;
    TReportSender& operator=(const TReportSender&) = delete;

    enum class TStart { Started, Busy, TooLarge };
    // Starts posting `body` (an encoded form) to the server's geterror.php.
    // One exchange at a time: Busy while one runs. A body over
    // MaxReportBodyBytes is refused here and nothing is sent.
    TStart Start(const TReportServer& server, std::string body);
    // Aborts the transfer at once; the error and finished notifications
    // still come.
    void Cancel();
    // Waits for the worker thread to end.
    void Join();
    bool Running() const { return m_running; }

private:
    void Run(TReportServer server, std::string body);
    struct TAttempt;
    TAttempt Attempt(const TReportServer& server, const std::string& body);

    TReportEvents m_events;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<void*> m_multi{nullptr};  // the running exchange's libcurl multi handle
};

// Posts synchronously on the calling thread and says whether the server
// answered "OK"; `answer` gets the answer or the failure's description.
bool SendReport(const TReportServer& server, const std::string& body, std::string& answer, int& errorCode);

}  // namespace urbis::feedback
