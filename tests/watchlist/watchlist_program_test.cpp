// 自选股 from the program as main() puts it together: the list against a local server that
// answers it in one request of the list form, its rows and colours, a failing poll, the faults of
// single statements, a row switching the main window to its stock, holdings and their profit,
// an import with bad lines, and the stored list corrupted on disk.

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <map>
#include <memory>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/WindowFeed.h"
#include "alerts/AlertDesk.h"
#include "companion/Companion.h"
#include "companion/CompanionWindow.h"
#include "feed/RefreshController.h"
#include "tests/support/NoBrowser.h"
#include "tests/support/WindowChild.h"
#include "tools/test-server/ScriptedServer.h"
#include "watchlist/WatchDesk.h"
#include "watchlist/WatchTableModel.h"
#include "watchlist/WatchWindow.h"
#include "window/gkMain.h"

using namespace std::chrono_literals;
using duvanto::testing::SampleQuote;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;
using duvanto::watch::Column;

namespace {

const char* const kApp = "duvanto-watchlist-tests";

SampleQuote Stock(const std::string& symbol, const std::string& name, long long prevClose,
                  long long last, const std::string& time = "10:15:03") {
    SampleQuote q;
    q.symbol = symbol;
    q.name = name;
    q.prevClose = prevClose;
    q.last = last;
    q.open = prevClose;
    q.high = std::max(prevClose, last);
    q.low = std::min(prevClose, last);
    q.time = time;
    for (int i = 0; i < 5; ++i) {
        q.bidPrice[i] = last - 10 * (i + 1);
        q.askPrice[i] = last + 10 * i;
    }
    return q;
}

const SampleQuote kUp = Stock("sh600000", "浦发银行", 10000, 10250);
const SampleQuote kDown = Stock("sz000001", "平安银行", 12000, 11880);
const SampleQuote kFlat = Stock("sz000002", "万科Ａ", 8000, 8000);

std::string Gbk(const std::string& utf8) { return duvanto::testing::Utf8ToGbk(utf8); }
std::string S(const SampleQuote& q) { return duvanto::testing::SampleStatementUtf8(q); }

// Everything a user sees of the designed window: each cell's text, colour and visibility, and
// the title.
std::map<QString, QString> Snap(const QWidget& window) {
    std::map<QString, QString> s;
    s[QStringLiteral("(title)")] = window.windowTitle();
    for (const QWidget* w : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString name = w->objectName();
        if (name.isEmpty() || name == QLatin1String("StatusCell")) continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            text = label->text();
        else if (const auto* box = qobject_cast<const QLineEdit*>(w))
            text = box->text();
        else
            continue;
        s[name] = text + QLatin1Char('|') + w->palette().color(w->foregroundRole()).name() +
                  (w->isVisibleTo(&window) ? QStringLiteral("|shown") : QStringLiteral("|hidden"));
    }
    return s;
}

QString FirstDifference(const std::map<QString, QString>& a, const std::map<QString, QString>& b) {
    for (const auto& [name, value] : a) {
        const auto other = b.find(name);
        if (other == b.end()) return name + QStringLiteral(" missing");
        if (other->second != value) return name + QStringLiteral(": ") + value + QStringLiteral(" vs ") + other->second;
    }
    return a.size() == b.size() ? QString() : QStringLiteral("cell count");
}

}  // namespace

class WatchlistProgramTest final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir settingsDir;
    std::unique_ptr<ScriptedServer> server;

    QString storePath() const {
        return settingsDir.path() + QStringLiteral("/config/") + QLatin1String(kApp) +
               QStringLiteral("/watchlist.txt");
    }

    std::unique_ptr<duvanto::Program> makeProgram() {
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server->base();
        settings.pollInterval = 1h;  // the main window polls by hand
        return std::make_unique<duvanto::Program>(settings, nullptr,
                                                  QDBusConnection(QStringLiteral("none")));
    }
    // The program started with --watch SYMBOLS; the list's window opens and polls at once.
    std::unique_ptr<duvanto::Program> watching(const std::vector<std::string>& symbols) {
        auto program = makeProgram();
        duvanto::StartOptions options;
        options.watch = symbols;
        options.openWatch = true;
        program->start(options);
        return program;
    }
    // Waits for the list's poll under way (or a new one) to end.
    static bool polled(duvanto::Program& program, int polls) {
        return QTest::qWaitFor([&] { return program.watchlist().feed().polls() >= polls; }, 10000);
    }
    static bool pollAgain(duvanto::Program& program) {
        const int before = program.watchlist().feed().polls();
        program.watchlist().feed().pollNow();
        return polled(program, before + 1);
    }
    static QVariant cell(duvanto::Program& program, int row, Column column, int role = Qt::DisplayRole) {
        QAbstractItemModel& model = program.watchlist().window().sorted();
        return model.index(row, static_cast<int>(column)).data(role);
    }
    static QString text(duvanto::Program& program, int row, Column column) {
        return cell(program, row, column).toString();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(settingsDir.isValid());
        qputenv("XDG_CONFIG_HOME", (settingsDir.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (settingsDir.path() + QStringLiteral("/data")).toLocal8Bit());
        QCoreApplication::setApplicationName(QLatin1String(kApp));
    }
    void init() {
        server = std::make_unique<ScriptedServer>();
        QSettings settings(QSettings::UserScope, QLatin1String(kApp), QLatin1String(kApp));
        settings.clear();
        // The test asks for each poll itself: the interval never comes.
        settings.setValue(QString::fromLatin1(duvanto::watch::kIntervalKey), 600000);
        settings.sync();
        QFile::remove(storePath());
        QFile::remove(storePath() + QStringLiteral(".bad"));
    }
    void cleanup() { server.reset(); }

    void theListIsAskedForInOneRequestPerPollAndEachRowShowsItsStock() {
        server->setDefault(ScriptedResponse::record(
            Gbk(S(kUp) + S(kDown) + S(kFlat) + duvanto::testing::EmptyStatement("sz000003"))));
        auto program = watching({"sh600000", "sz000001", "sz000002", "sz000003"});
        QVERIFY(polled(*program, 1));
        QVERIFY(pollAgain(*program));
        QVERIFY(pollAgain(*program));
        const std::vector<duvanto::testing::RecordedRequest> requests = server->requests();
        QCOMPARE(requests.size(), std::size_t{3});
        for (const auto& r : requests) {
            QCOMPARE(QString::fromStdString(r.method), QStringLiteral("POST"));
            QCOMPARE(QString::fromStdString(r.target), QStringLiteral("/list=sh600000,sz000001,sz000002,sz000003"));
        }
        QCOMPARE(server->connectionCount(), std::size_t{1});  // one kept connection

        const QColor red(255, 0, 0), green(0, 128, 0);
        struct Expect {
            int row;
            Column column;
            QString text;
            QVariant colour;
        };
        for (const Expect& e : std::vector<Expect>{
                 {0, Column::Name, QStringLiteral("浦发银行"), QVariant()},
                 {0, Column::Last, QStringLiteral("10.25"), red},
                 {0, Column::Change, QStringLiteral("+0.25"), red},
                 {0, Column::ChangePercent, QStringLiteral("+2.50%"), red},
                 {0, Column::VolumeLots, QStringLiteral("12345"), QVariant()},
                 {0, Column::TurnoverWan, QStringLiteral("1245.68"), QVariant()},
                 {0, Column::Bid1, QStringLiteral("10.24"), QVariant()},
                 {0, Column::Ask1, QStringLiteral("10.25"), QVariant()},
                 {0, Column::Time, QStringLiteral("10:15:03"), QVariant()},
                 {1, Column::Last, QStringLiteral("11.88"), green},
                 {1, Column::ChangePercent, QStringLiteral("-1.00%"), green},
                 {2, Column::Last, QStringLiteral("8.00"), QVariant()},
                 {2, Column::Change, QStringLiteral("0.00"), QVariant()},
                 {3, Column::Name, QStringLiteral("无此代码"), QVariant()},
                 {3, Column::Last, QString(), QVariant()},
             }) {
            const QString where = QStringLiteral("row %1 column %2").arg(e.row).arg(static_cast<int>(e.column));
            QCOMPARE(text(*program, e.row, e.column), e.text);
            // What a screen reader reads is what is shown.
            QCOMPARE(cell(*program, e.row, e.column, Qt::AccessibleTextRole).toString(), e.text);
            const QVariant colour = cell(*program, e.row, e.column, Qt::ForegroundRole);
            QVERIFY2(e.colour.isValid() ? colour.value<QColor>() == e.colour.value<QColor>() : !colour.isValid(),
                     qPrintable(where));
        }
        QVERIFY(!program->watchlist().window().failLine().isVisible());
        // The list was kept.
        QFile stored(storePath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll().contains("stock\tsz000003\n"));
    }

    void aFailingPollShowsOnceForTheWholeWindowInTheStatusWords() {
        server->setDefault(ScriptedResponse::record(Gbk(S(kUp) + S(kDown))));
        auto program = watching({"sh600000", "sz000001"});
        QVERIFY(polled(*program, 1));
        ScriptedResponse refusal = ScriptedResponse::record("<html>503 Service Unavailable</html>");
        refusal.status = 503;
        server->enqueue(refusal);
        QVERIFY(pollAgain(*program));
        QLabel& line = program->watchlist().window().failLine();
        QVERIFY(line.isVisible());
        QVERIFY2(line.text().contains(QStringLiteral("服务器拒绝（HTTP 503）")), qPrintable(line.text()));
        QCOMPARE(text(*program, 0, Column::Last), QStringLiteral("10.25"));  // the rows stay
        QVERIFY(pollAgain(*program));
        QVERIFY(!line.isVisible());
    }

    void aStatementThatFailsChangesOnlyItsOwnRow_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("tooltip");
        SampleQuote up2 = kUp;
        up2.last = 10300;
        SampleQuote down2 = kDown;
        down2.last = 11900;
        SampleQuote foreign = down2;
        foreign.symbol = "sz300750";
        std::string unreadable = S(down2);
        unreadable.replace(unreadable.find("11.900"), 6, "11.9x0");
        QTest::newRow("missing") << QString::fromStdString(S(up2)) << QStringLiteral("没有");
        QTest::newRow("a foreign statement in its place")
            << QString::fromStdString(S(up2) + S(foreign)) << QStringLiteral("没有");
        QTest::newRow("unreadable") << QString::fromStdString(S(up2) + unreadable)
                                    << QStringLiteral("无法读取");
    }
    void aStatementThatFailsChangesOnlyItsOwnRow() {
        QFETCH(QString, second);
        QFETCH(QString, tooltip);
        server->enqueue(ScriptedResponse::record(Gbk(S(kUp) + S(kDown))));
        server->setDefault(ScriptedResponse::record(Gbk(second.toStdString())));
        auto program = watching({"sh600000", "sz000001"});
        QVERIFY(polled(*program, 1));
        QCOMPARE(text(*program, 1, Column::Last), QStringLiteral("11.88"));
        QVERIFY(pollAgain(*program));
        QCOMPARE(text(*program, 0, Column::Last), QStringLiteral("10.30"));  // its neighbour moved on
        QCOMPARE(text(*program, 1, Column::Last), QStringLiteral("11.88"));  // it stays as it was
        QCOMPARE(text(*program, 1, Column::Name), QStringLiteral("平安银行"));
        QCOMPARE(program->watchlist().list().size(), std::size_t{2});
        QCOMPARE(cell(*program, 1, Column::Time, Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
        QVERIFY(cell(*program, 1, Column::Time, Qt::ToolTipRole).toString().contains(tooltip));
        QVERIFY(!cell(*program, 0, Column::Time, Qt::ToolTipRole).isValid());
        QVERIFY(!program->watchlist().window().failLine().isVisible());
    }

    // A double-click on a row: the main window asks for that stock next, and its first refresh
    // of it shows what a window that never saw the old stock shows.
    void aDoubleClickSwitchesTheMainWindowToTheRowsStock() {
        auto program = watching({"sz000001", "sh600000"});
        server->enqueue(ScriptedResponse::record(Gbk(S(kDown) + S(kUp))));
        QVERIFY(polled(*program, 1));
        duvanto::gkMain& window = program->window();
        QSignalSpy ended(&program->feed().controller(), &duvanto::RefreshController::refreshEnded);
        // The main window watches 002066 for two polls first.
        SampleQuote first;  // sz002066
        SampleQuote later = first;
        later.time = "14:59:58";
        later.volume += 5000;
        later.bidVolume[0] += 5000;
        server->enqueue(ScriptedResponse::record(duvanto::testing::SampleStatementGbk(first)));
        window.pressStart();
        QTRY_COMPARE(ended.count(), 1);
        server->enqueue(ScriptedResponse::record(duvanto::testing::SampleStatementGbk(later)));
        program->feed().controller().tick();
        QTRY_COMPARE(ended.count(), 2);

        QTableView& table = program->watchlist().window().table();
        const QRect rect = table.visualRect(table.model()->index(1, static_cast<int>(Column::Name)));
        // As a user's double-click comes: a click, then the second press.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(duvanto::testing::child<QLineEdit>(window, "Text3_0")->text(), QStringLiteral("600000"));
        QVERIFY(duvanto::testing::child<QRadioButton>(window, "Option1_0")->isChecked());

        SampleQuote other = kUp;
        other.time = "14:59:59";
        server->enqueue(ScriptedResponse::record(duvanto::testing::SampleStatementGbk(other)));
        program->feed().controller().tick();
        QTRY_COMPARE(ended.count(), 3);
        QVERIFY(ended.last().at(0).toBool());
        QVERIFY(server->requests().back().target == "/list=sh600000");
        QVERIFY(window.windowTitle().contains(QStringLiteral("浦发银行")));

        ScriptedServer freshServer;
        duvanto::testing::NoBrowser browser;
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = freshServer.base();
        settings.pollInterval = 1h;
        duvanto::WindowFeed freshFeed(settings, &browser);
        duvanto::gkMain& fresh = freshFeed.window();
        fresh.show();
        fresh.setStock(true, QStringLiteral("600000"));
        QSignalSpy freshEnded(&freshFeed.controller(), &duvanto::RefreshController::refreshEnded);
        freshServer.enqueue(ScriptedResponse::record(duvanto::testing::SampleStatementGbk(other)));
        fresh.pressStart();
        QTRY_COMPARE(freshEnded.count(), 1);
        QCOMPARE(FirstDifference(Snap(window), Snap(fresh)), QString());
    }

    void holdingsGiveProfitInTheRowsAndTheTotalAndAreKept() {
        server->setDefault(ScriptedResponse::record(Gbk(S(kUp) + S(kDown))));
        {
            auto program = watching({"sh600000", "sz000001"});
            QVERIFY(polled(*program, 1));
            QAbstractItemModel& model = program->watchlist().window().sorted();
            // Typed into the rows: shares, then the cost.
            QVERIFY(model.setData(model.index(0, static_cast<int>(Column::Shares)), QStringLiteral("1000")));
            QVERIFY(model.setData(model.index(0, static_cast<int>(Column::Cost)), QStringLiteral("10")));
            QVERIFY(model.setData(model.index(1, static_cast<int>(Column::Shares)), QStringLiteral("500")));
            QVERIFY(model.setData(model.index(1, static_cast<int>(Column::Cost)), QStringLiteral("12.000")));
            QVERIFY(!model.setData(model.index(1, static_cast<int>(Column::Cost)), QStringLiteral("-3")));
            QVERIFY(program->watchlist().window().noteLine().text().contains(QStringLiteral("成本")));
            QCOMPARE(text(*program, 0, Column::Profit), QStringLiteral("+250.00"));
            QCOMPARE(text(*program, 0, Column::ProfitPercent), QStringLiteral("+2.50%"));
            QCOMPARE(cell(*program, 0, Column::Profit, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
            QCOMPARE(text(*program, 1, Column::Profit), QStringLiteral("-60.00"));
            QCOMPARE(cell(*program, 1, Column::Profit, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
            QVERIFY(pollAgain(*program));
            QCOMPARE(program->watchlist().window().totalsLine().text(),
                     QStringLiteral("合计  持仓 2 只  成本 16000.00  市值 16190.00  盈亏 +190.00 (+1.19%)"));
            // The companion of the main window's stock tells its holding at the window's price.
            duvanto::gkMain& window = program->window();
            window.setStock(true, QStringLiteral("600000"));
            QSignalSpy ended(&program->feed().controller(), &duvanto::RefreshController::refreshEnded);
            window.pressStart();
            QTRY_COMPARE(ended.count(), 1);
            program->features().companion().show();
            QCOMPARE(program->features().companion().window().holdingText(),
                     QStringLiteral("持仓 1000 股 · 成本 10.00 · 盈亏 +250.00 (+2.50%)"));
        }
        // The next run reads them back.
        auto again = watching({});
        QVERIFY(polled(*again, 1));
        QCOMPARE(text(*again, 0, Column::Shares), QStringLiteral("1000"));
        QCOMPARE(text(*again, 1, Column::Cost), QStringLiteral("12.00"));
        QCOMPARE(text(*again, 1, Column::ProfitPercent), QStringLiteral("-1.00%"));
    }

    void anImportWithBadLinesAddsNothingUntilTheUserAgrees() {
        server->setDefault(ScriptedResponse::record(Gbk(S(kUp))));
        auto program = watching({"sh600000"});
        QVERIFY(polled(*program, 1));
        duvanto::watch::WatchDesk& desk = program->watchlist();
        const QString path = settingsDir.path() + QStringLiteral("/codes.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A GBK file, as a trading program writes it, with a price and a word among the codes.
        file.write(QByteArray::fromStdString(Gbk("代码,名称\n600000 浦发银行\n000001,平安银行\n"
                                                 "600519 贵州茅台 1700.00\nhello\n300750.SZ\n")));
        file.close();
        QString asked;
        bool answer = false;
        desk.setConfirmer([&](const QString&, const QString& question) {
            asked = question;
            return answer;
        });
        QVERIFY(!desk.importFile(path));
        QVERIFY2(asked.contains(QStringLiteral("第 4 行")) && asked.contains(QStringLiteral("第 5 行")) &&
                     asked.contains(QStringLiteral("导入其余 3 只")),
                 qPrintable(asked));
        QCOMPARE(desk.list().size(), std::size_t{1});
        answer = true;
        QVERIFY(desk.importFile(path));
        QCOMPARE(desk.list().symbols(), (std::vector<std::string>{"sh600000", "sz000001", "sz300750"}));
    }

    void aCorruptedStoredListIsRefusedKeptAsideAndNotLost_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("reason");
        const QByteArray good = "duvanto-watchlist\t1\nstock\tsh600000\t1000\t10.05\nstock\tsz000001\n";
        QTest::newRow("another format") << QByteArray("{\"stocks\": []}\n") << QStringLiteral("第 1 行");
        QTest::newRow("a negative holding") << QByteArray(good).replace("1000", "-1000") << QStringLiteral("第 2 行");
        QTest::newRow("a stock twice") << good + "stock\tsh600000\n" << QStringLiteral("第 4 行");
        QTest::newRow("cut short") << good.left(40) << QStringLiteral("第 2 行");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12) << QStringLiteral("第 1 行");
    }
    void aCorruptedStoredListIsRefusedKeptAsideAndNotLost() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, reason);
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        {
            QFile file(storePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stored);
        }
        server->setDefault(ScriptedResponse::record(Gbk(S(kDown))));
        auto program = watching({});
        duvanto::watch::WatchDesk& desk = program->watchlist();
        QCOMPARE(desk.list().size(), std::size_t{0});
        const QString note = desk.window().noteLine().text();
        QVERIFY2(note.contains(QStringLiteral("无法读取")) && note.contains(reason), qPrintable(note));
        // The first change keeps the unreadable file aside before it writes the list.
        QCOMPARE(desk.add("sz000001"), duvanto::watch::AddResult::Added);
        QFile bad(storePath() + QStringLiteral(".bad"));
        QVERIFY(bad.open(QIODevice::ReadOnly));
        QCOMPARE(bad.readAll(), stored);
        QFile now(storePath());
        QVERIFY(now.open(QIODevice::ReadOnly));
        QCOMPARE(now.readAll(), QByteArray("duvanto-watchlist\t1\nstock\tsz000001\n"));
    }

    // A row's price alert fires from the list's quotes, named by its stock, and keeps the list
    // polling with its window closed.
    void anAlertOnARowFiresFromTheListsQuotes() {
        SampleQuote below = kUp;
        below.last = 10150;
        server->enqueue(ScriptedResponse::record(Gbk(S(below) + S(kDown))));
        server->setDefault(ScriptedResponse::record(Gbk(S(kUp) + S(kDown))));  // 10.25
        auto program = watching({"sh600000", "sz000001"});
        QVERIFY(polled(*program, 1));
        duvanto::watch::WatchDesk& desk = program->watchlist();
        desk.setAlertEditor([](const std::string&, const std::vector<duvanto::alerts::Condition>&) {
            return std::optional<std::vector<duvanto::alerts::Condition>>(
                {*duvanto::alerts::ParseCondition("price>=10.20").value,
                 *duvanto::alerts::ParseCondition("order>=500").value});  // not a row's kind
        });
        QStringList told;
        desk.setMessenger([&](const QString&, const QString& text) { told << text; });
        desk.editAlerts("sh600000");
        QCOMPARE(desk.list().row(0).alerts.size(), std::size_t{1});
        QCOMPARE(told.size(), qsizetype(1));  // the order condition was said to be left out
        QSignalSpy delivered(&program->alerts().notifier(), &duvanto::alerts::AlertNotifier::delivered);
        desk.window().close();
        QVERIFY(desk.feed().active());  // the alert watches a listed stock
        QVERIFY(pollAgain(*program));
        QTRY_COMPARE(delivered.count(), 1);
        QVERIFY2(delivered.at(0).at(1).toString().contains(QStringLiteral("浦发银行")),
                 qPrintable(delivered.at(0).at(1).toString()));
        QVERIFY(pollAgain(*program));  // still above the line: no second alert
        QTest::qWait(50);
        QCOMPARE(delivered.count(), 1);
    }

    // Sorting by a column, back to the list's order, dragging a row and deleting one.
    void theTableSortsReordersByDragAndDeletes() {
        server->setDefault(ScriptedResponse::record(Gbk(S(kUp) + S(kDown) + S(kFlat))));
        auto program = watching({"sh600000", "sz000001", "sz000002"});
        QVERIFY(polled(*program, 1));
        duvanto::watch::WatchWindow& w = program->watchlist().window();
        const auto column = [&](Column c) {
            QStringList out;
            for (int r = 0; r < w.sorted().rowCount(); ++r) out << text(*program, r, c);
            return out;
        };
        w.table().sortByColumn(static_cast<int>(Column::ChangePercent), Qt::AscendingOrder);
        QCOMPARE(column(Column::Code), QStringList({QStringLiteral("sz000001"), QStringLiteral("sz000002"), QStringLiteral("sh600000")}));
        QVERIFY(!w.table().dragEnabled());  // a sorted table puts a row where the sort says
        w.clearSort();
        QCOMPARE(column(Column::Code), QStringList({QStringLiteral("sh600000"), QStringLiteral("sz000001"), QStringLiteral("sz000002")}));
        QVERIFY(w.table().dragEnabled());
        // The last row dragged onto the first.
        QAbstractItemModel& model = w.sorted();
        std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(2, 0)}));
        QVERIFY(dragged);
        model.dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model.index(0, 0));
        QCOMPARE(column(Column::Code), QStringList({QStringLiteral("sz000002"), QStringLiteral("sh600000"), QStringLiteral("sz000001")}));
        QCOMPARE(text(*program, 0, Column::Last), QStringLiteral("8.00"));  // its figures came along
        // Delete on the selected row.
        w.table().selectRow(1);
        w.table().setFocus();
        QTest::keyClick(&w.table(), Qt::Key_Delete);
        QCOMPARE(column(Column::Code), QStringList({QStringLiteral("sz000002"), QStringLiteral("sz000001")}));
        QFile stored(storePath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("duvanto-watchlist\t1\nstock\tsz000002\nstock\tsz000001\n"));
    }

    // Two runs of the program on one list: what each changed is kept, neither loses the other's.
    void twoRunsSavingTheListMergeTheirChanges() {
        duvanto::watch::WatchOptions options;
        options.feed.serviceBase = server->base();
        duvanto::watch::WatchDesk first(options);
        QCOMPARE(first.add("sh600000"), duvanto::watch::AddResult::Added);
        QVERIFY(first.list().setHolding("sh600000", duvanto::watch::Holding{100, 10'000}));
        first.edited();
        duvanto::watch::WatchDesk second(options);  // reads what the first saved
        QCOMPARE(second.list().size(), std::size_t{1});
        QCOMPARE(first.add("sz000001"), duvanto::watch::AddResult::Added);
        QCOMPARE(second.add("sz000002"), duvanto::watch::AddResult::Added);  // merged on save
        second.remove({"sh600000"}, std::nullopt);
        QCOMPARE(second.list().symbols(), (std::vector<std::string>{"sz000002", "sz000001"}));
        duvanto::watch::WatchDesk third(options);
        QCOMPARE(third.list().symbols(), (std::vector<std::string>{"sz000002", "sz000001"}));
    }

    // Ctrl+L opens the list; 加入自选 adds the stock the main window asks for.
    void theContextMenuOpensTheListAndAddsTheStockInView() {
        server->setDefault(ScriptedResponse::record(Gbk(S(kUp) + duvanto::testing::SampleStatementUtf8({}))));
        auto program = makeProgram();
        program->start({});
        duvanto::gkMain& window = program->window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!program->watchlist().windowOpen());
        QVERIFY(!program->watchlist().feed().active());  // no list polls while it is closed
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(program->watchlist().windowOpen());
        QVERIFY(program->watchlist().feed().active());
        program->features().contextMenu().addToWatchlistAction()->trigger();
        QCOMPARE(program->watchlist().list().symbols(), std::vector<std::string>{"sz002066"});
        program->watchlist().window().close();
        QVERIFY(!program->watchlist().feed().active());
    }

    void theCommandLineTakesTheListAndRefusesWhatIsNoStock() {
        const auto parse = [](const QString& value) {
            return duvanto::ParseCommandLine({QStringLiteral("duvanto"), QStringLiteral("--watch"), value});
        };
        const duvanto::CommandLine ok = parse(QStringLiteral("sh600000,SZ000001, 600519,000002,sh600000"));
        QVERIFY(ok.run);
        QVERIFY(ok.options.openWatch);
        QCOMPARE(ok.options.watch,
                 (std::vector<std::string>{"sh600000", "sz000001", "sh600519", "sz000002"}));
        for (const QString& bad : {QStringLiteral("sh60000"), QStringLiteral("bj830799"), QStringLiteral("830799"),
                                   QStringLiteral("sh600000;rm")}) {
            const duvanto::CommandLine refused = parse(bad);
            QVERIFY2(!refused.run && refused.exitCode == 2, qPrintable(bad));
            QVERIFY(refused.err.contains(QStringLiteral("--watch")));
        }
    }
};

QTEST_MAIN(WatchlistProgramTest)
#include "watchlist_program_test.moc"
