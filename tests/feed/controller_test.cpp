// The refresh cycle driven through the real window against the scripted server.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "links/VendorLinks.h"
#include "app/WindowFeed.h"
#include "tests/support/WindowChild.h"
#include "tools/test-server/ScriptedServer.h"
#include "window/gkMain.h"

using namespace std::chrono_literals;
using duvanto::testing::child;
using duvanto::testing::SampleCaption;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;

namespace {

class RecordingOpener final : public duvanto::BrowserOpener {
public:
    std::vector<std::string> opened;
    std::vector<std::size_t> requestsSeen;  // requests the server had when each page opened
    const ScriptedServer* server = nullptr;

    void OpenInBrowser(const std::string& address) override {
        opened.push_back(address);
        requestsSeen.push_back(server ? server->requestCount() : 0);
    }
};

duvanto::testing::SampleQuote Quote(const std::string& time = "14:03:12") {
    duvanto::testing::SampleQuote q;
    q.name = "瑞泰科技";
    q.date = "2026-12-22";
    q.time = time;
    return q;
}

std::string Body(const duvanto::testing::SampleQuote& q) {
    return duvanto::testing::SampleStatementGbk(q);
}

}  // namespace

class ControllerTest final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<RecordingOpener> opener;
    std::unique_ptr<duvanto::WindowFeed> fed;
    duvanto::gkMain* window = nullptr;
    std::unique_ptr<QSignalSpy> ended;

    void makeWindow(std::string base, std::chrono::milliseconds interval = 100ms,
                    std::chrono::milliseconds timeout = 5000ms) {
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = std::move(base);
        settings.pollInterval = interval;
        settings.requestTimeout = timeout;
        fed = std::make_unique<duvanto::WindowFeed>(settings, opener.get());
        window = &fed->window();
        window->show();
        ended = std::make_unique<QSignalSpy>(&fed->controller(),
                                             &duvanto::RefreshController::refreshEnded);
    }
    QString text(const char* name) { return child<QLabel>(*window, name)->text(); }
    void start() { QTest::mouseClick(child<QPushButton>(*window, "Command1"), Qt::LeftButton); }
    void stop() { QTest::mouseClick(child<QPushButton>(*window, "Command2"), Qt::LeftButton); }

private Q_SLOTS:
    void init() {
        server = std::make_unique<ScriptedServer>();
        opener = std::make_unique<RecordingOpener>();
        opener->server = server.get();
    }
    void cleanup() {
        ended.reset();
        window = nullptr;
        fed.reset();
        server.reset();
        opener.reset();
    }

    void requestOnTheWire() {
        server->setDefault(ScriptedResponse::record(Body(Quote())));
        makeWindow(server->base(), 10s);
        child<QLineEdit>(*window, "Text3_0")->setText(QStringLiteral("  600000 "));
        QTest::mouseClick(child<QRadioButton>(*window, "Option1_0"), Qt::LeftButton);
        start();
        QTRY_COMPARE(ended->count(), 1);
        const auto requests = server->requests();
        QCOMPARE(requests.size(), std::size_t(1));
        const auto& r = requests.front();
        QCOMPARE(r.method, std::string("POST"));
        QCOMPARE(r.target, std::string("/list=sh600000"));
        QCOMPARE(r.header("accept-language"), std::string("zh-cn"));
        QCOMPARE(r.header("accept"), std::string("text/html"));
        QCOMPARE(r.header("content-type"), std::string("application/x-www-form-urlencoded"));
        QCOMPARE(r.header("referer"), std::string("https://finance.sina.com.cn/"));
        QVERIFY(r.body.empty());
        QCOMPARE(fed->controller().stockSymbol(), std::string("sh600000"));
    }

    void codeBoxCannotChangeTheRequest() {
        makeWindow(server->base(), 10s);
        child<QLineEdit>(*window, "Text3_0")
            ->setText(QString::fromUtf8("00 2066/../x?a=1#f\r\nX: y平安"));
        start();
        QTRY_COMPARE(ended->count(), 1);
        const auto requests = server->requests();
        QCOMPARE(requests.size(), std::size_t(1));
        QCOMPARE(requests[0].target,
                 std::string("/list=sz00%202066%2F..%2Fx%3Fa%3D1%23f%0D%0AX%3A%20y%E5%B9%B3%E5%AE%89"));
        QVERIFY(!requests[0].hasHeader("X"));
    }

    void startShowsCaptionThenPolls() {
        server->enqueue(ScriptedResponse::record(Body(Quote("14:03:12"))));
        server->setDefault(ScriptedResponse::record(Body(Quote("14:03:15"))));
        makeWindow(server->base(), 100ms);
        QCOMPARE(window->windowTitle(), QStringLiteral("Duvanto"));
        QVERIFY(!fed->controller().Timer1().isActive());
        start();
        QVERIFY(!child<QPushButton>(*window, "Command1")->isEnabled());
        QTRY_COMPARE(window->windowTitle(),
                     QString::fromStdString(SampleCaption(Quote("14:03:12"))));
        QTRY_VERIFY(fed->controller().Timer1().isActive());
        QTRY_COMPARE(window->windowTitle(),
                     QString::fromStdString(SampleCaption(Quote("14:03:15"))));
        QTRY_VERIFY(server->requestCount() >= 3);
        stop();
        QVERIFY(!fed->controller().Timer1().isActive());
        QVERIFY(child<QPushButton>(*window, "Command1")->isEnabled());
        // Stop resets nothing.
        QCOMPARE(window->windowTitle(), QString::fromStdString(SampleCaption(Quote("14:03:15"))));
        const std::size_t after = server->requestCount();
        QTest::qWait(400);
        QVERIFY(server->requestCount() <= after + 1);  // at most the one already in flight
        // Stop while idle changes nothing.
        stop();
        QVERIFY(child<QPushButton>(*window, "Command1")->isEnabled());
    }

    void tickDuringRefreshDoesNothing() {
        server->setDefault(ScriptedResponse::delayed(Body(Quote()), 600ms));
        makeWindow(server->base(), 10s);
        start();
        QTRY_VERIFY(server->requestCount() >= 1);  // the event loop must run to send it
        QVERIFY(fed->controller().busy());
        fed->controller().tick();
        fed->controller().tick();
        QTRY_COMPARE(ended->count(), 1);
        QCOMPARE(server->requestCount(), std::size_t(1));
        QVERIFY(!fed->controller().busy());
        fed->controller().tick();
        QTRY_COMPARE(ended->count(), 2);
        QCOMPARE(server->requestCount(), std::size_t(2));
    }

    void unreachableServiceKeepsWindowAndTimer() {
        makeWindow("http://127.0.0.1:1/list=", 100ms);
        start();
        QTRY_VERIFY(ended->count() >= 1);
        QCOMPARE(ended->at(0).at(0).toBool(), false);
        QCOMPARE(window->windowTitle(), QStringLiteral("Duvanto"));
        QCOMPARE(text("Label1_55"), QString::fromUtf8("成交价"));
        QVERIFY(fed->controller().Timer1().isActive());
        QTRY_VERIFY(ended->count() >= 3);  // every tick tries again
        QVERIFY(!fed->controller().busy());
    }

    void codeAndMarketChangedWhilePolling() {
        server->setDefault(ScriptedResponse::record(Body(Quote())));
        makeWindow(server->base(), 100ms);
        start();
        QTRY_COMPARE(ended->count(), 1);
        child<QLineEdit>(*window, "Text3_0")->setText(QStringLiteral("600519"));
        QTest::mouseClick(child<QRadioButton>(*window, "Option1_0"), Qt::LeftButton);
        const std::size_t before = server->requestCount();
        QTRY_VERIFY(server->requestCount() >= before + 1);
        const auto requests = server->requests();
        QCOMPARE(requests.front().target, std::string("/list=sz002066"));
        QTRY_COMPARE(server->requests().back().target, std::string("/list=sh600519"));
    }

    void emptyRecordAndShortRecordLeaveTheWindow() {
        server->enqueue(ScriptedResponse::record(duvanto::testing::EmptyStatement("sz002066")));
        std::string shortRecord = "var hq_str_sz002066=\"";
        for (int i = 0; i < 31; ++i) {
            shortRecord += (i ? ",1" : "1");
        }
        shortRecord += "\";\n";
        server->enqueue(ScriptedResponse::record(shortRecord));
        makeWindow(server->base(), 10s);
        start();
        QTRY_COMPARE(ended->count(), 1);
        QCOMPARE(ended->at(0).at(0).toBool(), true);  // an empty record is a normal end
        QCOMPARE(window->windowTitle(), QStringLiteral("Duvanto"));
        QCOMPARE(text("Label1_53"), QString::fromUtf8("跌停价"));
        fed->controller().tick();
        QTRY_COMPARE(ended->count(), 2);
        QCOMPARE(ended->at(1).at(0).toBool(), false);
        QCOMPARE(window->windowTitle(), QStringLiteral("Duvanto"));
        QCOMPARE(text("Label1_55"), QString::fromUtf8("成交价"));
    }

    void stalledServerKeepsTheWindowResponsive() {
        server->setDefault(ScriptedResponse::stall());
        makeWindow(server->base(), 100ms, 800ms);
        start();
        QTRY_VERIFY(server->requestCount() >= 1);  // the event loop must run to send it
        // The event loop runs while the request hangs: Stop works at once.
        stop();
        QVERIFY(child<QPushButton>(*window, "Command1")->isEnabled());
        QVERIFY(fed->controller().busy());
        QTRY_COMPARE(ended->count(), 1);  // the time-out ends the refresh
        QCOMPARE(ended->at(0).at(0).toBool(), false);
        QVERIFY(!fed->controller().busy());
        QVERIFY(!fed->controller().Timer1().isActive());  // Stop came first
        QCOMPARE(window->windowTitle(), QStringLiteral("Duvanto"));
    }

    void closingDuringARequestIsClean() {
        server->setDefault(ScriptedResponse::stall());
        makeWindow(server->base(), 100ms);
        start();
        QTRY_VERIFY(server->requestCount() >= 1);  // the event loop must run to send it
        QVERIFY(window->close());
        QVERIFY(!fed->controller().Timer1().isActive());
        window = nullptr;
        fed.reset();  // destroys the controller with the reply aborted
        server->releaseStalled();
        QTest::qWait(200);  // any late callback would land here
        QCOMPARE(ended->count(), 0);
    }

    void startColumnsAndPromotionalPage() {
        server->setDefault(ScriptedResponse::record(Body(Quote())));
        makeWindow(server->base(), 10s);
        auto entry = [this](int k) {
            return child<QLineEdit>(*window, ("Text8_" + std::to_string(k)).c_str());
        };
        for (int k = 0; k <= 9; ++k) {
            QVERIFY(!entry(k)->isVisible());
        }
        start();
        QTRY_COMPARE(ended->count(), 1);
        QVERIFY(opener->opened.empty());
        for (int k = 0; k <= 9; ++k) {
            QCOMPARE(entry(k)->isVisible(), k < 5);
        }
        stop();
        child<QCheckBox>(*window, "Check1")->setChecked(true);
        start();
        QTRY_COMPARE(ended->count(), 2);
        QCOMPARE(opener->opened.size(), std::size_t(1));
        QCOMPARE(opener->requestsSeen[0], std::size_t(1));  // before the Start's request
        const auto& pages = duvanto::PromoPages();
        QVERIFY(std::find(pages.begin(), pages.end(), opener->opened[0]) != pages.end());
        for (int k = 0; k <= 9; ++k) {
            QVERIFY(entry(k)->isVisible());
        }
        stop();
        child<QCheckBox>(*window, "Check1")->setChecked(false);
        start();
        QTRY_COMPARE(ended->count(), 3);
        QCOMPARE(opener->opened.size(), std::size_t(1));
        for (int k = 0; k <= 9; ++k) {
            QVERIFY(entry(k)->isVisible());  // columns once shown stay shown
        }
    }

    void label1ClicksOpenTheHomePage() {
        makeWindow("http://127.0.0.1:1/list=", 10s);
        for (const char* name : {"Label1_0", "Label1_55", "Label1_36", "Label1_1", "Label1_59"}) {
            const std::size_t before = opener->opened.size();
            QTest::mouseClick(child<QLabel>(*window, name), Qt::LeftButton);
            QCOMPARE(opener->opened.size(), before + 1);
            QCOMPARE(opener->opened.back(), duvanto::VendorHomePage());
        }
        QCOMPARE(server->requestCount(), std::size_t(0));
    }

    void figuresOfARealRefresh() {
        auto q = Quote();
        server->enqueue(ScriptedResponse::record(Body(q)));
        makeWindow(server->base(), 10s);
        start();
        QTRY_COMPARE(ended->count(), 1);
        QCOMPARE(ended->at(0).at(0).toBool(), true);
        QCOMPARE(text("Label1_55"), QStringLiteral("10.100"));  // verbatim
        QCOMPARE(text("Label1_53"), QStringLiteral("12345"));   // lots
        QCOMPARE(text("Label1_28"), QStringLiteral("12345"));   // first current hand
        QCOMPARE(text("lblJIA_0"), QStringLiteral("10.09"));
        QCOMPARE(text("lblSHOU_0"), QStringLiteral("123"));
        QCOMPARE(text("Label1_36"), QStringLiteral("1"));
        QCOMPARE(text("lblBSHOU_0"), QStringLiteral("123"));
        QCOMPARE(text("Label3_0"), QStringLiteral("14:3"));
    }
};

QTEST_MAIN(ControllerTest)
#include "controller_test.moc"
