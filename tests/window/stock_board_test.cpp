// The stock the window asks for and the figures that depend on its board, through the real
// window and the scripted server: the market follows the code, the limits follow the board, a
// switch shows nothing of the old stock, and a Beijing code the service does not know is said.

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

#include "app/WindowFeed.h"
#include "tests/support/NoBrowser.h"
#include "tests/support/WindowChild.h"
#include "tests/support/WindowPoll.h"
#include "tools/test-server/ScriptedServer.h"
#include "window/StatusCell.h"
#include "window/gkMain.h"

using namespace std::chrono_literals;
using duvanto::testing::child;
using duvanto::testing::SampleQuote;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;

namespace {

struct Session {
    ScriptedServer server;
    duvanto::testing::NoBrowser browser;
    std::unique_ptr<duvanto::WindowFeed> fed;
    duvanto::gkMain* window = nullptr;
    std::unique_ptr<QSignalSpy> ended;

    Session() {
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server.base();
        settings.pollInterval = 1h;  // polled by hand
        fed = std::make_unique<duvanto::WindowFeed>(settings, &browser);
        window = &fed->window();
        window->show();
        ended = std::make_unique<QSignalSpy>(&fed->controller(),
                                             &duvanto::RefreshController::refreshEnded);
    }
    // As a user does: the code typed over, then a click on a market (against the code, where
    // it tells its market).
    void choose(bool shanghai, const QString& code) {
        child<QLineEdit>(*window, "Text3_0")->setText(code);
        QTest::mouseClick(child<QRadioButton>(*window, shanghai ? "Option1_0" : "Option1_1"),
                          Qt::LeftButton, {}, QPoint(4, 4));
    }
    bool poll(const std::string& body) {
        server.enqueue(ScriptedResponse::record(body));
        return duvanto::testing::PollOnce(*fed, *ended);
    }
    QString cell(int index) const {
        return child<QLabel>(*window, QStringLiteral("Label1_%1").arg(index))->text();
    }
    bool shanghaiChecked() const { return child<QRadioButton>(*window, "Option1_0")->isChecked(); }
    std::string lastTarget() const { return server.requests().back().target; }
};

// 宁德时代 as the service answered it one afternoon, 昨收 180.500.
SampleQuote Catl() {
    SampleQuote q;
    q.symbol = "sz300750";
    q.name = "宁德时代";
    q.open = 181000, q.prevClose = 180500, q.last = 183200, q.high = 184880, q.low = 179600;
    q.volume = 12345600;
    q.turnover = 2259244800000;  // 183.00 on average
    const long long bids[5] = {183190, 183180, 183170, 183160, 183150};
    const long long asks[5] = {183200, 183210, 183220, 183230, 183240};
    for (int k = 0; k < 5; ++k) {
        q.bidPrice[k] = bids[k];
        q.askPrice[k] = asks[k];
    }
    q.time = "14:35:03";
    return q;
}

}  // namespace

class StockBoardTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ChiNext moves ±20 %: 180.500 gives 216.60 and 144.40 (the plain ±10 % gave 198.55 and
    // 162.45). Asked with SH selected: the code tells Shenzhen, and the SZ button follows.
    void chiNextLimitsFromARealLookingAnswer() {
        Session s;
        s.choose(true, QStringLiteral("300750"));
        QVERIFY(!s.shanghaiChecked());
        QVERIFY(s.poll(duvanto::testing::SampleStatementGbk(Catl())));
        QCOMPARE(s.lastTarget(), std::string("/list=sz300750"));
        QCOMPARE(s.cell(31), QStringLiteral("216.60"));
        QCOMPARE(s.cell(32), QStringLiteral("144.40"));
        QCOMPARE(s.cell(52), QStringLiteral("183.00"));
        QVERIFY(s.window->windowTitle().contains(QStringLiteral("宁德时代")));
    }

    void theMarketFollowsTheCode_data() {
        QTest::addColumn<bool>("shanghaiBefore");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("shanghaiAfter");
        QTest::newRow("SH code, SZ chosen") << false << "600000"
                                            << "/list=sh600000" << true;
        QTest::newRow("STAR code, SZ chosen") << false << "688981"
                                              << "/list=sh688981" << true;
        QTest::newRow("ETF 51, SZ chosen") << false << "510300"
                                           << "/list=sh510300" << true;
        QTest::newRow("SZ code, SH chosen") << true << "002066"
                                            << "/list=sz002066" << false;
        QTest::newRow("ETF 159, SH chosen") << true << "159915"
                                            << "/list=sz159915" << false;
        QTest::newRow("spaces around") << true << " 300750 "
                                       << "/list=sz300750" << false;
        // 000001 is 上证指数 and 平安银行: the user's choice stands.
        QTest::newRow("000001 SH") << true << "000001"
                                   << "/list=sh000001" << true;
        QTest::newRow("000001 SZ") << false << "000001"
                                   << "/list=sz000001" << false;
        // Beijing has no button: the poll asks Beijing, the buttons stay.
        QTest::newRow("Beijing") << false << "430047"
                                 << "/list=bj430047" << false;
        // Not a code: the choice stands, the text is sent as typed (encoded).
        QTest::newRow("not a code") << true << "6000"
                                    << "/list=sh6000" << true;
    }
    void theMarketFollowsTheCode() {
        QFETCH(bool, shanghaiBefore);
        QFETCH(QString, code);
        QFETCH(QString, asked);
        QFETCH(bool, shanghaiAfter);
        Session s;
        s.choose(shanghaiBefore, code);
        QCOMPARE(s.shanghaiChecked(), shanghaiAfter);
        s.server.setDefault(ScriptedResponse::record(duvanto::testing::EmptyStatement("x")));
        duvanto::testing::PollOnce(*s.fed, *s.ended);
        QCOMPARE(QString::fromStdString(s.lastTarget()), asked);
        QCOMPARE(QString::fromStdString(s.window->askedSymbol()), asked.mid(6));
    }

    // Between asking for another stock and its first answer nothing on screen is the old
    // stock's: here the new stock's first poll fails, and the window still shows none of it.
    void anotherStockShowsNothingOfTheOldBeforeItsAnswer() {
        Session s;
        s.choose(false, QStringLiteral("300750"));
        QVERIFY(s.poll(duvanto::testing::SampleStatementGbk(Catl())));
        QCOMPARE(s.cell(55), QStringLiteral("183.200"));
        child<QLineEdit>(*s.window, "Text3_0")->setText(QStringLiteral("600000"));
        s.server.enqueue(ScriptedResponse::fault(ScriptedResponse::Kind::HangUp));
        QVERIFY(!duvanto::testing::PollOnce(*s.fed, *s.ended));
        QCOMPARE(s.lastTarget(), std::string("/list=sh600000"));
        QCOMPARE(s.window->windowTitle(), QStringLiteral("Duvanto"));
        for (const int index : {31, 32, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}) {
            QVERIFY2(!s.cell(index).contains(QStringLiteral("18")),
                     qPrintable(QStringLiteral("Label1_%1: %2").arg(index).arg(s.cell(index))));
        }
        QVERIFY(!child<QLabel>(*s.window, "lblJIA_0")->text().contains(QStringLiteral("183")));
        // The same stock polled again is not blanked: its answer shows as usual.
        SampleQuote spdb;
        spdb.symbol = "sh600000";
        spdb.name = "浦发银行";
        QVERIFY(s.poll(duvanto::testing::SampleStatementGbk(spdb)));
        QVERIFY2(s.window->windowTitle().contains(QStringLiteral("浦发银行")),
                 qPrintable(s.window->windowTitle()));
        QCOMPARE(s.cell(31), QStringLiteral("11.06"));
    }

    void aBeijingCodeTheServiceDoesNotKnowIsSaidSo() {
        Session s;
        s.choose(false, QStringLiteral("830799"));
        s.server.enqueue(ScriptedResponse::record(duvanto::testing::EmptyStatement("bj830799")));
        duvanto::testing::PollOnce(*s.fed, *s.ended);
        QCOMPARE(s.lastTarget(), std::string("/list=bj830799"));
        auto* status = child<duvanto::StatusCell>(*s.window, "StatusCell");
        QVERIFY2(status->text().contains(QStringLiteral("北交所")) ||
                     status->toolTip().contains(QStringLiteral("北交所")),
                 qPrintable(status->text() + QStringLiteral(" / ") + status->toolTip()));
    }
};

QTEST_MAIN(StockBoardTest)
#include "stock_board_test.moc"
