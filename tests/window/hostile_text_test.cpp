// Texts no real quote carries but a hostile or broken server can send: a figure of a million
// digits in every refresh must neither grow the process nor block the window, and a stock name
// must not be able to break or reorder the title.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/NoBrowser.h"
#include "app/WindowFeed.h"
#include "tests/support/ProcessUsage.h"
#include "tests/support/WindowPoll.h"
#include "tools/test-server/ScriptedServer.h"
#include "exchange/QuoteExchange.h"
#include "window/gkMain.h"

using namespace std::chrono_literals;
using duvanto::testing::NoBrowser;
using duvanto::testing::SampleQuote;

namespace {

// Answers every request at once, from the event loop, with the next text of `make`.
class InstantExchange final : public duvanto::QuoteExchange {
public:
    explicit InstantExchange(std::function<std::string()> make) : make_(std::move(make)) {}
    bool send(const duvanto::QuoteRequest&) override {
        QTimer::singleShot(0, this, [this] {
            duvanto::QuoteAnswer answer;
            answer.status = 200;
            answer.text = make_();
            Q_EMIT finished(answer);
        });
        return true;
    }

private:
    std::function<std::string()> make_;
};

// The sample record with field `index` replaced.
std::string WithField(SampleQuote q, std::size_t index, const std::string& text) {
    std::string record = duvanto::testing::SampleRecordText(q);
    std::size_t from = 0;
    for (std::size_t i = 0; i < index; ++i)
        from = record.find(',', from) + 1;
    const std::size_t to = record.find(',', from);
    record.replace(from, to - from, text);
    return "var hq_str_" + q.symbol + "=\"" + record + "\";\n";
}

// A number of about a million digits, different for every `n`: "10.02" and a long tail.
std::string MillionDigits(int n) {
    std::string text = "10.02";
    text.resize(1'000'000, '0');
    const std::string tag = std::to_string(n);
    text.replace(text.size() - tag.size(), tag.size(), tag);
    return text;
}

struct Window {
    NoBrowser browser;
    std::unique_ptr<duvanto::WindowFeed> fed;
    duvanto::gkMain* window = nullptr;
    std::unique_ptr<QSignalSpy> ended;

    explicit Window(std::function<std::string()> make) {
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = "http://127.0.0.1:9/list=";
        settings.pollInterval = 1h;  // the test polls by hand
        fed = std::make_unique<duvanto::WindowFeed>(settings, &browser);
        window = &fed->window();
        fed->controller().setExchangeFactory(
            [make] { return std::make_unique<InstantExchange>(make); });
        window->show();
        ended = std::make_unique<QSignalSpy>(&fed->controller(),
                                             &duvanto::RefreshController::refreshEnded);
    }
    bool poll() { return duvanto::testing::PollOnce(*fed, *ended); }
};

}  // namespace

class HostileTextTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 2,000 refreshes, each with another million-digit open price (shown as sent): memory stays
    // flat, and each refresh, painting included, keeps the window responsive.
    void millionDigitFiguresKeepMemoryFlat() {
        int n = 0;
        Window w([&n] { return WithField(SampleQuote{}, 1, MillionDigits(++n)); });
        constexpr int kWarm = 50;
        constexpr int kRefreshes = 2000;
        qint64 slowest = 0;
        QElapsedTimer all;
        long warmKiB = 0;
        for (int i = 0; i < kRefreshes; ++i) {
            if (i == kWarm) {
                warmKiB = duvanto::testing::ResidentKib();
                all.start();
            }
            QElapsedTimer one;
            one.start();
            QVERIFY(w.poll());
            QCoreApplication::processEvents();  // let the window paint what it was given
            slowest = std::max(slowest, one.elapsed());
        }
        const long endKiB = duvanto::testing::ResidentKib();
        qInfo("million-digit refreshes: RSS %ld KiB after %d, %ld KiB after %d (+%ld KiB); "
              "%.2f ms per refresh, slowest %lld ms",
              warmKiB, kWarm, endKiB, kRefreshes, endKiB - warmKiB,
              double(all.elapsed()) / (kRefreshes - kWarm), slowest);
        QVERIFY2(endKiB - warmKiB < 50 * 1024, "memory grew by more than 50 MiB");
        // Generous: a refresh that blocks the window for a noticeable time is the fault.
        QVERIFY2(slowest < 400, "a refresh blocked the window");
        // What the cell holds reads back in full, digit for digit.
        QCOMPARE(w.window->caption(duvanto::CellArray::Label1, 48), MillionDigits(n));
    }

    // A name goes into the title without what could cut it short, break it into lines or
    // reorder it, and with its brackets as written.
    void namesReachTheTitleSafely_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("NUL") << QString::fromUtf8("瑞泰\0科技", 13) << QString::fromUtf8("瑞泰科技");
        QTest::newRow("CR LF") << QString::fromUtf8("瑞泰\r\n科技") << QString::fromUtf8("瑞泰科技");
        QTest::newRow("ESC") << QString::fromUtf8("\x1b[2J瑞泰") << QString::fromUtf8("[2J瑞泰");
        QTest::newRow("right-to-left override")
            << QString::fromUtf8("ST\u202E技科\u202C") << QString::fromUtf8("ST技科");
        QTest::newRow("isolates") << QString::fromUtf8("\u2067A\u2069B") << QStringLiteral("AB");
        QTest::newRow("modified marker") << QStringLiteral("A[*]B") << QStringLiteral("A[*]B");
        QTest::newRow("two markers") << QStringLiteral("[*][*]") << QStringLiteral("[*][*]");
    }
    void namesReachTheTitleSafely() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        SampleQuote q;
        q.name = name.toStdString();
        Window w([q] { return duvanto::testing::SampleStatementUtf8(q); });
        QVERIFY(w.poll());
        const QString expected = QString::fromUtf8("          股票名称：") + shown +
                                 QString::fromUtf8("     日期：2024-03-15   时间：14:59:57");
        QVERIFY(w.window->windowHandle());
        QCOMPARE(w.window->windowHandle()->title(), expected);
    }

    // One write of a long text into a cell, of every length that fits in an answer.
    void aLongCellWriteIsQuick() {
        Window w([] { return duvanto::testing::SampleStatementUtf8(SampleQuote{}); });
        QVERIFY(w.poll());
        qint64 slowest = 0;
        for (int i = 0; i < 20; ++i) {
            const std::string text = MillionDigits(i);
            QElapsedTimer t;
            t.start();
            w.window->setCaption(duvanto::CellArray::Label1, 48, text);
            QCoreApplication::processEvents();
            slowest = std::max(slowest, t.elapsed());
        }
        qInfo("a million-digit cell write, painted: slowest %lld ms of 20", slowest);
        QVERIFY2(slowest < 200, "a cell write blocked the window");
    }
};

QTEST_MAIN(HostileTextTest)
#include "hostile_text_test.moc"
