#include "tools/test-server/ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace duvanto::testing {
namespace {

using namespace std::chrono_literals;
using Kind = ScriptedResponse::Kind;

// A bare TCP client, so that the tests see exactly the bytes, closes and resets on the wire.
class RawClient final {
public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { ::close(fd_); }
    bool connected() const { return connected_; }

    void send(const std::string& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Reads until the peer closes or resets, or `timeout` passes without a byte.
    struct Reply {
        std::string bytes;
        bool closed = false;  // orderly end of stream
        int error = 0;        // errno of a failed read (ECONNRESET after a reset)
        int reads = 0;        // successful reads that returned data
    };
    Reply readUntilEnd(std::chrono::milliseconds timeout) {
        Reply r;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
                return r;
            char buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                r.bytes.append(buf, static_cast<std::size_t>(n));
                ++r.reads;
            } else if (n == 0) {
                r.closed = true;
                return r;
            } else {
                r.error = errno;
                return r;
            }
        }
    }

    // Reads one whole HTTP response with a Content-Length body (keep-alive safe).
    std::string readResponse(std::chrono::milliseconds timeout) {
        std::string got;
        for (;;) {
            const auto headEnd = got.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const auto at = got.find("Content-Length: ");
                const std::size_t length = std::stoul(got.substr(at + 16));
                if (got.size() >= headEnd + 4 + length)
                    return got;
            }
            if (!receive(got, timeout))
                return got;
        }
    }

    // Reads until at least `n` bytes have come, the peer ends, or `timeout` passes without a byte.
    std::string readAtLeast(std::size_t n, std::chrono::milliseconds timeout) {
        std::string got;
        while (got.size() < n && receive(got, timeout)) {
        }
        return got;
    }

private:
    // Appends what one read brings; false when `timeout` passes without a byte or the peer ends.
    bool receive(std::string& got, std::chrono::milliseconds timeout) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
            return false;
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        got.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
};

struct Split {
    std::string head;
    std::string body;
    std::size_t contentLength = 0;
};
Split SplitResponse(const std::string& bytes) {
    Split s;
    const auto end = bytes.find("\r\n\r\n");
    if (end == std::string::npos)
        return s;
    s.head = bytes.substr(0, end);
    s.body = bytes.substr(end + 4);
    const auto at = s.head.find("Content-Length: ");
    if (at != std::string::npos)
        s.contentLength = std::stoul(s.head.substr(at + 16));
    return s;
}

const std::string kPost =
    "POST /list=sz002066 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";

TEST(ScriptedServer, RecordsRequestExactlyAsSent) {
    ScriptedServer server;
    EXPECT_EQ(server.base(), "http://127.0.0.1:" + std::to_string(server.port()) + "/list=");
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    // A target with a space and an escape: recorded raw, not decoded.
    client.send(
        "POST /list=sh%20600000 x HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "accept-language: zh-cn\r\nAccept:   text/html  \r\n"
        "content-type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 7\r\n\r\nab=1&c=");
    const auto reply = SplitResponse(client.readResponse(5s));
    ASSERT_TRUE(server.waitForRequests(1, 5s));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/list=sh%20600000 x");
    EXPECT_EQ(r.version, "HTTP/1.1");
    EXPECT_EQ(r.body, "ab=1&c=");
    EXPECT_EQ(r.header("Accept-Language"), "zh-cn");
    EXPECT_EQ(r.header("ACCEPT"), "text/html");
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.header("X-Absent"), "");
    EXPECT_FALSE(r.hasHeader("X-Absent"));
    ASSERT_EQ(r.headers.size(), 5u);
    EXPECT_EQ(r.headers[1].first, "accept-language");  // names kept as sent, in order

    // Nothing queued: the initial default, an empty record.
    EXPECT_NE(reply.head.find("HTTP/1.1 200"), std::string::npos);
    EXPECT_NE(reply.head.find("Content-Type: application/javascript; charset=GBK"),
              std::string::npos);
    EXPECT_EQ(reply.body, "var hq_str_sz000000=\"\";\n");
}

TEST(ScriptedServer, ChunkedRequestBodyIsDecoded) {
    ScriptedServer server;
    RawClient client(server.port());
    client.send(
        "POST /list=sz1 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
        "3\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n");
    client.readResponse(5s);
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    EXPECT_EQ(server.requests()[0].body, "abc0123456789");
}

TEST(ScriptedServer, ServesQueueInOrderThenDefault) {
    ScriptedServer server;
    server.enqueue(ScriptedResponse::record("first"));
    ScriptedResponse second = ScriptedResponse::record("second");
    second.status = 404;
    second.contentType = "text/plain";
    server.enqueue(second);
    EXPECT_EQ(server.pendingCount(), 2u);

    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(5, 0);
    const httplib::Headers headers{{"accept-language", "zh-cn"}};
    auto a = client.Post("/list=sz002066", headers, "", "application/x-www-form-urlencoded");
    auto b = client.Get("/list=sz002066");
    auto c = client.Post("/list=sz002066", headers, "", "application/x-www-form-urlencoded");
    server.setDefault(ScriptedResponse::record("new default"));
    auto d = client.Get("/list=sh600000");
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(a->body, "first");
    EXPECT_EQ(b->status, 404);
    EXPECT_EQ(b->body, "second");
    EXPECT_EQ(b->get_header_value("Content-Type"), "text/plain");
    EXPECT_EQ(c->body, "var hq_str_sz000000=\"\";\n");
    EXPECT_EQ(d->body, "new default");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[3].target, "/list=sh600000");
    EXPECT_EQ(server.pendingCount(), 0u);
}

TEST(ScriptedServer, WaitForRequestsTimesOutWhenNoneCome) {
    ScriptedServer server;
    EXPECT_FALSE(server.waitForRequests(1, 50ms));
    EXPECT_TRUE(server.waitForRequests(0, 0ms));
}

TEST(ScriptedServer, StallAnswersOnlyAfterReleaseAndDoesNotBlockOthers) {
    ScriptedServer server;
    server.enqueue(ScriptedResponse::stall("late"));
    server.enqueue(ScriptedResponse::record("meanwhile"));

    RawClient stalled(server.port());
    stalled.send(kPost);
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    // Read, recorded, unanswered.
    EXPECT_EQ(stalled.readUntilEnd(300ms).bytes, "");

    RawClient other(server.port());
    other.send(kPost);
    EXPECT_EQ(SplitResponse(other.readResponse(5s)).body, "meanwhile");

    server.releaseStalled();
    EXPECT_EQ(SplitResponse(stalled.readResponse(5s)).body, "late");
}

TEST(ScriptedServer, DestructionIsPromptWithStalledAndDrippingRequestsInFlight) {
    auto server = std::make_unique<ScriptedServer>();
    server->enqueue(ScriptedResponse::stall("never"));
    server->enqueue(ScriptedResponse::slowDrip(std::string(100, 'x'), 10s));
    server->enqueue(ScriptedResponse::delayed("slow", 60s));
    RawClient a(server->port()), b(server->port()), c(server->port());
    a.send(kPost);
    ASSERT_TRUE(server->waitForRequests(1, 5s));
    b.send(kPost);
    ASSERT_TRUE(server->waitForRequests(2, 5s));
    c.send(kPost);
    ASSERT_TRUE(server->waitForRequests(3, 5s));

    // Bounded so that a hang fails the test instead of the run.
    auto stopped = std::async(std::launch::async, [&] { server.reset(); });
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);

    const auto ra = a.readUntilEnd(5s);
    EXPECT_TRUE(ra.closed || ra.error != 0);
    EXPECT_EQ(ra.bytes, "");  // a stall destroyed never answers
    const auto rc = c.readUntilEnd(5s);
    EXPECT_TRUE(rc.closed || rc.error != 0);
    EXPECT_EQ(rc.bytes, "");
    const auto rb = b.readUntilEnd(5s);
    EXPECT_TRUE(rb.closed || rb.error != 0);
    EXPECT_LT(SplitResponse(rb.bytes).body.size(), 100u);
}

TEST(ScriptedServer, ResetMidBodySendsPartOfTheBodyThenResets) {
    ScriptedServer server;
    server.enqueue(ScriptedResponse::fault(Kind::ResetMidBody, std::string(1000, 'r')));
    RawClient client(server.port());
    client.send(kPost);
    const auto reply = client.readUntilEnd(5s);
    const auto parts = SplitResponse(reply.bytes);
    EXPECT_EQ(reply.error, ECONNRESET);
    EXPECT_FALSE(reply.closed);
    EXPECT_EQ(parts.contentLength, 1000u);
    EXPECT_GT(parts.body.size(), 0u);
    EXPECT_LT(parts.body.size(), 1000u);
}

TEST(ScriptedServer, ShortBodyPromisesMoreThanItSendsThenCloses) {
    ScriptedServer server;
    server.enqueue(ScriptedResponse::fault(Kind::ShortBody, "var hq_str_sz002066=\"x\";\n"));
    RawClient client(server.port());
    client.send(kPost);
    const auto reply = client.readUntilEnd(5s);
    const auto parts = SplitResponse(reply.bytes);
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(parts.body, "var hq_str_sz002066=\"x\";\n");
    EXPECT_GT(parts.contentLength, parts.body.size());

    // A client that trusts Content-Length reports a failed exchange.
    server.enqueue(ScriptedResponse::fault(Kind::ShortBody, "abc"));
    httplib::Client http("127.0.0.1", server.port());
    http.set_read_timeout(5, 0);
    EXPECT_FALSE(http.Get("/list=sz002066"));
}

TEST(ScriptedServer, SlowDripSendsOneBytePerInterval) {
    ScriptedServer server;
    server.enqueue(ScriptedResponse::slowDrip("abcde", 100ms));
    RawClient client(server.port());
    const auto start = std::chrono::steady_clock::now();
    client.send(kPost);
    const auto reply = client.readUntilEnd(5s);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto parts = SplitResponse(reply.bytes);
    EXPECT_EQ(parts.body, "abcde");
    EXPECT_EQ(parts.contentLength, 5u);
    EXPECT_TRUE(reply.closed);
    // Four gaps between five bytes: the body cannot have come sooner.
    EXPECT_GE(elapsed, 390ms);
    // Headers arrive at once, then the bytes separately.
    EXPECT_GE(reply.reads, 3);
}

TEST(ScriptedServer, RedirectAnswers302WithLocation) {
    ScriptedServer server;
    server.enqueue(ScriptedResponse::redirect("http://127.0.0.1:1/elsewhere"));
    httplib::Client client("127.0.0.1", server.port());
    client.set_follow_location(false);
    auto res = client.Get("/list=sz002066");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302);
    EXPECT_EQ(res->get_header_value("Location"), "http://127.0.0.1:1/elsewhere");
}

TEST(ScriptedServer, OversizedBodyIsMoreThanOneMebibyteAndStartsWithTheRecord) {
    ScriptedServer server;
    const std::string record = SampleStatementGbk(SampleQuote{});
    server.enqueue(ScriptedResponse::fault(Kind::Oversized, record));
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10, 0);
    auto res = client.Post("/list=sz002066", "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_GT(res->body.size(), 1024u * 1024u);
    EXPECT_EQ(res->body.substr(0, record.size()), record);
}

TEST(ScriptedServer, EndlessHeadsNeverEndTheirLine) {
    struct Case {
        Kind kind;
        std::string start;
    } cases[] = {
        {Kind::EndlessHeaderLine, "HTTP/1.1 200 OK\r\nX-Endless: aaaa"},
        {Kind::EndlessStatusLine, "HTTP/1.1 200 aaaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ScriptedServer server;
        server.enqueue(ScriptedResponse::endless(c.kind));
        RawClient client(server.port());
        client.send(kPost);
        const std::string got = client.readAtLeast(4u << 20, 5s);
        ASSERT_GE(got.size(), 4u << 20);
        EXPECT_EQ(got.substr(0, c.start.size()), c.start);
        // One line: after the line that opens it nothing but the filler.
        const std::size_t open = got.find('a');
        EXPECT_EQ(got.find_first_not_of('a', open), std::string::npos);
    }
}

TEST(ScriptedServer, PacedEndlessHeaderDripsAndStopsPromptlyOnDestruction) {
    auto server = std::make_unique<ScriptedServer>();
    server->enqueue(ScriptedResponse::endless(Kind::EndlessHeaderLine, 100ms));
    RawClient client(server->port());
    client.send(kPost);
    const std::string head = "HTTP/1.1 200 OK\r\nX-Endless: ";
    const auto started = std::chrono::steady_clock::now();
    const std::string got = client.readAtLeast(head.size() + 5, 5s);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(got, head + "aaaaa");
    EXPECT_GE(took, 400ms);  // five filler bytes at 100 ms each, the first after one pace

    auto stopped = std::async(std::launch::async, [&] { server.reset(); });
    ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
    const auto rest = client.readUntilEnd(5s);
    EXPECT_TRUE(rest.closed || rest.error != 0);
}

TEST(ScriptedServer, ManyHeadersThenTheAnswer) {
    ScriptedServer server;
    ScriptedResponse r = ScriptedResponse::fault(Kind::ManyHeaders, "body");
    r.headerCount = 1000;
    server.enqueue(r);
    RawClient client(server.port());
    client.send(kPost);
    const Split got = SplitResponse(client.readUntilEnd(5s).bytes);
    EXPECT_EQ(got.head.substr(0, 17), "HTTP/1.1 200 OK\r\n");
    EXPECT_NE(got.head.find("\r\nX-0: v\r\n"), std::string::npos);
    EXPECT_NE(got.head.find("\r\nX-999: v\r\n"), std::string::npos);
    EXPECT_EQ(got.head.find("X-1000:"), std::string::npos);
    EXPECT_EQ(got.body, "body");
}

TEST(ScriptedServer, EarlyHintsComeBeforeTheAnswer) {
    ScriptedServer server;
    server.enqueue(ScriptedResponse::fault(Kind::EarlyHints, "body"));
    RawClient client(server.port());
    client.send(kPost);
    const std::string got = client.readUntilEnd(5s).bytes;
    const std::string hints = "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n";
    ASSERT_EQ(got.substr(0, hints.size()), hints);
    const Split final = SplitResponse(got.substr(hints.size()));
    EXPECT_EQ(final.head.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(final.body, "body");
}

TEST(ScriptedServer, BareBodyIsTheBodyAlone) {
    ScriptedServer server;
    server.enqueue(ScriptedResponse::fault(Kind::BareBody, "var hq_str_sz002066=\"\";\n"));
    RawClient client(server.port());
    client.send(kPost);
    const auto reply = client.readUntilEnd(5s);
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes, "var hq_str_sz002066=\"\";\n");
}

TEST(ScriptedServer, RequestsKnowTheirConnection) {
    ScriptedServer server;
    {
        RawClient first(server.port());
        first.send(kPost);
        first.readResponse(5s);
        first.send(kPost);  // kept alive: the same connection
        first.readResponse(5s);
    }
    RawClient second(server.port());
    second.send(kPost);
    second.readResponse(5s);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].connection, 1u);
    EXPECT_EQ(requests[1].connection, 1u);
    EXPECT_EQ(requests[2].connection, 2u);
}

TEST(ScriptedServer, DelayHoldsTheAnswer) {
    ScriptedServer server;
    server.enqueue(ScriptedResponse::delayed("late", 300ms));
    RawClient client(server.port());
    client.send(kPost);
    EXPECT_EQ(client.readUntilEnd(100ms).bytes, "");
    EXPECT_EQ(SplitResponse(client.readResponse(5s)).body, "late");
}

TEST(Gbk, ConvertsChineseNamesBothWays) {
    const std::string gbk = Utf8ToGbk("瑞泰 科技");
    EXPECT_EQ(gbk, "\xC8\xF0\xCC\xA9 \xBF\xC6\xBC\xBC");
    EXPECT_EQ(GbkToUtf8(gbk), "瑞泰 科技");
    EXPECT_EQ(Utf8ToGbk(""), "");
    EXPECT_THROW(Utf8ToGbk("\xC3"), std::invalid_argument);      // truncated UTF-8
    EXPECT_THROW(GbkToUtf8("\xFF\xFF"), std::invalid_argument);  // not GBK
}

TEST(SampleRecord, FieldLayoutPerMarket) {
    SampleQuote q;
    const std::string sz = SampleStatementUtf8(q);
    EXPECT_EQ(sz,
              "var hq_str_sz002066=\"瑞泰科技,10.020,10.050,10.100,10.150,9.990,10.090,10.100,"
              "1234500,12456789.120,12300,10.090,4500,10.080,800,10.070,20000,10.060,100,10.050,"
              "3300,10.100,600,10.110,15000,10.120,200,10.130,7700,10.140,2024-03-15,14:59:57,"
              "00\";\n");
    q.symbol = "sh600000";
    const std::string sh = SampleRecordText(q);
    EXPECT_EQ(sh.substr(sh.size() - 4), ",00,");
    EXPECT_EQ(EmptyStatement("sh600001"), "var hq_str_sh600001=\"\";\n");
    EXPECT_EQ(FormatMilli(5), "0.005");
    EXPECT_EQ(FormatMilli(-1250), "-1.250");
}

}  // namespace
}  // namespace duvanto::testing
