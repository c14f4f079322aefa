// The companion window, the context menu, recording and replay, driven through the real window
// offscreen against the scripted server and recordings made by the simulator.

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/QuoteFieldNames.h"
#include "app/WindowFeed.h"
#include "core/RecordFile.h"
#include "tests/support/SimulatedDay.h"
#include "tests/support/ChartQuote.h"
#include "tests/support/NoBrowser.h"
#include "tests/support/ProcessUsage.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimRecord.h"
#include "tools/test-server/ScriptedServer.h"
#include "app/CommandLine.h"
#include "window/QtColours.h"
#include "window/StatusCell.h"
#include "window/gkMain.h"
#include "panels/Layout.h"
#include "companion/ChartWidget.h"
#include "companion/CompanionWindow.h"
#include "companion/QueueEstimate.h"
#include "companion/QueueView.h"
#include "app/WindowFeatures.h"
#include "orders/MyOrderDialog.h"
#include "qtsupport/ProgramSettings.h"
#include "app/ReviewOptions.h"

using namespace std::chrono_literals;
using duvanto::RecordedAnswer;
using duvanto::review::ReplaySpeed;
using duvanto::review::WindowFeatures;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;
using duvanto::testing::SimulatedDay;

namespace {

class CountingOpener final : public duvanto::BrowserOpener {
public:
    std::vector<std::string> opened;
    void OpenInBrowser(const std::string& address) override { opened.push_back(address); }
};

// Answers as the simulator's market gives them, one poll every `step` seconds from 09:30.

bool WriteRecording(const QString& path, const std::vector<RecordedAnswer>& answers) {
    duvanto::RecordWriter writer;
    if (!writer.open(path.toStdString()))
        return false;
    for (const auto& a : answers) writer.append(a);
    return writer.close();
}

// Every designed cell as the user sees it: text, colour, font size, visibility, plus the title
// and the input controls' state. Two windows that show the same have equal lists.
QStringList Face(duvanto::gkMain& window) {
    QStringList lines;
    lines << window.windowTitle();
    for (const auto& table : duvanto::layout::CellTables()) {
        for (const auto& cell : table.cells) {
            const QString name =
                QString::fromStdString(duvanto::layout::CellObjectName(table.array, cell.index));
            auto* widget = window.findChild<QWidget*>(name);
            if (!widget) {
                lines << name + QStringLiteral(" missing");
                continue;
            }
            QString text;
            QPalette::ColorRole role = QPalette::WindowText;
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                text = label->text();
            } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
                text = box->text();
                role = QPalette::Text;
            }
            lines << QStringLiteral("%1 '%2' %3 %4pt %5")
                         .arg(name, text, widget->palette().color(role).name())
                         .arg(widget->font().pointSizeF())
                         .arg(widget->isVisibleTo(&window) ? QStringLiteral("shown")
                                                           : QStringLiteral("hidden"));
        }
    }
    for (const char* name : {"Command1", "Command2", "Command3_0", "Command3_1", "Command3_2"}) {
        auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
        lines << QStringLiteral("%1 %2 %3")
                     .arg(QString::fromLatin1(name), button->text(),
                          button->isEnabled() ? QStringLiteral("enabled")
                                              : QStringLiteral("disabled"));
    }
    return lines;
}

void CompareFaces(const QStringList& actual, const QStringList& expected) {
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) QCOMPARE(actual[i], expected[i]);
}

// Closes whatever popup comes up next, so a menu run by exec() cannot hold the test.
void CloseNextPopup() {
    QTimer::singleShot(300, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
}

QColor PixelAt(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

// A statement of `q` with some of its fields written otherwise, UTF-8.
std::string Rewritten(const duvanto::testing::SampleQuote& q,
                      const std::vector<std::pair<std::size_t, std::string>>& changes) {
    QStringList fields =
        QString::fromStdString(duvanto::testing::SampleRecordText(q)).split(QLatin1Char(','));
    for (const auto& [field, text] : changes)
        fields[static_cast<qsizetype>(field)] = QString::fromStdString(text);
    return "var hq_str_" + q.symbol + "=\"" + fields.join(QLatin1Char(',')).toStdString() + "\";\n";
}

}  // namespace

class ReviewWindowTest final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir settingsDir;
    QTemporaryDir files;
    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<CountingOpener> opener;
    // A window and the desk built on it, as the program puts them together; the desk goes first.
    struct Session {
        std::unique_ptr<duvanto::WindowFeed> fed;
        std::unique_ptr<WindowFeatures> desk;
    };
    std::vector<Session> windows;
    QStringList messages;

    Session& sessionOf(duvanto::gkMain& window) {
        for (Session& s : windows) {
            if (&s.fed->window() == &window)
                return s;
        }
        qFatal("a window without a desk");
    }
    WindowFeatures& featuresOf(duvanto::gkMain& window) { return *sessionOf(window).desk; }
    duvanto::RefreshController& controllerOf(duvanto::gkMain& window) {
        return sessionOf(window).fed->controller();
    }

    duvanto::gkMain& makeWindow(std::chrono::milliseconds interval = 30ms) {
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server->base();
        settings.pollInterval = interval;
        Session session;
        session.fed = std::make_unique<duvanto::WindowFeed>(settings, opener.get());
        session.desk =
            std::make_unique<WindowFeatures>(session.fed->window(), session.fed->controller());
        windows.push_back(std::move(session));
        duvanto::gkMain& window = windows.back().fed->window();
        featuresOf(window).contextMenu().setMessenger([this](const QString& title, const QString& text) {
            messages << title + QLatin1Char('|') + text;
        });
        window.show();
        return window;
    }
    QAction* action(duvanto::gkMain& window, const char* name) {
        auto* a = featuresOf(window).contextMenu().findChild<QAction*>(QString::fromLatin1(name));
        if (!a)
            qFatal("no action %s", name);
        return a;
    }
    template <typename T>
    static T* child(duvanto::gkMain& window, const char* name) {
        T* w = window.findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    // Through the window system, as a real click comes, so that the press raises the context
    // menu event.
    static void rightClick(duvanto::gkMain& window, QWidget& target) {
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {},
                          target.mapTo(&window, QPoint(3, 3)));
    }
    QString file(const char* name) const { return files.filePath(QString::fromLatin1(name)); }

    // Live polls against the scripted server until `count` refreshes have ended, then Stop.
    // Exactly `count` refreshes, then Stop: pressed from the end of the last one, before the
    // poll timer can start another (at the tests' 30 ms interval a check from the event loop
    // would come a poll or two too late, and two windows compared would differ by it).
    void pollLive(duvanto::gkMain& window, int count) {
        int ended = 0;
        auto* stop = child<QPushButton>(window, "Command2");
        const QMetaObject::Connection counting =
            connect(&controllerOf(window), &duvanto::RefreshController::refreshEnded, stop,
                    [&ended, count, stop] {
                        if (++ended == count)
                            stop->click();
                    });
        QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
        const bool done = QTest::qWaitFor([&] { return ended >= count; }, 20000);
        disconnect(counting);
        QVERIFY(done);
        QCOMPARE(ended, count);
        QTRY_VERIFY(!controllerOf(window).busy());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(settingsDir.isValid() && files.isValid());
        qputenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit());
        // The program records every session by the day into its data folder: the tests' own.
        qputenv("XDG_DATA_HOME", (settingsDir.path() + QStringLiteral("/data")).toLocal8Bit());
        // As the program does: an application name and no organisation.
        QCoreApplication::setApplicationName(QStringLiteral("duvanto-review-tests"));
    }
    void init() {
        server = std::make_unique<ScriptedServer>();
        opener = std::make_unique<CountingOpener>();
        messages.clear();
        QDir(WindowFeatures::RecordsFolder()).removeRecursively();
    }
    void cleanup() {
        windows.clear();
        server.reset();
        opener.reset();
    }

    void chartDrawsTheCloseLineBarsAndLastPriceAtTheirPlaces() {
        duvanto::review::IntradaySeries series;
        // Up for the first hour, then down: red bars first, green later.
        for (int m = 0; m < 150; ++m) {
            const double price = m < 60 ? 10.0 + m * 0.005 : 10.3 - (m - 60) * 0.006;
            const std::string time = duvanto::review::MinuteClock(m) + ":05";
            QVERIFY(series.add(duvanto::testing::ChartQuote(time, 10.0, price,
                                                            1000.0 * (m + 1) * (m + 2),
                                                            price * 1000.0 * (m + 1) * (m + 2))));
        }
        duvanto::review::ChartWidget chart;
        chart.setSeries(&series);
        chart.resize(720, 380);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        const QImage image = chart.grab().toImage();
        const auto areas = chart.areas();
        const auto scale = duvanto::review::MakePriceScale(10.0, series.low(), series.high());
        using duvanto::review::ChartColours;
        using duvanto::review::MinuteCentreX;

        // The previous close: the middle line, where no price line crosses it (minute 200).
        const double closeY = std::round(
            duvanto::review::PriceToY(10.0, scale, areas.price.top(), areas.price.height()));
        const double x200 = MinuteCentreX(200, areas.price.left(), areas.price.width());
        QCOMPARE(PixelAt(image, x200, closeY), ChartColours::prevCloseLine());
        QCOMPARE(PixelAt(image, x200, closeY - 3), ChartColours::background());
        // Minute 30 closed above minute 29: red; minute 100 below minute 99: green.
        const double barY = areas.volume.bottom() - 2;
        QCOMPARE(PixelAt(image, MinuteCentreX(30, areas.volume.left(), areas.volume.width()), barY),
                 ChartColours::up());
        QCOMPARE(
            PixelAt(image, MinuteCentreX(100, areas.volume.left(), areas.volume.width()), barY),
            ChartColours::down());
        // No bar where no minute was polled.
        QCOMPARE(
            PixelAt(image, MinuteCentreX(200, areas.volume.left(), areas.volume.width()), barY),
            ChartColours::background());
        // The last price, at the last minute.
        const double lastY = duvanto::review::PriceToY(series.bucket(149).close, scale,
                                                       areas.price.top(), areas.price.height());
        QCOMPARE(PixelAt(image, MinuteCentreX(149, areas.price.left(), areas.price.width()), lastY),
                 ChartColours::price());

        // The crosshair follows the mouse and tells the minute's figures.
        QTest::mouseMove(
            &chart,
            QPoint(static_cast<int>(MinuteCentreX(10, areas.price.left(), areas.price.width())),
                   static_cast<int>(areas.price.center().y())));
        QTRY_COMPARE(chart.crosshairMinute(), std::optional<int>(10));
        const QString text = chart.crosshairText(10);
        QVERIFY2(text.startsWith(QStringLiteral("09:40  价 10.05  +0.50%")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("量 220手")), qPrintable(text));
    }

    void queueViewDrawsOneBarPerOrderWithItsTooltip() {
        duvanto::review::QueueEstimate estimate;
        auto& bid1 = estimate.bid[0];
        bid1.price = 10.09;
        bid1.volume = 2000;
        bid1.estimated = true;
        bid1.orders = {{500, "09:30:01"}, {1200, "09:31:04"}, {300, "09:32:07"}};
        bid1.panelCount = 3;
        estimate.ask[0] = {10.10, 900, true, {{900, "09:30:01"}}, 1};
        duvanto::review::QueueView view;
        view.resize(640, 300);
        view.setEstimate(estimate);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage image = view.grab().toImage();
        const QRectF bidRow = view.barArea(5);  // bid 1 is the row under the five asks
        const auto bars = duvanto::review::QueueBarRects(
            bid1.orders, bidRow, duvanto::review::QueuePixelsPerShare(estimate, bidRow.width()));
        QCOMPARE(bars.size(), std::size_t(3));
        QCOMPARE(PixelAt(image, bars[0].left() + 1, bars[0].top() + 1),
                 duvanto::review::QueueColours::bid());
        QCOMPARE(PixelAt(image, bars[2].right() + 3, bars[2].top() + 1),
                 duvanto::review::QueueColours::background());
        const QRectF askRow = view.barArea(4);
        QCOMPARE(PixelAt(image, askRow.left() + 1, askRow.top() + 1),
                 duvanto::review::QueueColours::ask());
        QCOMPARE(view.toolTipAt(bars[1].center()), QStringLiteral("第2笔  12手  约09:31:04加入"));
        // The figures at the right say what each count is.
        estimate.bid[0].orderCount = 3;
        estimate.bid[0].panelEstimated = true;
        estimate.bid[0].panelCount = 4;
        view.setEstimate(estimate);
        const QString counts = view.toolTipAt(QPointF(bars[2].right() + 20, bars[2].center().y()));
        QVERIFY2(counts.contains(QStringLiteral("20手：这一档挂着的总量")), qPrintable(counts));
        QVERIFY2(counts.contains(QStringLiteral("3笔：估计排在这一档的委托笔数")), qPrintable(counts));
        QVERIFY2(counts.contains(QStringLiteral("(4)：主窗口队列栏估计的笔数")), qPrintable(counts));
        QVERIFY(view.toolTipAt(QPointF(bars[2].right() + 20, view.barArea(9).center().y()))
                    .contains(QStringLiteral("挂着的总量")));
        // An estimate without joining times tells the size alone.
        estimate.bid[0].orders[1].joined.clear();
        view.setEstimate(estimate);
        QCOMPARE(view.toolTipAt(bars[1].center()), QStringLiteral("第2笔  12手"));
    }

    void rightButtonOpensTheMenuLeftButtonOnALabelStillOpensTheHomePage() {
        duvanto::gkMain& window = makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMenu& menu = featuresOf(window).contextMenu().menu();
        QSignalSpy shown(&menu, &QMenu::aboutToShow);
        // A Label1 cell, a disabled designed button, a queue text box, the input controls: the
        // menu, and no browser.
        window.setVisible(duvanto::CellArray::Text7, 0, true);
        for (const char* name :
             {"Label1_5", "Command3_1", "Text7_0", "Check1", "Option1_0", "Command2"}) {
            CloseNextPopup();
            QWidget* target = child<QWidget>(window, name);
            rightClick(window, *target);
            QTRY_VERIFY2(shown.count() == 1, name);
            QTRY_VERIFY(!menu.isVisible());
            shown.clear();
        }
        QVERIFY(opener->opened.empty());
        // The code box keeps its own editing menu.
        CloseNextPopup();
        rightClick(window, *child<QLineEdit>(window, "Text3_0"));
        QTest::qWait(400);
        QCOMPARE(shown.count(), 0);
        // A left click on a Label1 opens the home page, once.
        QTest::mouseClick(child<QWidget>(window, "Label1_5"), Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(opener->opened.size(), std::size_t(1));
    }

    void menuItemsAndShortcutsDoWhatTheySay() {
        duvanto::gkMain& window = makeWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QMenu& menu = featuresOf(window).contextMenu().menu();
        // The items, with their shortcuts shown.
        QStringList items;
        for (QAction* a : menu.actions()) {
            if (!a->isSeparator())
                items << a->text() + QLatin1Char('\t') + a->shortcut().toString();
        }
        QCOMPARE(
            items,
            QStringList({QStringLiteral("走势与队列\tCtrl+G"), QStringLiteral("记录行情…\tCtrl+R"),
                         QStringLiteral("自动记录行情\t"),
                         QStringLiteral("回放记录…\tCtrl+O"), QStringLiteral("暂停回放\tCtrl+P"),
                         QStringLiteral("停止回放\tCtrl+E"), QStringLiteral("恢复实时\tCtrl+Shift+L"),
                         QStringLiteral("回放速度\t"), QStringLiteral("提醒…\tCtrl+T"),
                         QStringLiteral("我的委托…\tCtrl+M"), QStringLiteral("自选股…\tCtrl+L"),
                         QStringLiteral("加入自选\t"), QStringLiteral("关于\tF1")}));
        // Clicking the first item of the open menu opens the companion.
        menu.popup(window.mapToGlobal(QPoint(40, 40)));
        QTRY_VERIFY(menu.isVisible());
        QTest::mouseClick(&menu, Qt::LeftButton, {},
                          menu.actionGeometry(action(window, "actionCompanion")).center());
        QTRY_VERIFY(featuresOf(window).companion().hasWindow() && featuresOf(window).companion().window().isVisible());
        featuresOf(window).companion().window().close();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_G, Qt::ControlModifier);
        QTRY_VERIFY(featuresOf(window).companion().window().isVisible());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        QTRY_COMPARE(messages.size(), qsizetype(1));
        QVERIFY2(messages[0].contains(QStringLiteral(DUVANTO_VERSION)), qPrintable(messages[0]));
        QVERIFY(messages[0].contains(QStringLiteral("MIT")));
        QVERIFY(messages[0].contains(QString::fromStdString(server->base())));
        // Recording by the shortcut: the item turns into 停止记录.
        featuresOf(window).contextMenu().setFileChooser(
            [this](duvanto::review::ContextMenu::FilePurpose purpose, const QString& suggested) {
                return purpose == duvanto::review::ContextMenu::FilePurpose::Record &&
                               suggested.endsWith(QStringLiteral(".duvrec"))
                           ? file("shortcut.duvrec")
                           : QString();
            });
        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(featuresOf(window).recording().recording());
        QCOMPARE(action(window, "actionRecord")->text(), QStringLiteral("停止记录"));
        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(!featuresOf(window).recording().recording());
        QCOMPARE(action(window, "actionRecord")->text(), QStringLiteral("记录行情…"));
        // 我的委托 from the main window's menu too, the same dialog as the companion's.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
        const auto shownDialog = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<duvanto::orders::MyOrderDialog*>(w); d && d->isVisible())
                    return d;
            return static_cast<duvanto::orders::MyOrderDialog*>(nullptr);
        };
        QTRY_VERIFY(shownDialog());
        auto* orders = shownDialog();
        QVERIFY(orders->findChild<QLabel*>(QStringLiteral("myOrderNotSent"))
                    ->text()
                    .contains(QStringLiteral("不会发送给券商")));
        QCOMPARE(orders->findChild<QPushButton*>(QStringLiteral("myOrderPlace"))->text(),
                 QStringLiteral("记下委托"));
        orders->close();
    }

    // The headline shows the record's own texts cleaned as the title cleans them: no control
    // or bidirectional character of a hostile answer reaches it.
    void companionHeadlineDropsControlAndBidirectionalCharacters() {
        duvanto::testing::SampleQuote q;
        q.name = "瑞泰\u202E科\x1b技";
        q.date = "2026-12-22\u2066";
        q.time = "10:15:02";
        ScriptedResponse r = ScriptedResponse::record(duvanto::testing::SampleStatementUtf8(q));
        r.contentType = "application/javascript; charset=utf-8";
        server->setDefault(r);
        duvanto::gkMain& window = makeWindow();
        featuresOf(window).companion().show();
        pollLive(window, 1);
        const QString headline = featuresOf(window).companion().window().headline();
        QVERIFY2(headline.startsWith(QStringLiteral("瑞泰科技  sz002066   2026-12-22 10:15:02")),
                 qPrintable(headline));
    }

    void companionFollowsTheRefreshesAndKeepsItsPlace() {
        duvanto::testing::SampleQuote q;
        q.time = "10:15:02";
        server->setDefault(ScriptedResponse::record(duvanto::testing::SampleStatementGbk(q)));
        duvanto::gkMain& window = makeWindow();
        featuresOf(window).companion().show();
        auto& companion = featuresOf(window).companion().window();
        QSignalSpy updated(&featuresOf(window).companion(), &duvanto::review::Companion::updated);
        pollLive(window, 2);
        QVERIFY(updated.count() >= 2);
        QVERIFY2(companion.headline().contains(QStringLiteral("sz002066")),
                 qPrintable(companion.headline()));
        QVERIFY(companion.headline().contains(QStringLiteral("10:15:02")));
        QVERIFY(companion.headline().startsWith(QStringLiteral("瑞泰科技  sz002066")));
        QCOMPARE(featuresOf(window).companion().chart().series().lastMinute(), 45);
        QCOMPARE(companion.queues().estimate().bid[0].orders.size(), std::size_t(1));

        // A size the screen holds (the offscreen screen is 800 wide) comes back as it was left.
        companion.resize(710, 540);
        companion.close();
        duvanto::review::CompanionWindow again;
        QCOMPARE(again.size(), QSize(710, 540));
        QVERIFY(QFile::exists(settingsDir.filePath(
            QStringLiteral("duvanto-review-tests/duvanto-review-tests.conf"))));
    }

    // The other forms of a figure and a time that the panels read (a sign, spaces, an exponent,
    // an hour without its leading zero) give the chart and the status's quote time exactly what
    // the plain answers give.
    void otherFormsOfTheAnswersGiveTheSameChartAndQuoteTime() {
        using duvanto::testing::SampleQuote;
        using Changes = std::vector<std::pair<std::size_t, std::string>>;
        namespace F = duvanto::Field;
        // Three minutes of a morning, the volume and turnover growing.
        const struct {
            const char* time;
            const char* hour;  // the same time without its leading zero
            long long last, volume, turnover;
        } polls[] = {
            {"09:30:03", "9:30:03", 10100, 1234500, 12456789120},
            {"09:30:06", "9:30:06", 10110, 1240000, 12512394120},
            {"09:31:03", "9:31:03", 10090, 1300000, 13117794120},
            {"09:33:00", "9:33:00", 10120, 1350000, 13623794120},
        };
        const auto forms = [](const SampleQuote& q, const char* hour) {
            const std::string volume = std::to_string(q.volume);
            const std::string turnover = duvanto::testing::FormatMilli(q.turnover);
            const std::string last = duvanto::testing::FormatMilli(q.last);
            return std::vector<std::pair<const char*, Changes>>{
                {"plain", {}},
                {"sign", {{F::Volume, "+" + volume}, {F::TradePrice, "+" + last}}},
                {"spaces", {{F::Volume, " " + volume + " "}, {F::Turnover, " " + turnover}}},
                {"exponent",
                 {{F::Volume, volume.substr(0, 1) + "." + volume.substr(1) + "e" +
                                  std::to_string(volume.size() - 1)}}},
                {"hour", {{F::Time, hour}}},
            };
        };
        struct Seen {
            QStringList quoteTimes;
            QStringList buckets;
            int lastMinute = -1;
        };
        std::vector<std::pair<QString, Seen>> seen;
        for (std::size_t form = 0; form < forms(SampleQuote{}, "").size(); ++form) {
            QString name;
            for (const auto& p : polls) {
                SampleQuote q;
                q.time = p.time;
                q.last = p.last;
                q.volume = p.volume;
                q.turnover = p.turnover;
                const auto variant = forms(q, p.hour)[form];
                name = QString::fromLatin1(variant.first);
                ScriptedResponse r = ScriptedResponse::record(Rewritten(q, variant.second));
                r.contentType = "application/javascript; charset=utf-8";
                server->enqueue(r);
                server->setDefault(r);  // polls beyond the four see the last again
            }
            duvanto::gkMain& window = makeWindow();
            Seen s;
            connect(&controllerOf(window), &duvanto::RefreshController::refreshOutcome, this,
                    [&s](const duvanto::RefreshOutcome& outcome) {
                        s.quoteTimes << (outcome.showsQuote()
                                             ? QString::fromStdString(outcome.quoteTime)
                                             : QStringLiteral("failed: ") +
                                                   QString::fromStdString(outcome.detail));
                    });
            pollLive(window, static_cast<int>(std::size(polls)));
            const duvanto::review::IntradaySeries& series = featuresOf(window).companion().chart().series();
            for (int m = 0; m <= series.lastMinute(); ++m) {
                const auto& b = series.bucket(m);
                s.buckets << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                 .arg(m)
                                 .arg(b.filled)
                                 .arg(b.open)
                                 .arg(b.high)
                                 .arg(b.close)
                                 .arg(b.volume)
                                 .arg(b.average, 0, 'g', 17);
            }
            s.lastMinute = series.lastMinute();
            s.quoteTimes = s.quoteTimes.mid(0, static_cast<qsizetype>(std::size(polls)));
            seen.emplace_back(name, s);
        }
        const Seen& plain = seen.front().second;
        QCOMPARE(plain.lastMinute, 3);
        QCOMPARE(plain.quoteTimes.first(), QStringLiteral("09:30:03"));
        QCOMPARE(plain.quoteTimes.size(), static_cast<qsizetype>(std::size(polls)));
        for (const auto& [name, other] : seen) {
            QVERIFY2(other.buckets == plain.buckets,
                     qPrintable(name + QLatin1Char(':') + other.buckets.join(QLatin1Char('|'))));
            QVERIFY2(other.quoteTimes == plain.quoteTimes,
                     qPrintable(name + QLatin1Char(':') + other.quoteTimes.join(QLatin1Char(' '))));
            QCOMPARE(other.lastMinute, plain.lastMinute);
        }
    }

    void aRecordingReplayedShowsTheSameWindowCellByCell() {
        // Evolving books, with an empty record and a server error page among them.
        std::vector<RecordedAnswer> day = SimulatedDay(40, 3.0, 11);
        for (std::size_t i = 0; i < day.size(); ++i) {
            if (i == 12) {
                server->enqueue(
                    ScriptedResponse::record(duvanto::testing::EmptyStatement("sz002066")));
            } else if (i == 20) {
                ScriptedResponse busy = ScriptedResponse::record("<html>busy</html>");
                busy.status = 503;
                busy.contentType = "text/html";
                server->enqueue(busy);
            } else {
                server->enqueue(ScriptedResponse::record(day[i].body));
            }
        }
        server->setDefault(ScriptedResponse::record(day.back().body));
        duvanto::gkMain& live = makeWindow();
        featuresOf(live).contextMenu().setFileChooser(
            [this](duvanto::review::ContextMenu::FilePurpose, const QString&) { return file("roundtrip.duvrec"); });
        action(live, "actionRecord")->trigger();
        QVERIFY(featuresOf(live).recording().recording());
        pollLive(live, 45);
        action(live, "actionRecord")->trigger();
        QVERIFY(!featuresOf(live).recording().recording());
        const QStringList liveFace = Face(live);

        std::string error;
        const auto recorded = duvanto::ReadAnswers(file("roundtrip.duvrec").toStdString(), &error);
        QVERIFY2(recorded, error.c_str());
        QVERIFY(recorded->size() >= 45);
        QCOMPARE((*recorded)[20].status, 503);
        QCOMPARE((*recorded)[20].contentType, std::string("text/html"));
        QCOMPARE((*recorded)[3].body, day[3].body);

        duvanto::gkMain& replay = makeWindow();
        const QStringList before = Face(replay);
        QSignalSpy progress(&featuresOf(replay).replay(), &duvanto::review::ReplaySource::progress);
        QSignalSpy ended(&featuresOf(replay).replay(), &duvanto::review::ReplaySource::ended);
        QVERIFY(featuresOf(replay).contextMenu().replayFile(file("roundtrip.duvrec"), ReplaySpeed::Max));
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 20000);
        const QStringList replayFace = Face(replay);
        QVERIFY(replayFace != before);
        CompareFaces(replayFace, liveFace);
        QCOMPARE(progress.count(), static_cast<qsizetype>(recorded->size()));
        QCOMPARE(progress.last().at(0).toInt(), static_cast<int>(recorded->size()));
        QCOMPARE(progress.last().at(1).toInt(), static_cast<int>(recorded->size()));
        QVERIFY(!progress.last().at(2).toString().isEmpty());
        // The replay is over: the window is back on the network and idle.
        QVERIFY(!controllerOf(replay).Timer1().isActive());
        QCOMPARE(controllerOf(replay).Timer1().interval(), 30);
        QVERIFY(child<QPushButton>(replay, "Command1")->isEnabled());

        // The same recording replayed twice in the window that recorded it: nothing of the live
        // session (books, queues and their join times, the chart's day, the second estimate)
        // carries into a replay, nor one replay into the next.
        const duvanto::review::QueueEstimate liveEstimate =
            duvanto::review::ShownQueueEstimate(controllerOf(live).session());
        const auto& liveSeries = featuresOf(live).companion().chart().series();
        const int liveMinute = liveSeries.lastMinute();
        for (int round = 0; round < 2; ++round) {
            QSignalSpy again(&featuresOf(live).replay(), &duvanto::review::ReplaySource::ended);
            QVERIFY(featuresOf(live).contextMenu().replayFile(file("roundtrip.duvrec"), ReplaySpeed::Max));
            QTRY_VERIFY_WITH_TIMEOUT(again.count() == 1, 20000);
            CompareFaces(Face(live), liveFace);
            QCOMPARE(liveSeries.lastMinute(), liveMinute);
            const duvanto::review::QueueEstimate shown =
                duvanto::review::ShownQueueEstimate(controllerOf(live).session());
            const duvanto::review::QueueEstimate fresh =
                duvanto::review::ShownQueueEstimate(controllerOf(replay).session());
            for (int level = 0; level < 5; ++level) {
                const std::size_t l = static_cast<std::size_t>(level);
                QCOMPARE(shown.bid[l].orderCount, liveEstimate.bid[l].orderCount);
                QCOMPARE(shown.ask[l].orderCount, liveEstimate.ask[l].orderCount);
                QCOMPARE(shown.bid[l].orderCount, fresh.bid[l].orderCount);
                QCOMPARE(shown.ask[l].orderCount, fresh.ask[l].orderCount);
            }
        }
        // The first live Start after a replay starts afresh too: its first refresh compares with
        // nothing the replay left (the server's default answer, the last of the day, again).
        duvanto::gkMain& fresh = makeWindow();
        pollLive(fresh, 1);
        pollLive(live, 1);
        CompareFaces(Face(live), Face(fresh));
    }

    void damagedRecordingsPlayWhatIsWholeOrAreRefusedAtOnce() {
        const std::vector<RecordedAnswer> day = SimulatedDay(5);
        QVERIFY(WriteRecording(file("whole.duvrec"), day));
        std::string bytes;
        {
            std::ifstream in(file("whole.duvrec").toStdString(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::size_t lastStart = bytes.rfind("\n@ ") + 1;
        const std::string header = duvanto::kRecordMagic;
        auto write = [this](const char* name, const std::string& data) {
            std::ofstream(file(name).toStdString(), std::ios::binary) << data;
            return file(name);
        };
        // A file of `size` bytes that takes no room on the disk: zeros but for `head`.
        auto sparse = [this](const char* name, const std::string& head, qint64 size) {
            QFile f(file(name));
            if (!f.open(QIODevice::WriteOnly) || f.write(head.data(), qint64(head.size())) < 0 ||
                !f.resize(size))
                qFatal("cannot make %s", name);
            return file(name);
        };
        RecordedAnswer big = day[1];
        big.body.assign(std::size_t{2} << 20, 'x');  // twice the live exchange's limit
        std::string oversized = header + duvanto::FormatAnswer(day[0]) +
                                duvanto::FormatAnswer(big) + duvanto::FormatAnswer(day[2]);
        const QString fifo = file("pipe.duvrec");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString loop = file("loop.duvrec");
        QVERIFY(QFile::link(loop + QStringLiteral(".b"), loop));
        QVERIFY(QFile::link(loop, loop + QStringLiteral(".b")));
        std::string damagedMiddle = bytes;
        damagedMiddle[bytes.find("\n@ ", bytes.find("\n@ ") + 1) + 1] = 'A';  // answer 2

        struct Case {
            QString path;
            int played;        // answers replayed; -1: refused with a message
            QString says;      // part of the message, or of the status while it plays
        };
        std::vector<Case> cases = {
            {write("header-twice.duvrec", header + duvanto::FormatAnswer(day[0]) + header +
                                              duvanto::FormatAnswer(day[1])),
             2, QString()},  // a writer that began again: two segments, both whole
            {write("zeros.duvrec", std::string(4096, '\0')), -1, QStringLiteral("这不是行情记录")},
            {files.path(), -1, QStringLiteral("这是文件夹")},
            {fifo, -1, QStringLiteral("这不是普通文件")},
            {QStringLiteral("/dev/zero"), -1, QStringLiteral("这不是普通文件")},
            {file("missing.duvrec"), -1, QStringLiteral("文件不存在")},
            {write("foreign.duvrec", "hello, world\n"), -1, QStringLiteral("这不是行情记录")},
            // 1.5 GB that is no recording; and a recording whose one answer claims 1.5 GB.
            {sparse("huge.bin", "PK\3\4", qint64{1536} << 20), -1, QStringLiteral("这不是行情记录")},
            {sparse("huge-answer.duvrec",
                    header + duvanto::FormatAnswer(day[0]) +
                        "@ 2026-12-22T09:30:09.000 200 1610612736 text/plain\n",
                    qint64{1536} << 20),
             1, QStringLiteral("记录末尾不完整")},
            // The middle answer is over the live exchange's limit: it fails as live, red.
            {write("oversized.duvrec", oversized), 3, QStringLiteral("应答过大")},
            // One damaged byte in the second answer's header: passed over, the rest replayed
            // (it used to end the replay there).
            {write("damaged-middle.duvrec", damagedMiddle), 4, QStringLiteral("记录中有损坏")},
            // A loop of symbolic links is no missing file.
            {loop, -1, QStringLiteral("符号链接形成循环")},
            // A crafted header's escape sequence is shown, not obeyed.
            {write("escape.duvrec", header + "@ \x1b]0;owned\x07 200 x\n"), -1, QStringLiteral("\\x1b]0;owned\\x07")},
        };
        // The last answer cut at each kind of place: in its header line, at its body, inside it,
        // before its closing line break.
        for (const std::size_t keep : {lastStart + 3, bytes.find('\n', lastStart) + 1,
                                       lastStart + (bytes.size() - lastStart) / 2, bytes.size() - 1}) {
            static int n = 0;
            const std::string name = "cut" + std::to_string(n++) + ".duvrec";
            std::ofstream(file(name.c_str()).toStdString(), std::ios::binary) << bytes.substr(0, keep);
            cases.push_back({file(name.c_str()), 4, QStringLiteral("记录末尾不完整")});
        }

        server->setDefault(ScriptedResponse::record(day[0].body));
        duvanto::gkMain& window = makeWindow();
        pollLive(window, 1);
        WindowFeatures& desk = featuresOf(window);
        for (const Case& c : cases) {
            messages.clear();
            const long rssBefore = duvanto::testing::ResidentKib();
            QElapsedTimer clock;
            clock.start();
            QSignalSpy progress(&desk.replay(), &duvanto::review::ReplaySource::progress);
            QSignalSpy ended(&desk.replay(), &duvanto::review::ReplaySource::ended);
            QStringList statuses;
            // After the desk has shown it: the status of each replayed refresh.
            auto keep = connect(&desk.replay(), &duvanto::review::ReplaySource::changed, this,
                                [&] { statuses << window.statusCell().text(); });
            const QStringList faceBefore = Face(window);
            const bool started = desk.contextMenu().replayFile(c.path, ReplaySpeed::Max);
            const qint64 answeredMs = clock.elapsed();
            if (c.played < 0) {
                QVERIFY2(!started, qPrintable(c.path));
                QCOMPARE(messages.size(), qsizetype(1));
                QVERIFY2(messages[0].contains(c.says), qPrintable(messages[0]));
                QVERIFY2(messages[0].contains(QFileInfo(c.path).fileName()), qPrintable(messages[0]));
                QVERIFY(!desk.replay().running());
                CompareFaces(Face(window), faceBefore);
            } else {
                QVERIFY2(started, qPrintable(c.path + messages.join(QLatin1Char(';'))));
                QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 10000);
                QCOMPARE(progress.count(), qsizetype(c.played));
                if (!c.says.isEmpty())
                    QVERIFY2(statuses.join(QLatin1Char('|')).contains(c.says),
                             qPrintable(statuses.join(QLatin1Char('|'))));
            }
            disconnect(keep);
            const long grownKib = duvanto::testing::ResidentKib() - rssBefore;
            qInfo("%s: %s in %lld ms, resident memory %+ld KiB", qPrintable(QFileInfo(c.path).fileName()),
                  c.played < 0 ? "refused" : "played", answeredMs, grownKib);
            if (!duvanto::testing::kAddressSanitizer)
                QVERIFY2(grownKib < 50 * 1024, qPrintable(c.path));
        }
        // The oversized answer failed as the live exchange's would; the ones around it showed.
        QVERIFY(!desk.replay().running());
        // The network still serves the next Start.
        const std::size_t requests = server->requestCount();
        pollLive(window, 1);
        QVERIFY(server->requestCount() > requests);
    }

    // The recording cut back under a replay that counted 400 answers: the replay ends where
    // the file now ends and says it was cut short, not 回放结束 as if it had played them all.
    void aReplayCutShortByTheFileChangingSaysSo() {
        const std::vector<RecordedAnswer> day = SimulatedDay(400);
        const QString path = file("shrinks.duvrec");
        QVERIFY(WriteRecording(path, day));
        server->setDefault(ScriptedResponse::record(day[0].body));
        duvanto::gkMain& window = makeWindow();
        WindowFeatures& desk = featuresOf(window);
        auto& replay = desk.replay();
        QSignalSpy finished(&replay, &duvanto::review::ReplaySource::finished);
        bool cut = false;
        connect(&replay, &duvanto::review::ReplaySource::progress, this, [&] {
            if (!cut)
                cut = QFile::resize(path, QFileInfo(path).size() / 10);
        });
        QVERIFY(desk.contextMenu().replayFile(path, ReplaySpeed::Max));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 20000);
        QVERIFY(cut);
        QVERIFY2(replay.cutShort().endsWith(QStringLiteral("/400 条")), qPrintable(replay.cutShort()));
        desk.companion().show();
        const QString status = desk.companion().window().status();
        QVERIFY2(status.startsWith(QStringLiteral("回放中断：记录文件在回放中被改动")), qPrintable(status));
        QVERIFY2(window.statusCell().text().contains(QStringLiteral("回放中断")),
                 qPrintable(window.statusCell().text()));
    }

    void oneWriterPerFileAndNothingRecordedDuringAReplay() {
        const std::vector<RecordedAnswer> day = SimulatedDay(30, 0.05);
        QVERIFY(WriteRecording(file("replayed.duvrec"), day));
        server->setDefault(ScriptedResponse::record(day[0].body));
        duvanto::gkMain& first = makeWindow();
        duvanto::gkMain& second = makeWindow();
        QVERIFY(featuresOf(first).contextMenu().recordTo(file("shared.duvrec")));
        messages.clear();
        QVERIFY(!featuresOf(second).contextMenu().recordTo(file("shared.duvrec")));
        QCOMPARE(messages.size(), qsizetype(1));
        QVERIFY2(messages[0].contains(QStringLiteral("记录文件正被另一窗口使用")), qPrintable(messages[0]));
        QVERIFY(!featuresOf(second).recording().recording());
        pollLive(second, 2);  // polling goes on, unrecorded
        pollLive(first, 3);

        // A replay in the recording window: 记录行情… cannot start another recording, and the
        // replay's answers do not reach the one under way, not even one out at its stop.
        QVERIFY(featuresOf(first).contextMenu().replayFile(file("replayed.duvrec"), ReplaySpeed::Recorded));
        QTRY_VERIFY(featuresOf(first).replay().position() >= 3);
        QVERIFY(action(first, "actionRecord")->isEnabled());  // 停止记录 still stops it
        QVERIFY(action(first, "actionRecord")->toolTip().contains(QStringLiteral("回放中不记录")));
        bool stoppedWithAnswerOut = false;
        // Right after a replayed poll is sent (the controller's tick runs first): its answer is
        // out, waiting in the event loop.
        auto once = connect(&controllerOf(first).Timer1(), &QTimer::timeout, this, [&] {
            if (stoppedWithAnswerOut || !controllerOf(first).busy())
                return;
            stoppedWithAnswerOut = true;
            action(first, "actionStopReplay")->trigger();
        });
        QTRY_VERIFY(stoppedWithAnswerOut);
        disconnect(once);
        QVERIFY(!controllerOf(first).busy());
        QVERIFY(!featuresOf(first).replay().running());
        pollLive(first, 2);
        action(first, "actionRecord")->trigger();
        QVERIFY(!featuresOf(first).recording().recording());
        const auto recorded = duvanto::ReadAnswers(file("shared.duvrec").toStdString());
        QVERIFY(recorded);
        QVERIFY(recorded->size() >= 5);
        for (const RecordedAnswer& a : *recorded) QCOMPARE(a.body, day[0].body);  // live only

        // Not recording, during a replay: the item is disabled and says why; no file is made.
        QVERIFY(featuresOf(second).contextMenu().replayFile(file("replayed.duvrec"), ReplaySpeed::Recorded));
        QVERIFY(!action(second, "actionRecord")->isEnabled());
        QCOMPARE(action(second, "actionRecord")->toolTip(), QStringLiteral("回放中不记录行情"));
        messages.clear();
        QVERIFY(!featuresOf(second).contextMenu().recordTo(file("during.duvrec")));
        QVERIFY(!QFile::exists(file("during.duvrec")));
        QVERIFY2(messages.value(0).contains(QStringLiteral("回放中不记录行情")), qPrintable(messages.value(0)));
        featuresOf(second).replay().stop();
        // A missing folder is not made.
        QVERIFY(!featuresOf(second).contextMenu().recordTo(file("no-such-folder/x.duvrec")));
        QVERIFY(!QFileInfo::exists(file("no-such-folder")));
    }

    void aReplayTellsFailingAnswersAndSkipsLongGaps() {
        using duvanto::StatusTone;
        std::vector<RecordedAnswer> day = SimulatedDay(4, 1.0);
        // Answers that show nothing, then a gap of three and a half hours, then quotes again.
        RecordedAnswer page = day[0];
        page.body = "<html>busy</html>";
        page.status = 503;
        std::vector<RecordedAnswer> answers = {day[0], page, page, page};
        RecordedAnswer later = day[1];
        later.localTime = "2026-12-22T13:00:00.000";
        answers.push_back(later);
        later = day[2];
        later.localTime = "2026-12-22T13:00:00.500";
        answers.push_back(later);
        for (std::size_t i = 1; i < 4; ++i)
            answers[i].localTime = "2026-12-22T09:30:0" + std::to_string(1 + i) + ".000";
        QVERIFY(WriteRecording(file("failing.duvrec"), answers));
        server->setDefault(ScriptedResponse::record(day[0].body));
        duvanto::gkMain& window = makeWindow();
        WindowFeatures& desk = featuresOf(window);
        QStringList statuses;
        std::vector<StatusTone> tones;
        connect(&desk.replay(), &duvanto::review::ReplaySource::changed, this, [&] {
            statuses << window.statusCell().text();
            tones.push_back(window.statusCell().model().view(std::chrono::steady_clock::now()).tone);
        });
        QSignalSpy ended(&desk.replay(), &duvanto::review::ReplaySource::ended);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(desk.contextMenu().replayFile(file("failing.duvrec"), ReplaySpeed::Recorded));
        // Three and a half recorded hours take a few seconds.
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 10000);
        qInfo("a replay with a gap of 3.5 h at the recorded pace took %lld ms", clock.elapsed());
        const QString all = statuses.join(QLatin1Char('|'));
        QVERIFY2(all.contains(QStringLiteral("回放 2/6 09:30:02\n服务器拒绝（HTTP 503）")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("跳过 09:30:04–13:00:00")), qPrintable(all));
        bool red = false;
        for (qsizetype i = 0; i < statuses.size(); ++i) {
            if (statuses[i].contains(QStringLiteral("服务器拒绝（HTTP 503）")))
                red = red || tones[static_cast<std::size_t>(i)] == StatusTone::Failing;
            if (statuses[i].startsWith(QStringLiteral("回放 1/6")) ||
                statuses[i].startsWith(QStringLiteral("回放 5/6")))
                QCOMPARE(tones[static_cast<std::size_t>(i)], StatusTone::Live);
        }
        QVERIFY(red);
    }

    void aFullDiskStopsTheRecordingAndPollingGoesOn() {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        server->setDefault(ScriptedResponse::record(duvanto::testing::SampleStatementGbk({})));
        duvanto::gkMain& window = makeWindow();
        featuresOf(window).companion().show();
        QSignalSpy failed(&featuresOf(window).recording(), &duvanto::review::RecordingSink::recordingFailed);
        QSignalSpy ended(&controllerOf(window), &duvanto::RefreshController::refreshEnded);
        QVERIFY(featuresOf(window).contextMenu().recordTo(QStringLiteral("/dev/full")));
        QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(failed.count() == 1, 10000);
        QVERIFY2(failed.first().at(0).toString().contains(QStringLiteral("/dev/full")),
                 qPrintable(failed.first().at(0).toString()));
        QVERIFY(!featuresOf(window).recording().recording());
        QVERIFY(featuresOf(window).companion().window().status().contains(QStringLiteral("记录已停止")));
        QTRY_VERIFY2(window.statusCell().text().contains(QStringLiteral("记录已停止")),
                     qPrintable(window.statusCell().text()));
        const auto refreshes = ended.count();
        QTRY_VERIFY(ended.count() >= refreshes + 3);
        QVERIFY(controllerOf(window).Timer1().isActive());
        QCOMPARE(failed.count(), 1);
    }

    void pauseContinueAndStopTheReplay() {
        std::vector<RecordedAnswer> day = SimulatedDay(60, 0.1);
        QVERIFY(WriteRecording(file("paced.duvrec"), day));
        server->setDefault(ScriptedResponse::record(day[0].body));
        duvanto::gkMain& window = makeWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        WindowFeatures& desk = featuresOf(window);
        QVERIFY(desk.contextMenu().replayFile(file("paced.duvrec"), ReplaySpeed::Recorded));
        QTRY_VERIFY(desk.replay().position() >= 3);
        QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(desk.replay().paused());
        QCOMPARE(action(window, "actionPauseReplay")->text(), QStringLiteral("继续回放"));
        QTRY_VERIFY(!controllerOf(window).busy());
        const int at = desk.replay().position();
        // The status cell tells the replay's place and the recorded quote time.
        // The recorded answers' local times are their quotes' times.
        const QString place =
            QStringLiteral("回放 %1/60 %2")
                .arg(at)
                .arg(QString::fromStdString(
                    day[static_cast<std::size_t>(at - 1)].localTime.substr(11, 8)));
        QTRY_VERIFY2(window.statusCell().text().startsWith(place),
                     qPrintable(window.statusCell().text()));
        QVERIFY(window.statusCell().text().contains(QStringLiteral("已暂停")));
        QTest::qWait(400);  // four recorded gaps
        QCOMPARE(desk.replay().position(), at);
        QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(!desk.replay().paused());
        QTRY_VERIFY(desk.replay().position() > at);
        // 20×: a recorded gap of 100 ms becomes 5 ms.
        QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
        QVERIFY(action(window, "actionSpeed20")->isChecked());
        QVERIFY(!action(window, "actionSpeed1")->isChecked());
        QTRY_COMPARE(controllerOf(window).Timer1().interval(), 5);
        QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);  // back to the recorded pace
        QCOMPARE(controllerOf(window).Timer1().interval(), 100);
        QVERIFY(desk.replay().running());
        // The window's own Stop ends the replay.
        QSignalSpy ended(&desk.replay(), &duvanto::review::ReplaySource::ended);
        QTest::mouseClick(child<QPushButton>(window, "Command2"), Qt::LeftButton);
        QCOMPARE(ended.count(), 1);
        QVERIFY(!desk.replay().running());
        QVERIFY(desk.replay().position() < static_cast<int>(day.size()));
        // The window says the replay stopped, and how to get back to the market, until it is
        // live again.
        QVERIFY2(window.statusCell().text().startsWith(QStringLiteral("回放已停止 ")),
                 qPrintable(window.statusCell().text()));
        QVERIFY(action(window, "actionResumeLive")->isEnabled());
        QVERIFY(!action(window, "actionStopReplay")->isEnabled());
        const std::size_t requests = server->requestCount();
        pollLive(window, 1);
        QVERIFY(server->requestCount() > requests);
        QVERIFY2(!window.statusCell().text().contains(QStringLiteral("回放")),
                 qPrintable(window.statusCell().text()));
        QVERIFY(!action(window, "actionResumeLive")->isEnabled());
    }

    // Every stock the window watches is recorded to its file of the day by default, and the
    // records folder is kept within its bound, the oldest days removed first and the user told
    // once; the menu turns it off.
    void sessionsAreRecordedByTheDayWithinTheFoldersBound() {
        const QString folder = WindowFeatures::RecordsFolder();
        QVERIFY(QDir().mkpath(folder));
        const QDate today = QDate::currentDate();
        const auto day = [&](int back, const char* stock, qint64 bytes) {
            const QString path = folder + QLatin1Char('/') +
                                 today.addDays(-back).toString(QStringLiteral("yyyyMMdd")) +
                                 QLatin1Char('-') + QLatin1String(stock) +
                                 QStringLiteral(".duvrec");
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
                qFatal("cannot make %s", qPrintable(path));
            return path;
        };
        const QString beyondDays = day(40, "sz002066", 100);
        const QString oldest = day(10, "sz002066", 3 << 20);
        const QString older = day(5, "sh600519", 2 << 20);
        const QString recent = day(1, "sz002066", 100);
        QFile notes(folder + QStringLiteral("/notes.txt"));  // not a day's file: never touched
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        {
            QSettings settings = duvanto::ProgramSettings();
            settings.setValue(WindowFeatures::KeepBytesKey(), 4LL << 20);  // 4 MiB
        }
        server->setDefault(ScriptedResponse::record(SimulatedDay(1)[0].body));
        duvanto::gkMain& window = makeWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        WindowFeatures& desk = featuresOf(window);
        QVERIFY(action(window, "actionRecordByDay")->isChecked());
        pollLive(window, 3);
        const QString todays = folder + QLatin1Char('/') +
                               duvanto::review::RecordingSink::DayFileName(today, "sz002066");
        QVERIFY(desk.recording().recordingByDay());
        QCOMPARE(desk.recording().path(), todays);
        desk.recording().flush();
        QCOMPARE(duvanto::SummariseRecord(todays.toStdString()).answers, 3);
        // Past 30 days, then the oldest while over 4 MiB: the 5-day-old 2 MiB fit with the rest.
        QVERIFY(!QFile::exists(beyondDays));
        QVERIFY(!QFile::exists(oldest));
        QVERIFY(QFile::exists(older) && QFile::exists(recent) && notes.exists());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(today.addDays(-10).toString(QStringLiteral("yyyyMMdd"))),
                 qPrintable(messages[0]));
        // Another stock: a file of its own; told no more.
        day(20, "sz000001", 5 << 20);
        window.setStock(true, QStringLiteral("600519"));
        pollLive(window, 1);
        QCOMPARE(desk.recording().path(),
                 folder + QLatin1Char('/') +
                     duvanto::review::RecordingSink::DayFileName(today, "sh600519"));
        QCOMPARE(messages.size(), 1);
        // Turned off from the menu: nothing more is recorded, and the choice is kept.
        action(window, "actionRecordByDay")->trigger();
        QVERIFY(!desk.recording().recording());
        QCOMPARE(duvanto::ProgramSettings().value(WindowFeatures::RecordByDayKey()).toBool(), false);
        window.setStock(false, QStringLiteral("002066"));
        pollLive(window, 2);
        QCOMPARE(duvanto::SummariseRecord(todays.toStdString()).answers, 3);
        action(window, "actionRecordByDay")->trigger();  // on again for the tests after
        QVERIFY(duvanto::ProgramSettings().value(WindowFeatures::RecordByDayKey()).toBool());
        duvanto::ProgramSettings().remove(WindowFeatures::KeepBytesKey());
    }

    // A replay that runs to its end says so in the status cell and the companion, and 恢复实时
    // brings back the live session as the replay found it: its stock, polling again.
    void aReplaysEndSaysSoAndResumeLiveBringsTheLiveSessionBack() {
        std::vector<RecordedAnswer> day = SimulatedDay(8, 0.1);  // sz002066
        QVERIFY(WriteRecording(file("short.duvrec"), day));
        server->setDefault(ScriptedResponse::record(
            "var hq_str_sh600519=\"贵州茅台,1700.00,1700.00,1701.00,1702.00,1699.00,1700.90,"
            "1701.00,1000,1701000.000,1,1700.90,1,1700.80,1,1700.70,1,1700.60,1,1700.50,1,"
            "1701.00,1,1701.10,1,1701.20,1,1701.30,1,1701.40,2026-12-22,10:00:00,00\";\n"));
        duvanto::gkMain& window = makeWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        WindowFeatures& desk = featuresOf(window);
        window.setStock(true, QStringLiteral("600519"));
        pollLive(window, 1);
        window.pressStart();  // polling when the replay is asked for
        QTRY_VERIFY(controllerOf(window).polling());
        QSignalSpy finished(&desk.replay(), &duvanto::review::ReplaySource::finished);
        QVERIFY(desk.contextMenu().replayFile(file("short.duvrec"), ReplaySpeed::Max));
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!controllerOf(window).polling());
        QCOMPARE(QString::fromStdString(window.askedSymbol()), QStringLiteral("sz002066"));
        QVERIFY2(window.statusCell().text().startsWith(QStringLiteral("回放结束 8/8")),
                 qPrintable(window.statusCell().text()));
        QVERIFY(window.statusCell().text().contains(QStringLiteral("恢复实时")));
        desk.companion().show();
        QVERIFY2(desk.companion().window().status().startsWith(QStringLiteral("回放结束 8/8")),
                 qPrintable(desk.companion().window().status()));
        QAction* resume = action(window, "actionResumeLive");
        QVERIFY(resume->isEnabled());
        const std::size_t requests = server->requestCount();
        resume->trigger();
        QCOMPARE(QString::fromStdString(window.askedSymbol()), QStringLiteral("sh600519"));
        QTRY_VERIFY(server->requestCount() > requests);
        QVERIFY(controllerOf(window).polling());
        QVERIFY(!window.statusCell().text().contains(QStringLiteral("回放")));
        QTRY_VERIFY2(desk.companion().window().status().startsWith(QStringLiteral("实时 sh600519")),
                     qPrintable(desk.companion().window().status()));
        QVERIFY(!resume->isEnabled());
        QVERIFY2(!desk.resumeLive(), "nothing left to go back to");
        QTest::mouseClick(child<QPushButton>(window, "Command2"), Qt::LeftButton);
    }

    void aPausedReplayTakesANewSpeedAndGoesOnAfterAResumeMidRefresh() {
        const std::vector<RecordedAnswer> day = SimulatedDay(12, 0.1);
        QVERIFY(WriteRecording(file("resumed.duvrec"), day));
        duvanto::gkMain& window = makeWindow();
        WindowFeatures& desk = featuresOf(window);
        const QTimer& timer = controllerOf(window).Timer1();
        QSignalSpy ended(&desk.replay(), &duvanto::review::ReplaySource::ended);
        QVERIFY(desk.contextMenu().replayFile(file("resumed.duvrec"), ReplaySpeed::Recorded));
        QTRY_VERIFY(desk.replay().position() >= 2);
        desk.replay().pause();
        QTRY_VERIFY(!controllerOf(window).busy());
        // The speed chosen while paused is the pace of the first wait after the resume.
        desk.replay().setSpeed(ReplaySpeed::Twenty);
        QCOMPARE(timer.interval(), 5);
        QVERIFY(!timer.isActive());
        // Paused and resumed again while the next replayed refresh is out: its end goes on.
        bool armed = true;
        bool outWhenResumed = false;
        connect(&controllerOf(window), &duvanto::RefreshController::answerReceived, &desk, [&] {
            if (!armed)
                return;
            armed = false;
            desk.replay().pause();
            outWhenResumed = controllerOf(window).busy();
            desk.replay().resume();
        });
        desk.replay().resume();
        QTRY_VERIFY(!armed);
        QVERIFY(outWhenResumed);
        QTRY_COMPARE(ended.count(), qsizetype(1));
        QCOMPARE(desk.replay().position(), static_cast<int>(day.size()));
    }

    void theReplayAsksForTheRecordedStockAndWaitsForALivePoll() {
        // Recorded from Shenzhen 002066; the window shows Shanghai 600000, its poll still out.
        const std::vector<RecordedAnswer> day = SimulatedDay(15);
        QVERIFY(WriteRecording(file("other.duvrec"), day));
        duvanto::testing::SampleQuote live;
        live.symbol = "sh600000";
        server->enqueue(ScriptedResponse::stall(duvanto::testing::SampleStatementGbk(live)));
        duvanto::gkMain& window = makeWindow();
        child<QLineEdit>(window, "Text3_0")->setText(QStringLiteral("600000"));
        QTest::mouseClick(child<QRadioButton>(window, "Option1_0"), Qt::LeftButton);
        QSignalSpy refreshes(&controllerOf(window), &duvanto::RefreshController::refreshEnded);
        QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
        QTRY_VERIFY(server->requestCount() >= 1);
        QVERIFY(controllerOf(window).busy());

        QSignalSpy progress(&featuresOf(window).replay(), &duvanto::review::ReplaySource::progress);
        QSignalSpy ended(&featuresOf(window).replay(), &duvanto::review::ReplaySource::ended);
        QVERIFY(featuresOf(window).contextMenu().replayFile(file("other.duvrec"), ReplaySpeed::Max));
        QTest::qWait(100);
        QCOMPARE(progress.count(), 0);  // nothing replayed while the live poll is out
        server->releaseStalled();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(progress.count(), qsizetype(15));
        QCOMPARE(refreshes.count(), qsizetype(16));  // the live poll, then the fifteen answers
        QCOMPARE(child<QLineEdit>(window, "Text3_0")->text(), QStringLiteral("002066"));
        QVERIFY(child<QRadioButton>(window, "Option1_1")->isChecked());
        QVERIFY2(window.windowTitle().contains(
                     QString::fromStdString(day.back().localTime.substr(11, 8))),
                 qPrintable(window.windowTitle()));
        QCOMPARE(server->requestCount(), std::size_t(1));
    }

    void theCommandLineRecordsOrReplays() {
        const std::vector<RecordedAnswer> day = SimulatedDay(20);
        QVERIFY(WriteRecording(file("cli.duvrec"), day));
        struct Case {
            QStringList args;
            QString error;  // part of the complaint; empty: accepted
        };
        const Case cases[] = {
            {{QStringLiteral("--speed"), QStringLiteral("5")},
             QStringLiteral("--speed goes with --replay")},
            {{QStringLiteral("--replay"), file("cli.duvrec"), QStringLiteral("--speed"),
              QStringLiteral("3")},
             QStringLiteral("--speed must be 1, 5, 20 or max")},
            {{QStringLiteral("--replay"), file("cli.duvrec"), QStringLiteral("--record"),
              file("x.duvrec")},
             QStringLiteral("cannot be used together")},
            {{QStringLiteral("--record"),
              file("cli.duvrec") + QStringLiteral("/x.duvrec")},  // under a file
             QStringLiteral("cannot record to")},
        };
        // A file name as the file system has it, not UTF-8, reaches it unchanged; an explicit
        // file in a missing folder is a malformed line, and no folder is made.
        {
            const QString program = QStringLiteral("duvanto");
            const QByteArray name = QFile::encodeName(files.path()) + "/\xff\xfe-day.duvrec";
            const QStringList args{program, QStringLiteral("--record"), QString::fromLocal8Bit(name)};
            const duvanto::CommandLine line =
                duvanto::ParseCommandLine(args, {QByteArray("duvanto"), QByteArray("--record"), name});
            QVERIFY(line.run);
            QCOMPARE(line.options.review.recordPath, name);
            duvanto::gkMain& window = makeWindow();
            QVERIFY(featuresOf(window).contextMenu().recordTo(line.options.review.recordPath));
            featuresOf(window).recording().stop();
            struct stat info {};
            QVERIFY(::stat(name.constData(), &info) == 0);
            const QString missing = file("none") + QStringLiteral("/x.duvrec");
            const duvanto::CommandLine bad =
                duvanto::ParseCommandLine({program, QStringLiteral("--record"), missing});
            QVERIFY(!bad.run);
            QCOMPARE(bad.exitCode, 2);
            QVERIFY2(bad.err.contains(QStringLiteral("does not exist")), qPrintable(bad.err));
            QVERIFY(!QFileInfo::exists(file("none")));
        }
        for (const Case& c : cases) {
            duvanto::gkMain& window = makeWindow();
            QCommandLineParser parser;
            duvanto::review::AddReviewOptions(parser);
            QVERIFY(parser.parse(QStringList(QStringLiteral("duvanto")) + c.args));
            const QString error = duvanto::review::ApplyReviewOptions(parser, featuresOf(window));
            QVERIFY2(error.contains(c.error), qPrintable(error));
            QCoreApplication::processEvents();
            QVERIFY(!featuresOf(window).replay().running());
            QVERIFY(!featuresOf(window).recording().recording());
        }

        // The program's own command line takes the same options.
        const QString program = QStringLiteral("duvanto");
        const duvanto::CommandLine help =
            duvanto::ParseCommandLine({program, QStringLiteral("--help")});
        QVERIFY(help.out.contains(QStringLiteral("--replay FILE")));
        QVERIFY(help.out.contains(QStringLiteral("--speed 1|5|20|max")));
        struct Line {
            QStringList args;
            QString error;
        };
        const Line lines[] = {
            {{QStringLiteral("--speed"), QStringLiteral("max")},
             QStringLiteral("--speed goes with --replay")},
            {{QStringLiteral("--replay"), file("cli.duvrec"), QStringLiteral("--speed"),
              QStringLiteral("fast")},
             QStringLiteral("--speed must be")},
            {{QStringLiteral("--replay"), file("cli.duvrec"), QStringLiteral("--start")},
             QStringLiteral("give one")},
        };
        for (const Line& line : lines) {
            const duvanto::CommandLine parsed =
                duvanto::ParseCommandLine(QStringList(program) + line.args);
            QVERIFY(!parsed.run);
            QCOMPARE(parsed.exitCode, 2);
            QVERIFY2(parsed.err.contains(line.error), qPrintable(parsed.err));
        }
        const duvanto::CommandLine replayLine =
            duvanto::ParseCommandLine({program, QStringLiteral("--replay"), file("cli.duvrec"),
                                       QStringLiteral("--speed"), QStringLiteral("20")});
        QVERIFY(replayLine.run);
        QCOMPARE(replayLine.options.review.replay, std::optional<QString>(file("cli.duvrec")));
        QCOMPARE(replayLine.options.review.speed, ReplaySpeed::Twenty);
        {
            duvanto::gkMain& shown = makeWindow();
            QSignalSpy shownEnded(&featuresOf(shown).replay(), &duvanto::review::ReplaySource::ended);
            duvanto::StartWhenShown(shown, featuresOf(shown), replayLine.options);
            QVERIFY(!featuresOf(shown).replay().running());  // from the event loop, once shown
            QTRY_VERIFY(featuresOf(shown).replay().running() || shownEnded.count() == 1);
            QTRY_COMPARE_WITH_TIMEOUT(shownEnded.count(), qsizetype(1), 10000);
        }

        duvanto::gkMain& recorder = makeWindow();
        QCommandLineParser recordLine;
        duvanto::review::AddReviewOptions(recordLine);
        QVERIFY(recordLine.parse(
            {QStringLiteral("duvanto"), QStringLiteral("--record"), file("cli-out.duvrec")}));
        QCOMPARE(duvanto::review::ApplyReviewOptions(recordLine, featuresOf(recorder)), QString());
        QVERIFY(featuresOf(recorder).recording().recording());
        QCOMPARE(featuresOf(recorder).recording().path(), file("cli-out.duvrec"));

        duvanto::gkMain& window = makeWindow();
        QCommandLineParser parser;
        duvanto::review::AddReviewOptions(parser);
        QVERIFY(
            parser.parse({QStringLiteral("duvanto"), QStringLiteral("--replay"), file("cli.duvrec"),
                          QStringLiteral("--speed"), QStringLiteral("max")}));
        QSignalSpy ended(&featuresOf(window).replay(), &duvanto::review::ReplaySource::ended);
        QCOMPARE(duvanto::review::ApplyReviewOptions(parser, featuresOf(window)), QString());
        QVERIFY(!featuresOf(window).replay().running());  // it starts from the event loop, once shown
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(featuresOf(window).replay().position(), 20);
        // The recorded answers' local times are their quotes' times.
        QCOMPARE(featuresOf(window).companion().chart().series().lastQuote().time,
                 day.back().localTime.substr(11, 8));
    }

    void aRecordedDayReplaysAtFullSpeedInUnderAMinute() {
        const std::vector<RecordedAnswer> day = SimulatedDay(9600);
        QVERIFY(WriteRecording(file("day.duvrec"), day));
        duvanto::gkMain& window = makeWindow();
        featuresOf(window).companion().show();
        QSignalSpy ended(&featuresOf(window).replay(), &duvanto::review::ReplaySource::ended);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(featuresOf(window).contextMenu().replayFile(file("day.duvrec"), ReplaySpeed::Max));
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 120000);
        const qint64 ms = clock.elapsed();
        qInfo("a day of %zu answers replayed in %lld ms with the companion open", day.size(),
              static_cast<long long>(ms));
        // Timed in the plain build only: the bound is about the program, not its instrumented
        // build.
        if (!duvanto::testing::kAddressSanitizer)
            QVERIFY2(ms < 60000, qPrintable(QString::number(ms)));
        QCOMPARE(featuresOf(window).companion().chart().series().lastMinute(), 239);
        QVERIFY(
            featuresOf(window).companion().window().status().startsWith(QStringLiteral("回放结束 9600/9600")));
    }
};

QTEST_MAIN(ReviewWindowTest)
#include "review_window_test.moc"
