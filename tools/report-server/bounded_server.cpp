/*
 * The thread that calls Run accepts connections and reads each request into memory with epoll,
 * under limits on size, time and connection count. A complete request moves to a queue, from which
 * worker threads take it and let httplib parse it and write the answer. A connection has one owner
 * at a time: the polling loop while it is read or drained, then the queue, then the worker that
 * closes it. The held count covers all these stages, so slow handlers also hold back accepting.
 * Bind must succeed before Run, and Stop ends both the loop and the workers.
 */
#include "bounded_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace urbis::reports {

namespace {

using Clock = std::chrono::steady_clock;

// A request read whole beforehand: httplib parses it from memory and
// writes its answer to the socket.
class TBufferStream : public httplib::Stream {
public:
    // Keeps a reference to the request bytes, not a copy, so the string must outlive the stream.
    // Answer meets this by holding the request in its own parameter.
    TBufferStream(int fd, const std::string& bytes, const std::string& address, int port)
        : m_fd(fd), m_bytes(bytes), m_address(address), m_port(port) {}
    // There is nothing to wait for: the request is already in memory, and at its end read returns
    // 0 at once.
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        size_t count = std::min(size, m_bytes.size() - m_position);
        std::memcpy(ptr, m_bytes.data() + m_position, count);
        m_position += count;
        return static_cast<ssize_t>(count);
    }
    // Sends everything or reports failure: a short send is continued from where it stopped, and -1
    // is returned once a send fails. It expects a blocking socket, since a full send buffer on a
    // non-blocking one would count as an error. MSG_NOSIGNAL turns a vanished client into an error
    // instead of a SIGPIPE that could end the process.
    ssize_t write(const char* ptr, size_t size) override {
        size_t written = 0;
        while (written < size) {
            ssize_t n = ::send(m_fd, ptr + written, size - written, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return -1;
            written += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = m_address;
        port = m_port;
    }
    // When the socket cannot be queried, the address stays empty and the port 0.
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ip.clear();
        port = 0;
        if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (address.ss_family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }
    socket_t socket() const override { return m_fd; }

private:
    int m_fd;
    const std::string& m_bytes;
    size_t m_position = 0;
    std::string m_address;
    int m_port;
};

// Best effort: the socket is non-blocking and about to be closed.
void SendStatus(int fd, int status, const char* reason) {
    // The zero Content-Length tells the client that no body follows, so it need not wait for one.
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                         "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    [[maybe_unused]] ssize_t sent = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Compares ASCII header names without regard to case. The sizes are compared first because this
// form of std::equal reads as many characters of b as a has. The casts matter because std::tolower
// is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns a view into the same memory. The carriage return is stripped too, because header lines
// are split at the newline alone: " 12\r" becomes "12".
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// What the headers say of the body. A status when they are not acceptable.
struct TFraming {
    size_t bodyBytes = 0;
    bool expectContinue = false;
    // Zero means the headers are acceptable; otherwise it is the HTTP status to refuse with.
    int refusal = 0;
    const char* reason = "";
};

// Walks the lines after the request line and skips those without a colon. Without a Content-Length
// the body is taken as empty.
TFraming ReadFraming(std::string_view headers, size_t maxBody) {
    TFraming framing;
    std::optional<size_t> length;
    size_t start = headers.find('\n');  // past the request line
    while (start != std::string_view::npos && start + 1 < headers.size()) {
        size_t end = headers.find('\n', start + 1);
        std::string_view line = headers.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        start = end;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = line.substr(0, colon), value = Trim(line.substr(colon + 1));
        if (SameName(name, "Content-Length")) {
            size_t number = 0;
            // At most nine digits are accepted, so the value is at most 999999999 and std::stoul
            // cannot overflow or throw. Signs, spaces inside the number and empty values count as
            // malformed.
            bool digits = !value.empty() && value.size() <= 9 &&
                          std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (digits) number = std::stoul(std::string(value));
            // A repeated length is accepted only when it agrees: 5 and 5 pass, 5 and 6 give a 400,
            // since the end of the body would be ambiguous.
            if (!digits || (length && *length != number)) return {0, false, 400, "Bad Request"};
            length = number;
        } else if (SameName(name, "Transfer-Encoding")) {
            // The loop finds the end of a request by its byte count alone, so a body in a transfer
            // encoding is refused and the client is asked for a length.
            return {0, false, 411, "Length Required"};
        } else if (SameName(name, "Expect")) {
            framing.expectContinue = SameName(value, "100-continue");
        }
    }
    framing.bodyBytes = length.value_or(0);
    if (framing.bodyBytes > maxBody) return {0, false, 413, "Payload Too Large"};
    return framing;
}

// One connection while the polling loop owns it, kept by descriptor. Only that loop touches it, so
// it needs no lock.
struct TReading {
    std::string bytes;
    size_t headerEnd = std::string::npos;  // where the body starts, once known
    size_t total = 0;                      // headers and body, once known
    std::string address;
    int port = 0;
    Clock::time_point accepted;  // or, when draining, refused
    bool draining = false;
};

// Writes the numeric address and port. Bind uses it as well, to learn the port of its own socket.
// For another address family the text is empty and the port is left as it was.
void PeerAddress(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    ip = text;
}

}  // namespace

// The event descriptor lets Stop interrupt epoll_wait from another thread.
TBoundedServer::TBoundedServer(TServerLimits limits) : m_limits(limits) {
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// Stop only signals and does not wait, so Run must have returned before the object is destroyed.
TBoundedServer::~TBoundedServer() {
    Stop();
    if (m_listen >= 0) close(m_listen);
    if (m_wake >= 0) close(m_wake);
}

// Tries the resolved addresses in order and keeps the first that can be bound and listened on.
// Returns the actual port, so passing 0 yields the one the system picked, or -1 on failure. An
// earlier listening socket is replaced only after the new one works.
int TBoundedServer::Bind(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        // The listening socket must be non-blocking: Run accepts until nothing is pending, and a
        // blocking accept would then stall every other connection.
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int yes = 1;
        // Lets a restarted server bind its port while old connections linger in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, m_limits.backlog) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    std::string ip;
    int boundPort = 0;
    PeerAddress(bound, ip, boundPort);
    if (m_listen >= 0) close(m_listen);
    m_listen = fd;
    return boundPort;
}

void TBoundedServer::Stop() {
    // Set before the wake-up write, so that the loop finds the flag already raised when epoll_wait
    // returns.
    m_stopping = true;
    uint64_t one = 1;
    if (m_wake >= 0) {
        [[maybe_unused]] ssize_t written = write(m_wake, &one, sizeof one);
    }
    m_readyChanged.notify_all();
}

// Blocks until Stop is called or polling fails, and returns false only when it could not start.
// Workers are started here and joined before it returns.
bool TBoundedServer::Run() {
    if (m_listen < 0 || m_wake < 0) return false;
    int poller = epoll_create1(EPOLL_CLOEXEC);
    if (poller < 0) return false;
    auto watch = [&](int fd, int op) {
        epoll_event event{};
        // Without EPOLLET the watch is level-triggered: bytes left unread in one pass are reported
        // again in the next.
        event.events = EPOLLIN;
        event.data.fd = fd;
        return epoll_ctl(poller, op, fd, &event) == 0;
    };
    watch(m_wake, EPOLL_CTL_ADD);
    bool listening = watch(m_listen, EPOLL_CTL_ADD);

    m_workers.clear();
    for (int i = 0; i < m_limits.workers; ++i) m_workers.emplace_back(&TBoundedServer::Work, this);
    m_running = true;

    std::unordered_map<int, TReading> reading;
    // Ends a connection the loop still owns. The reading entry is destroyed, so references and
    // iterators to it must not be used afterwards.
    auto drop = [&](int fd) {
        epoll_ctl(poller, EPOLL_CTL_DEL, fd, nullptr);
        reading.erase(fd);
        close(fd);
        --m_held;
    };
    // The client may still be sending: closing with its bytes unread would
    // reset the connection and lose the answer, so the rest is read and
    // thrown away for a moment first.
    auto refuse = [&](int fd, int status, const char* reason) {
        SendStatus(fd, status, reason);
        // Closing only the sending side tells the client that the answer is complete while its
        // remaining bytes can still be read.
        shutdown(fd, SHUT_WR);
        TReading& r = reading[fd];
        r.draining = true;
        r.bytes.clear();
        // Restarts the clock, so the draining time counts from the refusal and not from the
        // accept.
        r.accepted = Clock::now();
    };
    auto lastSweep = Clock::now();
    std::vector<epoll_event> events(256);
    char chunk[16384];

    while (!m_stopping) {
        // Accept again once workers have closed enough connections.
        if (!listening && m_held < m_limits.maxConnections) listening = watch(m_listen, EPOLL_CTL_ADD);
        // The 50 ms timeout keeps the loop turning without traffic. Deadlines are then still
        // checked, and accepting resumes soon after a worker frees a place, which does not itself
        // wake the poller.
        int count = epoll_wait(poller, events.data(), static_cast<int>(events.size()), 50);
        if (count < 0 && errno != EINTR) break;
        for (int e = 0; e < count; ++e) {
            int fd = events[e].data.fd;
            if (fd == m_wake) continue;
            if (fd == m_listen) {
                while (m_held < m_limits.maxConnections) {
                    sockaddr_storage peer{};
                    socklen_t length = sizeof peer;
                    int client = accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (client < 0) break;
                    ++m_held;
                    TReading& r = reading[client];
                    r.accepted = Clock::now();
                    PeerAddress(peer, r.address, r.port);
                    watch(client, EPOLL_CTL_ADD);
                }
                if (m_held >= m_limits.maxConnections) {
                    // With the level-triggered watch left in place, a waiting client would make
                    // epoll_wait return at once again and again. Clients beyond the limit wait in
                    // the listen backlog instead.
                    epoll_ctl(poller, EPOLL_CTL_DEL, m_listen, nullptr);
                    listening = false;
                }
                continue;
            }
            auto it = reading.find(fd);
            if (it == reading.end()) continue;
            TReading& r = it->second;
            bool closed = false;
            if (r.draining) {
                ssize_t n;
                while ((n = recv(fd, chunk, sizeof chunk, 0)) > 0) {
                }
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) drop(fd);
                continue;
            }
            while (true) {
                ssize_t n = recv(fd, chunk, sizeof chunk, 0);
                if (n > 0) {
                    r.bytes.append(chunk, static_cast<size_t>(n));
                    // Stops a fast sender from growing the buffer without bound; the checks below
                    // then decide what becomes of the connection.
                    if (r.bytes.size() > m_limits.maxHeaderBytes + m_limits.maxBodyBytes) break;
                    continue;
                }
                if (n == 0) closed = true;
                else if (errno == EINTR) continue;
                else if (errno != EAGAIN && errno != EWOULDBLOCK) closed = true;
                break;
            }
            // Passes only until the headers are complete, so the framing is read, and 100 Continue
            // sent, at most once per connection.
            if (r.headerEnd == std::string::npos) {
                size_t end = r.bytes.find("\r\n\r\n");
                if (end == std::string::npos) {
                    if (r.bytes.size() > m_limits.maxHeaderBytes) {
                        refuse(fd, 431, "Request Header Fields Too Large");
                        continue;
                    }
                } else {
                    // Needed besides the check above, because a single pass may bring in oversized
                    // headers together with their end.
                    if (end > m_limits.maxHeaderBytes) {
                        refuse(fd, 431, "Request Header Fields Too Large");
                        continue;
                    }
                    // The view keeps the last header's line break but not the blank line. For "GET
                    // / HTTP/1.1" and "Content-Length: 5", end is 33, the view is 35 bytes, the
                    // body starts at 37 and the total is 42.
                    TFraming framing = ReadFraming(std::string_view(r.bytes).substr(0, end + 2), m_limits.maxBodyBytes);
                    if (framing.refusal) {
                        refuse(fd, framing.refusal, framing.reason);
                        continue;
                    }
                    r.headerEnd = end + 4;
                    r.total = r.headerEnd + framing.bodyBytes;
                    // A client that asked for this holds its body back until told to go on; if the
                    // body has already arrived, no prompt is needed.
                    if (framing.expectContinue && r.bytes.size() < r.total) {
                        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                        [[maybe_unused]] ssize_t sent =
                            ::send(fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    }
                }
            }
            if (r.headerEnd != std::string::npos && r.bytes.size() >= r.total) {
                // Whole: a worker answers it. Bytes past the body (a second
                // pipelined request) are not served: one request a connection.
                epoll_ctl(poller, EPOLL_CTL_DEL, fd, nullptr);
                // Copied before the entry is erased, since r refers into it. The held count stays
                // as it is, because the worker now owns the connection.
                TReady ready{fd, r.bytes.substr(0, r.total), r.address, r.port, r.accepted};
                reading.erase(it);
                {
                    std::lock_guard lock(m_mutex);
                    m_ready.push_back(std::move(ready));
                }
                m_readyChanged.notify_one();
                continue;
            }
            // Checked last, so a client that sends a whole request and then closes its sending
            // side still gets an answer.
            if (closed) drop(fd);
        }
        auto now = Clock::now();
        if (now - lastSweep >= std::chrono::milliseconds(100)) {
            lastSweep = now;
            // Descriptors are collected first and handled after the loop, because drop erases from
            // the map being walked.
            std::vector<int> late;
            std::vector<int> drained;
            for (const auto& [fd, r] : reading) {
                auto age = now - r.accepted;
                if (r.draining) {
                    if (age > std::chrono::seconds(2)) drained.push_back(fd);
                } else if ((r.headerEnd == std::string::npos && age > m_limits.headerDeadline) ||
                           age > m_limits.requestDeadline) {
                    late.push_back(fd);
                }
            }
            for (int fd : late) refuse(fd, 408, "Request Timeout");
            for (int fd : drained) drop(fd);
        }
    }

    // Polling may also have ended by an error, without Stop; the workers need the flag to leave
    // their wait.
    m_stopping = true;
    m_readyChanged.notify_all();
    // Answers in progress are finished first. After the join no worker uses the queue, so it is
    // emptied below without the lock.
    for (auto& worker : m_workers) worker.join();
    m_workers.clear();
    for (auto& [fd, r] : reading) {
        close(fd);
        --m_held;
    }
    for (TReady& r : m_ready) {
        close(r.fd);
        --m_held;
    }
    m_ready.clear();
    close(poller);
    m_running = false;
    return true;
}

void TBoundedServer::Work() {
    while (true) {
        TReady request;
        {
            std::unique_lock lock(m_mutex);
            m_readyChanged.wait(lock, [&] { return m_stopping || !m_ready.empty(); });
            // Stopping comes before waiting requests: those still queued are left for Run to close
            // unanswered.
            if (m_stopping) return;
            request = std::move(m_ready.front());
            m_ready.pop_front();
        }
        Answer(std::move(request));
    }
}

// Takes over the descriptor and closes it on both paths, then gives its place back to the held
// count.
void TBoundedServer::Answer(TReady request) {
    // The age includes the time spent reading and queuing. A request that waited too long gets a
    // quick 503, which lets workers catch up after a backlog.
    if (Clock::now() - request.accepted > m_limits.staleAfter) {
        SendStatus(request.fd, 503, "Service Unavailable");
    } else {
        // The answer is written blocking, within the write timeout.
        int flags = fcntl(request.fd, F_GETFL);
        fcntl(request.fd, F_SETFL, flags & ~O_NONBLOCK);
        timeval timeout{static_cast<time_t>(write_timeout_sec_), static_cast<suseconds_t>(write_timeout_usec_)};
        // The timeout applies to each send call, not to the whole answer. When it expires, the
        // send fails and the stream's write returns -1.
        setsockopt(request.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        TBufferStream stream(request.fd, request.bytes, request.address, request.port);
        bool closed = false;
        // The true asks httplib to close after this answer, in keeping with one request per
        // connection.
        process_request(stream, true, closed, [](httplib::Request&) {});
        shutdown(request.fd, SHUT_WR);
    }
    close(request.fd);
    --m_held;
}

}  // namespace urbis::reports
