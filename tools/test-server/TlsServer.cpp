#include "tools/test-server/TlsServer.h"

#include <httplib.h>

#include <deque>
#include <mutex>
#include <set>
#include <utility>
#include <stdexcept>
#include <thread>

namespace duvanto::testing {

struct TlsServer::Impl {
    httplib::SSLServer server;
    int port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    std::deque<ScriptedResponse> queue;
    ScriptedResponse fallback = ScriptedResponse::record(EmptyStatement("sz000000"));
    std::size_t requests = 0;
    std::function<ScriptedResponse(const std::string&)> answerer;
    // The client ports seen: one per connection while the test runs.
    std::set<std::pair<std::string, int>> peers;
    // Connections, not requests, whose TLS handshake resumed an earlier session.
    std::size_t resumed = 0;

    Impl(const std::string& certificateFile, const std::string& keyFile)
        : server(certificateFile.c_str(), keyFile.c_str()) {
        if (!server.is_valid()) {
            throw std::runtime_error("TLS server: cannot load " + certificateFile);
        }
        // Up to 1000 requests may share a connection, so a long run on one client connection still
        // counts as one peer.
        server.set_keep_alive_max_count(1000);
        server.set_keep_alive_timeout(10);
        const auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            ScriptedResponse r;
            std::function<ScriptedResponse(const std::string&)> answering;
            {
                std::lock_guard lock(mutex);
                ++requests;
                // The insert succeeds only for an address and port not seen before, so three
                // requests on one resumed connection add 1 to `resumed`, not 3.
                if (peers.insert({req.remote_addr, req.remote_port}).second && req.ssl &&
                    SSL_session_reused(req.ssl)) {
                    ++resumed;
                }
                if (!queue.empty()) {
                    r = std::move(queue.front());
                    queue.pop_front();
                } else if (answerer) {
                    // Copied here and called after the lock is released: the mutex is not
                    // recursive, so an answerer that calls enqueue() or requestCount() would
                    // otherwise deadlock. Concurrent requests may therefore run it at the same
                    // time.
                    answering = answerer;
                } else {
                    r = fallback;
                }
            }
            if (answering) {
                r = answering(req.target);
            }
            res.status = r.status;
            if (r.kind == ScriptedResponse::Kind::Redirect) {
                // The default status 200 becomes 302, while a scripted 307 is kept.
                if (res.status < 300 || res.status > 399) {
                    res.status = 302;
                }
                res.set_header("Location", r.location);
            }
            for (const auto& [name, value] : r.extraHeaders) {
                res.set_header(name.c_str(), value);
            }
            res.set_content(r.body, r.contentType.c_str());
        };
        server.Get(".*", answer);
        server.Post(".*", answer);
        // Binding before the thread starts means the port is known when the constructor returns,
        // and a failed bind throws with no thread to join.
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            throw std::runtime_error("TLS server: cannot bind 127.0.0.1");
        }
        thread = std::thread([this] { server.listen_after_bind(); });
    }

    ~Impl() {
        server.stop();
        // The thread uses `server` and its handler uses the other members, so it must end before
        // they are destroyed; destroying a joinable std::thread would also terminate the program.
        if (thread.joinable()) {
            thread.join();
        }
    }
};

TlsServer::TlsServer(const std::string& certificateFile, const std::string& keyFile)
    : impl_(std::make_unique<Impl>(certificateFile, keyFile)) {}

TlsServer::~TlsServer() = default;

int TlsServer::port() const {
    return impl_->port;
}

std::string TlsServer::base() const {
    return "https://127.0.0.1:" + std::to_string(impl_->port) + "/list=";
}

void TlsServer::enqueue(ScriptedResponse r) {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(r));
}

std::size_t TlsServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

// Consulted only while the queue is empty; an empty function brings back the fallback. A request
// that has already copied the old answerer still uses it.
void TlsServer::setAnswerer(std::function<ScriptedResponse(const std::string& target)> answerer) {
    std::lock_guard lock(impl_->mutex);
    impl_->answerer = std::move(answerer);
}

std::size_t TlsServer::connectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peers.size();
}

std::size_t TlsServer::resumedCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->resumed;
}

}  // namespace duvanto::testing
