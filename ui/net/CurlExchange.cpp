/*
 * Runs one HTTP exchange on libcurl's multi-socket interface inside Qt's event loop. send() builds
 * the handles and starts the first transfer; curl then says through callbacks which sockets and
 * time-outs to watch, and notifier or timer signals hand control back to it. Received bytes are
 * counted and collected under the limits, and a finished transfer is picked up only after curl has
 * returned. It then becomes a further transfer (a redirect), a failure or a decoded answer. done_
 * and multi_ guard the late signals, and finish() frees the handles before it emits the one
 * result.
 */
#include "ui/net/CurlExchange.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cctype>
#include <utility>

#include "ui/net/CurlLibrary.h"
#include "ui/net/QuoteBody.h"

namespace duvanto {
namespace {

// The header keeps its handles as void* and so needs no curl.h; this gives them back their curl
// type.
CURLM* Multi(void* p) {
    return p;
}
CURL* Easy(void* p) {
    return p;
}

// libcurl, once send() has found it loaded.
const CurlLibrary& C() {
    // Dereferenced without a test, so send() checks Curl() before anything else reaches this.
    // Later callers first find a handle non-null, which implies that libcurl was loaded.
    return *Curl();
}

// The four functions below are plain C entry points; the exchange pointer is the one given to curl
// as callback data in send() and startTransfer().
int OnSocket(CURL* /*easy*/, curl_socket_t socket, int what, void* exchange, void* /*socketp*/) {
    return static_cast<CurlExchange*>(exchange)->watchSocket(static_cast<qintptr>(socket), what);
}

int OnTimer(CURLM* /*multi*/, long timeoutMs, void* exchange) {
    static_cast<CurlExchange*>(exchange)->scheduleTimeout(timeoutMs);
    return 0;
}

// Curl compares the result with the bytes it handed over: a smaller count aborts the transfer,
// which is how the limits take effect.
size_t OnHeader(char* data, size_t size, size_t count, void* exchange) {
    return static_cast<CurlExchange*>(exchange)->takeHeader(data, size * count);
}

size_t OnBody(char* data, size_t size, size_t count, void* exchange) {
    return static_cast<CurlExchange*>(exchange)->takeBody(data, size * count);
}

// The parts of an address that a redirect is judged by; empty scheme when it cannot be used.
struct Origin {
    std::string scheme;
    std::string host;
};

Origin OriginOf(const std::string& url) {
    Origin origin;
    CURLU* u = C().url();
    if (!u) {
        return origin;
    }
    if (C().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (C().url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            C().url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host[0] != '\0') {
            origin.scheme = scheme;
            origin.host = host;
            for (char& c : origin.scheme)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char& c : origin.host)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // Both strings are curl's own allocations. Either may still be null here, if its url_get
        // failed or was not reached, and curl_free accepts that.
        C().free(scheme);
        C().free(host);
    }
    C().url_cleanup(u);
    if (origin.scheme != "http" && origin.scheme != "https") {
        return {};
    }
    return origin;
}

// A redirect is followed only to the host it came from, and never from https down to http.
bool MayFollow(const Origin& from, const Origin& to) {
    // An empty target scheme means OriginOf() could not use the address. On one host, http to
    // https passes and https to http does not.
    if (to.scheme.empty() || to.host != from.host) {
        return false;
    }
    return to.scheme == from.scheme || (from.scheme == "http" && to.scheme == "https");
}

// Other 3xx statuses, such as 304, are ordinary answers and go on to the parser.
bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Sorts curl's result into the failure kinds of the answer. transferDone() deals with the
// exchange's own size limits first, as those aborts would otherwise land in the default branch.
// There, a receive error with status 0 gives Connect, and the same error after a 200 gives Broken.
QuoteAnswer::Failure CauseOf(CURLcode code, long status) {
    using F = QuoteAnswer::Failure;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return F::Timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return F::Resolve;
        case CURLE_COULDNT_CONNECT:
            return F::Connect;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CLIENTCERT:
            return F::Tls;
        // What libcurl reports when one header line outgrows its own bound.
        case CURLE_OUT_OF_MEMORY:
            return F::TooLarge;
        case CURLE_PARTIAL_FILE:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_UNSUPPORTED_PROTOCOL:  // a reply without a status line (HTTP/0.9)
            return F::Broken;
        default:
            // A connection that broke once the status line was in cut the answer short.
            return status > 0 ? F::Broken : F::Connect;
    }
}

}  // namespace

// Both timers fire once per start: curl asks anew for each wake-up it wants, and the deadline is
// armed once, in send().
CurlExchange::CurlExchange(ExchangeLimits limits, QObject* parent)
    : QuoteExchange(parent), limits_(std::move(limits)) {
    curlTimer_.setSingleShot(true);
    connect(&curlTimer_, &QTimer::timeout, this, &CurlExchange::onCurlTimer);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this,
            [this] { fail(QuoteAnswer::Failure::Timeout, timeoutDetail()); });
}

// Frees the handles without going through finish(), so no signal is emitted.
CurlExchange::~CurlExchange() {
    done_ = true;
    release();
}

// One object serves one exchange: once multi_ or done_ is set, further calls return false. False
// means nothing is running and finished() will not be emitted, so the caller must handle it. The
// order of the tests matters, as OriginOf() already calls into libcurl.
bool CurlExchange::send(const QuoteRequest& request) {
    if (done_ || multi_ || !Curl() || OriginOf(request.url).scheme.empty()) {
        return false;
    }
    multi_ = C().multi_init();
    if (!multi_) {
        return false;
    }
    C().multi_setopt(Multi(multi_), CURLMOPT_SOCKETFUNCTION, OnSocket);
    C().multi_setopt(Multi(multi_), CURLMOPT_SOCKETDATA, this);
    C().multi_setopt(Multi(multi_), CURLMOPT_TIMERFUNCTION, OnTimer);
    C().multi_setopt(Multi(multi_), CURLMOPT_TIMERDATA, this);

    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
        // slist_append copies the string, so the temporary may go. The list itself is not copied
        // by the easy handle and has to live until release().
        list = C().slist_append(list, (name + ": " + value).c_str());
    }
    // No 100-continue round trip before a body.
    list = C().slist_append(list, "Expect:");
    headers_ = list;
    body_ = request.body;

    // Clock and deadline start together, once, before the first transfer; redirects spend what is
    // left and do not restart them.
    clock_.start();
    deadline_.start(limits_.timeout);
    if (!startTransfer(request.url, request.method)) {
        // Marks the object as used up, so a later send() is refused as well.
        done_ = true;
        release();
        return false;
    }
    return true;
}

// Starts the first transfer or the next one after a redirect. Counters, flags, body and error text
// begin afresh, so the size limits apply to each response, while redirects_, body_ and clock_
// carry over.
bool CurlExchange::startTransfer(const std::string& url, const std::string& method) {
    url_ = url;
    method_ = method;
    headerBytes_ = 0;
    headersTooLarge_ = false;
    bodyTooLarge_ = false;
    received_.clear();
    errorText_[0] = '\0';

    // Every option matters to the bounds; a libcurl that refuses one is not used at all.
    bool ok = true;
    const auto check = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    // A redirect reuses the easy handle: the options set in the else branch persist, and just the
    // address, method and time limits are set again. It has to leave the multi handle first, so
    // that adding it below starts a new transfer.
    if (easy_) {
        C().multi_remove_handle(Multi(multi_), Easy(easy_));
    } else {
        easy_ = C().easy_init();
        if (!easy_) {
            return false;
        }
        CURL* e = Easy(easy_);
        check(C().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
        check(C().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
        // Redirects are followed here, one at a time, after the host has been checked.
        check(C().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
        check(C().easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
        check(C().easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
        // A name lookup still running when the exchange ends is left behind, not waited for.
        check(C().easy_setopt(e, CURLOPT_QUICK_EXIT, 1L));
        check(C().easy_setopt(e, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_)));
        check(C().easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/5.0"));
        // Curl also unpacks these encodings itself, so takeBody() receives and counts decompressed
        // bytes.
        check(C().easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate"));
        check(C().easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader));
        check(C().easy_setopt(e, CURLOPT_HEADERDATA, this));
        check(C().easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody));
        check(C().easy_setopt(e, CURLOPT_WRITEDATA, this));
        // Refuses a body whose declared length is already too large. One without a length, or one
        // that grows when unpacked, is caught by takeBody().
        check(C().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                              static_cast<curl_off_t>(limits_.maxBodyBytes)));
        check(C().easy_setopt(e, CURLOPT_ERRORBUFFER, errorText_));
        // Peer checks the certificate chain; the 2 for host demands that the certificate match the
        // host name.
        check(C().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
        check(C().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
        if (!limits_.caFile.empty()) {
            check(C().easy_setopt(e, CURLOPT_CAINFO, limits_.caFile.c_str()));
        }
    }
    CURL* e = Easy(easy_);
    check(C().easy_setopt(e, CURLOPT_URL, url_.c_str()));
    if (method_ == "GET") {
        check(C().easy_setopt(e, CURLOPT_HTTPGET, 1L));
        // Clears a verb left by the transfer before, for example when a PUT is answered with 303
        // and goes on as GET.
        check(C().easy_setopt(e, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr)));
    } else {
        check(C().easy_setopt(e, CURLOPT_POST, 1L));
        // Curl keeps this pointer and does not copy the data, so body_ must not change during a
        // transfer. The explicit size below lets the body contain zero bytes.
        check(C().easy_setopt(e, CURLOPT_POSTFIELDS, body_.c_str()));
        check(
            C().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size())));
        // Replaces just the verb: a PUT is set up like a POST and sent under its own name. Null
        // restores the plain POST.
        check(C().easy_setopt(e, CURLOPT_CUSTOMREQUEST,
                              method_ == "POST" ? nullptr : method_.c_str()));
    }
    // What is left of the exchange's time, so that curl ends the transfer itself.
    const long left =
        static_cast<long>(std::max<qint64>(1, limits_.timeout.count() - clock_.elapsed()));
    // With a limit of 5000 ms and 1200 ms gone, 3800 remain. The floor of 1 matters because curl
    // reads 0 as no time limit here.
    check(C().easy_setopt(e, CURLOPT_TIMEOUT_MS, left));
    check(C().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, left));
    // Adding the handle makes curl ask for an immediate time-out, and the transfer gets going when
    // onCurlTimer() runs.
    return ok && C().multi_add_handle(Multi(multi_), e) == CURLM_OK;
}

// Brings the notifiers of one socket in line with what curl wants to wait for. The result 0 tells
// curl that all went well.
int CurlExchange::watchSocket(qintptr socket, int what) {
    const auto drop = [](QSocketNotifier*& n) {
        if (n) {
            // Perhaps inside its own signal: disabled now, deleted once control returns.
            n->setEnabled(false);
            n->deleteLater();
            n = nullptr;
        }
    };
    if (what == CURL_POLL_REMOVE) {
        // The entry goes too: the system may give the same number to a later socket, which then
        // gets notifiers of its own.
        if (auto it = watches_.find(socket); it != watches_.end()) {
            drop(it->second.read);
            drop(it->second.write);
            watches_.erase(it);
        }
        return 0;
    }
    Watch& watch = watches_[socket];
    const auto want = [&](QSocketNotifier*& n, QSocketNotifier::Type type, bool on, int flag) {
        if (!n && on) {
            n = new QSocketNotifier(socket, type, this);
            connect(n, &QSocketNotifier::activated, this,
                    [this, socket, flag] { onSocketActivity(socket, flag); });
        }
        // Notifiers are switched and kept: going from CURL_POLL_INOUT to CURL_POLL_OUT leaves the
        // read one in place but disabled. Left enabled, it would keep firing for data that curl is
        // not reading.
        if (n) {
            n->setEnabled(on);
        }
    };
    want(watch.read, QSocketNotifier::Read, (what & CURL_POLL_IN) != 0, CURL_CSELECT_IN);
    want(watch.write, QSocketNotifier::Write, (what & CURL_POLL_OUT) != 0, CURL_CSELECT_OUT);
    return 0;
}

void CurlExchange::scheduleTimeout(long timeoutMs) {
    // A negative value is curl's way of cancelling its timer. The cap of 86,400,000 ms below keeps
    // the cast to int in range.
    if (timeoutMs < 0) {
        curlTimer_.stop();
    } else {
        // Never called back from inside curl: a time-out of 0 runs on the next loop pass.
        curlTimer_.start(static_cast<int>(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    }
}

size_t CurlExchange::takeHeader(const char* /*data*/, size_t size) {
    headerBytes_ += static_cast<qint64>(size);
    // The flag lets transferDone() name this limit; curl itself would report a mere write error.
    if (headerBytes_ > limits_.maxHeaderBytes) {
        headersTooLarge_ = true;
        return 0;  // ends the transfer
    }
    return size;
}

size_t CurlExchange::takeBody(const char* data, size_t size) {
    // Tested before appending, so received_ never exceeds the limit. With 1048576 allowed, a body
    // of exactly that size passes and one more byte ends the transfer.
    if (received_.size() + static_cast<qint64>(size) > limits_.maxBodyBytes) {
        bodyTooLarge_ = true;
        return 0;
    }
    received_.append(data, static_cast<qsizetype>(size));
    return size;
}

void CurlExchange::onSocketActivity(qintptr socket, int flags) {
    // A signal may still arrive after release() has cleared multi_.
    if (!multi_ || done_) {
        return;
    }
    int running = 0;
    // This call runs the socket, timer, header and body callbacks, which only record things. The
    // outcome is read afterwards, because the handles must not be freed while curl is still inside
    // them.
    C().multi_socket_action(Multi(multi_), static_cast<curl_socket_t>(socket), flags, &running);
    drainMessages();
}

void CurlExchange::onCurlTimer() {
    if (!multi_ || done_) {
        return;
    }
    int running = 0;
    // Tells curl that time has passed without naming a socket; this also drives a newly added
    // transfer's first step.
    C().multi_socket_action(Multi(multi_), CURL_SOCKET_TIMEOUT, 0, &running);
    drainMessages();
}

void CurlExchange::drainMessages() {
    int left = 0;
    while (CURLMsg* message = C().multi_info_read(Multi(multi_), &left)) {
        if (message->msg == CURLMSG_DONE) {
            // Either starts the next transfer of a redirect or ends the exchange, perhaps with
            // the object gone: nothing may touch it afterwards.
            transferDone(message->data.result);
            return;
        }
    }
}

// Decides what follows a finished transfer, the exchange's own limits first, then curl's errors,
// redirects and answers. Each path ends in finish() or in another startTransfer().
void CurlExchange::transferDone(int curlCode) {
    const auto code = static_cast<CURLcode>(curlCode);
    CURL* e = Easy(easy_);
    long status = 0;
    C().easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (headersTooLarge_) {
        fail(QuoteAnswer::Failure::TooLarge,
             QStringLiteral("headers over %1 bytes").arg(limits_.maxHeaderBytes));
        return;
    }
    if (bodyTooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
        fail(QuoteAnswer::Failure::TooLarge,
             QStringLiteral("body over %1 bytes").arg(limits_.maxBodyBytes));
        return;
    }
    if (code != CURLE_OK) {
        QString detail = errorText_[0] != '\0' ? QString::fromLocal8Bit(errorText_)
                                               : QString::fromUtf8(C().easy_strerror(code));
        // Goes with CauseOf(), which reports this code as TooLarge; curl's own text would speak of
        // memory.
        if (code == CURLE_OUT_OF_MEMORY) {
            detail = QStringLiteral("a status or header line over libcurl's 100 KiB");
        }
        QuoteAnswer answer;
        answer.failure = CauseOf(code, status);
        if (answer.failure == QuoteAnswer::Failure::Timeout) {
            // The same words whichever of the two clocks ran out first.
            detail = timeoutDetail();
        }
        answer.status = static_cast<int>(status);
        answer.detail = detail;
        finish(std::move(answer));
        return;
    }
    char* location = nullptr;
    if (IsRedirect(status) && C().easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location) {
        // Copied because the string belongs to the easy handle, which startTransfer() is about to
        // reuse. Curl has already resolved a relative Location into a full address.
        const std::string target(location);
        // With a maximum of 2, the redirects met at counts 0 and 1 are followed and the third
        // fails.
        if (redirects_ >= limits_.maxRedirects) {
            fail(QuoteAnswer::Failure::Redirect,
                 QStringLiteral("more than %1 redirects").arg(limits_.maxRedirects));
            return;
        }
        if (!MayFollow(OriginOf(url_), OriginOf(target))) {
            fail(
                QuoteAnswer::Failure::Redirect,
                QStringLiteral("redirect to another host: %1").arg(QString::fromStdString(target)));
            return;
        }
        ++redirects_;
        // As browsers do: 303, and 301 or 302 after a POST, ask again with GET.
        const bool toGet = status == 303 || ((status == 301 || status == 302) && method_ == "POST");
        // 307 and 308 repeat the method and body_ as they were. The redirect's own body is dropped
        // when received_ is cleared.
        if (!startTransfer(target, toGet ? std::string("GET") : method_)) {
            fail(QuoteAnswer::Failure::Redirect, QStringLiteral("the redirect cannot be followed"));
        }
        return;
    }
    // Any other answer with a status line, whatever its status, goes to the parser.
    QuoteAnswer answer;
    answer.status = static_cast<int>(status);
    char* contentType = nullptr;
    // Without the header contentType stays empty, and DecodeQuoteBody() then reads the body as
    // GB18030.
    if (C().easy_getinfo(e, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
        answer.contentType = QByteArray(contentType);
    }
    answer.body = received_;
    answer.text = DecodeQuoteBody(answer.body, answer.contentType);
    finish(std::move(answer));
}

QString CurlExchange::timeoutDetail() const {
    return QStringLiteral("no complete answer in time (%1 ms)").arg(limits_.timeout.count());
}

// The status has to be read here, as finish() frees the easy handle. It stays 0 if no status line
// came.
void CurlExchange::fail(QuoteAnswer::Failure cause, const QString& detail) {
    QuoteAnswer answer;
    answer.failure = cause;
    if (easy_) {
        long status = 0;
        C().easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &status);
        answer.status = static_cast<int>(status);
    }
    answer.detail = detail;
    finish(std::move(answer));
}

// The single way to a result: done_ lets the first outcome through and drops later ones, such as a
// deadline after an answer.
void CurlExchange::finish(QuoteAnswer answer) {
    if (done_) {
        return;
    }
    done_ = true;
    // The connection goes with the handles: whatever state it is in, it is never used again.
    release();
    // Last, since a receiver may destroy the exchange; answer is a local copy and no member is
    // used after this.
    Q_EMIT finished(answer);
}

// Can be repeated, as each handle is nulled once freed. The easy handle leaves the multi handle
// and is cleaned up before it, and the header list goes after the easy handle that refers to it.
void CurlExchange::release() {
    deadline_.stop();
    curlTimer_.stop();
    if (multi_ && easy_) {
        C().multi_remove_handle(Multi(multi_), Easy(easy_));
    }
    if (easy_) {
        C().easy_cleanup(Easy(easy_));
        easy_ = nullptr;
    }
    if (multi_) {
        C().multi_cleanup(Multi(multi_));
        multi_ = nullptr;
    }
    if (headers_) {
        C().slist_free_all(static_cast<curl_slist*>(headers_));
        headers_ = nullptr;
    }
    // Done after curl's clean-up, which may still call watchSocket() and look up entries in this
    // map.
    for (auto& entry : watches_) {
        for (QSocketNotifier* n : {entry.second.read, entry.second.write}) {
            if (n) {
                n->setEnabled(false);
                n->deleteLater();
            }
        }
    }
    watches_.clear();
}

}  // namespace duvanto
