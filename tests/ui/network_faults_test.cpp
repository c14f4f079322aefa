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

#include "tests/support/NoBrowser.h"
#include "tools/test-server/ScriptedServer.h"
#include "ui/gkMain.h"

using namespace std::chrono_literals;
using duvanto::testing::SampleQuote;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;

namespace {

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
};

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

QString Caption(const SampleQuote& q) {
    return QString::fromUtf8("          股票名称：" + q.name + "     日期：" + q.date +
                             "   时间：" + q.time);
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

}  // namespace

Q_DECLARE_METATYPE(Fault)

class NetworkFaultsTest final : public QObject {
    Q_OBJECT

private:
    NoBrowser opener;

    template <typename T>
    static T* child(QWidget& window, const char* name) {
        T* w = window.findChild<T*>(QString::fromLatin1(name));
        if (!w) {
            qFatal("no child %s", name);
        }
        return w;
    }
    static QString text(QWidget& window, const char* name) {
        return child<QLabel>(window, name)->text();
    }

    // Queues the faulty answer, or for Refused does nothing: the port is closed.
    static void ScriptFault(ScriptedServer& server, Fault fault) {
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
            case Fault::RecordWith404: {
                // The status is not examined: a body that is a record is a record.
                ScriptedResponse r = ScriptedResponse::record(second);
                r.status = 404;
                server.enqueue(r);
                break;
            }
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

        QTest::newRow("connection refused") << Fault::Refused << 5000 << false << false;
        QTest::newRow("accepts, never answers, 800 ms time-out")
            << Fault::Stall << 800 << false << true;
        QTest::newRow("accepts, never answers, the real 5 s time-out")
            << Fault::Stall << 5000 << false << true;
        QTest::newRow("reset in the middle of the body")
            << Fault::ResetMidBody << 5000 << false << false;
        QTest::newRow("body shorter than its Content-Length")
            << Fault::ShortBody << 5000 << false << false;
        QTest::newRow("slow drip outlasting the time-out")
            << Fault::SlowDrip << 1000 << false << false;
        QTest::newRow("body over the size limit") << Fault::Oversized << 5000 << false << false;
        QTest::newRow("HTTP 403 with the refusal text")
            << Fault::Refusal403 << 5000 << false << false;
        QTest::newRow("HTTP 404 carrying a record")
            << Fault::RecordWith404 << 5000 << true << false;
        QTest::newRow("redirect, followed") << Fault::RedirectFollowed << 5000 << true << false;
        QTest::newRow("redirect loop") << Fault::RedirectLoop << 5000 << false << false;
        QTest::newRow("invalid GBK bytes in the name")
            << Fault::InvalidGbkName << 5000 << true << false;
        QTest::newRow("invalid GBK bytes in the trade price")
            << Fault::InvalidGbkPrice << 5000 << false << false;
        QTest::newRow("record with 10,000 fields")
            << Fault::TenThousandFields << 5000 << true << false;
        QTest::newRow("empty body") << Fault::EmptyBody << 5000 << false << false;
    }

    void everyFaultIsSurvived() {
        QFETCH(Fault, fault);
        QFETCH(int, timeoutMs);
        QFETCH(bool, completes);
        QFETCH(bool, stopWhileWaiting);

        auto server = std::make_unique<ScriptedServer>();
        const int port = server->port();
        server->enqueue(ScriptedResponse::record(Gbk(First())));

        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server->base();
        settings.pollInterval = 1h;  // ticks come from the test only
        settings.requestTimeout = std::chrono::milliseconds(timeoutMs);
        duvanto::gkMain window(settings, &opener);
        window.show();
        QSignalSpy ended(&window.controller(), &duvanto::RefreshController::refreshEnded);

        window.controller().Start();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toBool(), true);
        QCOMPARE(window.windowTitle(), Caption(First()));
        QVERIFY(window.controller().Timer1().isActive());
        const QStringList before = Snapshot(window);

        // The faulty exchange.
        if (fault == Fault::Refused) {
            server.reset();
        } else {
            ScriptFault(*server, fault);
        }
        QElapsedTimer clock;
        clock.start();
        window.controller().Tick();
        if (stopWhileWaiting) {
            QTRY_VERIFY(server->requestCount() >= 2);  // the event loop sends it
            // The window's thread is free while the server holds the answer: Stop works at once.
            QTest::mouseClick(child<QPushButton>(window, "Command2"), Qt::LeftButton);
            QVERIFY(child<QPushButton>(window, "Command1")->isEnabled());
            QVERIFY(!window.controller().Timer1().isActive());
            QVERIFY(window.controller().busy());
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, timeoutMs + 10000);
        QCOMPARE(ended.at(1).at(0).toBool(), completes);
        QVERIFY(!window.controller().busy());
        QCOMPARE(window.controller().Timer1().isActive(), !stopWhileWaiting);
        if (fault == Fault::Stall || fault == Fault::SlowDrip) {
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
                QCOMPARE(window.windowTitle(), Caption(Second()));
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
        window.controller().Tick();
        QTRY_COMPARE(ended.count(), 3);
        QCOMPARE(ended.at(2).at(0).toBool(), true);
        QCOMPARE(window.windowTitle(), Caption(Third()));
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
    }
};

QTEST_MAIN(NetworkFaultsTest)
#include "network_faults_test.moc"
