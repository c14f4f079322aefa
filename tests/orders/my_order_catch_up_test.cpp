// 我的委托 placed at an earlier time of the day, through the program as main() builds it: the
// order is run through today's recording of the stock and stands where an order placed live at
// that time stands; a time the recording does not cover, and a damaged recording, are refused
// with a message and nothing is placed.

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/Program.h"
#include "core/MyOrders.h"
#include "core/QuoteParser.h"
#include "core/RecordFile.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimRecord.h"
#include "tests/support/SimulatedDay.h"
#include "tools/test-server/ScriptedServer.h"
#include "feed/RefreshController.h"
#include "exchange/QuoteBody.h"
#include "companion/CompanionWindow.h"
#include "orders/MyOrderDialog.h"

using namespace std::chrono_literals;
using duvanto::RecordedAnswer;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;
using duvanto::testing::SimulatedDay;
using duvanto::testing::SnapshotOf;

namespace {



QString Clock(int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Where an order placed at `seconds` stands after the answers [0, n): a set of orders fed every
// answer as the window shows it, the order placed after the last quote before that time.
duvanto::MyOrder LivePlace(const std::vector<RecordedAnswer>& day, std::size_t n,
                           const duvanto::MyOrders::Placement& placement, int seconds) {
    duvanto::MyOrders live;
    std::optional<int> id;
    for (std::size_t i = 0; i < n; ++i) {
        const duvanto::QuoteSnapshot q = SnapshotOf(day[i]);
        if (!id && q.seconds >= seconds)
            id = live.place(placement);
        live.update(q);
    }
    if (!id)
        qFatal("the order was never placed");
    return *live.find(*id);
}

}  // namespace

class MyOrderCatchUpTest final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir settingsDir;
    std::unique_ptr<ScriptedServer> server;
    std::vector<RecordedAnswer> day;

    std::unique_ptr<duvanto::Program> makeProgram() {
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server->base();
        settings.pollInterval = 20ms;
        auto program = std::make_unique<duvanto::Program>(settings, nullptr,
                                                          QDBusConnection(QStringLiteral("none")));
        program->start({});
        return program;
    }
    // Serves the answers [from, to) and polls until each was shown.
    void poll(duvanto::Program& program, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            server->enqueue(ScriptedResponse::record(day[i].body));
        server->setDefault(ScriptedResponse::record(day[to - 1].body));
        QSignalSpy shown(&program.feed().controller(), &duvanto::RefreshController::quoteShown);
        program.window().pressStart();
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= static_cast<int>(to - from), 20000);
        program.window().findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        QTRY_VERIFY(!program.feed().controller().busy());
    }
    // Places a bid of `lots` at `price` in the dialog at `time`: "" when placed, else why not.
    static QString place(duvanto::Program& program, int64_t price, int lots, const QString& time) {
        auto* dialog = program.features().companion().openOrderDialog();
        dialog->side().setCurrentIndex(0);
        dialog->price().setText(QString::number(static_cast<double>(price) / 1000, 'f', 2));
        dialog->lots().setValue(lots);
        dialog->time().setText(time);
        return dialog->submit();
    }
    static void write(const QString& path, const std::vector<RecordedAnswer>& answers,
                      const QByteArray& tail = {}) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        duvanto::RecordWriter writer;
        QVERIFY(writer.open(path.toStdString()));
        for (const RecordedAnswer& a : answers) QVERIFY(writer.append(a));
        QVERIFY(writer.close());
        if (!tail.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write(tail);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(settingsDir.isValid());
        qputenv("XDG_CONFIG_HOME", (settingsDir.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (settingsDir.path() + QStringLiteral("/data")).toLocal8Bit());
        QCoreApplication::setApplicationName(QStringLiteral("duvanto-catch-up-tests"));
        day = SimulatedDay(240, 3.0, 11);  // 12 minutes
    }
    void init() {
        server = std::make_unique<ScriptedServer>();
        QSettings settings(QSettings::UserScope, QStringLiteral("duvanto-catch-up-tests"),
                           QStringLiteral("duvanto-catch-up-tests"));
        settings.clear();
        // The recordings here are the tests' own, made as the user would with 记录行情…: not
        // the program's recording by the day, which would add the live answers to them.
        settings.setValue(duvanto::review::WindowFeatures::RecordByDayKey(), false);
    }
    void cleanup() { server.reset(); }

    // The window records its own session; an order placed at a time 30 polls back then stands
    // where one placed live then would, and goes on with the live polls as that one does.
    void anOrderCaughtUpOverTheWindowsRecordingStandsWhereALiveOneWould() {
        auto program = makeProgram();
        const QString path = settingsDir.path() + QStringLiteral("/session.duvrec");
        QVERIFY(program->features().contextMenu().recordTo(path));
        poll(*program, 0, 200);
        const duvanto::QuoteSnapshot placedBefore = SnapshotOf(day[170]);
        const int at = placedBefore.seconds + 1;
        // At the best bid (which fills) and at the third (where orders mostly join and leave).
        const int64_t best = placedBefore.bid[0].price;
        const int64_t third = placedBefore.bid[2].price;
        QCOMPARE(place(*program, best, 30, Clock(at)), QString());
        QCOMPARE(place(*program, third, 30, Clock(at)), QString());
        auto& feed = program->features().companion();
        QCOMPARE(program->features().orders().myOrders().count(), 2);
        QVERIFY2(feed.openOrderDialog()->time().text().isEmpty(), "the next order is placed now");
        const auto compare = [&](std::size_t n) {
            for (int k = 0; k < 2; ++k) {
                const duvanto::MyOrder& caught = program->features().orders().myOrders().at(k);
                const duvanto::MyOrder expected =
                    LivePlace(day, n, {duvanto::BookSide::Bid, caught.price, 3'000, true}, at);
                QCOMPARE(caught.aheadShares(), expected.aheadShares());
                QCOMPARE(caught.filled, expected.filled);
                QCOMPARE(caught.state, expected.state);
            }
        };
        compare(200);
        if (QTest::currentTestFailed())
            return;
        // Both stand in their queues, neither at its front nor at the back it joined.
        for (int k = 0; k < 2; ++k) {
            const duvanto::MyOrder& o = program->features().orders().myOrders().at(k);
            QVERIFY(o.state == duvanto::OrderState::Resting && o.aheadShares() > 0);
            QVERIFY(o.aheadShares() < (k == 0 ? placedBefore.bid[0] : placedBefore.bid[2]).volume);
        }
        poll(*program, 200, 230);
        compare(230);
        feed.show();
        QVERIFY(feed.window().ordersText().contains(QStringLiteral("我的委托 买")));
        program->window().close();
    }

    // What the recording does not cover is refused, with a message, and nothing is placed.
    void aTimeTheRecordingDoesNotCoverIsRefused() {
        const auto other = SimulatedDay(120, 3.0, 11, duvanto::sim::DefaultStocks().at(1));
        const int first = SnapshotOf(day[0]).seconds;
        const int latest = SnapshotOf(day[119]).seconds;
        const int inside = SnapshotOf(day[40]).seconds + 1;
        QByteArray cut = QByteArray::fromStdString(duvanto::FormatAnswer(day[80]));
        cut.chop(40);
        struct Case {
            const char* what;
            QString time;
            std::function<void(const QString& path)> file;  // today's recording, or none
            QString says;
        };
        const std::vector<Case> cases = {
            {"no recording", Clock(inside), [](const QString& path) { QFile::remove(path); },
             QStringLiteral("没有今天的行情记录")},
            {"not a time", QStringLiteral("10:61:00"), nullptr, QStringLiteral("无效")},
            {"in the lunch break", QStringLiteral("12:00:00"), nullptr,
             QStringLiteral("不在交易时段")},
            {"later than the newest quote", Clock(latest + 60), nullptr,
             QStringLiteral("晚于最新行情时间")},
            {"another stock's recording", Clock(inside),
             [&](const QString& path) { write(path, other); },
             QStringLiteral("没有这只股票的行情")},
            {"a recording that starts after the time", Clock(inside),
             [&](const QString& path) {
                 write(path, std::vector<RecordedAnswer>(day.begin() + 60, day.begin() + 120));
             },
             QStringLiteral("开始")},
            {"a recording with a gap after the time", Clock(inside),
             [&](const QString& path) {
                 std::vector<RecordedAnswer> gapped(day.begin(), day.begin() + 50);
                 gapped.insert(gapped.end(), day.begin() + 80, day.begin() + 120);
                 write(path, gapped);
             },
             QStringLiteral("之间中断")},
            {"a recording cut short before the newest quote", Clock(inside),
             [&](const QString& path) {
                 write(path, std::vector<RecordedAnswer>(day.begin(), day.begin() + 80), cut);
             },
             QStringLiteral("记录末尾不完整")},
            {"no recording file", Clock(inside),
             [](const QString& path) {
                 QFile::remove(path);
                 QFile file(path);
                 QVERIFY(file.open(QIODevice::WriteOnly));
                 file.write("<html>not a recording</html>\n");
             },
             QStringLiteral("行情记录无法读取")},
        };
        auto program = makeProgram();
        poll(*program, 0, 120);
        const QString path = program->features().contextMenu().suggestedRecordPath();
        write(path, std::vector<RecordedAnswer>(day.begin(), day.begin() + 120));
        QVERIFY(first < inside && inside < latest);
        for (const Case& c : cases) {
            if (c.file)
                c.file(path);
            const QString why = place(*program, SnapshotOf(day[119]).bid[0].price, 10, c.time);
            QVERIFY2(why.contains(c.says),
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.what), why)));
            QCOMPARE(program->features().companion().openOrderDialog()->error(), why);
            QCOMPARE(program->features().orders().myOrders().count(), 0);
        }
        QFile::remove(path);
        program->window().close();
    }

    // A recording whose last answer was cut short while being written, with an oversized answer
    // in it (which the window failed as too large) and one the parser faults on (which the
    // refresh failed), still covers the time up to its last whole answer: the chart fills from
    // it at the first quote, and the order caught up over it stands where the live one does.
    void aDamagedRecordingIsReadAsTheWindowReadItsAnswers() {
        auto program = makeProgram();
        std::vector<RecordedAnswer> recorded(day.begin(), day.begin() + 119);
        RecordedAnswer huge = day[60];
        huge.body.assign(std::size_t{2} << 20, 'x');
        recorded.insert(recorded.begin() + 61, huge);
        RecordedAnswer faulting = day[20];
        faulting.body = "var hq_str_sz002066";  // a statement without "=": error 13
        recorded.insert(recorded.begin() + 21, faulting);
        QByteArray cut = QByteArray::fromStdString(duvanto::FormatAnswer(day[119]));
        cut.chop(25);
        const QString path = program->features().contextMenu().suggestedRecordPath();
        write(path, recorded, cut);
        poll(*program, 0, 120);
        const int at = SnapshotOf(day[100]).seconds + 1;
        const int64_t price = SnapshotOf(day[100]).bid[1].price;
        QCOMPARE(place(*program, price, 20, Clock(at)), QString());
        const duvanto::MyOrder expected =
            LivePlace(day, 120, {duvanto::BookSide::Bid, price, 2'000, true}, at);
        QVERIFY(expected.aheadShares() > 0 || expected.filled > 0);
        const duvanto::MyOrder& caught = program->features().orders().myOrders().at(0);
        QCOMPARE(caught.aheadShares(), expected.aheadShares());
        QCOMPARE(caught.filled, expected.filled);
        QFile::remove(path);
        program->window().close();
    }
};

QTEST_MAIN(MyOrderCatchUpTest)
#include "my_order_catch_up_test.moc"
