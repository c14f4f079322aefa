// A scripted session through the real window: the queue rows read back from the widgets follow
// the order-queue estimate refresh by refresh, a thin book included.

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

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

namespace {

using duvanto::testing::NoBrowser;

struct Side {
    long long price[5];
    long long volume[5];
};

SampleQuote Quote(const std::string& time, const Side& bid, const Side& ask) {
    SampleQuote q;
    q.time = time;
    for (int i = 0; i < 5; ++i) {
        q.bidPrice[i] = bid.price[i];
        q.bidVolume[i] = bid.volume[i];
        q.askPrice[i] = ask.price[i];
        q.askVolume[i] = ask.volume[i];
    }
    return q;
}

}  // namespace

class QueueSessionTest final : public QObject {
    Q_OBJECT

private:
    QString cell(const char* name, int index) {
        const QString object = QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index);
        QWidget* widget = duvanto::testing::child<QWidget>(*window, object);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            return label->text();
        }
        if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            return box->text();
        }
        qFatal("cell %s is neither a label nor a text box", qPrintable(object));
    }
    void refresh(const SampleQuote& q) {
        server->enqueue(ScriptedResponse::record(duvanto::testing::SampleStatementGbk(q)));
        // Every refresh of the session completes.
        QVERIFY(duvanto::testing::PollOnce(*fed, *ended));
    }

    std::unique_ptr<ScriptedServer> server;
    NoBrowser browser;
    std::unique_ptr<duvanto::WindowFeed> fed;
    duvanto::gkMain* window = nullptr;
    std::unique_ptr<QSignalSpy> ended;

private Q_SLOTS:
    void init() {
        server = std::make_unique<ScriptedServer>();
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server->base();
        settings.pollInterval = 1h;  // the test ticks by hand
        fed = std::make_unique<duvanto::WindowFeed>(settings, &browser);
        window = &fed->window();
        window->show();
        ended = std::make_unique<QSignalSpy>(&fed->controller(),
                                             &duvanto::RefreshController::refreshEnded);
    }
    void cleanup() {
        ended.reset();
        window = nullptr;
        fed.reset();
        server.reset();
    }

    void thinBookThenDecreaseBeyondTheQueue() {
        const Side ask{{10510, 10520, 10530, 10540, 10550}, {700, 300, 200, 100, 1000}};
        const Side thinBid{{10500, 10490, 10480, 0, 0}, {600, 800, 500, 0, 0}};

        // An empty level at price 0 claims every slot while the slot prices are still 0: the
        // real bid levels get no queue and keep their captions as designed.
        refresh(Quote("09:30:03", thinBid, ask));
        QCOMPARE(cell("Label1", 36), QString::fromUtf8("笔数"));
        QCOMPARE(cell("lblBSHOU", 0), QString::fromUtf8("买一手"));
        QCOMPARE(cell("Label3", 0), QStringLiteral("Label3"));
        QCOMPARE(cell("Label1", 39), QStringLiteral("0"));
        QCOMPARE(cell("Label1", 40), QStringLiteral("0"));
        QCOMPARE(cell("Text9", 0), QString());
        // The ask side has five real prices: one order each, the level's whole volume.
        QCOMPARE(cell("Label1", 41), QStringLiteral("1"));
        QCOMPARE(cell("Text15", 0), QStringLiteral("7"));
        QCOMPARE(cell("Label2", 0), QStringLiteral("9:30"));
        QCOMPARE(cell("Label1", 45), QStringLiteral("1"));
        QCOMPARE(cell("Text14", 0), QStringLiteral("10"));

        // Ask level 1 grows by 200: a second order at the back.
        Side ask2 = ask;
        ask2.volume[0] = 900;
        refresh(Quote("09:30:06", thinBid, ask2));
        QCOMPARE(cell("Label1", 41), QStringLiteral("2"));
        QCOMPARE(cell("Text15", 0), QStringLiteral("7"));
        QCOMPARE(cell("Text15", 1), QStringLiteral("2"));
        QCOMPARE(cell("Label1", 36), QString::fromUtf8("笔数"));

        // The book fills: the bid prices claim slots 1..5 with their changes against the last
        // book, 10.50 with -100 (it had 600 and now has 500).
        const Side fullBid{{10500, 10490, 10480, 10470, 10460}, {500, 800, 500, 400, 900}};
        refresh(Quote("09:30:09", fullBid, ask2));
        QCOMPARE(cell("Label1", 36), QStringLiteral("1"));
        QCOMPARE(cell("lblBSHOU", 0), QStringLiteral("-1"));
        QCOMPARE(cell("Label3", 0), QStringLiteral("9:30"));
        QCOMPARE(cell("Label1", 37), QStringLiteral("1"));
        QCOMPARE(cell("Text7", 0), QStringLiteral("0"));
        QCOMPARE(cell("Label1", 40), QStringLiteral("1"));
        QCOMPARE(cell("Text10", 0), QStringLiteral("9"));

        // 10.50 drops by 200, more than its queue holds: the queue empties and the refresh goes
        // on, so the ask side still takes its new order in the same refresh.
        Side bid4 = fullBid;
        bid4.volume[0] = 300;
        Side ask4 = ask2;
        ask4.volume[0] = 1100;
        refresh(Quote("09:31:12", bid4, ask4));
        QCOMPARE(cell("Label1", 36), QStringLiteral("0"));
        QCOMPARE(cell("lblBSHOU", 0), QString());
        QCOMPARE(cell("Label3", 0), QString());
        QCOMPARE(cell("Label1", 41), QStringLiteral("3"));
        QCOMPARE(cell("Text15", 2), QStringLiteral("2"));
        QCOMPARE(cell("Label2", 2), QStringLiteral("9:31"));
        QCOMPARE(cell("Label2", 0), QStringLiteral("9:30"));

        // The book was saved: the next growth of 10.50 is measured from 300.
        Side bid5 = bid4;
        bid5.volume[0] = 800;
        refresh(Quote("09:31:15", bid5, ask4));
        QCOMPARE(cell("Label1", 36), QStringLiteral("1"));
        QCOMPARE(cell("lblBSHOU", 0), QStringLiteral("5"));
        QCOMPARE(cell("Label3", 0), QStringLiteral("9:31"));
        QCOMPARE(cell("lblzjSHOU", 0), QStringLiteral("5"));
        QCOMPARE(cell("Label1", 41), QStringLiteral("3"));

        // What the widgets show is what the estimator holds.
        const auto& bidQueues = fed->controller().session().bid;
        QCOMPARE(int(bidQueues.Queues[1]->Count()), 1);
        QCOMPARE(int(bidQueues.Queues[6]->Count()), 1);
        const auto& askQueues = fed->controller().session().ask;
        QCOMPARE(int(askQueues.Queues[1]->Count()), 3);
        QCOMPARE(int(askQueues.Queues[6]->Count()), 3);
    }
};

QTEST_MAIN(QueueSessionTest)
#include "queue_session_test.moc"
