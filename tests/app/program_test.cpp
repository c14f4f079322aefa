// The program as main() puts it together (Program): the alerts' menu item and status line, the
// companion's 外盘/内盘 and the user's orders over scripted polls of the simulated market, the
// orders kept for the day (and refused from garbage), and the chart filled from today's
// recording of the stock.

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>

#include <unistd.h>
#include <memory>

#include "app/Program.h"
#include "orders/OrderStore.h"
#include "core/OuterInnerVolume.h"
#include "core/QuoteParser.h"
#include "core/RecordFile.h"
#include "core/TradingDay.h"
#include "tests/support/SimulatedDay.h"
#include "tests/support/NoBrowser.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimRecord.h"
#include "tools/test-server/ScriptedServer.h"
#include "feed/RefreshController.h"
#include "window/StatusCell.h"
#include "alerts/AlertDesk.h"
#include "alerts/AlertDialog.h"
#include "exchange/QuoteBody.h"
#include "companion/CompanionWindow.h"
#include "orders/MyOrderDialog.h"
#include "companion/QueueView.h"
#include "recording/ReplaySource.h"

using namespace std::chrono_literals;
using duvanto::RecordedAnswer;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;
using duvanto::testing::SimulatedDay;
using duvanto::testing::SnapshotOf;

namespace {



}  // namespace

class ProgramTest final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir settingsDir;
    std::unique_ptr<ScriptedServer> server;

    std::unique_ptr<duvanto::Program> makeProgram(const duvanto::StartOptions& options = {}) {
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server->base();
        settings.pollInterval = 20ms;
        auto program = std::make_unique<duvanto::Program>(settings, nullptr,
                                                          QDBusConnection(QStringLiteral("none")));
        program->start(options);
        return program;
    }
    // Polls until every queued answer was taken and shown.
    static void pollAll(duvanto::Program& program, int count) {
        QSignalSpy shown(&program.feed().controller(), &duvanto::RefreshController::quoteShown);
        program.window().pressStart();
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= count, 20000);
        program.window().findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        QTRY_VERIFY(!program.feed().controller().busy());
    }
    void enqueue(const std::vector<RecordedAnswer>& answers, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            server->enqueue(ScriptedResponse::record(answers[i].body));
        // Then the last one again: a repeat is no new interval.
        server->setDefault(ScriptedResponse::record(answers[to - 1].body));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(settingsDir.isValid());
        qputenv("XDG_CONFIG_HOME", (settingsDir.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (settingsDir.path() + QStringLiteral("/data")).toLocal8Bit());
        QCoreApplication::setApplicationName(QStringLiteral("duvanto-program-tests"));
    }
    void init() {
        server = std::make_unique<ScriptedServer>();
        // Each test's own sessions only: the day's recordings of the tests before it go.
        QDir(duvanto::review::WindowFeatures::RecordsFolder()).removeRecursively();
        QSettings(QSettings::UserScope, QStringLiteral("duvanto-program-tests"),
                  QStringLiteral("duvanto-program-tests"))
            .clear();
    }
    void cleanup() { server.reset(); }

    void theMenuItemOpensTheAlertsDialog() {
        auto program = makeProgram();
        QAction* item = program->features().contextMenu().alertsAction();
        QVERIFY(program->features().contextMenu().menu().actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("提醒…"));
        item->trigger();
        auto* dialog = program->window().findChild<duvanto::alerts::AlertDialog*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        dialog->reject();
    }

    void aPriceAlertFiresOnceAndReachesTheStatusCellsSecondLine() {
        const auto day = SimulatedDay(30);
        // A line the day crosses upwards between two polls.
        int64_t low = SnapshotOf(day[0]).last, high = low;
        for (const auto& a : day) high = std::max(high, SnapshotOf(a).last);
        QVERIFY2(high > low + 10, "the simulated day does not move");
        const int64_t line = (low + high + 1) / 2;
        auto program = makeProgram();
        duvanto::StartOptions options;
        options.alerts = {{duvanto::alerts::Kind::PriceAtLeast, line, true}};
        duvanto::ApplyStartAlerts(program->window(), program->alerts(), options);
        QSignalSpy fired(&program->alerts(), &duvanto::alerts::AlertDesk::alertFired);
        enqueue(day, 0, day.size());
        pollAll(*program, static_cast<int>(day.size()) + 2);
        QCOMPARE(fired.count(), 1);
        const QString text = QString::fromStdString(
            program->window().statusCell().model().view(std::chrono::steady_clock::now()).text);
        QVERIFY2(text.contains(QLatin1Char('\n')) && text.section(QLatin1Char('\n'), 1).contains(
                                                         program->alerts().statusLine()),
                 qPrintable(text));
        QVERIFY(!program->alerts().statusLine().isEmpty());
    }

    void eachOfTheUsersOrdersAlertsOnItsOwn() {
        const auto day = SimulatedDay(30, 3.0, 9);
        auto program = makeProgram();
        duvanto::StartOptions options;
        // Far more lots than stand at any price: true of an order as soon as its place is known.
        options.alerts = {{duvanto::alerts::Kind::MyOrderAhead, 10'000'000, true}};
        duvanto::ApplyStartAlerts(program->window(), program->alerts(), options);
        enqueue(day, 0, 10);
        pollAll(*program, 10);
        auto& feed = program->features().companion();
        auto* dialog = feed.openOrderDialog();
        for (int lots : {3, 7}) {
            dialog->side().setCurrentIndex(0);  // 买入, at the best bid it suggests
            dialog->lots().setValue(lots);
            QCOMPARE(dialog->submit(), QString());
        }
        QCOMPARE(program->features().orders().myOrders().count(), 2);
        QSignalSpy fired(&program->alerts(), &duvanto::alerts::AlertDesk::alertFired);
        enqueue(day, 10, day.size());
        pollAll(*program, static_cast<int>(day.size()) - 10);
        QStringList texts;
        QStringList fills;
        for (const auto& call : fired) {
            const auto event = call.at(0).value<duvanto::alerts::AlertEvent>();
            // The orders' fills alert on their own as well, by default, stamped with the quote
            // time of the refresh that filled them.
            if (event.condition.kind == duvanto::alerts::Kind::MyOrderAhead)
                texts << QString::fromStdString(event.text);
            else if (event.condition.kind == duvanto::alerts::Kind::MyOrderFilled)
                fills << QString::fromStdString(event.quoteTime);
        }
        QStringList filledAt;
        for (int k = 0; k < program->features().orders().myOrders().count(); ++k) {
            const auto& o = program->features().orders().myOrders().at(k);
            if (o.state == duvanto::OrderState::Filled)
                filledAt << QStringLiteral("%1:%2:%3")
                                .arg(o.endedSeconds / 3600, 2, 10, QLatin1Char('0'))
                                .arg(o.endedSeconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(o.endedSeconds % 60, 2, 10, QLatin1Char('0'));
        }
        fills.sort();
        filledAt.sort();
        QCOMPARE(fills, filledAt);
        texts.sort();
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts[0].contains(QStringLiteral("× 3 手")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(texts[1].contains(QStringLiteral("× 7 手")), qPrintable(texts.join(QLatin1Char('|'))));
    }

    void theHeadlinesOuterAndInnerVolumeAreTheDaysSplit() {
        const auto day = SimulatedDay(60, 3.0, 5);
        auto program = makeProgram();
        program->features().companion().show();
        enqueue(day, 0, day.size());
        pollAll(*program, static_cast<int>(day.size()));
        duvanto::OuterInnerVolume expected;
        for (const auto& a : day) expected.update(SnapshotOf(a));
        QVERIFY(expected.activeBuy() > 0 && expected.activeSell() > 0);
        auto& companion = program->features().companion().window();
        QCOMPARE(companion.volumeSplit(),
                 duvanto::review::CompanionWindow::VolumeSplitText(expected));
        // The simulated day opens at 09:30 with its auction already matched: not seen from
        // the open, the split says from when it counts, and the auction is unknown, not 0.
        QVERIFY2(companion.volumeSplit().startsWith(QStringLiteral("自 09:30 起 外盘 ")),
                 qPrintable(companion.volumeSplit()));
        QVERIFY2(companion.volumeSplitToolTip().contains(QStringLiteral("开盘集合竞价未知")),
                 qPrintable(companion.volumeSplitToolTip()));
    }

    void myOrderShowsInItsQueueAndIsKeptForTheDay() {
        const auto day = SimulatedDay(40, 3.0, 9);
        {
            auto program = makeProgram();
            enqueue(day, 0, 10);
            pollAll(*program, 10);
            auto& feed = program->features().companion();
            auto* dialog = feed.openOrderDialog();
            dialog->side().setCurrentIndex(0);  // 买入, at the best bid it suggests
            const auto bid = SnapshotOf(day[9]).bid[0].price;
            QCOMPARE(duvanto::orders::MyOrderDialog::ParsePrice(dialog->price().text()).value_or(0),
                     bid);
            dialog->lots().setValue(5);
            QCOMPARE(dialog->submit(), QString());
            QCOMPARE(program->features().orders().myOrders().count(), 1);
            dialog->price().setText(QStringLiteral("abc"));
            QVERIFY(!dialog->submit().isEmpty());
            QCOMPARE(program->features().orders().myOrders().count(), 1);
            // 0 lots is said to be wrong; it used to place the count given before.
            dialog->price().setText(QString::number(static_cast<double>(bid) / 1000, 'f', 2));
            dialog->lots().setValue(0);
            QVERIFY2(dialog->submit().startsWith(QStringLiteral("数量“0”无效")), qPrintable(dialog->error()));
            QCOMPARE(program->features().orders().myOrders().count(), 1);
            feed.show();
            const auto estimate = feed.estimate();
            QCOMPARE(estimate.bid[0].mine.size(), std::size_t(1));
            QVERIFY(feed.window().ordersText().contains(QStringLiteral("前方")));
            QVERIFY(feed.window().ordersText().contains(QStringLiteral("已成交")));
            // A tooltip over the mark tells it.
            auto& view = feed.window().queues();
            const QRectF mark = view.markRect(5, estimate.bid[0].mine[0]);
            QVERIFY(view.toolTipAt(mark.center()).contains(QStringLiteral("我的委托")));
            program->window().close();
        }
        {
            // A new program on the same day goes on with it.
            auto program = makeProgram();
            enqueue(day, 10, 12);
            pollAll(*program, 2);
            const auto& orders = program->features().orders().myOrders();
            QCOMPARE(orders.count(), 1);
            QCOMPARE(orders.at(0).shares, int64_t(500));
            QCOMPARE(orders.at(0).state, duvanto::OrderState::Resting);
            program->window().close();
        }
        // Garbage in the settings: refused, nothing restored, no crash.
        QSettings settings(QSettings::UserScope, QStringLiteral("duvanto-program-tests"),
                           QStringLiteral("duvanto-program-tests"));
        const QVariantList kept = settings.value(duvanto::orders::OrdersKey()).toList();
        QCOMPARE(kept.size(), 1);
        const std::vector<std::pair<const char*, QVariant>> garbage = {
            {"price", QStringLiteral("NaN")}, {"shares", -500}, {"side", QStringLiteral("both")},
            {"ahead", 1e300}, {"filled", 10'000}, {"id", 0}};
        for (const auto& [field, value] : garbage) {
            QVariantMap order = kept.front().toMap();
            order[QString::fromLatin1(field)] = value;
            settings.setValue(duvanto::orders::OrdersKey(), QVariantList{order});
            settings.sync();
            auto program = makeProgram();
            enqueue(day, 12, 13);
            pollAll(*program, 1);
            QVERIFY2(program->features().orders().myOrders().count() == 0, field);
        }
        settings.setValue(duvanto::orders::OrdersKey(), QStringLiteral("junk"));
        settings.sync();
        auto program = makeProgram();
        enqueue(day, 12, 13);
        pollAll(*program, 1);
        QCOMPARE(program->features().orders().myOrders().count(), 0);
    }

    // Fifteen resting orders of sz002066 kept for the day, then sessions that never show them:
    // each saves its own orders (none) and must leave the kept ones exactly as they were. A kept
    // order that does not read is moved to the .rejected file and the user told, once.
    void keptOrdersOutliveSessionsThatNeverShowThem() {
        const auto day = SimulatedDay(20, 3.0, 9);
        const QString rejectedPath =
            QSettings(QSettings::UserScope, QStringLiteral("duvanto-program-tests"),
                      QStringLiteral("duvanto-program-tests"))
                .fileName() +
            QStringLiteral(".rejected");
        QFile::remove(rejectedPath);
        QVariantMap order;
        {
            auto program = makeProgram();
            enqueue(day, 0, 10);
            pollAll(*program, 10);
            auto& feed = program->features().orders();
            QVERIFY(feed.placeOrder({duvanto::BookSide::Bid, SnapshotOf(day[9]).bid[0].price, 500, true}));
            program->window().close();
            QSettings settings(QSettings::UserScope, QStringLiteral("duvanto-program-tests"),
                               QStringLiteral("duvanto-program-tests"));
            order = settings.value(duvanto::orders::OrdersKey()).toList().value(0).toMap();
        }
        QVERIFY(!order.isEmpty());
        QVariantList fifteen;
        for (int id = 1; id <= 15; ++id) {
            order[QStringLiteral("id")] = id;
            fifteen.push_back(order);
        }
        const auto keep = [&](const QVariantList& list) {
            QSettings settings(QSettings::UserScope, QStringLiteral("duvanto-program-tests"),
                               QStringLiteral("duvanto-program-tests"));
            settings.setValue(duvanto::orders::OrdersKey(), list);
            settings.sync();
        };
        const auto kept = [] {
            QSettings settings(QSettings::UserScope, QStringLiteral("duvanto-program-tests"),
                               QStringLiteral("duvanto-program-tests"));
            return settings.value(duvanto::orders::OrdersKey()).toList();
        };
        keep(fifteen);
        {
            // Started and closed before any quote.
            auto program = makeProgram();
            program->window().close();
        }
        QCOMPARE(kept(), fifteen);
        {
            // Another stock, shown, with an order of its own placed and then kept beside them.
            const auto other = SimulatedDay(12, 3.0, 9, duvanto::sim::DefaultStocks()[1]);
            duvanto::StartOptions options;
            options.code = QStringLiteral("000002");
            auto program = makeProgram(options);
            enqueue(other, 0, 10);
            pollAll(*program, 10);
            auto& feed = program->features().orders();
            QCOMPARE(feed.myOrders().count(), 0);
            QVERIFY(feed.placeOrder({duvanto::BookSide::Bid, SnapshotOf(other[9]).bid[0].price, 300, true}));
            program->window().close();
        }
        QVariantList both = kept();
        QCOMPARE(both.size(), 16);
        QCOMPARE(QVariantList(both.mid(0, 15)), fifteen);
        {
            // Back on sz002066: all fifteen come back; one cancelled is dropped, the other
            // fourteen and the other stock's stay.
            auto program = makeProgram();
            enqueue(day, 10, 12);
            pollAll(*program, 2);
            auto& feed = program->features().orders();
            QCOMPARE(feed.myOrders().count(), 15);
            QVERIFY(feed.cancelOrder(feed.myOrders().at(0).id));
            program->window().close();
        }
        QCOMPARE(kept().size(), 15);

        // A kept order whose price is out of range (a sell at 999999.00): moved aside, told.
        QVariantList withBad = fifteen.mid(0, 2);
        QVariantMap bad = withBad[1].toMap();
        bad[QStringLiteral("price")] = 999'999'000;
        withBad[1] = bad;
        keep(withBad);
        {
            auto program = makeProgram();
            QSignalSpy told(&program->features().orders(), &duvanto::orders::OrderTracker::settingsSetAside);
            enqueue(day, 12, 13);
            pollAll(*program, 1);
            QCOMPARE(told.count(), 1);
            QVERIFY2(told.at(0).at(0).toString().contains(QStringLiteral(".rejected")),
                     qPrintable(told.at(0).at(0).toString()));
            QCOMPARE(program->features().orders().myOrders().count(), 1);
            program->window().close();
        }
        QCOMPARE(kept().size(), 1);
        QSettings settings(QSettings::UserScope, QStringLiteral("duvanto-program-tests"),
                           QStringLiteral("duvanto-program-tests"));
        QSettings rejected(settings.fileName() + QStringLiteral(".rejected"), QSettings::IniFormat);
        QCOMPARE(rejected.value(QStringLiteral("rejected1/key")).toString(),
                 duvanto::orders::OrdersKey());
        QCOMPARE(rejected.value(QStringLiteral("rejected1/value")).toMap().value(QStringLiteral("price")).toLongLong(),
                 999'999'000LL);
        {
            // Told once: the next start finds nothing to refuse.
            auto program = makeProgram();
            QSignalSpy told(&program->features().orders(), &duvanto::orders::OrderTracker::settingsSetAside);
            enqueue(day, 12, 13);
            pollAll(*program, 1);
            QCOMPARE(told.count(), 0);
            program->window().close();
        }
        QFile::remove(settings.fileName() + QStringLiteral(".rejected"));
    }

    // One outlier among normal quotes: a last price of 99999999999.999, then a previous close
    // of 0.001 beside the price. Shown as received; the chart, 外盘/内盘, the alerts and the
    // orders take none of it, and the status tooltip says it was set aside.
    void anOutlierQuoteIsShownButFedToNoFeature_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("a price of 99999999999.999") << 3 << QByteArray("99999999999.999");
        QTest::newRow("a previous close of 0.001") << 2 << QByteArray("0.001");
    }
    void anOutlierQuoteIsShownButFedToNoFeature() {
        QFETCH(int, field);
        QFETCH(QByteArray, value);
        const auto day = SimulatedDay(12, 3.0, 9);
        // The same polls without the outlier, for what the features come to.
        double high = 0;
        long long bought = 0;
        long long sold = 0;
        {
            auto program = makeProgram();
            enqueue(day, 0, 12);
            pollAll(*program, 12);
            high = program->features().companion().chart().series().high();
            bought = program->features().companion().chart().outerInner().activeBuy();
            sold = program->features().companion().chart().outerInner().activeSell();
            program->window().close();
        }
        std::vector<RecordedAnswer> answers(day.begin(), day.end());
        QList<QByteArray> fields = QByteArray::fromStdString(answers[6].body).split(',');
        fields[field] = value;
        RecordedAnswer outlier = answers[6];
        outlier.body = fields.join(',').toStdString();
        answers.insert(answers.begin() + 6, outlier);
        auto program = makeProgram();
        program->features().companion().chart().setRecordPaths({});
        enqueue(answers, 0, answers.size());
        pollAll(*program, 12);
        const auto& feed = program->features().companion().chart();
        QCOMPARE(feed.series().high(), high);
        QCOMPARE(feed.outerInner().activeBuy(), bought);
        QCOMPARE(feed.outerInner().activeSell(), sold);
        const QString tip = program->window().statusCell().toolTip();
        QVERIFY2(tip.contains(QStringLiteral("未采用的行情")), qPrintable(tip));
        program->window().close();
    }

    // A replay is no market of now: a resting order of ours neither moves nor ends on its
    // quotes (another day's would end it), nor can one be placed into it.
    void aReplayOfAnotherDayLeavesMyOrdersAlone() {
        const auto today = SimulatedDay(20, 3.0, 9);
        auto program = makeProgram();
        enqueue(today, 0, 10);
        pollAll(*program, 10);
        const auto bid = SnapshotOf(today[9]).bid[0].price;
        QVERIFY(program->features().orders().placeOrder({duvanto::BookSide::Bid, bid, 500, true}));
        const duvanto::MyOrder before = program->features().orders().myOrders().at(0);

        // Another day's recording, replayed as fast as the window refreshes.
        std::vector<RecordedAnswer> other;
        {
            using namespace std::chrono;
            duvanto::sim::Market market(duvanto::sim::DefaultStocks().front(), 5,
                                        sys_days{year{2026} / 12 / 18});
            for (int i = 0; i < 30; ++i) {
                market.advanceBy(3.0);
                const duvanto::sim::Snapshot snap = market.snapshot();
                other.push_back({snap.date + "T" + duvanto::sim::ClockText(snap.clock, true), 200,
                                 "application/javascript; charset=GBK",
                                 duvanto::testing::Utf8ToGbk(duvanto::sim::RecordStatement(snap))});
            }
        }
        const QString path = settingsDir.filePath(QStringLiteral("other-day.duvrec"));
        {
            duvanto::RecordWriter writer;
            QVERIFY(writer.open(path.toStdString()));
            for (const auto& a : other) QVERIFY(writer.append(a));
            QVERIFY(writer.close());
        }
        auto& replay = program->features().replay();
        QSignalSpy finished(&replay, &duvanto::review::ReplaySource::finished);
        QCOMPARE(replay.start(path, duvanto::review::ReplaySpeed::Max), QString());
        QVERIFY(replay.running());
        QVERIFY(!program->features().orders().placeOrder({duvanto::BookSide::Bid, bid, 500, true}));
        // The live order has no place in a replayed queue: no mark in any level while it runs.
        QTRY_VERIFY(replay.position() > 0);
        const auto replayed = program->features().companion().estimate();
        for (const auto* side : {&replayed.bid, &replayed.ask})
            for (const auto& level : *side) QVERIFY(level.mine.empty());
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 20000);
        QCOMPARE(program->features().orders().myOrders().count(), 1);
        const duvanto::MyOrder& after = program->features().orders().myOrders().at(0);
        QCOMPARE(after.state, duvanto::OrderState::Resting);
        QCOMPARE(after.date, before.date);
        QCOMPARE(after.aheadShares(), before.aheadShares());
        QCOMPARE(after.filled, before.filled);
        // And still kept for the day.
        QSettings settings(QSettings::UserScope, QStringLiteral("duvanto-program-tests"),
                           QStringLiteral("duvanto-program-tests"));
        QCOMPARE(settings.value(duvanto::orders::OrdersKey()).toList().size(), 1);
        program->window().close();
    }

    // Started mid-session, the chart and the 外盘/内盘 are filled from today's recording: as
    // if the program had watched since the recording began. Without one, the 外盘/内盘 count
    // from the first live poll and say so.
    void theChartAndTheOuterInnerVolumeFillFromTodaysRecording_data() {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("gap");  // the recording stopped for two minutes and resumed
        QTest::newRow("no recording") << false << false;
        QTest::newRow("a recording") << true << false;
        QTest::newRow("a recording with a gap") << true << true;
    }
    void theChartAndTheOuterInnerVolumeFillFromTodaysRecording() {
        QFETCH(bool, recorded);
        QFETCH(bool, gap);
        const auto day = SimulatedDay(200, 3.0, 3);  // 10 minutes
        // The answers the recording holds: all before the live start, or with 40 left out.
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < 150; ++i)
            if (!gap || i < 60 || i >= 100)
                kept.push_back(i);
        auto program = makeProgram();
        const QString path = program->features().contextMenu().suggestedRecordPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (recorded) {
            duvanto::RecordWriter writer;
            QVERIFY(writer.open(path.toStdString()));
            for (const std::size_t i : kept) writer.append(day[i]);
            QVERIFY(writer.close());
        }
        enqueue(day, 150, 160);
        pollAll(*program, 10);
        const auto& series = program->features().companion().chart().series();
        const auto& volume = program->features().companion().chart().outerInner();
        QCOMPARE(series.lastQuote().time, SnapshotOf(day[159]).time);
        // What a program that had watched the same answers would hold.
        duvanto::OuterInnerVolume watched;
        duvanto::review::IntradaySeries chart;
        std::size_t previous = 0;
        for (std::size_t i = recorded ? 0 : 150; i < 160; ++i) {
            if (i < 150 && std::find(kept.begin(), kept.end(), i) == kept.end())
                continue;
            const bool unwatched = i > 0 && i - previous > 1;
            watched.update(SnapshotOf(day[i]), unwatched);
            chart.add(SnapshotOf(day[i]));
            previous = i;
        }
        QCOMPARE(volume.activeBuy(), watched.activeBuy());
        QCOMPARE(volume.activeSell(), watched.activeSell());
        QCOMPARE(volume.unseen(), watched.unseen());
        QCOMPARE(volume.since(), SnapshotOf(day[recorded ? 0 : 150]).seconds);
        QCOMPARE(volume.hadGap(), gap);
        QVERIFY(duvanto::review::CompanionWindow::VolumeSplitText(volume).startsWith(
            recorded ? QStringLiteral("自 09:30 起 ") : QStringLiteral("自 09:37 起 ")));
        const int firstLive = duvanto::TradingDay::SessionMinute(SnapshotOf(day[150]).seconds);
        const int firstRecorded = duvanto::TradingDay::SessionMinute(SnapshotOf(day[0]).seconds);
        QCOMPARE(series.bucket(firstRecorded).filled, recorded);
        QVERIFY(series.bucket(firstLive).filled);
        // The gap: a break in the line where the recording resumed, and its volume spread over
        // the minutes it spans instead of put into one.
        const int resumed = duvanto::TradingDay::SessionMinute(SnapshotOf(day[100]).seconds);
        QCOMPARE(series.bucket(resumed).afterGap, gap);
        double spread = 0;
        for (int m = 0; m < duvanto::review::kSessionMinutes; ++m) {
            spread += series.bucket(m).unwatchedVolume;
            QCOMPARE(series.bucket(m).volume, chart.bucket(m).volume);
        }
        const double hidden = static_cast<double>(SnapshotOf(day[100]).volume -
                                                  SnapshotOf(day[59]).volume);
        QCOMPARE(spread, gap ? hidden : 0.0);
        QFile::remove(path);
    }

    // The recording being written has a name that is not UTF-8: the chart still fills from it
    // (the name used to come back from the recording as text, its bytes replaced, and no file
    // had that name).
    void theChartFillsFromARecordingWhoseNameIsNotUtf8() {
        const auto day = SimulatedDay(200, 3.0, 3);
        const QByteArray name = QFile::encodeName(settingsDir.path()) + "/\xff\xfe-day.duvrec";
        {
            duvanto::RecordWriter writer;
            QVERIFY(writer.open(name.toStdString()));
            for (std::size_t i = 0; i < 150; ++i) writer.append(day[i]);
            QVERIFY(writer.close());
        }
        auto program = makeProgram();
        QCOMPARE(program->features().recording().start(name), QString());
        enqueue(day, 150, 152);
        pollAll(*program, 2);
        const auto& series = program->features().companion().chart().series();
        const int firstRecorded = duvanto::TradingDay::SessionMinute(SnapshotOf(day[0]).seconds);
        QVERIFY(series.bucket(firstRecorded).filled);
        program->window().close();
        ::unlink(name.constData());
    }

    // A file where the records folder should be: 记录行情… says so; it used to suggest a file
    // elsewhere, where neither the chart nor an order's catch-up would look.
    void aRecordsFolderThatIsAFileIsTold() {
        auto program = makeProgram();
        auto& actions = program->features().contextMenu();
        const QString folder = QFileInfo(actions.suggestedRecordPath()).absolutePath();
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QStringList told;
        int asked = 0;
        actions.setMessenger([&](const QString&, const QString& text) { told << text; });
        actions.setFileChooser([&](auto, const QString&) {
            ++asked;
            return QString();
        });
        QAction* record = actions.findChild<QAction*>(QStringLiteral("actionRecord"));
        QVERIFY(record);
        record->trigger();
        QCOMPARE(asked, 0);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().contains(folder) && told.front().contains(QStringLiteral("文件占用")),
                 qPrintable(told.front()));
        QFile::remove(folder);
        record->trigger();
        QCOMPARE(asked, 1);
        program->window().close();
    }
};

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
