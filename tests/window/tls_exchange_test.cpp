// Where the exchange goes, against the real window: HTTPS to a local TLS server with
// certificates made for the test, redirects between plain HTTP and HTTPS, the built-in address
// and the proxy named in the environment. The test CA is trusted only through the test setting,
// which replaces the system's store but keeps every check: a certificate for another name or
// from another issuer still fails the exchange.

#include <sys/inotify.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/NoBrowser.h"
#include "app/WindowFeed.h"
#include "tests/support/TestCertificates.h"
#include "tools/test-server/ScriptedServer.h"
#include "tools/test-server/TlsServer.h"
#include "window/gkMain.h"

using duvanto::testing::SampleCaption;
using duvanto::testing::SampleQuote;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;
using duvanto::testing::TestCertificates;
using duvanto::testing::TlsServer;
using Failure = duvanto::QuoteAnswer::Failure;
using namespace std::chrono_literals;

namespace {

enum class Certificate { FromTestCa, ForAnotherName, SelfSigned };

// Where the window is pointed and where the answer is.
enum class Route {
    Https,                 // straight to the TLS server
    HttpToHttpsSameHost,   // the plain server redirects to the TLS server, same address
    HttpToHttpsOtherHost,  // the same, but naming the TLS server "localhost"
    HttpsToHttpSameHost,   // the TLS server redirects down to the plain server
};

SampleQuote Quote() {
    SampleQuote q;
    q.date = "2026-12-22";
    q.time = "14:03:12";
    return q;
}

}  // namespace

Q_DECLARE_METATYPE(Certificate)
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(Failure)

class TlsExchangeTest final : public QObject {
    Q_OBJECT

private:
    duvanto::testing::NoBrowser opener;
    std::unique_ptr<TestCertificates> certificates;

private Q_SLOTS:
    void initTestCase() {
        certificates = std::make_unique<TestCertificates>();
        QVERIFY2(certificates->error().isEmpty(), qPrintable(certificates->error()));
    }

    void exchange_data() {
        QTest::addColumn<Certificate>("certificate");
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<Route>("route");
        QTest::addColumn<Failure>("cause");  // None: the record is shown

        QTest::newRow("certificate of the trusted test CA")
            << Certificate::FromTestCa << true << Route::Https << Failure::None;
        QTest::newRow("certificate of the test CA, system store only")
            << Certificate::FromTestCa << false << Route::Https << Failure::Tls;
        QTest::newRow("certificate of the trusted CA for another name")
            << Certificate::ForAnotherName << true << Route::Https << Failure::Tls;
        QTest::newRow("self-signed certificate")
            << Certificate::SelfSigned << true << Route::Https << Failure::Tls;
        QTest::newRow("http to https on the same host, followed")
            << Certificate::FromTestCa << true << Route::HttpToHttpsSameHost << Failure::None;
        QTest::newRow("http to https, same host, untrusted certificate")
            << Certificate::SelfSigned << true << Route::HttpToHttpsSameHost << Failure::Tls;
        QTest::newRow("http to https on another host name")
            << Certificate::FromTestCa << true << Route::HttpToHttpsOtherHost << Failure::Redirect;
        QTest::newRow("https down to http on the same host")
            << Certificate::FromTestCa << true << Route::HttpsToHttpSameHost << Failure::Redirect;
    }

    void exchange() {
        QFETCH(Certificate, certificate);
        QFETCH(bool, trustTestCa);
        QFETCH(Route, route);
        QFETCH(Failure, cause);

        const TestCertificates::Pair pair =
            certificate == Certificate::FromTestCa       ? certificates->server()
            : certificate == Certificate::ForAnotherName ? certificates->otherName()
                                                         : certificates->selfSigned();
        TlsServer tls(pair.certificate, pair.key);
        ScriptedServer plain;
        const std::string record = duvanto::testing::SampleStatementGbk(Quote());
        std::string base;
        // The server that holds the record; the other one must not be asked for it.
        std::size_t plainAsked = 0;
        std::size_t tlsAsked = 1;
        switch (route) {
            case Route::Https:
                tls.enqueue(ScriptedResponse::record(record));
                base = tls.base();
                break;
            case Route::HttpToHttpsSameHost:
            case Route::HttpToHttpsOtherHost: {
                const std::string host =
                    route == Route::HttpToHttpsSameHost ? "127.0.0.1" : "localhost";
                plain.enqueue(ScriptedResponse::redirect(
                    "https://" + host + ":" + std::to_string(tls.port()) + "/list=sz002066"));
                tls.enqueue(ScriptedResponse::record(record));
                base = plain.base();
                plainAsked = 1;
                tlsAsked = cause == Failure::None ? 1 : 0;
                break;
            }
            case Route::HttpsToHttpSameHost:
                tls.enqueue(ScriptedResponse::redirect(plain.base() + "sz002066"));
                plain.enqueue(ScriptedResponse::record(record));
                base = tls.base();
                break;
        }

        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = base;
        settings.pollInterval = 1h;
        if (trustTestCa) {
            settings.trustedCaFile = certificates->caFile();
        }
        duvanto::WindowFeed fed(settings, &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        QSignalSpy ended(&fed.controller(), &duvanto::RefreshController::refreshEnded);
        std::vector<duvanto::QuoteAnswer> answers;
        connect(&fed.controller(), &duvanto::RefreshController::answerReceived, this,
                [&](const duvanto::QuoteAnswer& a, const std::string&) { answers.push_back(a); });
        fed.controller().start();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);

        QCOMPARE(answers.size(), std::size_t(1));
        QVERIFY2(answers[0].failure == cause, qPrintable(answers[0].detail));
        QCOMPARE(ended.at(0).at(0).toBool(), cause == Failure::None);
        QCOMPARE(window.windowTitle(), cause == Failure::None
                                           ? QString::fromStdString(SampleCaption(Quote()))
                                           : QStringLiteral("Duvanto"));
        QCOMPARE(plain.requestCount(), plainAsked);
        // A failed handshake never reaches the server's handler.
        const bool handshakeFails = cause == Failure::Tls;
        QCOMPARE(tls.requestCount(), handshakeFails ? std::size_t(0) : tlsAsked);
    }

    // Polls over HTTPS share one connection, so one handshake; the certificate store is read
    // once for all of them. A poll that drops the connection (here an HTTP 503) makes the next
    // one connect afresh, resuming the TLS session rather than a full handshake.
    void oneConnectionOneSession() {
        const TestCertificates::Pair pair = certificates->server();
        TlsServer tls(pair.certificate, pair.key);
        const std::string record = duvanto::testing::SampleStatementGbk(Quote());
        // Opens of the trusted CA file, as the kernel sees them.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, certificates->caFile().c_str(), IN_OPEN) >= 0);
        const auto opens = [watch] {
            int count = 0;
            alignas(inotify_event) char buffer[4096];
            for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
                for (char* p = buffer; p < buffer + n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(p);
                    count += (event->mask & IN_OPEN) != 0;
                    p += sizeof(inotify_event) + event->len;
                }
            }
            return count;
        };
        for (int i = 0; i < 3; ++i) {
            tls.enqueue(ScriptedResponse::record(record));
        }
        ScriptedResponse refusal = ScriptedResponse::record("busy");
        refusal.status = 503;
        tls.enqueue(refusal);
        tls.enqueue(ScriptedResponse::record(record));

        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = tls.base();
        settings.pollInterval = 1h;
        settings.trustedCaFile = certificates->caFile();
        duvanto::WindowFeed fed(settings, &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        QSignalSpy ended(&fed.controller(), &duvanto::RefreshController::refreshEnded);
        fed.controller().start();
        for (int poll = 0; poll < 5; ++poll) {
            if (poll > 0) {
                fed.controller().tick();
            }
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), poll + 1, 10000);
            QCOMPARE(ended.at(poll).at(0).toBool(), poll != 3);
            if (poll == 2) {
                QCOMPARE(tls.connectionCount(), std::size_t(1));
                QCOMPARE(opens(), 1);
            }
        }
        QCOMPARE(tls.requestCount(), std::size_t(5));
        QCOMPARE(tls.connectionCount(), std::size_t(2));
        QCOMPARE(tls.resumedCount(), std::size_t(1));
        close(watch);
    }

    // The service is asked over HTTPS unless DUVANTO_QUOTE_SERVICE names another address; a
    // plain http one (the simulator, a local mirror) still works.
    void httpsByDefaultPlainHttpByChoice() {
        qunsetenv("DUVANTO_QUOTE_SERVICE");
        QCOMPARE(duvanto::DefaultQuoteServiceBase(), std::string("https://hq.sinajs.cn/list="));

        ScriptedServer plain;
        plain.setDefault(ScriptedResponse::record(duvanto::testing::SampleStatementGbk(Quote())));
        qputenv("DUVANTO_QUOTE_SERVICE", QByteArray::fromStdString(plain.base()));
        duvanto::RefreshSettings settings;
        settings.pollInterval = 1h;
        duvanto::WindowFeed fed(settings, &opener);
        duvanto::gkMain& window = fed.window();
        qunsetenv("DUVANTO_QUOTE_SERVICE");
        window.show();
        QSignalSpy ended(&fed.controller(), &duvanto::RefreshController::refreshEnded);
        fed.controller().start();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toBool(), true);
        QCOMPARE(window.windowTitle(), QString::fromStdString(SampleCaption(Quote())));
        QCOMPARE(plain.requestCount(), std::size_t(1));
    }

    // The proxy comes from the environment, as libcurl reads it: the request for a host that
    // no_proxy does not name goes to the proxy, with the whole address on its request line.
    void proxyFromTheEnvironment() {
        ScriptedServer proxy;
        proxy.setDefault(ScriptedResponse::record(duvanto::testing::SampleStatementGbk(Quote())));
        const QByteArray saved = qgetenv("http_proxy");
        qputenv("http_proxy",
                QByteArray::fromStdString("http://127.0.0.1:" + std::to_string(proxy.port())));
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = "http://quotes.example/list=";
        settings.pollInterval = 1h;
        duvanto::WindowFeed fed(settings, &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        QSignalSpy ended(&fed.controller(), &duvanto::RefreshController::refreshEnded);
        fed.controller().start();
        QTRY_COMPARE(ended.count(), 1);
        if (saved.isNull()) {
            qunsetenv("http_proxy");
        } else {
            qputenv("http_proxy", saved);
        }
        QCOMPARE(ended.at(0).at(0).toBool(), true);
        QCOMPARE(window.windowTitle(), QString::fromStdString(SampleCaption(Quote())));
        const auto requests = proxy.requests();
        QCOMPARE(requests.size(), std::size_t(1));
        QCOMPARE(requests[0].target, std::string("http://quotes.example/list=sz002066"));
        QCOMPARE(requests[0].header("Referer"), std::string("https://finance.sina.com.cn/"));
    }
};

QTEST_MAIN(TlsExchangeTest)
#include "tls_exchange_test.moc"
