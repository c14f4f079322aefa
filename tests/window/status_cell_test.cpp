// The status cell of the real window against the scripted server: each way a refresh can fail
// gives its text and colour while the title and every designed cell stay as the refresh left
// them; a healthy answer makes it live again; a quote time that stands still (on the cell's
// test clock) makes it amber; the log says when polling starts to fail and when it recovers,
// once each.

#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "tests/support/NoBrowser.h"
#include "app/WindowFeed.h"
#include "tests/support/WindowChild.h"
#include "tools/test-server/ScriptedServer.h"
#include "window/StatusCell.h"
#include "window/gkMain.h"
#include "exchange/CurlExchange.h"

using namespace std::chrono_literals;
using duvanto::QuoteAnswer;
using duvanto::StatusCell;
using duvanto::StatusTone;
using duvanto::testing::SampleQuote;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;

namespace {

enum class Cause {
    Refused,
    Resolve,
    Timeout,
    Refusal403,
    NotAQuote,
    OtherStock,
    EmptyRecord,
    Conversion,
    NoLibrary,
    BadProxy,
};

SampleQuote At(const char* time) {
    SampleQuote q;
    q.date = "2026-12-22";
    q.time = time;
    return q;
}

std::string Gbk(const SampleQuote& q) { return duvanto::testing::SampleStatementGbk(q); }

// The title, and every label and text box but the status cell: text, colour, visibility.
QStringList Designed(const QWidget& window, bool visibility = true) {
    QStringList lines{window.windowTitle()};
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->objectName() == QStringLiteral("StatusCell"))
            continue;
        lines << label->objectName() + QLatin1Char('|') + label->text() + QLatin1Char('|') +
                     label->palette().color(QPalette::WindowText).name() + QLatin1Char('|') +
                     QString::number(visibility && label->isVisible()) + QLatin1Char('|') +
                     QString::number(label->x()) + QLatin1Char(',') + QString::number(label->y());
    }
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) {
        lines << box->objectName() + QLatin1Char('|') + box->text() + QLatin1Char('|') +
                     box->palette().color(QPalette::Text).name() + QLatin1Char('|') +
                     QString::number(visibility && box->isVisible());
    }
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        lines << button->objectName() + QLatin1Char('|') + button->text() + QLatin1Char('|') +
                     QString::number(button->isEnabled());
    }
    return lines;
}

// An exchange that answers what it was given, as the network would after a failed look-up.
class CannedExchange final : public duvanto::QuoteExchange {
public:
    explicit CannedExchange(QuoteAnswer answer) : answer_(std::move(answer)) {}
    bool send(const duvanto::QuoteRequest&) override {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT finished(answer_); }, Qt::QueuedConnection);
        return true;
    }

private:
    QuoteAnswer answer_;
};

// Log lines of our categories, as the message handler saw them.
struct Captured {
    QtMsgType type;
    QString category;
    QString message;
};
std::mutex gLogMutex;
QList<Captured> gLog;
QtMessageHandler gPrevious = nullptr;

void Capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (category.startsWith(QStringLiteral("duvanto."))) {
        std::lock_guard lock(gLogMutex);
        gLog.append({type, category, message});
        return;
    }
    if (gPrevious)
        gPrevious(type, context, message);
}

QList<Captured> TakeLog() {
    std::lock_guard lock(gLogMutex);
    QList<Captured> lines;
    lines.swap(gLog);
    return lines;
}

}  // namespace

Q_DECLARE_METATYPE(Cause)

class StatusCellTest final : public QObject {
    Q_OBJECT

private:
    duvanto::testing::NoBrowser opener;

    // The window's status cell, its today the day of the quotes below.
    static StatusCell* Cell(QWidget& window) {
        StatusCell* cell = duvanto::testing::child<StatusCell>(window, "StatusCell");
        cell->model().setToday([] { return std::string("2026-12-22"); });
        return cell;
    }
    static QColor Colour(const QLabel& label) {
        return label.palette().color(QPalette::WindowText);
    }

    // One refresh by a tick, and its outcome.
    static bool TickAndWait(duvanto::WindowFeed& fed, int timeoutMs = 10000) {
        QSignalSpy outcome(&fed.controller(), &duvanto::RefreshController::refreshOutcome);
        fed.controller().tick();
        return outcome.count() > 0 || outcome.wait(timeoutMs);
    }

    static duvanto::RefreshSettings Settings(const ScriptedServer& server) {
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server.base();
        settings.pollInterval = 1h;  // ticks come from the test only
        settings.requestTimeout = 400ms;
        return settings;
    }

private Q_SLOTS:
    void initTestCase() { gPrevious = qInstallMessageHandler(Capture); }
    void cleanupTestCase() { qInstallMessageHandler(gPrevious); }
    void init() {
        QLoggingCategory::setFilterRules(QString());
        (void)TakeLog();
    }

    // Grey before Start, while the first answer is awaited, and after Stop.
    void idleStates() {
        ScriptedServer server;
        server.enqueue(ScriptedResponse::delayed(Gbk(At("14:03:12")), 200ms));
        duvanto::WindowFeed fed(Settings(server), &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        StatusCell& cell = *Cell(window);
        QCOMPARE(cell.text(), QStringLiteral("已停止"));
        QCOMPARE(Colour(cell), StatusCell::ToneColour(StatusTone::Idle));
        QVERIFY(cell.accessibleName().isEmpty());  // screen readers read its text

        QSignalSpy outcome(&fed.controller(), &duvanto::RefreshController::refreshOutcome);
        duvanto::testing::child<QPushButton>(window, "Command1")->click();
        QCOMPARE(cell.text(), QStringLiteral("正在获取数据…"));
        QCOMPARE(Colour(cell), StatusCell::ToneColour(StatusTone::Idle));
        QVERIFY(outcome.wait(5000));
        QCOMPARE(cell.text(), QStringLiteral("实时 · 行情时间 14:03:12"));
        QCOMPARE(Colour(cell), StatusCell::ToneColour(StatusTone::Live));

        duvanto::testing::child<QPushButton>(window, "Command2")->click();
        QCOMPARE(cell.text(), QStringLiteral("已停止"));
        QCOMPARE(Colour(cell), StatusCell::ToneColour(StatusTone::Idle));
        QVERIFY(cell.toolTip().contains(QStringLiteral("行情 2026-12-22 14:03:12")));
    }

    void everyCause_data() {
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("inToolTip");
        QTest::addColumn<QString>("category");

        QTest::newRow("connection refused") << Cause::Refused << QStringLiteral("无法连接服务器")
                                            << QString() << QStringLiteral("duvanto.net");
        QTest::newRow("host not found") << Cause::Resolve << QStringLiteral("无法解析服务器地址")
                                        << QStringLiteral("Host not found")
                                        << QStringLiteral("duvanto.net");
        QTest::newRow("time-out") << Cause::Timeout << QStringLiteral("请求超时")
                                  << QStringLiteral("400 毫秒内没有收到完整应答")
                                  << QStringLiteral("duvanto.net");
        QTest::newRow("HTTP 403") << Cause::Refusal403 << QStringLiteral("服务器拒绝（HTTP 403）")
                                  << QStringLiteral("Kinsoku jikou desu!")
                                  << QStringLiteral("duvanto.net");
        QTest::newRow("an HTML page") << Cause::NotAQuote << QStringLiteral("应答不是行情数据")
                                      << QStringLiteral("运行错误 13：ParseQuote \"<html>")
                                      << QStringLiteral("duvanto.refresh");
        QTest::newRow("an answer for another stock")
            << Cause::OtherStock << QStringLiteral("应答不是行情数据")
            << QStringLiteral("应答说的是别的股票：var hq_str_sh600519=")
            << QStringLiteral("duvanto.refresh");
        QTest::newRow("empty record") << Cause::EmptyRecord
                                      << QStringLiteral("空记录：无此代码或暂无数据") << QString()
                                      << QStringLiteral("duvanto.refresh");
        QTest::newRow("trade price that does not convert")
            << Cause::Conversion << QStringLiteral("数据转换错误 13：ToDouble \"10.1x00\"")
            << QStringLiteral("运行错误 13：ToDouble \"10.1x00\"")
            << QStringLiteral("duvanto.refresh");
        // The library's name and what failed, as the loader put it.
        QTest::newRow("network library missing")
            << Cause::NoLibrary << QStringLiteral("网络库不可用")
            << QStringLiteral("libduvanto-no-curl.so.4：无法加载（") << QStringLiteral("duvanto.net");
        QTest::newRow("proxy variable that is no address")
            << Cause::BadProxy << QStringLiteral("代理设置无效")
            << QStringLiteral("环境变量 http_proxy 的值“garbage::!!”不是可用的代理地址")
            << QStringLiteral("duvanto.net");
    }

    // A live window, one failing refresh, then a healthy one.
    void everyCause() {
        QFETCH(Cause, cause);
        QFETCH(QString, shown);
        QFETCH(QString, inToolTip);
        QFETCH(QString, category);

        auto server = std::make_unique<ScriptedServer>();
        const int port = server->port();
        server->enqueue(ScriptedResponse::record(Gbk(At("14:03:12"))));
        duvanto::WindowFeed fed(Settings(*server), &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        StatusCell& cell = *Cell(window);
        QSignalSpy outcome(&fed.controller(), &duvanto::RefreshController::refreshOutcome);
        fed.controller().start();
        QVERIFY(outcome.wait(5000));
        QCOMPARE(cell.text(), QStringLiteral("实时 · 行情时间 14:03:12"));
        QCOMPARE(Colour(cell), StatusCell::ToneColour(StatusTone::Live));
        const QStringList before = Designed(window);
        QVERIFY(TakeLog().isEmpty());

        const QByteArray savedProxy = qgetenv("http_proxy");
        const QByteArray savedNoProxy = qgetenv("no_proxy");
        const QByteArray savedNoProxyUpper = qgetenv("NO_PROXY");
        auto script = [&] {
            switch (cause) {
                case Cause::NoLibrary:
                    fed.controller().setExchangeFactory([] {
                        static const duvanto::CurlLoad missing =
                            duvanto::LoadCurl("libduvanto-no-curl.so.4");
                        return std::make_unique<duvanto::CurlExchange>(
                            std::make_shared<duvanto::CurlSession>(duvanto::ExchangeLimits{},
                                                                   missing));
                    });
                    break;
                case Cause::BadProxy:
                    // Read as the poll starts: set for the tick only.
                    qputenv("http_proxy", "garbage::!!");
                    qputenv("no_proxy", "");
                    qputenv("NO_PROXY", "");
                    break;
                case Cause::Refused:
                    server.reset();
                    break;
                case Cause::Resolve:
                    fed.controller().setExchangeFactory([] {
                        QuoteAnswer answer;
                        answer.failure = QuoteAnswer::Failure::Resolve;
                        answer.detail = QStringLiteral("Host not found");
                        return std::make_unique<CannedExchange>(answer);
                    });
                    break;
                case Cause::Timeout:
                    server->enqueue(ScriptedResponse::stall(Gbk(At("14:03:15"))));
                    break;
                case Cause::Refusal403: {
                    ScriptedResponse r = ScriptedResponse::record("Kinsoku jikou desu!");
                    r.status = 403;
                    r.contentType = "text/html";
                    server->enqueue(r);
                    break;
                }
                case Cause::NotAQuote: {
                    ScriptedResponse r =
                        ScriptedResponse::record("<html><body>维护中</body></html>");
                    r.contentType = "text/html; charset=UTF-8";
                    server->enqueue(r);
                    break;
                }
                case Cause::OtherStock: {
                    SampleQuote other = At("14:03:15");
                    other.symbol = "sh600519";
                    server->enqueue(ScriptedResponse::record(Gbk(other)));
                    break;
                }
                case Cause::EmptyRecord:
                    server->enqueue(
                        ScriptedResponse::record(duvanto::testing::EmptyStatement("sz002066")));
                    break;
                case Cause::Conversion: {
                    std::string body = Gbk(At("14:03:15"));
                    body.insert(body.find(",10.100,") + 5, "x");  // the trade price, field 3
                    server->enqueue(ScriptedResponse::record(body));
                    break;
                }
            }
        };
        script();
        QVERIFY(TickAndWait(fed));
        QVERIFY2(cell.text().startsWith(QStringLiteral("刷新失败 · 数据已旧 ")), qPrintable(cell.text()));
        QCOMPARE(cell.text().section(QLatin1Char('\n'), 1), shown);
        QCOMPARE(Colour(cell), StatusCell::ToneColour(StatusTone::Failing));
        QVERIFY(cell.toolTip().contains(QStringLiteral("请求地址：") +
                                        QString::fromStdString(fed.controller().settings().quoteServiceBase) +
                                        QStringLiteral("sz002066")));
        QVERIFY(cell.toolTip().contains(QStringLiteral("最近完成的刷新：")));
        QVERIFY2(cell.toolTip().contains(inToolTip), qPrintable(cell.toolTip()));
        QCOMPARE(Designed(window), before);  // the status writes nothing the refresh writes

        // The same failure again: the cell still says so, the log has one line for both.
        if (cause != Cause::Refused)
            script();
        QVERIFY(TickAndWait(fed));
        QCOMPARE(cell.text().section(QLatin1Char('\n'), 1), shown);
        QCOMPARE(Designed(window), before);
        const QList<Captured> log = TakeLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].type, QtWarningMsg);
        QCOMPARE(log[0].category, category);
        QVERIFY(log[0].message.contains(QStringLiteral("sz002066")));
        QVERIFY(log[0].message.contains(QStringLiteral("127.0.0.1:%1/list=sz002066").arg(port)));

        // A healthy answer: live again, with the new time.
        qputenv("http_proxy", savedProxy);
        qputenv("no_proxy", savedNoProxy);
        qputenv("NO_PROXY", savedNoProxyUpper);
        if (savedProxy.isNull())
            qunsetenv("http_proxy");
        if (cause == Cause::Refused)
            server = std::make_unique<ScriptedServer>(port);
        fed.controller().setExchangeFactory(nullptr);
        server->enqueue(ScriptedResponse::record(Gbk(At("14:03:18"))));
        QVERIFY(TickAndWait(fed));
        QCOMPARE(cell.text(), QStringLiteral("实时 · 行情时间 14:03:18"));
        QCOMPARE(Colour(cell), StatusCell::ToneColour(StatusTone::Live));
        QVERIFY(cell.toolTip().contains(QStringLiteral("最近错误：")));
        QVERIFY(cell.toolTip().contains(shown.left(4)));
        const QList<Captured> recovered = TakeLog();
        QCOMPARE(recovered.size(), 1);
        QCOMPARE(recovered[0].type, QtInfoMsg);
        QCOMPARE(recovered[0].category, category);
        QVERIFY2(recovered[0].message.contains(QStringLiteral(" down, 2 polls failed")),
                 qPrintable(recovered[0].message));
        fed.controller().stop();
    }

    // A quote of another day whose time keeps moving is amber, with its date.
    void quoteOfAnotherDay() {
        ScriptedServer server;
        SampleQuote old = At("14:03:12");
        old.date = "2019-01-01";
        server.setDefault(ScriptedResponse::record(Gbk(old)));
        duvanto::WindowFeed fed(Settings(server), &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        StatusCell& cell = *Cell(window);
        QSignalSpy outcome(&fed.controller(), &duvanto::RefreshController::refreshOutcome);
        fed.controller().start();
        QVERIFY(outcome.wait(5000));
        QVERIFY2(cell.text().startsWith(QStringLiteral("行情日期 2019-01-01 · 行情时间 14:03:12\n")),
                 qPrintable(cell.text()));
        QCOMPARE(Colour(cell), StatusCell::ToneColour(StatusTone::Stale));
        fed.controller().stop();
    }

    // A code the service does not know, from the start: an empty record and no figures.
    void unknownCodeFromTheStart() {
        ScriptedServer server;  // its default answer is `var hq_str_sz000000="";`
        duvanto::WindowFeed fed(Settings(server), &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        duvanto::testing::child<QLineEdit>(window, "Text3_0")->setText(QStringLiteral("000000"));
        // Start shows the queue columns and disables itself; nothing else changes.
        const QStringList before = Designed(window, false);
        QSignalSpy outcome(&fed.controller(), &duvanto::RefreshController::refreshOutcome);
        fed.controller().start();
        QVERIFY(outcome.wait(5000));
        StatusCell& cell = *Cell(window);
        QCOMPARE(cell.text(), QStringLiteral("刷新失败 · 尚无数据\n空记录：无此代码或暂无数据"));
        QCOMPARE(Colour(cell), StatusCell::ToneColour(StatusTone::Failing));
        QVERIFY(cell.toolTip().contains(QStringLiteral("list=sz000000")));
        QStringList after = Designed(window, false);
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            if (!before[i].startsWith(QStringLiteral("Command1|")))  // Start disabled it
                QCOMPARE(after[i], before[i]);
        }
        fed.controller().stop();
    }

    // The same quote time for a minute on the cell's clock: the market is not moving; a new
    // time makes it live again. The cell ages between refreshes too.
    void quoteTimeStandingStill() {
        ScriptedServer server;
        server.setDefault(ScriptedResponse::record(Gbk(At("11:30:00"))));
        duvanto::WindowFeed fed(Settings(server), &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        StatusCell& cell = *Cell(window);
        auto now = std::chrono::steady_clock::now();
        cell.setClock([&now] { return now; });
        QSignalSpy outcome(&fed.controller(), &duvanto::RefreshController::refreshOutcome);
        fed.controller().start();
        QVERIFY(outcome.wait(5000));
        QCOMPARE(cell.text(), QStringLiteral("实时 · 行情时间 11:30:00"));
        now += 3s;
        QVERIFY(TickAndWait(fed));
        const QStringList before = Designed(window);  // as a repeated quote leaves the cells
        for (int i = 1; i < 20; ++i) {
            now += 3s;
            QVERIFY(TickAndWait(fed));
        }
        QCOMPARE(cell.text(),
                 QStringLiteral("行情未变动 · 行情时间 11:30:00\n已 1分00秒 未更新（午休、收盘或停牌）"));
        QCOMPARE(Colour(cell), StatusCell::ToneColour(StatusTone::Stale));
        now += 30s;
        QTRY_VERIFY(cell.text().contains(QStringLiteral("已 1分30秒")));  // its own ticker
        QCOMPARE(Designed(window), before);

        server.enqueue(ScriptedResponse::record(Gbk(At("13:00:03"))));
        now += 3s;
        QVERIFY(TickAndWait(fed));
        QCOMPARE(cell.text(), QStringLiteral("实时 · 行情时间 13:00:03"));
        QCOMPARE(Colour(cell), StatusCell::ToneColour(StatusTone::Live));
        fed.controller().stop();
    }

    // Many failed polls make one warning; the rules of QT_LOGGING_RULES switch it off.
    void logRateAndRules() {
        auto server = std::make_unique<ScriptedServer>();
        const int port = server->port();
        server->enqueue(ScriptedResponse::record(Gbk(At("14:03:12"))));
        duvanto::WindowFeed fed(Settings(*server), &opener);
        duvanto::gkMain& window = fed.window();
        window.show();
        QSignalSpy outcome(&fed.controller(), &duvanto::RefreshController::refreshOutcome);
        fed.controller().start();
        QVERIFY(outcome.wait(5000));
        server.reset();
        for (int i = 0; i < 12; ++i)
            QVERIFY(TickAndWait(fed));
        QList<Captured> log = TakeLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].type, QtWarningMsg);
        QCOMPARE(log[0].message.left(39), QStringLiteral("polling sz002066 fails: cannot connect "));

        server = std::make_unique<ScriptedServer>(port);
        server->setDefault(ScriptedResponse::record(Gbk(At("14:03:30"))));
        QVERIFY(TickAndWait(fed));
        log = TakeLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].type, QtInfoMsg);
        QVERIFY(log[0].message.endsWith(QStringLiteral(" down, 12 polls failed")));

        // As QT_LOGGING_RULES="duvanto.net.warning=false" would set them.
        QLoggingCategory::setFilterRules(QStringLiteral("duvanto.net.warning=false"));
        server.reset();
        QVERIFY(TickAndWait(fed));
        QVERIFY(TakeLog().isEmpty());
        QVERIFY(Cell(window)->text().contains(QStringLiteral("无法连接服务器")));
        fed.controller().stop();
    }
};

QTEST_MAIN(StatusCellTest)
#include "status_cell_test.moc"
