// The report server's connections: one event loop accepts them and reads
// each request whole within a deadline, a fixed pool of workers answers the
// complete ones through the routes of httplib::Server. A client that
// trickles its request, or many at once, holds no worker: a slow one is
// closed at its deadline, and the number of connections held is bounded
// (the rest wait in the listen backlog).
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace urbis::reports {

struct TServerLimits {
    std::chrono::milliseconds headerDeadline{3000};    // from accept to the end of the headers
    std::chrono::milliseconds requestDeadline{10000};  // from accept to the end of the body
    // A request that waited this long for a worker is answered 503 and not
    // handled: its sender (30 s) may have given up, and would be told it
    // failed for a report that is stored.
    std::chrono::milliseconds staleAfter{15000};
    size_t maxHeaderBytes = 16 * 1024;
    size_t maxBodyBytes = 64 * 1024;
    size_t maxConnections = 4096;  // held at once, reading or waiting for a worker
    int workers = 16;
    int backlog = 1024;
};

class TBoundedServer : public httplib::Server {
public:
    explicit TBoundedServer(TServerLimits limits = {});
    ~TBoundedServer() override;

    // Binds to `host`:`port` (0: any free port); the port bound, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop; false when not bound.
    bool Run();
    // From any thread (not from a signal handler).
    void Stop();
    bool Running() const { return m_running; }

private:
    struct TReady {
        int fd = -1;
        std::string bytes;
        std::string address;
        int port = 0;
        std::chrono::steady_clock::time_point accepted;
    };

    void Work();
    void Answer(TReady request);

    TServerLimits m_limits;
    int m_listen = -1;
    int m_wake = -1;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<size_t> m_held{0};  // connections accepted and not yet closed

    std::mutex m_mutex;
    std::condition_variable m_readyChanged;
    std::deque<TReady> m_ready;
    std::vector<std::thread> m_workers;
};

}  // namespace urbis::reports
