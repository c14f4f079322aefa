/*
 * Runs a small HTTP server on the loopback address that answers requests from a script, including
 * deliberately broken answers. One acceptor thread hands each connection to a thread of its own,
 * which loops over reading a request, recording it, taking the next queued response (or the
 * fallback) and sending it. The script, the record and the stop flag share one mutex, and a
 * condition variable announces changes to them. A pipe wakes threads blocked in poll() at
 * shutdown, and the destructor joins them all before the members go.
 */
#include "tools/test-server/ScriptedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace duvanto::testing {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bounds that keep a misbehaving client from holding a handler for ever.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Applies to request bodies, to a declared length as well as to the running sum of chunks.
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
constexpr milliseconds kIdleTimeout{60'000};  // no byte from the client for this long: close
constexpr milliseconds kSendTimeout{30'000};  // client not reading for this long: close
constexpr std::size_t kMaxConnections = 64;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string TrimOws(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// Codes not listed, 308 for one, get the placeholder phrase "Status"; the number still goes out as
// given.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Sole owner of a descriptor, with -1 for none. reset() closes the old one before taking the new,
// so it must not be given the descriptor it already holds.
class Fd final {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

}  // namespace

ScriptedResponse ScriptedResponse::record(std::string gbkBody) {
    ScriptedResponse r;
    r.body = std::move(gbkBody);
    return r;
}

ScriptedResponse ScriptedResponse::fault(Kind kind, std::string body) {
    ScriptedResponse r;
    r.kind = kind;
    r.body = std::move(body);
    return r;
}

// The delay runs after the request has been recorded, so waitForRequests() can return before the
// answer is sent.
ScriptedResponse ScriptedResponse::delayed(std::string gbkBody, std::chrono::milliseconds delay) {
    ScriptedResponse r = record(std::move(gbkBody));
    r.delay = delay;
    return r;
}

// Held until releaseStalled() is called, then sent as a normal answer.
ScriptedResponse ScriptedResponse::stall(std::string gbkBody) {
    return fault(Kind::Stall, std::move(gbkBody));
}

ScriptedResponse ScriptedResponse::slowDrip(std::string gbkBody,
                                            std::chrono::milliseconds interval) {
    ScriptedResponse r = fault(Kind::SlowDrip, std::move(gbkBody));
    r.dripInterval = interval;
    return r;
}

// A pace of zero sends as fast as the client reads; a positive one waits that long before each
// small piece.
ScriptedResponse ScriptedResponse::endless(Kind kind, std::chrono::milliseconds pace) {
    ScriptedResponse r = fault(kind);
    r.pace = pace;
    return r;
}

ScriptedResponse ScriptedResponse::redirect(std::string location) {
    ScriptedResponse r = fault(Kind::Redirect);
    r.location = std::move(location);
    return r;
}

// Returns the first match. A missing header and one with an empty value both give an empty string;
// hasHeader() tells them apart.
std::string RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsNoCase(key, name))
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return EqualsNoCase(h.first, name); });
}

// The mutex guards stopping, releaseGeneration, queue, fallback and recorded. The connection list
// has no lock: the destructor touches it only after joining the acceptor.
struct ScriptedServer::Impl {
    Fd listener;
    Fd wakeRead, wakeWrite;  // readable once stopping: every poll() watches it
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    // Counts calls of releaseStalled(). A stalled handler waits for a change from the value it saw
    // when it took its response, so an earlier release does not free a later stall.
    unsigned long long releaseGeneration = 0;
    std::deque<ScriptedResponse> queue;
    ScriptedResponse fallback = ScriptedResponse::record(EmptyStatement("sz000000"));
    std::vector<RecordedRequest> recorded;

    struct Connection {
        std::thread thread;
        // Shared by the handler thread, which sets it as its last step, and the list entry, where
        // reap() reads it to learn that a join will not block for long.
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Connection> connections;  // touched by the acceptor thread and the destructor
    std::thread acceptor;

    explicit Impl(int wantedPort);
    ~Impl();

    std::atomic<std::size_t> accepted{0};  // connections so far

    void acceptLoop();
    void serve(int fd, std::size_t connection);
    // Sends `head`, then `filler` bytes without end (see ScriptedResponse::Kind).
    void sendEndless(int fd, const std::string& head, std::chrono::milliseconds pace);
    // Sends `head`, then one-byte chunks without end, each in a send of its own.
    void sendEndlessChunks(int fd, const std::string& head, std::chrono::milliseconds pace);
    void reap(bool all);

    // Sleeps up to `d`; false when the server is stopping.
    bool pause(milliseconds d) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, so true means stopping and is inverted. New
        // requests notify the same condition variable; the predicate sends the sleeper back for
        // the rest of its time.
        return !changed.wait_for(lock, d, [&] { return stopping; });
    }
    bool isStopping() const {
        std::lock_guard lock(mutex);
        return stopping;
    }

    // poll() on fd and the wake pipe; returns false on stop, time-out or error.
    bool waitFor(int fd, short events, milliseconds timeout) const {
        pollfd fds[2] = {{fd, events, 0}, {wakeRead.get(), POLLIN, 0}};
        // The deadline is fixed once, so interrupted or sliced polls do not extend the wait.
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            // A poll lasts at most one second, after which the loop recomputes what is left.
            const int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            // Stopping wins over a ready descriptor. The byte in the pipe is never read, so it
            // stays readable for every thread that polls it.
            if (fds[1].revents != 0)
                return false;
            // Hang-up and error events count as ready too; the caller's next send, recv or accept
            // then reports them.
            if (fds[0].revents != 0)
                return true;
        }
    }

    // The time-out covers one wait for buffer space, not the whole transfer, so a client that
    // reads slowly but steadily is kept. False means stop, time-out or a lost connection.
    bool sendAll(int fd, std::string_view data) const {
        while (!data.empty()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE could end the whole test process.
            const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                data.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!waitFor(fd, POLLOUT, kSendTimeout))
                    return false;
                continue;
            }
            return false;
        }
        return true;
    }

    // Reads one request from fd, `pending` carrying bytes read past the previous one.
    std::optional<RecordedRequest> readRequest(int fd, std::string& pending) const;
    // True means at least one more byte was appended. Callers loop until they have what they need,
    // since a read may end anywhere in a request.
    bool readMore(int fd, std::string& pending) const {
        if (!waitFor(fd, POLLIN, kIdleTimeout))
            return false;
        char buf[16 * 1024];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                pending.append(buf, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!waitFor(fd, POLLIN, kIdleTimeout))
                    return false;
                continue;
            }
            return false;  // orderly close or error
        }
    }
};

// Throws std::system_error when the pipe or the socket cannot be set up. The destructor does not
// run then, but the Fd members close what was opened.
ScriptedServer::Impl::Impl(int wantedPort) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    wakeRead.reset(pipeFds[0]);
    wakeWrite.reset(pipeFds[1]);

    listener.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener.get() < 0)
        throw std::system_error(errno, std::generic_category(), "socket");
    const int one = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(wantedPort));
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::system_error(errno, std::generic_category(), "bind 127.0.0.1");
    }
    if (::listen(listener.get(), 64) != 0) {
        throw std::system_error(errno, std::generic_category(), "listen");
    }
    // With wantedPort 0 the system picks a free port, so the real number has to be read back after
    // bind.
    socklen_t len = sizeof addr;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    // Started last, when the listener is ready and all members are built, including accepted,
    // which is declared after the thread.
    acceptor = std::thread([this] { acceptLoop(); });
}

ScriptedServer::Impl::~Impl() {
    {
        // The flag is set under the mutex so that a waiter cannot check it, miss the change and
        // then sleep through the notification.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    const char byte = 1;
    // Wakes the threads in poll(), which the condition variable does not reach. It comes after the
    // flag, so a woken acceptor finds stopping already set.
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite.get(), &byte, 1);
    if (acceptor.joinable())
        acceptor.join();
    // By now the acceptor has ended, so no new connection can be added while the handlers are
    // joined.
    reap(true);
}

// Joins and drops finished handlers, or with all set waits for the running ones too.
void ScriptedServer::Impl::reap(bool all) {
    for (auto it = connections.begin(); it != connections.end();) {
        if (all || it->done->load()) {
            if (it->thread.joinable())
                it->thread.join();
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
}

void ScriptedServer::Impl::acceptLoop() {
    for (;;) {
        // False covers both a stop and a quiet second. In the quiet case the time is used to
        // collect finished handlers.
        if (!waitFor(listener.get(), POLLIN, milliseconds(1000))) {
            if (isStopping())
                return;
            reap(false);
            continue;
        }
        const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;
        // Finished handlers are collected before the count, so only live connections use up the
        // limit. One over it is closed unanswered and does not count in accepted.
        reap(false);
        if (connections.size() >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto done = std::make_shared<std::atomic<bool>>(false);
        const std::size_t connection = ++accepted;
        // The handler owns fd from here on: serve() wraps it in an Fd. The flag is captured by
        // value, so the thread holds its own reference to it.
        connections.push_back({std::thread([this, fd, done, connection] {
                                   serve(fd, connection);
                                   done->store(true);
                               }),
                               done});
    }
}

std::optional<RecordedRequest> ScriptedServer::Impl::readRequest(int fd,
                                                                 std::string& pending) const {
    std::size_t headerEnd;
    // The size check comes before each read, so a head with no end in sight is given up once more
    // than 64 KiB are pending.
    while ((headerEnd = pending.find("\r\n\r\n")) == std::string::npos) {
        if (pending.size() > kMaxHeaderBytes || !readMore(fd, pending))
            return std::nullopt;
    }
    RecordedRequest req;
    const std::string head = pending.substr(0, headerEnd);
    // What follows the blank line stays in pending: it is the start of the body or of the next
    // request.
    pending.erase(0, headerEnd + 4);

    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const std::size_t sp1 = requestLine.find(' ');
    const std::size_t sp2 = requestLine.rfind(' ');
    // The target lies between the first and the last space. "GET /list=sz002066 HTTP/1.1" has them
    // at 3 and 18, which gives a target of 14 characters. A line with no space or only one ends
    // the connection.
    if (sp1 == std::string::npos || sp2 == sp1)
        return std::nullopt;
    req.method = requestLine.substr(0, sp1);
    req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    req.version = requestLine.substr(sp2 + 1);

    // lineEnd is the end of the line before the one being read. It becomes npos on the last line,
    // or at once when there are no headers; lines without a colon are skipped.
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        req.headers.emplace_back(line.substr(0, colon), TrimOws(line.substr(colon + 1)));
    }

    // Such a client may hold its body back until it gets this interim answer, so it must go out
    // before the body is read.
    if (EqualsNoCase(req.header("Expect"), "100-continue")) {
        if (!sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
            return std::nullopt;
    }

    if (EqualsNoCase(req.header("Transfer-Encoding"), "chunked")) {
        for (;;) {
            std::size_t eol;
            while ((eol = pending.find("\r\n")) == std::string::npos) {
                if (pending.size() > kMaxHeaderBytes || !readMore(fd, pending)) {
                    return std::nullopt;
                }
            }
            // Parsing stops at the first character that is not a hex digit, so a chunk extension
            // is ignored: "1a;x" gives 26.
            const std::size_t size = std::strtoul(pending.c_str(), nullptr, 16);
            pending.erase(0, eol + 2);
            // The first test also keeps the sum in the second from wrapping round on a huge size.
            if (size > kMaxBodyBytes || req.body.size() + size > kMaxBodyBytes) {
                return std::nullopt;
            }
            if (size == 0) {
                // Trailers, if any, end with an empty line.
                std::size_t end;
                // With "X: y" as the only trailer, the first pass finds the line end at 4 and
                // erases 6 bytes; the next finds it at 0, the empty line.
                while ((end = pending.find("\r\n")) != 0) {
                    if (end != std::string::npos) {
                        pending.erase(0, end + 2);
                        continue;
                    }
                    if (pending.size() > kMaxHeaderBytes || !readMore(fd, pending)) {
                        return std::nullopt;
                    }
                }
                pending.erase(0, 2);
                break;
            }
            // The two extra bytes are the CRLF that closes the chunk's data; they are dropped with
            // it and not counted in the body.
            while (pending.size() < size + 2) {
                if (!readMore(fd, pending))
                    return std::nullopt;
            }
            req.body.append(pending, 0, size);
            pending.erase(0, size + 2);
        }
    } else if (const std::string length = req.header("Content-Length"); !length.empty()) {
        const unsigned long long size = std::strtoull(length.c_str(), nullptr, 10);
        if (size > kMaxBodyBytes)
            return std::nullopt;
        while (pending.size() < size) {
            if (!readMore(fd, pending))
                return std::nullopt;
        }
        // Bytes past the declared length stay in pending for the next request on this connection.
        req.body = pending.substr(0, size);
        pending.erase(0, size);
    }
    return req;
}

void ScriptedServer::Impl::sendEndless(int fd, const std::string& head,
                                       std::chrono::milliseconds pace) {
    if (!sendAll(fd, head))
        return;
    // Unpaced, it sends blocks of 16 KiB; paced, a single byte after each pause. The total stops
    // at kEndlessBytes, and the caller then closes the connection.
    const std::string filler(pace.count() > 0 ? 1 : 16 * 1024, 'a');
    for (std::size_t sent = 0; sent < kEndlessBytes; sent += filler.size()) {
        if (pace.count() > 0 && !pause(pace))
            return;
        if (isStopping() || !sendAll(fd, filler))
            return;
    }
}

void ScriptedServer::Impl::sendEndlessChunks(int fd, const std::string& head,
                                             std::chrono::milliseconds pace) {
    if (!sendAll(fd, head))
        return;
    for (std::size_t sent = 0; sent < kEndlessBytes; sent += 6) {
        if (pace.count() > 0 && !pause(pace))
            return;
        // isStopping() takes the mutex, so it is not called for each chunk. sent grows by 6, the
        // length of one chunk on the wire, and hits a multiple of 65536 every 196608 bytes, that
        // is every 32768 chunks.
        if ((sent & 0xFFFF) == 0 && isStopping())
            return;
        if (!sendAll(fd, "1\r\na\r\n"))
            return;
    }
}

// Handles one connection until the client leaves, a request cannot be read, the response calls for
// a close or the server stops. Returning closes the socket through fd.
void ScriptedServer::Impl::serve(int rawFd, std::size_t connection) {
    Fd fd(rawFd);
    // Lives across requests, so pipelined input read along with one request is not lost to the
    // next.
    std::string pending;
    for (std::size_t onConnection = 1;; ++onConnection) {
        std::optional<RecordedRequest> req = readRequest(fd.get(), pending);
        if (!req)
            return;
        req->connection = connection;
        req->onConnection = onConnection;

        const std::string connectionHeader = req->header("Connection");
        // HTTP/1.0 closes unless the client asks to keep the connection; other versions keep it
        // unless the client asks to close. This is worked out before req is moved into the record.
        const bool keepAlive = req->version == "HTTP/1.0"
                                   ? EqualsNoCase(connectionHeader, "keep-alive")
                                   : !EqualsNoCase(connectionHeader, "close");
        const bool head = req->method == "HEAD";

        // Recording and taking the response under one lock pairs the i-th request with the
        // i-th queued response.
        ScriptedResponse r;
        unsigned long long generation = 0;
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            recorded.push_back(std::move(*req));
            if (queue.empty()) {
                // Copied, not moved, because the fallback may have to serve again.
                r = fallback;
            } else {
                r = std::move(queue.front());
                queue.pop_front();
            }
            // Read under the lock that records the request. A test that sees the request and then
            // calls releaseStalled() is therefore sure to change this value.
            generation = releaseGeneration;
        }
        changed.notify_all();

        using Kind = ScriptedResponse::Kind;
        if (r.kind == Kind::Stall) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stopping || releaseGeneration != generation; });
            if (stopping)
                return;
            lock.unlock();
            // From here it is an ordinary answer, so it can also keep the connection open.
            r.kind = Kind::Normal;
        }
        if (r.delay.count() > 0 && !pause(r.delay))
            return;

        std::string body = std::move(r.body);
        int status = r.status;
        // Padded with spaces at the end, so the given body still comes first.
        if (r.kind == Kind::Oversized && body.size() < kOversizedBytes) {
            body.resize(kOversizedBytes, ' ');
        }
        // A redirect status set by the test, such as 307, is kept; anything outside 300 to 399
        // becomes 302.
        if (r.kind == Kind::Redirect && (status < 300 || status > 399))
            status = 302;

        std::size_t declared = body.size();
        // Promises more than will be sent: a body of 10 bytes is declared as 26, one of 100 as
        // 200. The minimum of 16 keeps the gap there for an empty body too.
        if (r.kind == Kind::ShortBody)
            declared = body.size() + std::max<std::size_t>(16, body.size());

        // The request has been read and recorded, yet not one byte of an answer goes out.
        if (r.kind == Kind::HangUp)
            return;
        // Faulty answers end the connection; keeping it alive would make the next request's
        // outcome depend on this one. keepOpen keeps it for the complete ones.
        const bool keptOpen = r.kind == Kind::Normal ||
                              (r.keepOpen && (r.kind == Kind::Redirect || r.kind == Kind::Oversized ||
                                              r.kind == Kind::ManyHeaders));
        const bool closeAfter = !keepAlive || !keptOpen;
        // CloseQuietly announces what a kept connection would, then closes all the same.
        const bool announceClose = closeAfter && r.kind != Kind::CloseQuietly;

        std::string headers;
        if (r.kind == Kind::EarlyHints)
            headers += "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n";
        headers += "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
        if (r.kind == Kind::ManyHeaders) {
            for (std::size_t i = 0; i < r.headerCount; ++i)
                headers += "X-" + std::to_string(i) + ": v\r\n";
        }
        if (!r.contentType.empty())
            headers += "Content-Type: " + r.contentType + "\r\n";
        if (r.kind == Kind::Redirect)
            headers += "Location: " + r.location + "\r\n";
        for (const auto& [name, value] : r.extraHeaders) headers += name + ": " + value + "\r\n";
        // The endless body has no length to declare, so it goes out chunked; the other kinds state
        // a length.
        if (r.kind == Kind::EndlessChunks)
            headers += "Transfer-Encoding: chunked\r\n";
        else
            headers += "Content-Length: " + std::to_string(declared) + "\r\n";
        headers += announceClose ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        headers += "\r\n";

        switch (r.kind) {
            case Kind::Normal:
            case Kind::CloseQuietly:
            case Kind::Stall:
            case Kind::Redirect:
            case Kind::Oversized:
            case Kind::ManyHeaders:
            case Kind::EarlyHints:
                // An answer to HEAD carries the same headers, Content-Length included, but no
                // body.
                if (!sendAll(fd.get(), head ? headers : headers + body))
                    return;
                break;
            case Kind::BareBody:
                // Goes out with no status line or headers; the end of the stream is the only sign
                // that the body is over.
                sendAll(fd.get(), body);
                ::shutdown(fd.get(), SHUT_WR);
                return;
            case Kind::EndlessHeaderLine:
                sendEndless(fd.get(), "HTTP/1.1 200 OK\r\nX-Endless: ", r.pace);
                return;
            case Kind::EndlessStatusLine:
                // The filler continues the reason phrase, so the status line never gets its line
                // end.
                sendEndless(fd.get(), "HTTP/1.1 200 ", r.pace);
                return;
            case Kind::EndlessChunks:
                sendEndlessChunks(fd.get(), headers, r.pace);
                return;
            case Kind::HangUp:
                return;
            case Kind::ShortBody:
                sendAll(fd.get(), headers + body);
                ::shutdown(fd.get(), SHUT_WR);
                // Let the client read to its end before the socket goes.
                waitFor(fd.get(), POLLIN, milliseconds(2000));
                return;
            case Kind::ResetMidBody: {
                if (!sendAll(fd.get(), headers + body.substr(0, body.size() / 2)))
                    return;
                // Give the partial body a moment to reach the client before the reset.
                if (!pause(milliseconds(50)))
                    return;
                // Lingering with a time of zero makes close() discard unsent data and reset the
                // connection, where the client would otherwise see an orderly end.
                const linger hard{1, 0};
                ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                return;  // close with linger 0 sends RST
            }
            case Kind::SlowDrip:
                if (!sendAll(fd.get(), headers))
                    return;
                // The headers and the first byte go out without a pause; each later byte waits for
                // dripInterval, so n bytes take at least n - 1 intervals.
                for (std::size_t i = 0; i < body.size(); ++i) {
                    if (i > 0 && !pause(r.dripInterval))
                        return;
                    if (!sendAll(fd.get(), std::string_view(body).substr(i, 1)))
                        return;
                }
                break;
        }
        if (closeAfter) {
            ::shutdown(fd.get(), SHUT_WR);
            return;
        }
    }
}

ScriptedServer::ScriptedServer() : ScriptedServer(0) {}
ScriptedServer::ScriptedServer(int port) : impl_(std::make_unique<Impl>(port)) {}
ScriptedServer::~ScriptedServer() = default;

int ScriptedServer::port() const {
    return impl_->port;
}

// Ends in "/list=", so whatever a client appends shows up after it in RecordedRequest::target.
std::string ScriptedServer::base() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/list=";
}

void ScriptedServer::enqueue(ScriptedResponse r) {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(r));
}

// Used whenever the queue is empty; responses already queued still go first.
void ScriptedServer::setDefault(ScriptedResponse r) {
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(r);
}

std::size_t ScriptedServer::pendingCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->queue.size();
}

// Returns a copy, so the caller can read it while handlers go on recording.
std::vector<RecordedRequest> ScriptedServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

// Counts the connections handed to a handler since the start; clearRequests() does not reset it.
std::size_t ScriptedServer::connectionCount() const {
    return impl_->accepted.load();
}

std::size_t ScriptedServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded.size();
}

void ScriptedServer::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    // Swapping with an empty vector also gives back the memory, which clear() would keep.
    std::vector<RecordedRequest>().swap(impl_->recorded);
}

// n is the total since the start or the last clearRequests(), not a number of further requests.
// Returns false if the time runs out first.
bool ScriptedServer::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->recorded.size() >= n; });
}

// Frees the requests stalled at this moment; later ones wait for the next call.
void ScriptedServer::releaseStalled() {
    {
        std::lock_guard lock(impl_->mutex);
        ++impl_->releaseGeneration;
    }
    impl_->changed.notify_all();
}

}  // namespace duvanto::testing
