// Two feeds polling at once: the window's stock through the designed window, another stock with
// no window at all. A feed needs cells and controls, not a window: each publishes quotes of its
// own stock only, and neither one's answers reach the other's cells.

#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "app/WindowFeed.h"
#include "feed/QuoteFeed.h"
#include "tests/support/NoBrowser.h"
#include "tests/support/RecordingCells.h"
#include "tools/test-server/ScriptedServer.h"

using namespace std::chrono_literals;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;

namespace {

// The controls of a feed that no window chooses: one stock, five queue columns.
class OneStock final : public duvanto::InputControls {
public:
    OneStock(bool shanghai, std::string code) : shanghai_(shanghai), code_(std::move(code)) {}
    std::string stockCode() const override { return code_; }
    bool shanghaiSelected() const override { return shanghai_; }
    bool tenLevelsTicked() const override { return false; }
    void setStartEnabled(bool) override {}

private:
    bool shanghai_;
    std::string code_;
};

duvanto::testing::SampleQuote Quote(const std::string& symbol, const std::string& name) {
    duvanto::testing::SampleQuote q;
    q.symbol = symbol;
    q.name = name;
    return q;
}

// What one feed published: the stock of each quote, and whether the other feed was polling
// then.
struct Heard {
    std::vector<std::string> symbols;
    std::vector<duvanto::QuoteOrigin> origins;
    bool otherPolling = false;
};

void Listen(duvanto::RefreshController& feed, const duvanto::RefreshController& other,
            Heard& heard) {
    QObject::connect(&feed, &duvanto::RefreshController::quoteShown, &feed,
                     [&heard, &other](const duvanto::ShownQuote& shown) {
                         heard.symbols.push_back(shown.quote.symbol);
                         heard.origins.push_back(shown.origin);
                         heard.otherPolling = heard.otherPolling || other.polling();
                     });
}

}  // namespace

class TwoFeedsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFeedWithoutAWindowPollsBesideTheWindowsFeed() {
        const auto windowQuote = Quote("sh600000", "浦发银行");
        const auto otherQuote = Quote("sz002066", "瑞泰科技");
        ScriptedServer windowServer;
        ScriptedServer otherServer;
        windowServer.setDefault(ScriptedResponse::record(SampleStatementGbk(windowQuote)));
        otherServer.setDefault(ScriptedResponse::record(SampleStatementGbk(otherQuote)));
        duvanto::testing::NoBrowser browser;

        duvanto::RefreshSettings windowSettings;
        windowSettings.quoteServiceBase = windowServer.base();
        windowSettings.pollInterval = 30ms;
        duvanto::WindowFeed fed(windowSettings, &browser);
        duvanto::gkMain& window = fed.window();
        window.setStock(true, QStringLiteral("600000"));
        window.show();

        // The second feed: its own cells and controls, and no window anywhere.
        duvanto::testing::RecordingCells cells;
        OneStock stock(false, "002066");
        duvanto::RefreshSettings otherSettings;
        otherSettings.quoteServiceBase = otherServer.base();
        otherSettings.pollInterval = 30ms;
        duvanto::QuoteFeed other(cells, stock, browser, otherSettings);

        Heard byWindow;
        Heard byOther;
        Listen(fed.controller(), other.controller(), byWindow);
        Listen(other.controller(), fed.controller(), byOther);

        window.pressStart();
        other.controller().start();
        QTRY_VERIFY_WITH_TIMEOUT(byWindow.symbols.size() >= 3 && byOther.symbols.size() >= 3,
                                 10000);
        fed.controller().stop();
        other.controller().stop();
        QTRY_VERIFY(!fed.controller().busy() && !other.controller().busy());

        // Each feed published its own stock's quotes, live, while the other was polling.
        for (const std::string& symbol : byWindow.symbols) QCOMPARE(symbol, windowQuote.symbol);
        for (const std::string& symbol : byOther.symbols) QCOMPARE(symbol, otherQuote.symbol);
        for (const auto origin : byWindow.origins) QVERIFY(origin == duvanto::QuoteOrigin::Live);
        for (const auto origin : byOther.origins) QVERIFY(origin == duvanto::QuoteOrigin::Live);
        QVERIFY(byWindow.otherPolling);
        QVERIFY(byOther.otherPolling);

        // Each asked only for its own stock.
        for (const auto& request : otherServer.requests())
            QVERIFY2(request.target.find("sz002066") != std::string::npos, request.target.c_str());
        for (const auto& request : windowServer.requests())
            QVERIFY2(request.target.find("sh600000") != std::string::npos, request.target.c_str());

        // The windowless feed rendered into its own cells; the window shows its own stock.
        QCOMPARE(cells.windowCaption, SampleCaption(otherQuote));
        QCOMPARE(window.windowTitle().toStdString(), SampleCaption(windowQuote));
    }
};

QTEST_MAIN(TwoFeedsTest)
#include "two_feeds_test.moc"
