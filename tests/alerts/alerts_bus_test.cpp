// Alerts on a real session bus: the test starts a dbus-daemon of its own and, on it, a small
// notification service that takes org.freedesktop.Notifications and records every Notify call.
// Scripted answers go through the alert desk as the refresh would hand them over; the service
// sees when each condition fires. Without the service the tray message stands in. Then the
// 提醒… dialog and the settings.

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QTest>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/AlertFile.h"
#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "alerts/AlertDesk.h"
#include "alerts/AlertDialog.h"
#include "alerts/AlertNotifier.h"
#include "alerts/AlertSettings.h"
#include "panels/RefreshOutcome.h"

using duvanto::alerts::AlertDesk;
using duvanto::alerts::AlertDialog;
using duvanto::alerts::AlertNotifier;
using duvanto::alerts::Condition;

namespace {

// The notification service: what a desktop runs, reduced to recording what it is asked.
class NotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString app;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;
    uint nextId = 41;

public Q_SLOTS:
    uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        Q_UNUSED(replacesId);
        Q_UNUSED(timeout);
        calls.append({app, icon, summary, body, actions, hints});
        return ++nextId;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

// A bus daemon of the test's own. Its configuration is the session bus's without any folder of
// activatable services: a notification daemon installed on the machine must not be started in
// place of the test's service, nor when the test wants none.
class PrivateBus final {
public:
    bool start(const QString& folder) {
        const QString config = folder + QStringLiteral("/session.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type>"
            "<listen>unix:dir=" + folder.toUtf8() + "</listen><auth>EXTERNAL</auth>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(5000))
            return false;
        // The address is the first line it prints; bounded wait.
        for (int i = 0; i < 50 && !daemon_.canReadLine(); ++i) daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return !address_.isEmpty();
    }
    ~PrivateBus() {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished(3000);
        }
    }
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// A quote record as the service sends it, with the last price and previous close given.
std::string Answer(const std::string& last, const std::string& prevClose = "10.00",
                   const std::string& time = "10:00:00") {
    std::string fields = "平潭发展," + prevClose + "," + prevClose + "," + last + "," + last + "," +
                         prevClose + "," + last + "," + last + ",123400,1234567.000";
    for (int i = 0; i < 10; ++i) fields += ",100," + last;
    fields += ",2026-12-22," + time + ",00";
    return "var hq_str_sz002066=\"" + fields + "\";\n";
}

duvanto::QuoteSnapshot SnapshotOf(const std::string& answer) {
    duvanto::QuoteSnapshot snapshot;
    const auto fields = duvanto::ParseQuote(answer);
    if (!fields || !duvanto::FillSnapshot(*fields, "sz002066", snapshot))
        qFatal("the scripted answer does not read");
    return snapshot;
}

// A quote as a feed publishes it, live unless `origin` says it is replayed.
void Show(AlertDesk& desk, const duvanto::QuoteSnapshot& snapshot,
          duvanto::QuoteOrigin origin = duvanto::QuoteOrigin::Live) {
    static const duvanto::TradeAwareEstimator trades;
    desk.onQuoteShown(duvanto::ShownQuote{snapshot, origin, trades});
}

duvanto::RefreshOutcome Failed() {
    duvanto::RefreshOutcome outcome;
    outcome.cause = duvanto::RefreshCause::Connect;
    outcome.symbol = "sz002066";
    return outcome;
}

QStringList Words(const char* text) {
    return QString::fromUtf8(text).split(u' ');
}

std::vector<Condition> Conditions(const QStringList& texts) {
    const duvanto::alerts::AlertArguments parsed = duvanto::alerts::ParseAlertArguments(texts);
    if (!parsed.error.isEmpty())
        qFatal("%s", qPrintable(parsed.error));
    return parsed.conditions;
}

struct LogCapture {
    static inline QStringList lines;
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (context.category && QByteArray(context.category) == "duvanto.alert")
            lines << message;
    }
};

}  // namespace

Q_DECLARE_METATYPE(std::vector<int>)

class AlertsBusTest final : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    PrivateBus bus;
    std::unique_ptr<QDBusConnection> client;   // the program's side
    std::unique_ptr<QDBusConnection> desktop;  // the service's side
    NotificationService service;
    QtMessageHandler previousHandler = nullptr;

    bool takeServiceName() {
        return desktop->registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    void dropServiceName() {
        desktop->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QTRY_VERIFY(!client->interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.Notifications")));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(folder.isValid());
        qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
        QCoreApplication::setApplicationName(QStringLiteral("duvanto-alert-tests"));
        QVERIFY2(bus.start(folder.path()), "dbus-daemon (package dbus-daemon) did not start");
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("program")));
        desktop = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("desktop")));
        QVERIFY(client->isConnected() && desktop->isConnected());
        QVERIFY(desktop->registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                        &service, QDBusConnection::ExportAllSlots));
        previousHandler = qInstallMessageHandler(&LogCapture::handler);
    }
    void cleanupTestCase() {
        qInstallMessageHandler(previousHandler);
        client.reset();
        desktop.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }
    void init() {
        service.calls.clear();
        LogCapture::lines.clear();
        QSettings settings = duvanto::alerts::ProgramSettings();
        settings.clear();
        QVERIFY(takeServiceName());
    }
    void cleanup() { dropServiceName(); }

    void conditionsFireOnTheBusWhenTheyBecomeTrue_data() {
        QTest::addColumn<QStringList>("conditions");
        QTest::addColumn<QStringList>("lasts");
        QTest::addColumn<bool>("replay");
        QTest::addColumn<bool>("replayAlerts");
        QTest::addColumn<std::vector<int>>("fires");  // the answers at which one fires
        QTest::addColumn<QString>("firstBody");

        QTest::newRow("price at least, bounce on the line")
            << QStringList{QStringLiteral("price>=10.05")}
            << Words("10.00 10.05 10.04 10.05 10.03 10.06") << false << false
            << std::vector<int>{1} << QStringLiteral("平潭发展 最新价 10.05，突破 10.05 · 10:00:00");
        QTest::newRow("price at most") << QStringList{QStringLiteral("price<=9.90")}
                                       << Words("10.00 9.90 9.89 9.95 9.88")
                                       << false << false << std::vector<int>{1}
                                       << QStringLiteral("平潭发展 最新价 9.90，跌破 9.90 · 10:00:00");
        QTest::newRow("change at least")
            << QStringList{QStringLiteral("change>=2%")}
            << Words("10.19 10.20 10.25 10.18 10.21") << false << false
            << std::vector<int>{1}
            << QStringLiteral("平潭发展 涨跌幅 +2.00%，突破 2%，最新价 10.20 · 10:00:00");
        QTest::newRow("change at most")
            << QStringList{QStringLiteral("change<=-2%")}
            << Words("9.81 9.80 9.79 9.82 9.75") << false << false
            << std::vector<int>{1}
            << QStringLiteral("平潭发展 涨跌幅 -2.00%，跌破 -2%，最新价 9.80 · 10:00:00");
        QTest::newRow("two conditions, one answer each")
            << QStringList{QStringLiteral("price>=10.05"), QStringLiteral("change>=1%")}
            << Words("10.00 10.10 10.20") << false << false << std::vector<int>{1, 1}
            << QStringLiteral("平潭发展 最新价 10.10，突破 10.05 · 10:00:00");
        QTest::newRow("replay, not asked for")
            << QStringList{QStringLiteral("price>=10.05")} << Words("10.00 10.10") << true
            << false << std::vector<int>{} << QString();
        QTest::newRow("replay, asked for")
            << QStringList{QStringLiteral("price>=10.05")} << Words("10.00 10.10") << true
            << true << std::vector<int>{1} << QStringLiteral("回放 平潭发展 最新价 10.10，突破 10.05 · 10:00:00");
    }
    void conditionsFireOnTheBusWhenTheyBecomeTrue() {
        QFETCH(QStringList, conditions);
        QFETCH(QStringList, lasts);
        QFETCH(bool, replay);
        QFETCH(bool, replayAlerts);
        QFETCH(std::vector<int>, fires);
        QFETCH(QString, firstBody);

        QSettings settings = duvanto::alerts::ProgramSettings();
        settings.setValue(duvanto::alerts::ReplayAlertsKey(), replayAlerts);
        QWidget window;
        AlertDesk desk(&window, nullptr, *client);
        desk.addSessionAlerts("sz002066", Conditions(conditions));
        const auto origin = replay ? duvanto::QuoteOrigin::Replay : duvanto::QuoteOrigin::Live;
        qsizetype expected = 0;
        for (int i = 0; i < lasts.size(); ++i) {
            Show(desk, SnapshotOf(Answer(lasts[i].toStdString())), origin);
            expected += std::count(fires.begin(), fires.end(), i);
            QTRY_COMPARE(service.calls.size(), expected);
        }
        const QString statusLine = desk.statusLine();
        // Calls from one connection arrive in order: once a last one sent after them has
        // arrived, no other is on its way.
        duvanto::alerts::AlertEvent sentinel;
        sentinel.title = "sentinel";
        desk.notifier().notify(sentinel);
        QTRY_COMPARE(service.calls.size(), expected + 1);
        QCOMPARE(service.calls.back().summary, QStringLiteral("sentinel"));
        if (fires.empty())
            return;
        const NotificationService::Call& first = service.calls.front();
        QCOMPARE(first.body, firstBody);
        QCOMPARE(first.summary, replay ? QStringLiteral("回放提醒 · 平潭发展 sz002066")
                                       : QStringLiteral("提醒 · 平潭发展 sz002066"));
        QCOMPARE(first.app, QStringLiteral("duvanto-alert-tests"));
        QVERIFY(first.actions.contains(QStringLiteral("default")));
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("example.duvanto.Duvanto"));
        // And always in the log and the status cell's line.
        QVERIFY2(LogCapture::lines.size() >= static_cast<qsizetype>(fires.size()),
                 qPrintable(LogCapture::lines.join(u'\n')));
        QVERIFY(LogCapture::lines.front().contains(QStringLiteral("sz002066")));
        QVERIFY2(statusLine.endsWith(QStringLiteral(" · 10:00")), qPrintable(statusLine));
        QVERIFY(!desk.firedAt().front().isEmpty());
    }

    // A session's --alert shows in 提醒…; 确定 without an edit keeps it the session's (it used
    // to be saved for good); a list the user changed is saved as shown.
    void sessionAlertsStayTheSessionsUnlessTheListIsChanged() {
        {
            QSettings settings = duvanto::alerts::ProgramSettings();
            settings.remove(duvanto::alerts::AlertsKey(QStringLiteral("sz300750")));
        }
        QWidget window;
        AlertDesk desk(&window, nullptr, *client);
        desk.setSymbol("sz300750");
        desk.addSessionAlerts("sz300750", Conditions({QStringLiteral("price>=150")}));
        AlertDialog* dialog = desk.openDialog();
        QVERIFY(dialog);
        dialog->accept();
        QCOMPARE(desk.engine().conditions().size(), std::size_t{1});
        {
            QSettings settings = duvanto::alerts::ProgramSettings();
            QVERIFY(!settings.contains(duvanto::alerts::AlertsKey(QStringLiteral("sz300750"))));
        }
        dialog = desk.openDialog();
        QVERIFY(dialog);
        dialog->addRow(Conditions({QStringLiteral("price<=120")}).front());
        dialog->accept();
        QSettings settings = duvanto::alerts::ProgramSettings();
        QCOMPARE(duvanto::alerts::ReadAlerts(settings, QStringLiteral("sz300750")).conditions.size(),
                 std::size_t{2});
        settings.remove(duvanto::alerts::AlertsKey(QStringLiteral("sz300750")));
    }

    void theBusIsAskedForAtTheFirstAlertAndOnlyThen() {
        int asked = 0;
        QWidget window;
        AlertDesk desk(&window, nullptr, [&] {
            ++asked;
            return *client;
        });
        desk.addSessionAlerts("sz002066", Conditions({QStringLiteral("price>=10.05")}));
        Show(desk, SnapshotOf(Answer("10.00")));
        QCOMPARE(asked, 0);  // nothing fired: no bus
        Show(desk, SnapshotOf(Answer("10.10")));
        QTRY_COMPARE(service.calls.size(), qsizetype{1});
        // Away from the line for half a minute re-arms it.
        Show(desk, SnapshotOf(Answer("10.00", "10.00", "10:00:10")));
        Show(desk, SnapshotOf(Answer("10.00", "10.00", "10:00:40")));
        Show(desk, SnapshotOf(Answer("10.10", "10.00", "10:00:43")));
        QTRY_COMPARE(service.calls.size(), qsizetype{2});
        QCOMPARE(asked, 1);
    }

    void aFailedRefreshNeverFiresAQuoteConditionAndAMinuteOfFailuresFiresTheStatusOne() {
        QWidget window;
        AlertDesk desk(&window, nullptr, *client);
        desk.addSessionAlerts("sz002066", Conditions({QStringLiteral("price<=9.90"),
                                                      QStringLiteral("failing")}));
        auto now = duvanto::alerts::AlertEngine::Clock::time_point{};
        desk.setClock([&now] { return now; });
        QSignalSpy fired(&desk, &AlertDesk::alertFired);
        Show(desk, SnapshotOf(Answer("10.00")));
        // Failing refreshes bring no snapshot: the price condition has nothing to look at, and
        // within the minute the status one waits. 5 s apart, as a poll that times out.
        for (int i = 0; i <= 12; ++i) {
            now = decltype(now){} + std::chrono::seconds(5 * i);
            desk.onRefreshOutcome(Failed());
        }
        QCOMPARE(fired.count(), 0);
        now += std::chrono::seconds(2);  // 62 s
        desk.onRefreshOutcome(Failed());
        QCOMPARE(fired.count(), 1);
        QTRY_COMPARE(service.calls.size(), 1);
        QCOMPARE(service.calls.front().body, QStringLiteral("行情刷新失败已超过 1 分钟"));
        // Still failing: once per spell. Stopped, then failing anew: a new spell.
        now += std::chrono::seconds(30);
        desk.onRefreshOutcome(Failed());
        desk.onPollingChanged(false);
        now += std::chrono::seconds(1);
        desk.onRefreshOutcome(Failed());
        now += std::chrono::seconds(61);
        desk.onRefreshOutcome(Failed());
        QCOMPARE(fired.count(), 2);
        // A shown quote in between ends a spell too.
        desk.onRefreshOutcome(duvanto::RefreshOutcome{});
        now += std::chrono::seconds(61);
        desk.onRefreshOutcome(Failed());
        QCOMPARE(fired.count(), 2);
        QTRY_COMPARE(service.calls.size(), 2);
    }

    void aClickOnTheNotificationRaisesTheWindow() {
        QWidget window;
        window.resize(200, 100);
        AlertDesk desk(&window, nullptr, *client);
        desk.addSessionAlerts("sz002066", Conditions({QStringLiteral("price>=10.05")}));
        QSignalSpy delivered(&desk.notifier(), &AlertNotifier::delivered);
        QSignalSpy activated(&desk.notifier(), &AlertNotifier::activated);
        Show(desk, SnapshotOf(Answer("10.10")));
        QTRY_COMPARE(delivered.count(), 1);
        QCOMPARE(delivered.front().front().value<AlertNotifier::Route>(),
                 AlertNotifier::Route::Desktop);
        QVERIFY(!window.isVisible());
        const uint id = service.nextId;
        const auto emitAction = [this](uint which, const QString& key) {
            QDBusMessage signal = QDBusMessage::createSignal(
                QStringLiteral("/org/freedesktop/Notifications"),
                QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
            signal << which << key;
            QVERIFY(desktop->send(signal));
        };
        // Another program's notification, and another action of ours: nothing.
        emitAction(id + 100, QStringLiteral("default"));
        emitAction(id, QStringLiteral("snooze"));
        // Then the click on ours.
        emitAction(id, QStringLiteral("default"));
        QTRY_COMPARE(activated.count(), 1);
        QVERIFY(window.isVisible());
    }

    void withoutTheServiceTheTrayMessageStandsIn() {
        dropServiceName();
        QWidget window;
        AlertDesk desk(&window, nullptr, *client);
        QStringList tray;
        bool trayAvailable = true;
        desk.notifier().setTrayMessage([&](const QString& title, const QString& body) {
            tray << title + QStringLiteral(" | ") + body;
            return trayAvailable;
        });
        desk.addSessionAlerts("sz002066", Conditions({QStringLiteral("price>=10.05"),
                                                      QStringLiteral("price<=9.90")}));
        QSignalSpy delivered(&desk.notifier(), &AlertNotifier::delivered);
        QSignalSpy line(&desk, &AlertDesk::statusLineChanged);
        Show(desk, SnapshotOf(Answer("10.10")));
        QTRY_COMPARE(delivered.count(), 1);
        QCOMPARE(delivered.back().front().value<AlertNotifier::Route>(), AlertNotifier::Route::Tray);
        QCOMPARE(tray, QStringList{QStringLiteral(
                           "提醒 · 平潭发展 sz002066 | 平潭发展 最新价 10.10，突破 10.05 · 10:00:00")});
        QCOMPARE(line.count(), 1);
        QCOMPARE(line.back().front().toString(), QStringLiteral("提醒 价≥10.05 · 10:00"));
        // No tray either: the log and the status line still have it.
        trayAvailable = false;
        Show(desk, SnapshotOf(Answer("9.80")));
        QTRY_COMPARE(delivered.count(), 2);
        QCOMPARE(delivered.back().front().value<AlertNotifier::Route>(),
                 AlertNotifier::Route::LogOnly);
        QCOMPARE(desk.statusLine(), QStringLiteral("提醒 价≤9.90 · 10:00"));
        QVERIFY(LogCapture::lines.filter(QStringLiteral("price<=9.90")).size() == 1);
        QCOMPARE(service.calls.size(), 0);
        QVERIFY(takeServiceName());  // for cleanup()
    }

    void withoutAnyBusTheTrayMessageStandsInAtOnce() {
        QWidget window;
        AlertDesk desk(&window, nullptr, QDBusConnection(QStringLiteral("never connected")));
        int shown = 0;
        desk.notifier().setTrayMessage([&](const QString&, const QString&) { return ++shown, true; });
        desk.addSessionAlerts("sz002066", Conditions({QStringLiteral("price>=10.05")}));
        QSignalSpy delivered(&desk.notifier(), &AlertNotifier::delivered);
        Show(desk, SnapshotOf(Answer("10.10")));
        QCOMPARE(delivered.count(), 1);  // synchronously: nothing to wait for
        QCOMPARE(shown, 1);
    }

    // --- The dialog and the settings ------------------------------------------------------

    // An empty table (the first 提醒…, or after importing into one) still has a 条件 column as
    // wide as its longest choice, in the dialog's font.
    void theConditionColumnFitsItsLongestChoice() {
        AlertDialog dialog(QStringLiteral("sz002066"), {}, {}, false);
        QFont big = dialog.font();
        big.setPointSize(big.pointSize() + 6);
        dialog.setFont(big);
        int longest = 0;
        for (int k = 0; k < duvanto::alerts::kKinds; ++k)
            longest = std::max(longest, QFontMetrics(dialog.table().font())
                                            .horizontalAdvance(QString::fromStdString(
                                                duvanto::alerts::KindLabel(
                                                    static_cast<duvanto::alerts::Kind>(k)))));
        QVERIFY2(dialog.table().columnWidth(AlertDialog::ConditionColumn) > longest,
                 qPrintable(QString::number(dialog.table().columnWidth(AlertDialog::ConditionColumn))));
    }

    void theDialogRefusesAMalformedValueWithTheReason() {
        AlertDialog dialog(QStringLiteral("sz002066"), Conditions({QStringLiteral("price>=10.05")}),
                           {QStringLiteral("10:31:02")}, false);
        QTableWidget& table = dialog.table();
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.item(0, AlertDialog::ValueColumn)->text(), QStringLiteral("10.05"));
        QCOMPARE(table.item(0, AlertDialog::FiredColumn)->text(), QStringLiteral("10:31:02"));
        struct Case {
            const char* kind;
            QString value;
            QString reason;
        };
        const Case cases[] = {
            {"price", QStringLiteral("十元"), QStringLiteral("第 1 行：价格“十元”不是数字")},
            {"price", QStringLiteral("10.0001"), QStringLiteral("第 1 行：价格最多三位小数")},
            {"price", QString(), QStringLiteral("第 1 行：缺少价格")},
            {"change", QStringLiteral("-120%"),
             QStringLiteral("第 1 行：涨跌幅须大于 -100% 且不超过 1000%")},
            {"order", QStringLiteral("2.5"), QStringLiteral("第 1 行：手数“2.5”须为正整数")},
        };
        auto* box = qobject_cast<QComboBox*>(table.cellWidget(0, AlertDialog::ConditionColumn));
        QVERIFY(box);
        dialog.show();
        for (const Case& c : cases) {
            const duvanto::alerts::Kind kind =
                QByteArray(c.kind) == "price"    ? duvanto::alerts::Kind::PriceAtLeast
                : QByteArray(c.kind) == "change" ? duvanto::alerts::Kind::ChangeAtLeast
                                                 : duvanto::alerts::Kind::LevelOneOrder;
            box->setCurrentIndex(static_cast<int>(kind));
            table.item(0, AlertDialog::ValueColumn)->setText(c.value);
            QCOMPARE(dialog.error(), c.reason);  // as soon as it is typed
            dialog.accept();
            QVERIFY2(dialog.isVisible(), c.kind);  // refused: the dialog stays open
            QCOMPARE(dialog.error(), c.reason);
        }
        box->setCurrentIndex(static_cast<int>(duvanto::alerts::Kind::ChangeAtMost));
        table.item(0, AlertDialog::ValueColumn)->setText(QStringLiteral("-2.5"));
        QVERIFY(dialog.error().isEmpty());
        const auto list = dialog.conditions();
        QVERIFY(list);
        QCOMPARE(duvanto::alerts::ConditionText(list->at(0)), std::string("change<=-2.5%"));
        dialog.accept();
        QVERIFY(!dialog.isVisible());
    }

    void theDialogExportsAndImportsAndRefusesAnotherStocksFile() {
        AlertDialog dialog(QStringLiteral("sz002066"),
                           Conditions({QStringLiteral("price>=10.05"), QStringLiteral("failing")}),
                           {}, false);
        const QString path = folder.filePath(QStringLiteral("alerts.json"));
        QVERIFY(dialog.exportTo(path));
        AlertDialog other(QStringLiteral("sz002066"), {}, {}, false);
        QVERIFY2(other.importFrom(path), qPrintable(other.error()));
        QCOMPARE(other.table().rowCount(), 2);
        QCOMPARE(other.conditions()->at(1).kind, duvanto::alerts::Kind::StatusFailing);

        AlertDialog third(QStringLiteral("sh600519"), Conditions({QStringLiteral("price>=1500")}),
                          {}, false);
        QVERIFY(!third.importFrom(path));
        QCOMPARE(third.error(), QStringLiteral("未导入：文件是 sz002066 的提醒，这里是 sh600519 的"));
        QCOMPARE(third.table().rowCount(), 1);  // nothing lost
        QFile big(folder.filePath(QStringLiteral("big.json")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(static_cast<qsizetype>(duvanto::alerts::kMaxFileBytes) * 4, ' '));
        big.close();
        QVERIFY(!third.importFrom(big.fileName()));
        QVERIFY(third.error().contains(QStringLiteral("文件过大")));
        QVERIFY(!third.importFrom(folder.filePath(QStringLiteral("absent.json"))));
        QVERIFY(third.error().startsWith(QStringLiteral("无法读取")));
        // What is no file is refused at once, named as what it is: a pipe no one writes to
        // held the whole program in its open before.
        const QString fifo = folder.filePath(QStringLiteral("alerts.fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString loop = folder.filePath(QStringLiteral("loop.json"));
        QVERIFY(QFile::link(loop + QStringLiteral(".b"), loop));
        QVERIFY(QFile::link(loop, loop + QStringLiteral(".b")));
        const std::pair<QString, QString> refused[] = {
            {fifo, QStringLiteral("不是普通文件")},
            {QStringLiteral("/dev/zero"), QStringLiteral("不是普通文件")},
            {folder.path(), QStringLiteral("文件夹")},
            {loop, QStringLiteral("循环")},
        };
        for (const auto& [file, why] : refused) {
            QElapsedTimer timer;
            timer.start();
            QVERIFY(!third.importFrom(file));
            QVERIFY2(timer.elapsed() < 1000, qPrintable(file));
            QVERIFY2(third.error().contains(why), qPrintable(third.error()));
        }
        QCOMPARE(third.table().rowCount(), 1);
    }

    void theDialogSavesPerStockAndWhatIsReadBackIsChecked() {
        QWidget window;
        AlertDesk desk(&window, nullptr, *client);
        desk.setSymbol("sz002066");
        AlertDialog* dialog = desk.openDialog();
        QVERIFY(dialog);
        dialog->addRow(Conditions({QStringLiteral("price<=9.90")}).front());
        dialog->accept();
        QCOMPARE(desk.engine().conditions().size(), std::size_t{1});
        {
            QSettings settings = duvanto::alerts::ProgramSettings();
            const auto stored = duvanto::alerts::ReadAlerts(settings, QStringLiteral("sz002066"));
            QVERIFY(stored.error.isEmpty());
            QCOMPARE(stored.conditions, desk.engine().conditions());
            // Another stock has its own list.
            QVERIFY(duvanto::alerts::ReadAlerts(settings, QStringLiteral("sh600519"))
                        .conditions.empty());
            // A tampered value: reported, not used, not overwritten.
            settings.setValue(duvanto::alerts::AlertsKey(QStringLiteral("sh600519")),
                              QString::fromStdString(duvanto::alerts::ExportJson(
                                  {"sz002066", Conditions({QStringLiteral("failing")})})));
            settings.setValue(duvanto::alerts::AlertsKey(QStringLiteral("sz000002")),
                              QStringLiteral("{\"format\":\"duvanto-alerts\",\"version\":1,"
                                             "\"symbol\":\"sz000002\",\"alerts\":[{\"condition\":"
                                             "\"price>=x\"}]}"));
            settings.setValue(duvanto::alerts::AlertsKey(QStringLiteral("sz000001")), 42);
        }
        QSettings settings = duvanto::alerts::ProgramSettings();
        const auto swapped = duvanto::alerts::ReadAlerts(settings, QStringLiteral("sh600519"));
        QVERIFY(swapped.conditions.empty());
        QCOMPARE(swapped.error, QStringLiteral("设置中的提醒属于另一只股票 sz002066"));
        const auto broken = duvanto::alerts::ReadAlerts(settings, QStringLiteral("sz000002"));
        QCOMPARE(broken.error, QStringLiteral("第 1 条提醒：价格“x”不是数字"));
        QVERIFY(!duvanto::alerts::ReadAlerts(settings, QStringLiteral("sz000001")).error.isEmpty());
        desk.setSymbol("sz000002");
        QVERIFY(desk.engine().conditions().empty());
        QVERIFY(LogCapture::lines.filter(QStringLiteral("sz000002")).size() == 1);
        // Kept aside beside the settings, where the next save cannot write over it.
        QVERIFY(!settings.contains(duvanto::alerts::AlertsKey(QStringLiteral("sz000002"))));
        QSettings rejected(settings.fileName() + QStringLiteral(".rejected"), QSettings::IniFormat);
        const int count = rejected.value(QStringLiteral("count")).toInt();
        QVERIFY(count >= 1);
        const QString group = QStringLiteral("rejected%1/").arg(count);
        QCOMPARE(rejected.value(group + QStringLiteral("key")).toString(),
                 duvanto::alerts::AlertsKey(QStringLiteral("sz000002")));
        QVERIFY(rejected.value(group + QStringLiteral("value")).toString().contains(QStringLiteral("price>=x")));
        QCOMPARE(rejected.value(group + QStringLiteral("why")).toString(), broken.error);
        // Back to the first: its list again, read from the settings.
        desk.setSymbol("sz002066");
        QCOMPARE(desk.engine().conditions().size(), std::size_t{1});
    }

    void theCommandLinesAlertsReadOrExitWithTheReason() {
        const auto ok = duvanto::alerts::ParseAlertArguments(
            {QStringLiteral("price>=10.05"), QStringLiteral("price<=9.90"),
             QStringLiteral("change>=2%"), QStringLiteral("change<=-2%")});
        QVERIFY(ok.error.isEmpty());
        QCOMPARE(ok.conditions.size(), std::size_t{4});
        const auto bad = duvanto::alerts::ParseAlertArguments(
            {QStringLiteral("price>=10.05"), QStringLiteral("change>=2")});
        QVERIFY(bad.conditions.empty());
        QCOMPARE(bad.error, QStringLiteral("--alert 'change>=2': a change ends in %, as in change>=2%"));
        const auto badInChinese = duvanto::alerts::ParseAlertArguments(
            {QStringLiteral("change>=2")}, /*chinese=*/true);
        QCOMPARE(badInChinese.error, QStringLiteral("--alert “change>=2”：涨跌幅应以 % 结尾，例如 change>=2%"));
    }
};

QTEST_MAIN(AlertsBusTest)
#include "alerts_bus_test.moc"
