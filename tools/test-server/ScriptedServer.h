#pragma once

// A quote service stand-in for tests: an HTTP/1.1 server on 127.0.0.1 that answers each request
// with the next scripted response, records every request exactly as it arrived, and can misbehave
// on purpose (stall, reset, short or dripping bodies, redirects, oversized answers, heads that
// never end or hold 200,000 headers, an interim 103 before the answer). Plain C++ and
// POSIX sockets; every wait inside it is bounded and ends as soon as the server is destroyed.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace duvanto::testing {

struct ScriptedResponse {
    enum class Kind {
        Normal,        // status, headers, whole body
        Stall,         // reads the request, answers nothing until releaseStalled() (then as
                       // Normal) or destruction (then the connection just closes)
        ResetMidBody,  // Content-Length of the whole body, half of it, then a TCP reset
        ShortBody,     // Content-Length larger than the body, the body, then an orderly close
        SlowDrip,      // headers at once, then the body one byte per dripInterval
        Redirect,      // 302 (or `status` if it is 3xx) with Location: location
        Oversized,     // the body padded with spaces to kOversizedBytes
        // Hostile heads. Each sends flat out when `pace` is 0, else one byte per `pace`, and
        // stops after kEndlessBytes, when the client goes or when the server is destroyed.
        EndlessHeaderLine,  // "HTTP/1.1 200 OK", then one header line that never ends
        EndlessStatusLine,  // "HTTP/1.1 200 " and a reason phrase that never ends
        ManyHeaders,        // `headerCount` small header lines, then a Normal answer's head+body
        EarlyHints,         // "103 Early Hints" with a Link header, then a Normal answer
        BareBody,           // the body's bytes alone, no status line or headers, then a close
        // A kept connection that the server ends without saying so.
        CloseQuietly,  // a Normal answer announcing keep-alive, then the connection closes
        HangUp,        // reads the request and closes the connection without a byte
        // A chunked body of one-byte chunks without end, flat out unless `pace` is set; it
        // stops as the Endless* heads do.
        EndlessChunks,
    };
    Kind kind = Kind::Normal;
    int status = 200;
    std::string body;  // raw bytes as sent (GBK for records)
    std::string contentType = "application/javascript; charset=GBK";
    std::chrono::milliseconds delay{0};           // wait before the first byte of the answer
    std::chrono::milliseconds dripInterval{200};  // SlowDrip: one byte per interval
    std::string location;                         // Redirect target
    std::vector<std::pair<std::string, std::string>> extraHeaders;  // sent as given
    std::chrono::milliseconds pace{0};                              // Endless*: see Kind
    std::size_t headerCount = 200'000;                              // ManyHeaders
    // Redirect, Oversized, ManyHeaders: announce keep-alive and keep the connection open after
    // the answer, as a Normal answer does (by default they close it), so that a test sees
    // whether the client drops it.
    bool keepOpen = false;

    // A 200 answer carrying `gbkBody` with the service's content type.
    static ScriptedResponse record(std::string gbkBody);
    static ScriptedResponse fault(Kind kind, std::string body = {});
    // Shorthands for the common faults (designated initialisers of this struct warn under
    // -Wextra unless every member is named).
    static ScriptedResponse delayed(std::string gbkBody, std::chrono::milliseconds delay);
    static ScriptedResponse stall(std::string gbkBody = {});
    static ScriptedResponse slowDrip(std::string gbkBody, std::chrono::milliseconds interval);
    static ScriptedResponse redirect(std::string location);
    static ScriptedResponse endless(Kind kind, std::chrono::milliseconds pace = {});
};

// The most an Endless* answer sends before it gives up.
inline constexpr std::size_t kEndlessBytes = 256u * 1024 * 1024;

// Size of an Oversized body: more than 1 MiB.
inline constexpr std::size_t kOversizedBytes = 2 * 1024 * 1024;

struct RecordedRequest {
    std::string method;   // as sent ("POST", "GET", ...)
    std::string target;   // raw request target, exactly as on the request line (not decoded)
    std::string version;  // "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
    std::string body;                                          // de-chunked when sent chunked
    std::size_t connection = 0;  // which TCP connection it came on: 1 for the first accepted
    std::size_t onConnection = 0;  // its place among that connection's requests: 1 for the first

    // Value of the first header of that name, case-insensitive; "" if absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

class ScriptedServer final {
public:
    // Listens on 127.0.0.1 on an ephemeral port, serving from its own threads.
    ScriptedServer();
    // Listens on the given port (0: ephemeral). Throws std::system_error if it cannot bind.
    explicit ScriptedServer(int port);
    // Stops promptly, stalled or dripping requests in flight included.
    ~ScriptedServer();

    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>/list="
    std::string base() const;

    // Responses are taken in order, one per request, in the order the requests arrive.
    void enqueue(ScriptedResponse r);
    // Served when the queue is empty; initially 200 with `var hq_str_sz000000="";`.
    void setDefault(ScriptedResponse r);
    // Responses still queued.
    std::size_t pendingCount() const;

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // TCP connections accepted so far.
    std::size_t connectionCount() const;
    // Forgets the requests recorded so far, so that a long run does not grow; requests() and
    // requestCount() start again from none.
    void clearRequests();
    // Blocks until `n` requests have arrived or the timeout passes; returns whether they did.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;
    // Lets the handlers stalled so far answer (later stalls wait for the next release).
    void releaseStalled();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Character set conversions through iconv; invalid input throws std::invalid_argument.
std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

// The figures of one quote record. Prices in thousandths of a yuan (the service sends three
// decimals), volumes in shares, turnover in thousandths of a yuan. Level 0 is the best.
struct SampleQuote {
    std::string symbol = "sz002066";
    std::string name = "瑞泰科技";  // UTF-8
    long long open = 10020, prevClose = 10050, last = 10100, high = 10150, low = 9990;
    long long volume = 1234500;
    long long turnover = 12456789120;
    long long bidPrice[5] = {10090, 10080, 10070, 10060, 10050};
    long long bidVolume[5] = {12300, 4500, 800, 20000, 100};
    long long askPrice[5] = {10100, 10110, 10120, 10130, 10140};
    long long askVolume[5] = {3300, 600, 15000, 200, 7700};
    std::string date = "2024-03-15";
    std::string time = "14:59:57";
    std::string status = "00";  // the trading status after the time: "03" for a suspended stock
};

// Thousandths of a yuan as the service writes them: 10020 -> "10.020", -5 -> "-0.005".
std::string FormatMilli(long long thousandths);

// The record text (the fields between the quotes), UTF-8: 33 fields, and for a Shanghai symbol
// ("sh" prefix) a trailing "," as the service sends, giving 34 pieces.
std::string SampleRecordText(const SampleQuote& q);
// One statement: `var hq_str_<symbol>="<record>";` and a line break, UTF-8.
std::string SampleStatementUtf8(const SampleQuote& q);
// The same statement encoded GBK, ready to be a response body.
std::string SampleStatementGbk(const SampleQuote& q);
// The window title the quote `q` gives: its name, date and time, UTF-8.
std::string SampleCaption(const SampleQuote& q);
// `var hq_str_<symbol>="";` and a line break: the service's answer for an unknown symbol.
std::string EmptyStatement(std::string_view symbol);

}  // namespace duvanto::testing
