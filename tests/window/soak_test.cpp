// A trading day and more in one run: 57,600 refreshes (24 hours at 1500 ms) of the real window
// against the scripted server, with a test-only 1 ms poll interval and a mix of healthy answers,
// empty records and faulty answers. Every healthy refresh must show what the same refresh logic
// shows on a recording window fed only the healthy answers, and the record's own figures; every
// faulty one must fail; and resident memory after the warm-up may grow by at most 1 MiB.
// DUVANTO_SOAK_REFRESHES sets another count for a quick run by hand.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <unordered_map>

#include "core/RuntimeError.h"
#include "app/WindowFeed.h"
#include "tests/support/RecordingCells.h"
#include "tests/support/NoBrowser.h"
#include "tools/test-server/ScriptedServer.h"
#include "window/gkMain.h"
#include "panels/QuoteSession.h"

using namespace std::chrono_literals;
using duvanto::CellArray;
using duvanto::testing::SampleCaption;
using duvanto::testing::SampleQuote;
using duvanto::testing::ScriptedResponse;
using duvanto::testing::ScriptedServer;

namespace {

constexpr int kFullDay = 57600;
constexpr int kWarmUp = 2000;
constexpr int kSampleEvery = 250;
constexpr long kAllowedGrowth = 1024 * 1024;

using duvanto::testing::NoBrowser;

// Resident memory once the allocator has handed its free pages back: what is still resident then
// is held by someone.
long ResidentBytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

enum class Kind {
    Healthy,
    EmptyRecord,
    Stall,
    Reset,
    ShortBody,
    Refusal,
    BadPrice,
    ShortRecord,
    Oversized
};

// Refresh n of the run: one stall in 4,000 (it costs a time-out), one empty record in 50, and
// one fast fault in 7, cycling through their kinds.
Kind KindOf(int n) {
    if (n % 4000 == 3999) {
        return Kind::Stall;
    }
    if (n % 50 == 25) {
        return Kind::EmptyRecord;
    }
    if (n % 7 == 3) {
        constexpr Kind kFast[] = {Kind::Reset,    Kind::ShortBody,   Kind::Refusal,
                                  Kind::BadPrice, Kind::ShortRecord, Kind::Oversized};
        return kFast[(n / 7) % 6];
    }
    return Kind::Healthy;
}

// The h-th healthy record: the clock and the day's volume move on, the trade price and the level
// volumes cycle, and every 97 records the bid side moves a tick, so prices leave the book and
// new ones take their slots.
SampleQuote HealthyQuote(int h) {
    SampleQuote q;
    q.date = "2026-12-22";
    const int second = (9 * 3600 + 30 * 60 + h) % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600, second / 60 % 60,
                  second % 60);
    q.time = time;
    q.volume = 1000000 + 300LL * h;
    q.last = 10100 + 10 * (h % 3 - 1);
    const int tick = (h / 97) % 2;
    for (int k = 0; k < 5; ++k) {
        q.bidPrice[k] = 10090 - 10 * k - 10 * tick;
        q.bidVolume[k] = 10000 + 100LL * ((h + k) % 9) * (k + 1);
        q.askVolume[k] = 5000 + 100LL * ((h * 7 + k) % 13);
    }
    return q;
}

}  // namespace

class SoakTest final : public QObject {
    Q_OBJECT

private:
    NoBrowser opener;

private Q_SLOTS:
    void aFullDayOfRefreshes() {
        const int total = qEnvironmentVariableIsSet("DUVANTO_SOAK_REFRESHES")
                              ? qEnvironmentVariableIntValue("DUVANTO_SOAK_REFRESHES")
                              : kFullDay;
        QVERIFY(total >= kWarmUp + 4 * kSampleEvery);
        // An oversized answer is 2 MiB on each side of the socket. Once such a block is freed,
        // glibc raises its mmap threshold and keeps later ones in the heap, where freed blocks
        // stay resident: the figure then jumps between levels 4 MiB apart with nothing held.
        // A fixed threshold returns each big block when it is freed.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        // Growth is judged on the floor: the lowest sample of the first stretch after the
        // warm-up against the lowest of the last stretch. Memory held for good raises every
        // later sample; what happens to be in flight at one reading does not.
        const int stretch = std::min(8000, (total - kWarmUp) / 4);

        ScriptedServer server;
        server.setDefault(ScriptedResponse::record(duvanto::testing::EmptyStatement("sz002066")));
        duvanto::RefreshSettings settings;
        settings.quoteServiceBase = server.base();
        settings.pollInterval = 1ms;
        settings.requestTimeout = 1000ms;  // a stall ends here; loopback answers take far less
        duvanto::WindowFeed fed(settings, &opener);
        duvanto::gkMain& window = fed.window();
        window.show();

        // The same refresh logic on a recording window, fed the healthy answers only.
        duvanto::testing::RecordingCells reference;
        reference.preset(CellArray::Label1, 53, window.caption(CellArray::Label1, 53));
        duvanto::QuoteSession session;
        session.Load(reference);

        // Each cell the reference writes, by its window widget.
        std::unordered_map<std::string, QWidget*> widgets;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            widgets.emplace(w->objectName().toStdString(), w);
        }
        auto shown = [&widgets](CellArray array, int index) -> QString {
            const auto it =
                widgets.find(std::string(duvanto::ArrayName(array)) + "_" + std::to_string(index));
            if (it == widgets.end()) {
                return QStringLiteral("<no cell>");
            }
            if (const auto* label = qobject_cast<QLabel*>(it->second)) {
                return label->text();
            }
            return qobject_cast<QLineEdit*>(it->second)->text();
        };

        const std::string fixedBody = duvanto::testing::SampleStatementGbk(HealthyQuote(0));
        std::string badPrice = fixedBody;
        badPrice.insert(badPrice.find(",10.090,") + 4, "x");  // field 3 is no number
        std::string shortRecord = "var hq_str_sz002066=\"";
        for (int i = 0; i < 31; ++i) {
            shortRecord += i ? ",1" : "1";
        }
        shortRecord += "\";\n";

        int n = 0;        // refreshes ended
        int healthy = 0;  // healthy records sent
        SampleQuote pending;
        QStringList failures;
        bool done = false;
        std::size_t requestsSeen = 0;   // since the server last forgot its requests
        std::size_t totalRequests = 0;  // in the whole run
        std::size_t resets = 0;
        const long rssStart = ResidentBytes();
        long rssEnd = 0;
        long floorEarly = std::numeric_limits<long>::max();
        long floorLate = std::numeric_limits<long>::max();

        // The answer stands as the server's default until the next one replaces it, so that a
        // request the network stack sends again (see below) takes a copy and cannot shift the
        // answers of later refreshes.
        auto answer = [&](int index) {
            switch (KindOf(index)) {
                case Kind::Healthy:
                    pending = HealthyQuote(healthy++);
                    server.setDefault(
                        ScriptedResponse::record(duvanto::testing::SampleStatementGbk(pending)));
                    break;
                case Kind::EmptyRecord:
                    server.setDefault(
                        ScriptedResponse::record(duvanto::testing::EmptyStatement("sz002066")));
                    break;
                case Kind::Stall:
                    server.setDefault(ScriptedResponse::stall(fixedBody));
                    break;
                case Kind::Reset:
                    server.setDefault(
                        ScriptedResponse::fault(ScriptedResponse::Kind::ResetMidBody, fixedBody));
                    break;
                case Kind::ShortBody:
                    // Cut in the middle of the record, as a real truncated answer is: under load
                    // the network stack can take a complete body with a too-large length and an
                    // orderly close for a whole answer, which would then rightly complete.
                    server.setDefault(ScriptedResponse::fault(
                        ScriptedResponse::Kind::ShortBody, fixedBody.substr(0, fixedBody.size() / 2)));
                    break;
                case Kind::Refusal: {
                    ScriptedResponse r = ScriptedResponse::record("Kinsoku jikou desu!");
                    r.status = 403;
                    server.setDefault(r);
                    break;
                }
                case Kind::BadPrice:
                    server.setDefault(ScriptedResponse::record(badPrice));
                    break;
                case Kind::ShortRecord:
                    server.setDefault(ScriptedResponse::record(shortRecord));
                    break;
                case Kind::Oversized:
                    server.setDefault(
                        ScriptedResponse::fault(ScriptedResponse::Kind::Oversized, fixedBody));
                    break;
            }
        };

        auto check = [&](bool completed) {
            const Kind kind = KindOf(n);
            const QString at = QStringLiteral("refresh %1: ").arg(n);
            if (kind == Kind::Stall) {
                server.releaseStalled();  // let the held handler go
            }
            if (kind == Kind::EmptyRecord) {
                if (!completed) {
                    failures << at + QStringLiteral("an empty record failed");
                }
                return;
            }
            if (kind != Kind::Healthy) {
                if (completed) {
                    failures << at + QStringLiteral("a faulty answer completed");
                }
                return;
            }
            bool referenceCompleted = true;
            try {
                session.processResponse(duvanto::testing::SampleStatementUtf8(pending), "sz002066",
                                        reference);
            } catch (const duvanto::RuntimeError&) {
                referenceCompleted = false;
            }
            reference.ops.clear();
            if (completed != referenceCompleted) {
                failures << at + QStringLiteral(
                                     "a healthy answer ended otherwise than the logic says");
                return;
            }
            if (window.windowTitle() != QString::fromStdString(SampleCaption(pending)) ||
                window.windowTitle() != QString::fromStdString(reference.windowCaption)) {
                failures << at + QStringLiteral("caption ") + window.windowTitle();
                return;
            }
            if (shown(CellArray::Label1, 53) != QString::number(pending.volume / 100) ||
                shown(CellArray::Label1, 55) !=
                    QString::fromStdString(duvanto::testing::FormatMilli(pending.last))) {
                failures << at + QStringLiteral("volume or trade price not the record's");
                return;
            }
            for (const auto& [cell, text] : reference.captions) {
                if (shown(cell.first, cell.second) != QString::fromStdString(text)) {
                    failures << at +
                                    QString::fromStdString(duvanto::testing::RecordingCells::name(
                                        cell.first, cell.second)) +
                                    QStringLiteral(" shows ") + shown(cell.first, cell.second) +
                                    QStringLiteral(", the logic says ") +
                                    QString::fromStdString(text);
                    return;
                }
            }
        };

        const auto started = std::chrono::steady_clock::now();
        connect(&fed.controller(), &duvanto::RefreshController::refreshEnded, this,
                [&](bool completed) {
                    if (done) {
                        return;
                    }
                    check(completed);
                    // One request per refresh. After a reset in the middle of the body the
                    // network stack may send it once more on a new connection, sometimes after
                    // the refresh has ended; the refresh still fails and that answer is never
                    // used. So: at least one request per refresh, and no more extra ones than
                    // there were resets.
                    totalRequests += server.requestCount() - requestsSeen;
                    requestsSeen = server.requestCount();
                    if (KindOf(n) == Kind::Reset) {
                        ++resets;
                    }
                    if (totalRequests < static_cast<std::size_t>(n) + 1 ||
                        totalRequests > static_cast<std::size_t>(n) + 1 + resets) {
                        failures << QStringLiteral("refresh %1: %2 requests in all")
                                        .arg(n)
                                        .arg(totalRequests);
                    }
                    ++n;
                    if (n % 1000 == 0) {
                        // Forget them, so that the server's record does not grow in the run.
                        server.clearRequests();
                        requestsSeen = 0;
                    }
                    if (n % kSampleEvery == 0 && n > kWarmUp) {
                        const long rss = ResidentBytes();
                        if (n <= kWarmUp + stretch) {
                            floorEarly = std::min(floorEarly, rss);
                        }
                        if (n > total - stretch) {
                            floorLate = std::min(floorLate, rss);
                        }
                    }
                    if (n == total || !failures.isEmpty()) {
                        rssEnd = ResidentBytes();
                        fed.controller().stop();
                        done = true;
                        return;
                    }
                    answer(n);
                });

        answer(0);
        fed.controller().start();
        QTRY_VERIFY_WITH_TIMEOUT(done, 1800 * 1000);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        session.Unload();

        std::printf(
            "soak: %d refreshes (%d healthy, %d requests sent twice after a reset) in "
            "%.1f s, %.0f per second\n",
            n, healthy, static_cast<int>(totalRequests - static_cast<std::size_t>(n)), seconds,
            n / seconds);
        std::printf(
            "soak: resident memory at start %.2f MiB, at the end %.2f MiB; lowest after "
            "the warm-up, refreshes %d to %d: %.2f MiB; lowest of the last %d: %.2f MiB "
            "(growth %+ld bytes)\n",
            rssStart / 1048576.0, rssEnd / 1048576.0, kWarmUp, kWarmUp + stretch,
            floorEarly / 1048576.0, stretch, floorLate / 1048576.0, floorLate - floorEarly);
        std::fflush(stdout);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QCOMPARE(n, total);
        QVERIFY2(floorLate - floorEarly <= kAllowedGrowth,
                 "resident memory grew by more than 1 MiB");
    }
};

// QTEST_MAIN, with Qt Test's watchdog (300 s by default) set to the soak's own bound.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
        qputenv("QTEST_FUNCTION_TIMEOUT", "1800000");
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    SoakTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "soak_test.moc"
