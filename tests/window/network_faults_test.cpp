// Every way the service or the network can fail one exchange, against the real window and the
// scripted server: a healthy refresh, the faulty one, then a healthy one again. A failed refresh
// leaves every cell, colour and the caption as they were, clears Busy and keeps the timer; the
// refresh after it shows the figures it would have shown without the fault.

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/NoBrowser.h"
#include "app/WindowFeed.h"
#include "tests/support/ProcessUsage.h"
#include "tests/support/WindowChild.h"
#include "tools/test-server/ScriptedServer.h"
#include "window/gkMain.h"

using namespace std::chrono_literals;
using duvanto::testing::ProcessCpuSeconds;
using duvanto::testing::ResidentKib;
using duvanto::testing::SampleCaption;
using duvanto::testing::SampleQuote;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;
using Failure = duvanto::QuoteAnswer::Failure;

namespace {

using duvanto::testing::child;
using duvanto::testing::NoBrowser;

enum class Fault {
    Refused,
    Stall,
    ResetMidBody,
    ShortBody,
    SlowDrip,
    Oversized,
    Refusal403,
    RecordWith404,
    RedirectFollowed,
    RedirectLoop,
    InvalidGbkName,
    InvalidGbkPrice,
    TenThousandFields,
    EmptyBody,
    EndlessHeaderLine,
    PacedHeaderLine,
    ManyHeaders,
    EndlessStatusLine,
    PacedStatusLine,
    EarlyHints,
    RecordWith400,
    RecordWith407,
    RecordWith418,
    RecordWith301NoLocation,
    RedirectTwice,
    RedirectThrice,
    RedirectOtherHost,
    DeflatedRecord,
    DeflateBomb,
    RedirectToFtp,
    RedirectToFile,
    HeadersWithinBound,
    NoStatusLine,
};

// `bytes` as a body with Content-Encoding: deflate (a zlib stream; qCompress puts four bytes of
// length before one).
ScriptedResponse Deflated(const std::string& bytes) {
    const QByteArray packed = qCompress(QByteArray::fromStdString(bytes), 9).mid(4);
    ScriptedResponse r = ScriptedResponse::record(packed.toStdString());
    r.extraHeaders = {{"Content-Encoding", "deflate"}};
    return r;
}

int StatusOf(Fault fault) {
    switch (fault) {
        case Fault::RecordWith400:
            return 400;
        case Fault::RecordWith407:
            return 407;
        case Fault::RecordWith418:
            return 418;
        case Fault::RecordWith301NoLocation:
            return 301;
        case Fault::RecordWith404:
            return 404;
        case Fault::Refusal403:
            return 403;
        default:
            return 200;
    }
}

// Three records of one stock: the second differs from the first only in its time, the third
// adds 500 shares at the best bid and 15,500 shares to the day's volume.
SampleQuote First() {
    SampleQuote q;
    q.date = "2026-12-22";
    q.time = "14:03:12";
    return q;
}
SampleQuote Second() {
    SampleQuote q = First();
    q.time = "14:03:15";
    return q;
}
SampleQuote Third() {
    SampleQuote q = First();
    q.time = "14:03:18";
    q.last = 10120;
    q.bidVolume[0] = 12800;
    q.volume = 1250000;
    return q;
}

std::string Gbk(const SampleQuote& q) {
    return duvanto::testing::SampleStatementGbk(q);
}

// Every display cell and input control by name: text, text colour and visibility, plus the
// window caption. The status cell is left out: telling the failure is its job.
QStringList Snapshot(const QWidget& window) {
    QStringList lines{window.windowTitle()};
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->objectName() == QStringLiteral("StatusCell")) {
            continue;
        }
        lines << label->objectName() + QLatin1Char('|') + label->text() + QLatin1Char('|') +
                     label->palette().color(QPalette::WindowText).name() + QLatin1Char('|') +
                     QString::number(label->isVisible());
    }
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) {
        lines << box->objectName() + QLatin1Char('|') + box->text() + QLatin1Char('|') +
                     box->palette().color(QPalette::Text).name() + QLatin1Char('|') +
                     QString::number(box->isVisible());
    }
    return lines;
}

// How a run of polls goes with one kept connection.
enum class Reuse {
    Healthy,            // every answer keeps the connection
    ClosedBetweenPolls, // the server closes it after an answer, without saying so
    HungUpOnRequest,    // the server closes it as the next request arrives
    RedirectElsewhere,  // a redirect to another host, the connection left open
    Refusal403,         // an HTTP 403, the connection left open
    TimeOut,            // no answer in time, the connection held by the server
    RedirectFollowed,   // a redirect on the same host, the connection left open
};

}  // namespace

Q_DECLARE_METATYPE(Reuse)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(duvanto::QuoteAnswer::Failure)

// A window polling a server of its own at the real interval and time-out, with every refresh's
// end and every answer kept, for the tests that feed it hostile answers after a first good one.
struct PolledWindow {
    explicit PolledWindow(duvanto::BrowserOpener& opener)
        : fed(Settings(server), &opener),
          ended(&fed.controller(), &duvanto::RefreshController::refreshEnded) {
        QObject::connect(&fed.controller(), &duvanto::RefreshController::answerReceived,
                         &window, [this](const duvanto::QuoteAnswer& a, const std::string&) {
                             answers.push_back(a);
                         });
    }
    // Starts polling; whether the first answer, the first record, completed a refresh.
    bool firstRefreshShows() {
        window.show();
        fed.controller().start();
        return QTest::qWaitFor([this] { return ended.count() == 1; }, 5000) &&
               ended.at(0).at(0).toBool();
    }
    static duvanto::RefreshSettings Settings(ScriptedServer& server) {
        server.enqueue(ScriptedResponse::record(Gbk(First())));
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server.base();
        return settings;
    }

    ScriptedServer server;
    duvanto::WindowFeed fed;
    duvanto::gkMain& window = fed.window();
    QSignalSpy ended;
    std::vector<duvanto::QuoteAnswer> answers;
};

class NetworkFaultsTest final : public QObject {
    Q_OBJECT

private:
    NoBrowser opener;

    static QString text(QWidget& window, const char* name) {
        return child<QLabel>(window, name)->text();
    }

    // Queues the faulty answer, or for Refused does nothing: the port is closed. `other` is a
    // second service, on another host name, that must never be asked.
    static void ScriptFault(ScriptedServer& server, ScriptedServer& other, Fault fault) {
        using Kind = ScriptedResponse::Kind;
        const std::string second = Gbk(Second());
        switch (fault) {
            case Fault::Refused:
                break;
            case Fault::Stall:
                server.enqueue(ScriptedResponse::stall(second));
                break;
            case Fault::ResetMidBody:
                server.enqueue(
                    ScriptedResponse::fault(ScriptedResponse::Kind::ResetMidBody, second));
                break;
            case Fault::ShortBody:
                server.enqueue(ScriptedResponse::fault(ScriptedResponse::Kind::ShortBody, second));
                break;
            case Fault::SlowDrip:
                server.enqueue(ScriptedResponse::slowDrip(second, 100ms));
                break;
            case Fault::Oversized:
                server.enqueue(ScriptedResponse::fault(ScriptedResponse::Kind::Oversized, second));
                break;
            case Fault::Refusal403: {
                // What the service answers a request it refuses.
                ScriptedResponse r = ScriptedResponse::record("Kinsoku jikou desu!");
                r.status = 403;
                r.contentType = "text/html";
                server.enqueue(r);
                break;
            }
            case Fault::RecordWith404:
            case Fault::RecordWith400:
            case Fault::RecordWith407:
            case Fault::RecordWith418:
            case Fault::RecordWith301NoLocation: {
                // The status is not examined: a body that is a record is a record.
                ScriptedResponse r = ScriptedResponse::record(second);
                r.status = StatusOf(fault);
                server.enqueue(r);
                break;
            }
            case Fault::EndlessHeaderLine:
                server.enqueue(ScriptedResponse::endless(Kind::EndlessHeaderLine));
                break;
            case Fault::PacedHeaderLine:
                server.enqueue(ScriptedResponse::endless(Kind::EndlessHeaderLine, 50ms));
                break;
            case Fault::ManyHeaders:
                server.enqueue(ScriptedResponse::fault(Kind::ManyHeaders, second));
                break;
            case Fault::NoStatusLine:
                // The record alone, as an HTTP/0.9 server would send it.
                server.enqueue(ScriptedResponse::fault(Kind::BareBody, second));
                break;
            case Fault::HeadersWithinBound: {
                // 4,000 header lines of 11 or 12 bytes: about 46 KiB, under the 64 KiB bound.
                ScriptedResponse r = ScriptedResponse::fault(Kind::ManyHeaders, second);
                r.headerCount = 4000;
                server.enqueue(r);
                break;
            }
            case Fault::EndlessStatusLine:
                server.enqueue(ScriptedResponse::endless(Kind::EndlessStatusLine));
                break;
            case Fault::PacedStatusLine:
                server.enqueue(ScriptedResponse::endless(Kind::EndlessStatusLine, 50ms));
                break;
            case Fault::EarlyHints:
                server.enqueue(ScriptedResponse::fault(Kind::EarlyHints, second));
                break;
            case Fault::RedirectTwice:
                server.enqueue(ScriptedResponse::redirect(server.base() + "sz002066?hop=1"));
                server.enqueue(ScriptedResponse::redirect("/list=sz002066?hop=2"));
                server.enqueue(ScriptedResponse::record(second));
                break;
            case Fault::RedirectThrice:
                for (int hop = 1; hop <= 3; ++hop) {
                    server.enqueue(ScriptedResponse::redirect(server.base() + "sz002066"));
                }
                break;
            case Fault::RedirectToFtp:
                server.enqueue(ScriptedResponse::redirect(
                    "ftp://127.0.0.1:" + std::to_string(server.port()) + "/list=sz002066"));
                break;
            case Fault::RedirectToFile:
                server.enqueue(ScriptedResponse::redirect("file:///etc/hostname"));
                break;
            case Fault::DeflatedRecord:
                server.enqueue(Deflated(second));
                break;
            case Fault::DeflateBomb:
                // A few KiB on the wire, 4 MiB once inflated.
                server.enqueue(Deflated(second + std::string(4 << 20, ' ')));
                break;
            case Fault::RedirectOtherHost:
                // The same machine under another name is another host.
                server.enqueue(ScriptedResponse::redirect(
                    "http://localhost:" + std::to_string(other.port()) + "/list=sz002066"));
                other.setDefault(ScriptedResponse::record(second));
                break;
            case Fault::RedirectFollowed:
                server.enqueue(ScriptedResponse::redirect(server.base() + "sz002066"));
                server.enqueue(ScriptedResponse::record(second));
                break;
            case Fault::RedirectLoop:
                server.setDefault(ScriptedResponse::redirect(server.base() + "sz002066"));
                break;
            case Fault::InvalidGbkName: {
                // Bytes that are no GBK in place of the name; the rest of the record is sound.
                SampleQuote q = Second();
                q.name.clear();
                std::string body = Gbk(q);
                body.insert(body.find('"') + 1, "\xFF\x81\x20\x80");
                server.enqueue(ScriptedResponse::record(body));
                break;
            }
            case Fault::InvalidGbkPrice: {
                std::string body = Gbk(Second());
                const std::size_t trade = body.find(",10.100,");  // field 3, before field 7
                body.insert(trade + 5, "\xFF");
                server.enqueue(ScriptedResponse::record(body));
                break;
            }
            case Fault::TenThousandFields: {
                std::string record = duvanto::testing::SampleRecordText(Second());
                for (int i = 33; i < 10000; ++i) {
                    record += ",0";
                }
                server.enqueue(ScriptedResponse::record(
                    duvanto::testing::Utf8ToGbk("var hq_str_sz002066=\"" + record + "\";\n")));
                break;
            }
            case Fault::EmptyBody:
                server.enqueue(ScriptedResponse::record(""));
                break;
        }
    }

private Q_SLOTS:
    void everyFaultIsSurvived_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<bool>("stopWhileWaiting");
        QTest::addColumn<Failure>("cause");  // of the faulty exchange; None: an answer

        const Failure answer = Failure::None;
        QTest::newRow("connection refused")
            << Fault::Refused << 5000 << false << false << Failure::Connect;
        QTest::newRow("accepts, never answers, 800 ms time-out")
            << Fault::Stall << 800 << false << true << Failure::Timeout;
        QTest::newRow("accepts, never answers, the real 5 s time-out")
            << Fault::Stall << 5000 << false << true << Failure::Timeout;
        QTest::newRow("reset in the middle of the body")
            << Fault::ResetMidBody << 5000 << false << false << Failure::Broken;
        QTest::newRow("body shorter than its Content-Length")
            << Fault::ShortBody << 5000 << false << false << Failure::Broken;
        QTest::newRow("slow drip outlasting the time-out")
            << Fault::SlowDrip << 1000 << false << false << Failure::Timeout;
        QTest::newRow("body over the size limit")
            << Fault::Oversized << 5000 << false << false << Failure::TooLarge;
        QTest::newRow("HTTP 403 with the refusal text")
            << Fault::Refusal403 << 5000 << false << false << answer;
        QTest::newRow("HTTP 404 carrying a record")
            << Fault::RecordWith404 << 5000 << true << false << answer;
        QTest::newRow("HTTP 400 carrying a record")
            << Fault::RecordWith400 << 5000 << true << false << answer;
        QTest::newRow("HTTP 407 carrying a record")
            << Fault::RecordWith407 << 5000 << true << false << answer;
        QTest::newRow("HTTP 418 carrying a record")
            << Fault::RecordWith418 << 5000 << true << false << answer;
        QTest::newRow("HTTP 301 without Location carrying a record")
            << Fault::RecordWith301NoLocation << 5000 << true << false << answer;
        QTest::newRow("103 Early Hints, then the record")
            << Fault::EarlyHints << 5000 << true << false << answer;
        QTest::newRow("redirect on the same host, followed")
            << Fault::RedirectFollowed << 5000 << true << false << answer;
        QTest::newRow("two redirects on the same host, followed")
            << Fault::RedirectTwice << 5000 << true << false << answer;
        QTest::newRow("three redirects on the same host")
            << Fault::RedirectThrice << 5000 << false << false << Failure::Redirect;
        QTest::newRow("redirect loop")
            << Fault::RedirectLoop << 5000 << false << false << Failure::Redirect;
        QTest::newRow("redirect to another host")
            << Fault::RedirectOtherHost << 5000 << false << false << Failure::Redirect;
        QTest::newRow("redirect to ftp on the same host")
            << Fault::RedirectToFtp << 5000 << false << false << Failure::Redirect;
        QTest::newRow("redirect to a local file")
            << Fault::RedirectToFile << 5000 << false << false << Failure::Redirect;
        QTest::newRow("record sent deflated")
            << Fault::DeflatedRecord << 5000 << true << false << answer;
        QTest::newRow("deflated body inflating past the size limit")
            << Fault::DeflateBomb << 5000 << false << false << Failure::TooLarge;
        QTest::newRow("header line that never ends")
            << Fault::EndlessHeaderLine << 5000 << false << false << Failure::TooLarge;
        QTest::newRow("header line that never ends, dripping past the time-out")
            << Fault::PacedHeaderLine << 1000 << false << false << Failure::Timeout;
        QTest::newRow("a record without a status line")
            << Fault::NoStatusLine << 5000 << false << false << Failure::Broken;
        QTest::newRow("46 KiB of headers")
            << Fault::HeadersWithinBound << 5000 << true << false << answer;
        QTest::newRow("200,000 small headers")
            << Fault::ManyHeaders << 5000 << false << false << Failure::TooLarge;
        QTest::newRow("status line that never ends")
            << Fault::EndlessStatusLine << 5000 << false << false << Failure::TooLarge;
        QTest::newRow("status line that never ends, dripping past the time-out")
            << Fault::PacedStatusLine << 1000 << false << false << Failure::Timeout;
        QTest::newRow("invalid GBK bytes in the name")
            << Fault::InvalidGbkName << 5000 << true << false << answer;
        QTest::newRow("invalid GBK bytes in the trade price")
            << Fault::InvalidGbkPrice << 5000 << false << false << answer;
        QTest::newRow("record with 10,000 fields")
            << Fault::TenThousandFields << 5000 << true << false << answer;
        QTest::newRow("empty body") << Fault::EmptyBody << 5000 << false << false << answer;
    }

    void everyFaultIsSurvived() {
        QFETCH(Fault, fault);
        QFETCH(int, timeoutMs);
        QFETCH(bool, completes);
        QFETCH(bool, stopWhileWaiting);
        QFETCH(Failure, cause);

        auto server = std::make_unique<ScriptedServer>();
        ScriptedServer other;
        const int port = server->port();
        server->enqueue(ScriptedResponse::record(Gbk(First())));

        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server->base();
        settings.pollInterval = 1h;  // ticks come from the test only
        settings.requestTimeout = std::chrono::milliseconds(timeoutMs);
        duvanto::WindowFeed fed(settings, &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        QSignalSpy ended(&fed.controller(), &duvanto::RefreshController::refreshEnded);
        std::vector<duvanto::QuoteAnswer> answers;
        connect(&fed.controller(), &duvanto::RefreshController::answerReceived, this,
                [&](const duvanto::QuoteAnswer& a, const std::string&) { answers.push_back(a); });

        fed.controller().start();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toBool(), true);
        QCOMPARE(window.windowTitle(), QString::fromStdString(SampleCaption(First())));
        QVERIFY(fed.controller().Timer1().isActive());
        const QStringList before = Snapshot(window);

        // The faulty exchange.
        if (fault == Fault::Refused) {
            server.reset();
        } else {
            ScriptFault(*server, other, fault);
        }
        QElapsedTimer clock;
        clock.start();
        fed.controller().tick();
        if (stopWhileWaiting) {
            QTRY_VERIFY(server->requestCount() >= 2);  // the event loop sends it
            // The window's thread is free while the server holds the answer: Stop works at once.
            QTest::mouseClick(child<QPushButton>(window, "Command2"), Qt::LeftButton);
            QVERIFY(child<QPushButton>(window, "Command1")->isEnabled());
            QVERIFY(!fed.controller().Timer1().isActive());
            QVERIFY(fed.controller().busy());
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, timeoutMs + 10000);
        QCOMPARE(ended.at(1).at(0).toBool(), completes);
        QVERIFY(!fed.controller().busy());
        QCOMPARE(fed.controller().Timer1().isActive(), !stopWhileWaiting);
        QCOMPARE(answers.size(), std::size_t(2));
        QCOMPARE(answers[1].failure, cause);
        if (cause == Failure::None) {
            QCOMPARE(answers[1].status, StatusOf(fault));
        }
        QCOMPARE(other.requestCount(), std::size_t(0));
        if (fault == Fault::Stall || fault == Fault::SlowDrip || fault == Fault::PacedHeaderLine ||
            fault == Fault::PacedStatusLine) {
            // The server still holds (or is still dripping) the answer: the time-out ended it.
            QVERIFY(clock.elapsed() >= timeoutMs * 9 / 10);
        }

        if (completes) {
            if (fault == Fault::InvalidGbkName) {
                const QString title = window.windowTitle();
                QVERIFY(title.startsWith(QString::fromUtf8("          股票名称：")));
                QVERIFY(title.contains(QChar(0xFFFD)));
                QVERIFY(
                    title.endsWith(QString::fromUtf8("     日期：2026-12-22   时间：14:03:15")));
            } else {
                QCOMPARE(window.windowTitle(), QString::fromStdString(SampleCaption(Second())));
            }
        } else {
            QCOMPARE(Snapshot(window), before);
        }

        // The next tick, against a healthy answer.
        if (fault == Fault::Refused) {
            server = std::make_unique<ScriptedServer>(port);
        }
        server->setDefault(ScriptedResponse::record(duvanto::testing::EmptyStatement("sz002066")));
        server->enqueue(ScriptedResponse::record(Gbk(Third())));
        fed.controller().tick();
        QTRY_COMPARE(ended.count(), 3);
        QCOMPARE(ended.at(2).at(0).toBool(), true);
        QCOMPARE(window.windowTitle(), QString::fromStdString(SampleCaption(Third())));
        QCOMPARE(text(window, "Label1_55"), QStringLiteral("10.120"));
        QCOMPARE(text(window, "Label1_53"), QStringLiteral("12500"));
        // Lots since the first refresh's 12345: the faulty one left no volume behind.
        QCOMPARE(text(window, "Label1_28"), QStringLiteral("155"));
        QCOMPARE(text(window, "lblSHOU_0"), QStringLiteral("128"));
        QCOMPARE(text(window, "lblzjSHOU_0"), QStringLiteral("5"));
        // Best bid queue: the first refresh's 12300 shares, then the 500 that joined.
        QCOMPARE(text(window, "Label1_36"), QStringLiteral("2"));
        QCOMPARE(text(window, "lblBSHOU_0"), QStringLiteral("123"));
        QCOMPARE(text(window, "lblBSHOU_1"), QStringLiteral("5"));
        QCOMPARE(text(window, "Label3_1"), QStringLiteral("14:3"));
        QCOMPARE(text(window, "Label1_37"), QStringLiteral("1"));

        // A failed exchange drops its connection: the next poll is asked on a new one.
        if (cause != Failure::None && fault != Fault::Refused) {
            const auto requests = server->requests();
            QVERIFY(requests.size() >= 3);
            for (std::size_t i = 0; i + 1 < requests.size(); ++i) {
                QVERIFY(requests[i].connection != requests.back().connection);
            }
        }
    }

    // Consecutive polls share one connection, counted at the server; whatever goes wrong with
    // a poll (a refusal and a redirect included) drops it and the next poll connects afresh;
    // a server that ends a kept connection costs no failed poll.
    void keptConnection_data() {
        QTest::addColumn<Reuse>("reuse");
        QTest::addColumn<QList<bool>>("completed");  // each poll
        QTest::addColumn<QList<int>>("connections");  // of each request, as they came
        QTest::newRow("healthy polls") << Reuse::Healthy << QList<bool>{true, true, true}
                                       << QList<int>{1, 1, 1};
        QTest::newRow("closed by the server between polls")
            << Reuse::ClosedBetweenPolls << QList<bool>{true, true, true} << QList<int>{1, 2, 2};
        QTest::newRow("closed by the server as the request comes")
            << Reuse::HungUpOnRequest << QList<bool>{true, true, true} << QList<int>{1, 1, 2, 2};
        QTest::newRow("redirect to another host")
            << Reuse::RedirectElsewhere << QList<bool>{true, false, true} << QList<int>{1, 1, 2};
        QTest::newRow("HTTP 403") << Reuse::Refusal403 << QList<bool>{true, false, true}
                                  << QList<int>{1, 1, 2};
        QTest::newRow("time-out") << Reuse::TimeOut << QList<bool>{true, false, true}
                                  << QList<int>{1, 1, 2};
        QTest::newRow("redirect on the same host, followed")
            << Reuse::RedirectFollowed << QList<bool>{true, true, true} << QList<int>{1, 1, 2, 3};
    }

    void keptConnection() {
        QFETCH(Reuse, reuse);
        QFETCH(QList<bool>, completed);
        QFETCH(QList<int>, connections);
        using Kind = ScriptedResponse::Kind;
        ScriptedServer server;
        const ScriptedResponse first = ScriptedResponse::record(Gbk(First()));
        const ScriptedResponse second = ScriptedResponse::record(Gbk(Second()));
        const ScriptedResponse third = ScriptedResponse::record(Gbk(Third()));
        switch (reuse) {
            case Reuse::Healthy:
                server.enqueue(first);
                server.enqueue(second);
                break;
            case Reuse::ClosedBetweenPolls: {
                ScriptedResponse quiet = ScriptedResponse::fault(Kind::CloseQuietly, Gbk(First()));
                server.enqueue(quiet);
                server.enqueue(second);
                break;
            }
            case Reuse::HungUpOnRequest:
                server.enqueue(first);
                server.enqueue(ScriptedResponse::fault(Kind::HangUp));
                server.enqueue(second);
                break;
            case Reuse::RedirectElsewhere:
            case Reuse::RedirectFollowed: {
                server.enqueue(first);
                const std::string host =
                    reuse == Reuse::RedirectFollowed ? "127.0.0.1" : "localhost";
                ScriptedResponse hop = ScriptedResponse::redirect(
                    "http://" + host + ":" + std::to_string(server.port()) + "/list=sz002066");
                hop.keepOpen = true;
                server.enqueue(hop);
                if (reuse == Reuse::RedirectFollowed) {
                    server.enqueue(second);
                }
                break;
            }
            case Reuse::Refusal403: {
                server.enqueue(first);
                ScriptedResponse refusal = ScriptedResponse::record("Kinsoku jikou desu!");
                refusal.status = 403;
                server.enqueue(refusal);
                break;
            }
            case Reuse::TimeOut:
                server.enqueue(first);
                server.enqueue(ScriptedResponse::stall(Gbk(Second())));
                break;
        }
        server.enqueue(third);

        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server.base();
        settings.pollInterval = 1h;
        settings.requestTimeout = 800ms;
        duvanto::WindowFeed fed(settings, &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        QSignalSpy ended(&fed.controller(), &duvanto::RefreshController::refreshEnded);
        fed.controller().start();
        for (int poll = 0; poll < completed.size(); ++poll) {
            if (poll > 0) {
                fed.controller().tick();
            }
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), poll + 1, 5000);
            QCOMPARE(ended.at(poll).at(0).toBool(), completed[poll]);
        }
        QCOMPARE(window.windowTitle(), QString::fromStdString(SampleCaption(Third())));
        QList<int> seen;
        for (const auto& request : server.requests()) {
            seen << static_cast<int>(request.connection);
        }
        QCOMPARE(seen, connections);
        QCOMPARE(server.connectionCount(), static_cast<std::size_t>(connections.back()));
    }

    // A server may send headers without end, flat out or a byte at a time, for poll after
    // poll. At the real poll interval and time-out every exchange still ends on its own bound,
    // and the process stays near idle with flat memory while it happens.
    void hostileHeadsKeepTheProgramIdle() {
        using Kind = ScriptedResponse::Kind;
        PolledWindow polled(opener);
        QVERIFY(polled.firstRefreshShows());
        ScriptedServer& server = polled.server;
        duvanto::gkMain& window = polled.window;
        QSignalSpy& ended = polled.ended;
        const std::vector<duvanto::QuoteAnswer>& answers = polled.answers;
        const QStringList shown = Snapshot(window);

        const struct {
            ScriptedResponse response;
            Failure cause;
        } rounds[] = {
            {ScriptedResponse::endless(Kind::EndlessHeaderLine), Failure::TooLarge},
            {ScriptedResponse::fault(Kind::ManyHeaders, Gbk(Second())), Failure::TooLarge},
            {ScriptedResponse::endless(Kind::EndlessStatusLine), Failure::TooLarge},
            {ScriptedResponse::endless(Kind::EndlessHeaderLine, 20ms), Failure::Timeout},
            {ScriptedResponse::endless(Kind::EndlessHeaderLine), Failure::TooLarge},
            {ScriptedResponse::endless(Kind::EndlessStatusLine, 20ms), Failure::Timeout},
            {ScriptedResponse::fault(Kind::ManyHeaders, Gbk(Second())), Failure::TooLarge},
            {ScriptedResponse::endless(Kind::EndlessStatusLine), Failure::TooLarge},
        };
        for (const auto& round : rounds) {
            server.enqueue(round.response);
        }
        const double cpuBefore = ProcessCpuSeconds();
        const long rssBefore = ResidentKib();
        QElapsedTimer wall;
        wall.start();
        const int hostile = static_cast<int>(std::size(rounds));
        // 1.5 s a poll, 5 s more for each that times out; the wait is bounded well beyond.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1 + hostile, 60000);
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        const double seconds = wall.elapsed() / 1000.0;
        const long rssGrowth = ResidentKib() - rssBefore;
        qInfo(
            "%d hostile polls in %.1f s: %.3f s of CPU (%.2f %% of one core), resident "
            "memory %+ld KiB",
            hostile, seconds, cpu, 100 * cpu / seconds, rssGrowth);

        for (int i = 0; i < hostile; ++i) {
            QCOMPARE(ended.at(1 + i).at(0).toBool(), false);
            QCOMPARE(answers[static_cast<std::size_t>(1 + i)].failure, rounds[i].cause);
        }
        QCOMPARE(Snapshot(window), shown);
        // Generous: an exchange that spins takes a whole core, a leak grows by megabytes.
        QVERIFY2(cpu / seconds < 0.10, qPrintable(QString::number(cpu / seconds)));
        // Under AddressSanitizer freed memory waits in quarantine: resident size says nothing.
        if (!duvanto::testing::kAddressSanitizer) {
            QVERIFY2(rssGrowth < 16 * 1024, qPrintable(QString::number(rssGrowth)));
        }

        // Each of those connections was dropped: the next poll is answered on a new one.
        server.setDefault(ScriptedResponse::record(Gbk(Third())));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2 + hostile, 5000);
        QCOMPARE(ended.at(1 + hostile).at(0).toBool(), true);
        QCOMPARE(window.windowTitle(), QString::fromStdString(SampleCaption(Third())));
        const auto requests = server.requests();
        for (std::size_t i = 0; i + 1 < requests.size(); ++i) {
            QVERIFY(requests[i].connection != requests.back().connection);
        }
    }

    // A server that sends a body of one-byte chunks as fast as it can, poll after poll, at the
    // real interval and time-out: each poll ends on a bound and costs the process little.
    void endlessChunksKeepTheProgramIdle() {
        using Kind = ScriptedResponse::Kind;
        PolledWindow polled(opener);
        QVERIFY(polled.firstRefreshShows());
        ScriptedServer& server = polled.server;
        duvanto::gkMain& window = polled.window;
        QSignalSpy& ended = polled.ended;
        const std::vector<duvanto::QuoteAnswer>& answers = polled.answers;
        const QStringList shown = Snapshot(window);
        const int hostile = 3;
        for (int i = 0; i < hostile; ++i) {
            server.enqueue(ScriptedResponse::endless(Kind::EndlessChunks));
        }
        server.setDefault(ScriptedResponse::record(Gbk(Third())));
        const double cpuBefore = ProcessCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1 + hostile, 30000);
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        const double seconds = wall.elapsed() / 1000.0;
        qInfo("%d polls of endless one-byte chunks in %.1f s: %.3f s of CPU (%.2f %% of one core)",
              hostile, seconds, cpu, 100 * cpu / seconds);
        for (int i = 1; i <= hostile; ++i) {
            QCOMPARE(ended.at(i).at(0).toBool(), false);
            const Failure cause = answers[static_cast<std::size_t>(i)].failure;
            QVERIFY2(cause == Failure::TooLarge || cause == Failure::Timeout,
                     qPrintable(answers[static_cast<std::size_t>(i)].detail));
        }
        QCOMPARE(Snapshot(window), shown);
        // Generous, as above: an exchange that spins on the chunks takes half a core.
        QVERIFY2(cpu / seconds < 0.10, qPrintable(QString::number(cpu / seconds)));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2 + hostile, 5000);
        QCOMPARE(window.windowTitle(), QString::fromStdString(SampleCaption(Third())));
    }

    // Closing the window while a server sends headers without end, flat out or dripping,
    // takes no longer than closing it at rest.
    void closingDuringEndlessHeadersIsPrompt_data() {
        QTest::addColumn<int>("paceMs");
        QTest::newRow("flat out") << 0;
        QTest::newRow("a byte every 20 ms") << 20;
    }

    void closingDuringEndlessHeadersIsPrompt() {
        QFETCH(int, paceMs);
        ScriptedServer server;
        server.enqueue(ScriptedResponse::record(Gbk(First())));
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server.base();
        settings.pollInterval = 1h;
        auto fed = std::make_unique<duvanto::WindowFeed>(settings, &opener);
        duvanto::gkMain* window = &fed->window();
        window->show();
        QSignalSpy ended(&fed->controller(), &duvanto::RefreshController::refreshEnded);
        fed->controller().start();
        QTRY_COMPARE(ended.count(), 1);
        server.enqueue(ScriptedResponse::endless(ScriptedResponse::Kind::EndlessHeaderLine,
                                                 std::chrono::milliseconds(paceMs)));
        fed->controller().tick();
        QTRY_VERIFY(server.requestCount() >= 2);
        QTest::qWait(300);  // headers are coming in
        if (paceMs > 0) {
            QVERIFY(fed->controller().busy());
        }
        QElapsedTimer clock;
        clock.start();
        window = nullptr;
        fed.reset();
        const qint64 took = clock.elapsed();
        qInfo("window closed in %lld ms", static_cast<long long>(took));
        QVERIFY2(took < 500, qPrintable(QString::number(took)));
    }

    // Cookies the service sets are never sent back, neither on the next poll nor on a
    // redirect within one exchange.
    void noCookieIsKept() {
        ScriptedServer server;
        ScriptedResponse first = ScriptedResponse::record(Gbk(First()));
        first.extraHeaders = {{"Set-Cookie", "sid=abc; Path=/"},
                              {"Set-Cookie", "U_TRS1=x; Path=/; Domain=127.0.0.1"}};
        server.enqueue(first);
        ScriptedResponse hop = ScriptedResponse::redirect(server.base() + "sz002066");
        hop.extraHeaders = {{"Set-Cookie", "hop=1; Path=/"}};
        server.enqueue(hop);
        server.enqueue(ScriptedResponse::record(Gbk(Second())));
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server.base();
        settings.pollInterval = 1h;
        duvanto::WindowFeed fed(settings, &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        QSignalSpy ended(&fed.controller(), &duvanto::RefreshController::refreshEnded);
        fed.controller().start();
        QTRY_COMPARE(ended.count(), 1);
        fed.controller().tick();
        QTRY_COMPARE(ended.count(), 2);
        QCOMPARE(ended.at(1).at(0).toBool(), true);
        QCOMPARE(window.windowTitle(), QString::fromStdString(SampleCaption(Second())));
        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(3));
        for (const auto& r : requests) {
            QVERIFY2(!r.hasHeader("Cookie"), r.header("Cookie").c_str());
        }
    }
};

QTEST_MAIN(NetworkFaultsTest)
#include "network_faults_test.moc"
