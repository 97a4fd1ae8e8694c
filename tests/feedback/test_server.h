// A report server stand-in on a loopback ephemeral port: each test gives the
// answer it wants, sees the requests that came, and can hold a request open
// until it lets it go.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace urbis::feedback::testing {

struct TSeenRequest {
    std::string method, path, version, body;
    httplib::Headers headers;
};

class TTestServer {
public:
    using THandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit TTestServer(THandler handler) : m_handler(std::move(handler)) {
        // Reading the body ourselves keeps the library's own cap on
        // url-encoded forms (8 KiB) out of the way.
        m_server.Post("/geterror.php", [this](const httplib::Request& request, httplib::Response& response,
                                              const httplib::ContentReader& reader) {
            std::string body;
            reader([&](const char* data, size_t length) {
                body.append(data, length);
                return true;
            });
            {
                std::lock_guard lock(m_mutex);
                m_seen.push_back({request.method, request.path, request.version, body, request.headers});
                m_arrived = true;
            }
            m_changed.notify_all();
            m_handler(request, response);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() does nothing to a server not yet running, so wait for it.
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TTestServer() {
        Release();
        m_server.stop();
        m_thread.join();
    }

    int Port() const { return m_port; }
    std::vector<TSeenRequest> Seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    // Waits (generously) until a request has reached the handler.
    bool WaitForRequest() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_arrived; });
    }
    // For handlers that hold their request: returns when Release is called.
    void Hold() {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
    }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    THandler m_handler;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<TSeenRequest> m_seen;
    bool m_arrived = false, m_released = false;
};

}  // namespace urbis::feedback::testing
