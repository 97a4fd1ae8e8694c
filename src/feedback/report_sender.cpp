/*
 * Posts an encoded report over HTTP with libcurl on a worker thread, and can probe beforehand
 * whether the server accepts connections. Start launches Run, which repeats Attempt while the
 * outcome is worth retrying and attempts remain, then reports the last outcome through the
 * notifications. The owner's thread and the worker share the multi handle and the cancel and
 * running flags, all atomic. Start, Cancel and Join belong on the owner's thread, and Join must
 * follow the worker's last use of the multi handle before freeing it. SendReport wraps the same
 * path into one blocking call.
 */
#include "feedback/report_sender.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>

#include "feedback/report_form.h"

namespace urbis::feedback {

namespace {

void GlobalInit() {
    // libcurl's global setup must be done before its first handle is made; call_once keeps senders
    // on different threads from running it together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Compares text and looks nothing up, so another name that resolves to this machine still has to
// pass the interface check.
bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool NetworkInterfaceUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    // An interface can be listed without an address, so ifa_addr is tested before its family is
    // read.
    for (ifaddrs* a = list; a && !up; a = a->ifa_next)
        up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK) &&
             (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);
    freeifaddrs(list);
    return up;
}

bool ConnectWithin(const addrinfo& address, int timeoutMs) {
    int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) return false;
    bool connected = connect(fd, address.ai_addr, address.ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS) {
        // A non-blocking connect is settled once the socket turns writable, but that happens on
        // failure too; SO_ERROR tells the two apart.
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, timeoutMs) == 1) {
            int error = 0;
            socklen_t length = sizeof error;
            connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    close(fd);
    return connected;
}

size_t CollectAnswer(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<std::string*>(user);
    // The limit covers the whole answer, not one chunk: exactly MaxAnswerBytes passes, one byte
    // more ends the transfer with CURLE_WRITE_ERROR, which Run puts into words.
    size_t bytes = size * count;
    // Returning less than was given makes libcurl fail the transfer.
    if (answer->size() + bytes > MaxAnswerBytes) return 0;
    answer->append(data, bytes);
    return bytes;
}

}  // namespace

std::string ServerAddressText(const TReportServer& server) {
    // Only an IPv6 address holds a colon; the brackets keep its colons apart from the one before
    // the port.
    const bool ipv6 = server.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + server.host + "]" : server.host) + ":" + std::to_string(server.port);
}

TReachability ProbeReportServer(const TReportServer& server) {
    if (!IsLoopbackHost(server.host) && !NetworkInterfaceUp()) return TReachability::NoNetwork;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string port = std::to_string(server.port);
    if (getaddrinfo(server.host.c_str(), port.c_str(), &hints, &found) != 0) return TReachability::ServerUnreachable;
    bool reachable = false;
    // Each address gets the full timeout, so a name with two silent addresses and a 5000 ms limit
    // can take 10 seconds, with the name lookup on top.
    for (addrinfo* a = found; a && !reachable; a = a->ai_next)
        reachable = ConnectWithin(*a, static_cast<int>(server.connectTimeout.count()));
    freeaddrinfo(found);
    return reachable ? TReachability::Reachable : TReachability::ServerUnreachable;
}

TReportSender::~TReportSender() {
    // Cancel comes first so that Join does not sit out the transfer and its retries. The thread
    // must end before the members it uses are destroyed.
    Cancel();
    Join();
}

TReportSender::TStart TReportSender::Start(const TReportServer& server, std::string body) {
    if (m_running) return TStart::Busy;
    if (body.size() > MaxReportBodyBytes) return TStart::TooLarge;
    // A finished worker has cleared m_running but may still be unjoined, and assigning over a
    // joinable std::thread ends the program. This also frees the previous multi handle.
    Join();
    GlobalInit();
    m_cancel = false;
    m_multi = curl_multi_init();
    // Set here and not in the worker, so that a second Start is Busy at once. The flags and the
    // handle must be ready before the thread begins; it gets its own copies of the server and the
    // body.
    m_running = true;
    m_thread = std::thread(&TReportSender::Run, this, server, std::move(body));
    return TStart::Started;
}

void TReportSender::Cancel() {
    // The flag is set before the wake-up, so the woken worker finds it.
    m_cancel = true;
    // The multi handle lives from Start to Join, both on the owner's thread,
    // as Cancel is; waking it makes the worker see the request at once.
    if (void* multi = m_multi.load()) curl_multi_wakeup(static_cast<CURLM*>(multi));
}

void TReportSender::Join() {
    // The worker must be done with the handle before it is freed. The exchange leaves null, so a
    // second Join or a later Cancel finds nothing to touch. Calling this from a notification would
    // make the worker join itself.
    if (m_thread.joinable()) m_thread.join();
    if (void* multi = m_multi.exchange(nullptr)) curl_multi_cleanup(static_cast<CURLM*>(multi));
}

struct TReportSender::TAttempt {
    CURLcode result = CURLE_OK;
    long status = 0;
    std::string answer;

    // Nothing came back that says what became of the report: sending it
    // again is safe, as the server keeps one report per ID.
    bool WorthRetrying() const {
        // A status such as 404 or 500 is a final answer, and so are a cancelled transfer and an
        // answer that is too long.
        switch (result) {
            case CURLE_OK: return status == 503 || status == 408;
            case CURLE_COULDNT_CONNECT:
            case CURLE_OPERATION_TIMEDOUT:
            case CURLE_GOT_NOTHING:
            case CURLE_SEND_ERROR:
            case CURLE_RECV_ERROR:
            case CURLE_PARTIAL_FILE: return true;
            default: return false;
        }
    }
};

TReportSender::TAttempt TReportSender::Attempt(const TReportServer& server, const std::string& body) {
    auto* multi = static_cast<CURLM*>(m_multi.load());
    TAttempt attempt;
    std::string url = "http://" + (server.host.find(':') != std::string::npos ? "[" + server.host + "]" : server.host) +
                      ":" + std::to_string(server.port) + "/geterror.php";
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: */*");
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Connection: Keep-Alive");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "UrbisAgent");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so the body must outlive the easy handle; Run's
    // own copy does.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(server.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(server.transferTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, CollectAnswer);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &attempt.answer);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_multi_add_handle(multi, easy);

    bool done = false;
    while (!done) {
        // Checked on every pass. A wake-up sent just before the poll below still makes that poll
        // return at once, so a cancel does not wait out its 1000 ms.
        if (m_cancel) {
            attempt.result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int active = 0;
        if (curl_multi_perform(multi, &active) != CURLM_OK) {
            attempt.result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                attempt.result = message->data.result;
                done = true;
            }
        }
        if (!done) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Read before the handle is cleaned up; it stays 0 when no response arrived. The handle must
    // leave the multi handle before its cleanup, and the header list is freed last because the
    // handle refers to it.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &attempt.status);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    return attempt;
}

void TReportSender::Run(TReportServer server, std::string body) {
    if (m_events.started) m_events.started();
    auto* multi = static_cast<CURLM*>(m_multi.load());
    TAttempt attempt = Attempt(server, body);
    // The first attempt is already counted: attempts = 3 allows two more here, and a value of 1 or
    // less still sends once.
    for (int made = 1; made < server.attempts && attempt.WorthRetrying() && !m_cancel; ++made) {
        // The pause ends early when Cancel wakes the handle.
        auto resume = std::chrono::steady_clock::now() + server.retryPause;
        while (!m_cancel && std::chrono::steady_clock::now() < resume) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(resume - std::chrono::steady_clock::now());
            // The poll can return early, hence the loop. Less than a millisecond left rounds down
            // to 0, and the minimum of 1 stops the loop from spinning.
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<int64_t>(1, left.count())), nullptr);
        }
        if (m_cancel) {
            // Replaces the retryable failure of the last attempt, so the error reported is the
            // cancellation.
            attempt.result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        attempt = Attempt(server, body);
    }

    bool delivered = false;
    if (attempt.result != CURLE_OK) {
        std::string message = attempt.result == CURLE_WRITE_ERROR
                                  ? "answer longer than " + std::to_string(MaxAnswerBytes) + " bytes"
                                  : curl_easy_strerror(attempt.result);
        if (m_events.error) m_events.error(static_cast<int>(attempt.result), message);
    } else if (attempt.status != 200) {
        if (m_events.error)
            m_events.error(static_cast<int>(attempt.status), "HTTP status " + std::to_string(attempt.status));
    } else {
        if (m_events.response) m_events.response(attempt.answer);
        // The match is exact: any other text with status 200 still reaches the response
        // notification but counts as not delivered, without an error.
        delivered = attempt.answer == "OK";
    }
    // Cleared before the last notification, so a listener told of the end no longer sees the
    // sender as running.
    m_running = false;
    if (m_events.finished) m_events.finished(delivered);
}

bool SendReport(const TReportServer& server, const std::string& body, std::string& answer, int& errorCode) {
    bool delivered = false;
    errorCode = 0;
    // The callbacks write to this function's locals from the worker thread; they are read only
    // after Join, when the worker has ended. A 200 answer other than "OK" returns false with
    // errorCode still 0.
    TReportSender sender({.started = nullptr,
                          .error =
                              [&](int code, const std::string& message) {
                                  errorCode = code;
                                  answer = message;
                              },
                          .response = [&](const std::string& text) { answer = text; },
                          .finished = [&](bool ok) { delivered = ok; }});
    switch (sender.Start(server, body)) {
        case TReportSender::TStart::Started: break;
        case TReportSender::TStart::TooLarge:
            errorCode = ReportErrorTooLarge;
            answer = "report longer than " + std::to_string(MaxReportBodyBytes) + " bytes";
            return false;
        case TReportSender::TStart::Busy: return false;
    }
    sender.Join();
    return delivered;
}

}  // namespace urbis::feedback
