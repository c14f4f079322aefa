// Situations users meet every day, through the real window and the scripted server: a stock
// that has not traded yet, a change of stock while polling, a record that fails part-way and an
// answer for another stock. Whole-window snapshots show what a user would see.

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/NoBrowser.h"
#include "app/WindowFeed.h"
#include "tests/support/WindowChild.h"
#include "tests/support/WindowPoll.h"
#include "tools/test-server/ScriptedServer.h"
#include "window/gkMain.h"

using namespace std::chrono_literals;
using duvanto::testing::SampleQuote;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;
using duvanto::testing::NoBrowser;

namespace {

// The statement of `q` with field `index` replaced by `text`, GBK.
std::string WithField(const SampleQuote& q, std::size_t index, const std::string& text,
                      const std::string& statementName = {}) {
    std::vector<std::string> fields;
    const std::string record = duvanto::testing::SampleRecordText(q);
    std::size_t from = 0;
    for (std::size_t at = record.find(','); at != std::string::npos; at = record.find(',', from)) {
        fields.push_back(record.substr(from, at - from));
        from = at + 1;
    }
    fields.push_back(record.substr(from));
    if (index < fields.size())
        fields[index] = text;
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i)
        joined += (i ? "," : "") + fields[i];
    const std::string name = statementName.empty() ? "hq_str_" + q.symbol : statementName;
    return duvanto::testing::Utf8ToGbk("var " + name + "=\"" + joined + "\";\n");
}

std::string Statement(const SampleQuote& q) { return duvanto::testing::SampleStatementGbk(q); }

// Everything a user sees of the designed window: each cell's text, colour and visibility, and
// the title. Our own additions around the design are left out.
using Snapshot = std::map<QString, QString>;

Snapshot Snap(const QWidget& window) {
    Snapshot s;
    s[QStringLiteral("(title)")] = window.windowTitle();
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name == QLatin1String("StatusCell"))
            continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            text = label->text();
        else if (const auto* box = qobject_cast<const QLineEdit*>(w))
            text = box->text();
        else
            continue;
        s[name] = text + QLatin1Char('|') + w->palette().color(w->foregroundRole()).name() +
                  QLatin1Char('|') + w->palette().color(QPalette::Text).name() +
                  (w->isVisibleTo(&window) ? QStringLiteral("|shown") : QStringLiteral("|hidden"));
    }
    return s;
}

// The first cell that differs, for a readable failure.
QString FirstDifference(const Snapshot& a, const Snapshot& b) {
    for (const auto& [name, value] : a) {
        const auto other = b.find(name);
        if (other == b.end())
            return name + QStringLiteral(" missing");
        if (other->second != value)
            return name + QStringLiteral(": ") + value + QStringLiteral(" vs ") + other->second;
    }
    return a.size() == b.size() ? QString() : QStringLiteral("cell count");
}

// One window polled by hand against its own scripted server.
struct Session {
    ScriptedServer server;
    NoBrowser browser;
    std::unique_ptr<duvanto::WindowFeed> fed;
    duvanto::gkMain* window = nullptr;
    std::unique_ptr<QSignalSpy> ended;

    explicit Session(const QString& code = QStringLiteral("002066"), bool shanghai = false) {
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server.base();
        settings.pollInterval = 1h;  // the test polls by hand
        fed = std::make_unique<duvanto::WindowFeed>(settings, &browser);
        window = &fed->window();
        window->show();
        setStock(code, shanghai);
        ended = std::make_unique<QSignalSpy>(&fed->controller(),
                                             &duvanto::RefreshController::refreshEnded);
    }
    void setStock(const QString& code, bool shanghai) {
        duvanto::testing::child<QLineEdit>(*window, "Text3_0")->setText(code);
        duvanto::testing::child<QRadioButton>(
            *window, shanghai ? QStringLiteral("Option1_0") : QStringLiteral("Option1_1"))
            ->setChecked(true);
    }
    // Serves `body` to the next poll and returns whether the refresh completed.
    bool poll(const std::string& body) {
        server.enqueue(ScriptedResponse::record(body));
        return duvanto::testing::PollOnce(*fed, *ended);
    }
    Snapshot snap() const { return Snap(*window); }
};

SampleQuote Later(SampleQuote q, const std::string& time, long long volumeAdded) {
    q.time = time;
    q.volume += volumeAdded;
    q.turnover += volumeAdded * 10100;
    q.bidVolume[0] += 700;  // a new order at the best bid
    q.askVolume[1] -= 200;
    return q;
}

}  // namespace

class EverydayTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Before the first trade the last price is 0.000 beside a real previous close: the change
    // cells show no change, exactly as for a last price equal to the previous close.
    void noTradeYetShowsNoChange() {
        SampleQuote untraded;
        untraded.last = 0;
        SampleQuote unchanged;
        unchanged.last = unchanged.prevClose;

        Session a;
        QVERIFY(a.poll(Statement(untraded)));
        Session b;
        QVERIFY(b.poll(Statement(unchanged)));
        for (int index : {46, 47}) {
            const QString name = QStringLiteral("Label1_%1").arg(index);
            QCOMPARE(a.snap()[name], b.snap()[name]);
        }
        QCOMPARE(duvanto::testing::child<QLabel>(*a.window, "Label1_47")->text(),
                 QStringLiteral("0"));
        // The trade price itself is shown as sent.
        QCOMPARE(duvanto::testing::child<QLabel>(*a.window, "Label1_55")->text(),
                 QStringLiteral("0.000"));
    }

    // After a change of code or market, the first refresh of the new stock shows exactly what
    // a window that never saw the old stock shows: current hand, level changes, queues.
    void aChangedStockStartsAfresh_data() {
        QTest::addColumn<bool>("emptyRecordBetween");
        QTest::newRow("straight to the new stock") << false;
        QTest::newRow("an empty record in between") << true;
    }
    void aChangedStockStartsAfresh() {
        QFETCH(bool, emptyRecordBetween);
        const SampleQuote first;
        SampleQuote other;
        other.symbol = "sh600000";
        other.name = "浦发银行";
        other.volume = 8765400;
        other.turnover = 88530540000;
        other.time = "14:59:59";
        // The same prices as the old stock's book, other volumes: a queue kept by price would
        // carry the old stock's orders over.
        for (int i = 0; i < 5; ++i) {
            other.bidVolume[i] += 1000 * (i + 1);
            other.askVolume[i] += 300 * (i + 1);
        }

        Session watched;
        QVERIFY(watched.poll(Statement(first)));
        QVERIFY(watched.poll(Statement(Later(first, "14:59:58", 5000))));
        watched.setStock(QStringLiteral("600000"), true);
        if (emptyRecordBetween)
            QVERIFY(watched.poll(duvanto::testing::Utf8ToGbk(
                duvanto::testing::EmptyStatement("sh600000"))));
        QVERIFY(watched.poll(Statement(other)));

        Session fresh(QStringLiteral("600000"), true);
        QVERIFY(fresh.poll(Statement(other)));
        QCOMPARE(FirstDifference(watched.snap(), fresh.snap()), QString());
        QCOMPARE(duvanto::testing::child<QLabel>(*watched.window, "Label1_28")->text(),
                 QStringLiteral("87654"));

        // And it goes on as one stock from there.
        const SampleQuote next = Later(other, "15:00:01", 300);
        QVERIFY(watched.poll(Statement(next)));
        QVERIFY(fresh.poll(Statement(next)));
        QCOMPARE(FirstDifference(watched.snap(), fresh.snap()), QString());
    }

    // A figure that fails after some cells were worked out changes nothing on screen, and the
    // next good record continues from the last good one.
    void aRecordThatFailsPartWayChangesNothing_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("1e308 as the best bid volume") << 10 << QStringLiteral("1e308");
        QTest::newRow("a time of 25:99:99") << 31 << QStringLiteral("25:99:99");
        QTest::newRow("a previous close of 0") << 2 << QStringLiteral("0.000");
        QTest::newRow("an ask volume that is not a number") << 22 << QStringLiteral("x");
        QTest::newRow("a low price that is not a number") << 5 << QStringLiteral("--");
    }
    void aRecordThatFailsPartWayChangesNothing() {
        QFETCH(int, field);
        QFETCH(QString, text);
        const SampleQuote first;
        const SampleQuote moved = Later(first, "14:59:58", 5000);
        const SampleQuote after = Later(moved, "14:59:59", 2000);

        Session s;
        QVERIFY(s.poll(Statement(first)));
        const Snapshot before = s.snap();
        QVERIFY(!s.poll(WithField(moved, static_cast<std::size_t>(field), text.toStdString())));
        QCOMPARE(FirstDifference(s.snap(), before), QString());
        QVERIFY(!s.fed->controller().busy());

        // The book, the queues and the flags are those of the first record.
        QVERIFY(s.poll(Statement(after)));
        Session reference;
        QVERIFY(reference.poll(Statement(first)));
        QVERIFY(reference.poll(Statement(after)));
        QCOMPARE(FirstDifference(s.snap(), reference.snap()), QString());
    }

    // The statement must name the stock asked for; case does not matter.
    void anAnswerForAnotherStockFails_data() {
        QTest::addColumn<QString>("statementName");
        QTest::addColumn<bool>("shown");
        QTest::newRow("another stock") << QStringLiteral("hq_str_sh600000") << false;
        QTest::newRow("the other market") << QStringLiteral("hq_str_sh002066") << false;
        QTest::newRow("a longer code") << QStringLiteral("hq_str_sz0020661") << false;
        QTest::newRow("no prefix") << QStringLiteral("sz002066") << false;
        QTest::newRow("upper case") << QStringLiteral("HQ_STR_SZ002066") << true;
        QTest::newRow("the stock asked for") << QStringLiteral("hq_str_sz002066") << true;
    }
    void anAnswerForAnotherStockFails() {
        QFETCH(QString, statementName);
        QFETCH(bool, shown);
        Session s;
        QVERIFY(s.poll(Statement(SampleQuote{})));
        const Snapshot before = s.snap();
        const SampleQuote next = Later(SampleQuote{}, "14:59:58", 5000);
        QCOMPARE(s.poll(WithField(next, 99, {}, statementName.toStdString())), shown);
        if (!shown)
            QCOMPARE(FirstDifference(s.snap(), before), QString());
        else
            QVERIFY(s.window->windowTitle().endsWith(QStringLiteral("14:59:58")));
    }
};

QTEST_MAIN(EverydayTest)
#include "everyday_test.moc"
