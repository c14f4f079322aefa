#include "exchange/CurlSession.h"

#include <QSocketNotifier>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "exchange/QuoteBody.h"
#include "qtsupport/QtText.h"

namespace duvanto {
namespace {

CURLM* Multi(void* p) {
    return p;
}
CURL* Easy(void* p) {
    return p;
}

// The first socket events of an exchange (connecting, the TLS handshake, the answer) are
// handled as they come. A server that keeps sending a few bytes at a time as fast as it can
// (a body in one-byte chunks, a header line that never ends) would otherwise wake the window
// for every segment; past that many, reading pauses this long after each wake-up, so the
// kernel gathers what arrives and one wake-up reads it all.
constexpr int kFreeActivations = 16;
constexpr std::chrono::milliseconds kReadPace{10};

// A body may come in as many pieces as it likes until it has come in this many; from then on
// its pieces must hold this much on average. libcurl calls the write callback once per chunk
// of a chunked body, so a body of one-byte chunks would cost a call and the chunk's framing
// for every byte, a million of them before the size bound; no server sends a quote so.
constexpr qint64 kFreePieces = 256;
constexpr qint64 kMinPieceBytes = 64;

// The certificate store is read once and kept in the multi handle this long.
constexpr long kCaCacheSeconds = 24L * 3600;

int OnSocket(CURL* /*easy*/, curl_socket_t socket, int what, void* session, void* /*socketp*/) {
    return static_cast<CurlSession*>(session)->watchSocket(static_cast<qintptr>(socket), what);
}

int OnTimer(CURLM* /*multi*/, long timeoutMs, void* session) {
    static_cast<CurlSession*>(session)->scheduleTimeout(timeoutMs);
    return 0;
}

size_t OnHeader(char* data, size_t size, size_t count, void* session) {
    return static_cast<CurlSession*>(session)->takeHeader(data, size * count);
}

size_t OnBody(char* data, size_t size, size_t count, void* session) {
    return static_cast<CurlSession*>(session)->takeBody(data, size * count);
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The parts of an address that a redirect and the proxy are judged by; empty scheme when it
// cannot be used.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
};

Origin ParseOrigin(const CurlLibrary& c, const std::string& url, unsigned flags) {
    Origin origin;
    CURLU* u = c.url();
    if (!u) {
        return origin;
    }
    if (c.url_set(u, CURLUPART_URL, url.c_str(), flags) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (c.url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            c.url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host[0] != '\0') {
            origin.scheme = Lower(scheme);
            origin.host = Lower(host);
            if (c.url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
                origin.port = port;
            }
        }
        c.free(scheme);
        c.free(host);
        c.free(port);
    }
    c.url_cleanup(u);
    return origin;
}

Origin OriginOf(const CurlLibrary& c, const std::string& url) {
    Origin origin = ParseOrigin(c, url, 0);
    if (origin.scheme != "http" && origin.scheme != "https") {
        return {};
    }
    return origin;
}

// A redirect is followed only to the host it came from, and never from https down to http.
bool MayFollow(const Origin& from, const Origin& to) {
    if (to.scheme.empty() || to.host != from.host) {
        return false;
    }
    return to.scheme == from.scheme || (from.scheme == "http" && to.scheme == "https");
}

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

const char* Env(const char* name) {
    return std::getenv(name);
}

// Whether no_proxy names the host, as libcurl reads it: "*" names every host; otherwise a
// comma-separated list of names, each matching itself and the names under it.
bool NoProxyNames(const std::string& list, std::string host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) {
            end = list.size();
        }
        std::string name = list.substr(at, end - at);
        at = end + 1;
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name == "*") {
            return true;
        }
        while (!name.empty() && name.front() == '.') {
            name.erase(0, 1);
        }
        name = Lower(name);
        if (name.empty()) {
            continue;
        }
        if (host == name || (host.size() > name.size() &&
                             host.compare(host.size() - name.size(), name.size(), name) == 0 &&
                             host[host.size() - name.size() - 1] == '.')) {
            return true;
        }
    }
    return false;
}

// A proxy address as the tooltip may show it: never the user name and password it may carry.
std::string Displayed(const std::string& value) {
    std::string shown = value;
    if (const std::size_t at = shown.rfind('@'); at != std::string::npos) {
        const std::size_t schemeEnd = shown.find("://");
        const std::size_t from = schemeEnd == std::string::npos || schemeEnd > at ? 0 : schemeEnd + 3;
        shown.replace(from, at - from, "***");
    }
    if (shown.size() > 80) {
        shown = shown.substr(0, 80) + "…";
    }
    return shown;
}

// The proxy for one address, chosen as libcurl chooses it from the environment: no_proxy (or
// NO_PROXY) first; then <scheme>_proxy (http_proxy in lower case only, https_proxy or
// HTTPS_PROXY), then all_proxy or ALL_PROXY. The first variable that is set decides, even when
// empty (no proxy).
struct ProxyChoice {
    std::string variable;  // "" when none applies
    std::string value;
    std::string noProxy;
    bool usable = true;
};

ProxyChoice ChooseProxy(const CurlLibrary& c, const Origin& target) {
    ProxyChoice choice;
    const char* noProxy = Env("no_proxy");
    if (!noProxy) {
        noProxy = Env("NO_PROXY");
    }
    choice.noProxy = noProxy ? noProxy : "";
    if (NoProxyNames(choice.noProxy, target.host)) {
        return choice;
    }
    const char* names[4] = {};
    if (target.scheme == "http") {
        names[0] = "http_proxy";
    } else {
        names[0] = "https_proxy";
        names[1] = "HTTPS_PROXY";
    }
    const char* const fallbacks[2] = {"all_proxy", "ALL_PROXY"};
    for (const char* const* group : {static_cast<const char* const*>(names), fallbacks}) {
        for (int i = 0; i < 2 && group[i]; ++i) {
            if (const char* value = Env(group[i])) {
                choice.variable = group[i];
                choice.value = value;
                break;
            }
        }
        if (!choice.variable.empty()) {
            break;
        }
    }
    if (choice.value.empty()) {
        return choice;
    }
    // A proxy without a scheme is an http one, as libcurl takes it.
    const Origin proxy =
        ParseOrigin(c, choice.value, CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME);
    static const char* const kSchemes[] = {"http",   "https",  "socks4", "socks4a",
                                           "socks5", "socks5h", "socks"};
    choice.usable = !proxy.host.empty() &&
                    std::any_of(std::begin(kSchemes), std::end(kSchemes),
                                [&](const char* s) { return proxy.scheme == s; });
    return choice;
}

QuoteAnswer::Failure CauseOf(CURLcode code, long status) {
    using F = QuoteAnswer::Failure;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return F::Timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
            return F::Resolve;
        case CURLE_COULDNT_RESOLVE_PROXY:
            return F::Proxy;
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

// What went wrong, in the user's words, for libcurl's codes.
QString CurlWords(CURLcode code, const Origin& origin) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return QStringLiteral("无法解析主机名 %1").arg(Q(origin.host));
        case CURLE_COULDNT_CONNECT:
            return QStringLiteral("无法连接 %1 的端口 %2").arg(Q(origin.host), Q(origin.port));
        case CURLE_PEER_FAILED_VERIFICATION:
            return QStringLiteral("服务器证书未通过校验");
        case CURLE_SSL_CACERT_BADFILE:
            return QStringLiteral("无法读取证书库");
        case CURLE_SSL_CONNECT_ERROR:
            return QStringLiteral("TLS 握手失败");
        case CURLE_PARTIAL_FILE:
            return QStringLiteral("应答内容未传完连接就结束了");
        case CURLE_WEIRD_SERVER_REPLY:
            return QStringLiteral("服务器应答的格式不对");
        case CURLE_BAD_CONTENT_ENCODING:
            return QStringLiteral("应答内容的压缩格式有误");
        case CURLE_UNSUPPORTED_PROTOCOL:
            return QStringLiteral("应答没有状态行，或地址的协议不受支持");
        case CURLE_GOT_NOTHING:
            return QStringLiteral("服务器没有作任何应答就关闭了连接");
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return QStringLiteral("连接中断");
        case CURLE_OUT_OF_MEMORY:
            return QStringLiteral("一行状态或应答头超过 libcurl 的 100 KiB 上限");
        default:
            if (CauseOf(code, 0) == QuoteAnswer::Failure::Tls) {
                return QStringLiteral("安全连接失败");
            }
            return QStringLiteral("libcurl 错误 %1").arg(static_cast<int>(code));
    }
}

}  // namespace

CurlSession::CurlSession(ExchangeLimits limits, const CurlLoad& library, QObject* parent)
    : QObject(parent),
      limits_(std::move(limits)),
      api_(library.api),
      https_(library.https),
      libraryProblem_(library.problem) {
    curlTimer_.setSingleShot(true);
    connect(&curlTimer_, &QTimer::timeout, this, &CurlSession::onCurlTimer);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        const QString ms = QString::number(limits_.timeout.count());
        fail(QuoteAnswer::Failure::Timeout, QStringLiteral("%1 毫秒内没有收到完整应答").arg(ms),
             QStringLiteral("no complete answer in time (%1 ms)").arg(ms));
    });
    paceTimer_.setSingleShot(true);
    connect(&paceTimer_, &QTimer::timeout, this, &CurlSession::resumeReading);
    reportTimer_.setSingleShot(true);
    connect(&reportTimer_, &QTimer::timeout, this, [this] { finish(std::exchange(pending_, {})); });
}

CurlSession::~CurlSession() {
    abandon();
    dropConnections();
    if (easy_) {
        api_->easy_cleanup(Easy(easy_));
        easy_ = nullptr;
    }
}

bool CurlSession::start(const QuoteRequest& request, Done done) {
    if (busy()) {
        return false;
    }
    // The address is judged on its own, before the library: a bad address is the user's to
    // mend whatever libcurl can do.
    const QUrl address(Q(request.url));
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https") ||
        address.host().isEmpty()) {
        return false;
    }
    if (api_ && OriginOf(*api_, request.url).scheme.empty()) {
        return false;  // libcurl reads it otherwise than Qt does: not used either
    }
    done_ = std::move(done);
    redirects_ = 0;
    if (!api_) {
        failLater(QuoteAnswer::Failure::Library, Q(libraryProblem_), Q(libraryProblem_));
        return true;
    }
    if (scheme == u"https" && !https_) {
        failLater(QuoteAnswer::Failure::Library,
                  QStringLiteral("网络库 libcurl 未带 TLS，不能访问 https 地址"),
                  QStringLiteral("libcurl without TLS support"));
        return true;
    }
    if (!ensureHandles()) {
        failLater(QuoteAnswer::Failure::Library,
                  QStringLiteral("网络库 libcurl 无法建立传输（初始化或必需的选项被拒绝）"),
                  QStringLiteral("libcurl refused a handle or a required option"));
        return true;
    }
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
        list = api_->slist_append(list, (name + ": " + value).c_str());
    }
    // No 100-continue round trip before a body.
    list = api_->slist_append(list, "Expect:");
    headers_ = list;
    body_ = request.body;

    clock_.start();
    deadline_.start(limits_.timeout);
    if (!startTransfer(request.url, request.method)) {
        // Reported on the next pass of the loop, as promised, with what startTransfer found.
        if (reportTimer_.isActive()) {
            return true;
        }
        failLater(QuoteAnswer::Failure::Library,
                  QStringLiteral("网络库 libcurl 拒绝了一个必需的选项"),
                  QStringLiteral("libcurl refused a required option"));
    }
    return true;
}

void CurlSession::abandon() {
    if (!done_) {
        return;
    }
    done_ = nullptr;
    pending_ = {};
    // A transfer removed half-way closes its connection; the others go with the multi handle.
    endTransfer();
    dropConnections();
}

bool CurlSession::ensureHandles() {
    const CurlLibrary& c = *api_;
    if (!multi_) {
        multi_ = c.multi_init();
        if (!multi_) {
            return false;
        }
        c.multi_setopt(Multi(multi_), CURLMOPT_SOCKETFUNCTION, OnSocket);
        c.multi_setopt(Multi(multi_), CURLMOPT_SOCKETDATA, this);
        c.multi_setopt(Multi(multi_), CURLMOPT_TIMERFUNCTION, OnTimer);
        c.multi_setopt(Multi(multi_), CURLMOPT_TIMERDATA, this);
    }
    if (easy_) {
        return true;
    }
    easy_ = c.easy_init();
    if (!easy_) {
        return false;
    }
    // Every option matters to the bounds; a libcurl that refuses one is not used at all.
    bool ok = true;
    const auto check = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    CURL* e = Easy(easy_);
    check(c.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
    check(c.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    // Redirects are followed here, one at a time, after the host has been checked.
    check(c.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
    check(c.easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
    check(c.easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    // A name lookup still running when the exchange ends is left behind, not waited for.
    check(c.easy_setopt(e, CURLOPT_QUICK_EXIT, 1L));
    check(c.easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/5.0"));
    check(c.easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate"));
    check(c.easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader));
    check(c.easy_setopt(e, CURLOPT_HEADERDATA, this));
    check(c.easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody));
    check(c.easy_setopt(e, CURLOPT_WRITEDATA, this));
    check(c.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                        static_cast<curl_off_t>(limits_.maxBodyBytes)));
    check(c.easy_setopt(e, CURLOPT_ERRORBUFFER, errorText_));
    check(c.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
    check(c.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
    check(c.easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, kCaCacheSeconds));
    // The system's certificate folder (Debian's libcurl: /etc/ssl/certs) finds each
    // authority by the hash of its name as a chain needs it. The bundle file beside it holds
    // the same ones, all 140 parsed into memory at the first handshake: 2.5 MiB kept for the
    // life of the store to use one or two of them. A test's file takes the bundle's place.
    check(c.easy_setopt(e, CURLOPT_CAINFO,
                        limits_.caFile.empty() ? nullptr : limits_.caFile.c_str()));
    if (!ok) {
        c.easy_cleanup(e);
        easy_ = nullptr;
    }
    return ok;
}

bool CurlSession::startTransfer(const std::string& url, const std::string& method) {
    const CurlLibrary& c = *api_;
    if (attached_) {
        c.multi_remove_handle(Multi(multi_), Easy(easy_));
        attached_ = false;
    }
    if (!ensureHandles()) {
        return false;
    }
    url_ = url;
    method_ = method;
    headerBytes_ = 0;
    headersTooLarge_ = false;
    bodyTooLarge_ = false;
    bodyFragmented_ = false;
    bodyPieces_ = 0;
    received_.clear();
    errorText_[0] = '\0';
    activations_ = 0;

    // The proxy is chosen here, for each address, and handed to libcurl, so that what it uses
    // is what was checked.
    const ProxyChoice proxy = ChooseProxy(c, OriginOf(c, url_));
    if (!proxy.usable) {
        const QString variable = Q(proxy.variable);
        const QString shown = Q(Displayed(proxy.value));
        failLater(QuoteAnswer::Failure::Proxy,
                  QStringLiteral("环境变量 %1 的值“%2”不是可用的代理地址").arg(variable, shown),
                  QStringLiteral("%1=%2 is no usable proxy address").arg(variable, shown));
        return false;
    }
    proxy_ = proxy.value;
    proxyVariable_ = proxy.variable;
    noProxy_ = proxy.noProxy;

    bool ok = true;
    const auto check = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    CURL* e = Easy(easy_);
    check(c.easy_setopt(e, CURLOPT_URL, url_.c_str()));
    check(c.easy_setopt(e, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_)));
    check(c.easy_setopt(e, CURLOPT_PROXY, proxy_.c_str()));
    check(c.easy_setopt(e, CURLOPT_NOPROXY, noProxy_.c_str()));
    if (method_ == "GET") {
        check(c.easy_setopt(e, CURLOPT_HTTPGET, 1L));
        check(c.easy_setopt(e, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr)));
    } else {
        check(c.easy_setopt(e, CURLOPT_POST, 1L));
        check(c.easy_setopt(e, CURLOPT_POSTFIELDS, body_.c_str()));
        check(
            c.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size())));
        check(c.easy_setopt(e, CURLOPT_CUSTOMREQUEST,
                            method_ == "POST" ? nullptr : method_.c_str()));
    }
    // What is left of the exchange's time, so that curl ends the transfer itself.
    const long left =
        static_cast<long>(std::max<qint64>(1, limits_.timeout.count() - clock_.elapsed()));
    check(c.easy_setopt(e, CURLOPT_TIMEOUT_MS, left));
    check(c.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, left));
    if (!ok || c.multi_add_handle(Multi(multi_), e) != CURLM_OK) {
        return false;
    }
    attached_ = true;
    return true;
}

int CurlSession::watchSocket(qintptr socket, int what) {
    const auto drop = [](QSocketNotifier*& n) {
        if (n) {
            // Perhaps inside its own signal: disabled now, deleted once control returns.
            n->setEnabled(false);
            n->deleteLater();
            n = nullptr;
        }
    };
    if (what == CURL_POLL_REMOVE) {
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
        if (n) {
            n->setEnabled(on && !(type == QSocketNotifier::Read && readPaused_));
        }
    };
    watch.wantRead = (what & CURL_POLL_IN) != 0;
    want(watch.read, QSocketNotifier::Read, watch.wantRead, CURL_CSELECT_IN);
    want(watch.write, QSocketNotifier::Write, (what & CURL_POLL_OUT) != 0, CURL_CSELECT_OUT);
    return 0;
}

void CurlSession::scheduleTimeout(long timeoutMs) {
    if (timeoutMs < 0) {
        curlTimer_.stop();
    } else {
        // Never called back from inside curl: a time-out of 0 runs on the next loop pass.
        curlTimer_.start(static_cast<int>(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    }
}

size_t CurlSession::takeHeader(const char* /*data*/, size_t size) {
    headerBytes_ += static_cast<qint64>(size);
    if (headerBytes_ > limits_.maxHeaderBytes) {
        headersTooLarge_ = true;
        return 0;  // ends the transfer
    }
    return size;
}

size_t CurlSession::takeBody(const char* data, size_t size) {
    if (received_.size() + static_cast<qint64>(size) > limits_.maxBodyBytes) {
        bodyTooLarge_ = true;
        return 0;
    }
    ++bodyPieces_;
    if (bodyPieces_ > kFreePieces &&
        received_.size() + static_cast<qint64>(size) < bodyPieces_ * kMinPieceBytes) {
        bodyFragmented_ = true;
        return 0;
    }
    received_.append(data, static_cast<qsizetype>(size));
    return size;
}

void CurlSession::onSocketActivity(qintptr socket, int flags) {
    if (!multi_ || !attached_) {
        return;
    }
    ++activations_;
    int running = 0;
    api_->multi_socket_action(Multi(multi_), static_cast<curl_socket_t>(socket), flags, &running);
    // May end the exchange, and the caller may have started the next one from its end.
    drainMessages();
    if (attached_ && (flags & CURL_CSELECT_IN) != 0 && activations_ > kFreeActivations &&
        !readPaused_) {
        readPaused_ = true;
        for (auto& entry : watches_) {
            if (entry.second.read) {
                entry.second.read->setEnabled(false);
            }
        }
        paceTimer_.start(kReadPace);
    }
}

void CurlSession::resumeReading() {
    readPaused_ = false;
    for (auto& entry : watches_) {
        if (entry.second.read && entry.second.wantRead) {
            entry.second.read->setEnabled(true);
        }
    }
}

void CurlSession::onCurlTimer() {
    if (!multi_) {
        return;
    }
    int running = 0;
    api_->multi_socket_action(Multi(multi_), CURL_SOCKET_TIMEOUT, 0, &running);
    drainMessages();
}

void CurlSession::drainMessages() {
    int left = 0;
    while (CURLMsg* message = api_->multi_info_read(Multi(multi_), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy_ && attached_) {
            // Either starts the next transfer of a redirect or ends the exchange, after which
            // the caller may have started another: nothing more is read here.
            transferDone(message->data.result);
            return;
        }
    }
}

void CurlSession::transferDone(int curlCode) {
    const CurlLibrary& c = *api_;
    const auto code = static_cast<CURLcode>(curlCode);
    CURL* e = Easy(easy_);
    long status = 0;
    c.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (headersTooLarge_) {
        const QString bytes = QString::number(limits_.maxHeaderBytes);
        fail(QuoteAnswer::Failure::TooLarge, QStringLiteral("应答头超过 %1 字节").arg(bytes),
             QStringLiteral("headers over %1 bytes").arg(bytes));
        return;
    }
    if (bodyFragmented_) {
        const QString pieces = QString::number(bodyPieces_);
        const QString bytes = QString::number(received_.size());
        fail(QuoteAnswer::Failure::TooLarge,
             QStringLiteral("应答内容分成了过多的小块（%1 块共 %2 字节）").arg(pieces, bytes),
             QStringLiteral("body in too many pieces (%1 pieces, %2 bytes)").arg(pieces, bytes));
        return;
    }
    if (bodyTooLarge_ || code == CURLE_FILESIZE_EXCEEDED) {
        const QString bytes = QString::number(limits_.maxBodyBytes);
        fail(QuoteAnswer::Failure::TooLarge, QStringLiteral("应答内容超过 %1 字节").arg(bytes),
             QStringLiteral("body over %1 bytes").arg(bytes));
        return;
    }
    if (code != CURLE_OK) {
        QuoteAnswer answer;
        answer.failure = CauseOf(code, status);
        answer.status = static_cast<int>(status);
        if (answer.failure == QuoteAnswer::Failure::Timeout) {
            // The same words whichever of the two clocks ran out first.
            const QString ms = QString::number(limits_.timeout.count());
            answer.detail = QStringLiteral("%1 毫秒内没有收到完整应答").arg(ms);
            answer.logDetail = QStringLiteral("no complete answer in time (%1 ms)").arg(ms);
        } else {
            const QString words = errorText_[0] != '\0' ? QString::fromLocal8Bit(errorText_)
                                                        : QString::fromUtf8(c.easy_strerror(code));
            answer.logDetail = code == CURLE_OUT_OF_MEMORY
                                   ? QStringLiteral("a status or header line over libcurl's 100 KiB")
                                   : words;
            if (answer.failure == QuoteAnswer::Failure::Proxy) {
                answer.detail = QStringLiteral("无法解析环境变量 %1 所指的代理服务器“%2”")
                                    .arg(Q(proxyVariable_), Q(Displayed(proxy_)));
            } else {
                answer.detail = CurlWords(code, OriginOf(c, url_));
                if (!proxy_.empty()) {
                    answer.detail += QStringLiteral("，经由代理“%1”（%2）")
                                         .arg(Q(Displayed(proxy_)), Q(proxyVariable_));
                }
            }
            answer.detail += QStringLiteral("（libcurl：%1）").arg(words);
        }
        finish(std::move(answer));
        return;
    }
    char* location = nullptr;
    if (IsRedirect(status) && c.easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location) {
        const std::string target(location);
        if (redirects_ >= limits_.maxRedirects) {
            const QString most = QString::number(limits_.maxRedirects);
            fail(QuoteAnswer::Failure::Redirect, QStringLiteral("转向超过 %1 次").arg(most),
                 QStringLiteral("more than %1 redirects").arg(most));
            return;
        }
        if (!MayFollow(OriginOf(c, url_), OriginOf(c, target))) {
            fail(QuoteAnswer::Failure::Redirect,
                 QStringLiteral("转向别的主机或协议：%1").arg(Q(target)),
                 QStringLiteral("redirect to another host: %1").arg(Q(target)));
            return;
        }
        ++redirects_;
        // The connection that answered with a redirect is not asked again: the next address
        // is asked on a connection of its own.
        c.multi_remove_handle(Multi(multi_), e);
        attached_ = false;
        dropConnections();
        // As browsers do: 303, and 301 or 302 after a POST, ask again with GET.
        const bool toGet = status == 303 || ((status == 301 || status == 302) && method_ == "POST");
        if (!startTransfer(target, toGet ? std::string("GET") : method_) &&
            !reportTimer_.isActive()) {
            fail(QuoteAnswer::Failure::Redirect, QStringLiteral("无法跟随转向"),
                 QStringLiteral("the redirect cannot be followed"));
        }
        return;
    }
    // Any other answer with a status line, whatever its status, goes to the parser.
    QuoteAnswer answer;
    answer.status = static_cast<int>(status);
    char* contentType = nullptr;
    if (c.easy_getinfo(e, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
        answer.contentType = QByteArray(contentType);
    }
    answer.body = received_;
    answer.text = DecodeQuoteBody(answer.body, answer.contentType);
    finish(std::move(answer));
}

void CurlSession::fail(QuoteAnswer::Failure cause, const QString& detail,
                       const QString& logDetail) {
    QuoteAnswer answer;
    answer.failure = cause;
    if (easy_ && attached_) {
        long status = 0;
        api_->easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &status);
        answer.status = static_cast<int>(status);
    }
    answer.detail = detail;
    answer.logDetail = logDetail;
    finish(std::move(answer));
}

void CurlSession::failLater(QuoteAnswer::Failure cause, const QString& detail,
                            const QString& logDetail) {
    pending_ = {};
    pending_.failure = cause;
    pending_.detail = detail;
    pending_.logDetail = logDetail;
    deadline_.stop();
    reportTimer_.start(0);
}

void CurlSession::finish(QuoteAnswer answer) {
    if (!done_) {
        return;
    }
    // Only a plain answer leaves its connection to the next poll.
    const bool clean = answer.answered() && answer.status >= 200 && answer.status <= 299 &&
                       redirects_ == 0;
    endTransfer();
    if (!clean) {
        dropConnections();
    }
    Done done;
    done.swap(done_);
    done(answer);
}

void CurlSession::endTransfer() {
    deadline_.stop();
    paceTimer_.stop();
    reportTimer_.stop();
    readPaused_ = false;
    if (attached_) {
        // Removed before its end, a transfer takes its connection with it.
        api_->multi_remove_handle(Multi(multi_), Easy(easy_));
        attached_ = false;
    }
    if (headers_) {
        api_->easy_setopt(Easy(easy_), CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        api_->slist_free_all(static_cast<curl_slist*>(headers_));
        headers_ = nullptr;
    }
}

void CurlSession::dropConnections() {
    if (attached_) {
        api_->multi_remove_handle(Multi(multi_), Easy(easy_));
        attached_ = false;
    }
    if (multi_) {
        // Closes every connection it holds, and forgets the certificate store with them.
        api_->multi_cleanup(Multi(multi_));
        multi_ = nullptr;
    }
    curlTimer_.stop();
    clearWatches();
}

void CurlSession::clearWatches() {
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
