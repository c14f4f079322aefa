// The companion window on the offscreen platform, over a simulated day of 9,600 polls:
//   Chart/RepaintFullDay     painting the intraday chart with all 240 minutes filled, at the
//                            companion's usual size (the crosshair shown);
//   Chart/RepaintFullDayNewScale  the same with the price scale changing at every repaint, so
//                            that the chart's kept frame (grid, labels) is painted anew;
//   Chart/RepaintEmpty       the same widget with no day yet: frame, grid and labels only, the
//                            baseline that any chart pays;
//   Companion/Update         what the companion does when a refresh shows a quote: add the
//                            shown quote to its minute, read the estimator's queues and hand
//                            both to the window (the repaint it asks for is Chart/Repaint*
//                            and Queue/Repaint);
//   Companion/UpdateAndRepaint  the update and then the repaint of chart and queue view;
//   Queue/Repaint            painting the queue view of a busy book;
//   Refresh/Logic            the window's own refresh logic on the same polls, into a null sink,
//                            for scale;
//   Alerts/Refresh/N         the alert engine's look at one refresh's snapshot with N conditions
//                            set (prices and changes on both sides of the day's range, a big
//                            order, the status), the snapshots made beforehand as the refresh
//                            makes them for every feature.
//   MyOrder/CatchUpDay       an order placed at 09:35 caught up over a recording of a whole day
//                            (16,000 answers, GB18030 bodies as the window records them): each
//                            answer read, decoded, parsed and run through the orders;
//   MyOrder/ReadDay          the same file read answer by answer and nothing else, the lower
//                            bound of any reading of a recording (the ratio of the two is the
//                            catch-up's own share).
// Targets: a full day's repaint <= 2 ms, the update <= 0.5 ms per refresh, alerts <= 2 us.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringEncoder>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/SimAnswers.h"
#include "core/Alerts.h"
#include "core/OrderCatchUp.h"
#include "core/RecordFile.h"
#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "tests/support/NullCells.h"
#include "panels/QuoteSession.h"
#include "companion/ChartWidget.h"
#include "companion/CompanionWindow.h"
#include "companion/IntradaySeries.h"
#include "companion/QueueEstimate.h"
#include "companion/QueueView.h"
#include "recording/RecordedQuotes.h"

namespace {

using namespace duvanto;

constexpr int kPolls = 9600;  // a trading day at one poll every 1.5 s

// A whole day from 09:30.
const std::vector<std::string>& Day() {
    static const std::vector<std::string> answers =
        bench::SimulatedAnswers("sz002066", kPolls, 3, 0);
    return answers;
}

// The quotes of the day as the window's refreshes show them.
const std::vector<QuoteSnapshot>& DayQuotes() {
    static const std::vector<QuoteSnapshot> quotes = [] {
        std::vector<QuoteSnapshot> shown;
        QuoteSession session;
        testing::NullCells cells;
        session.Load(cells);
        for (const std::string& answer : Day()) {
            if (session.processResponse(answer, "sz002066", cells) && session.snapshotComplete())
                shown.push_back(session.snapshot());
        }
        session.Unload();
        return shown;
    }();
    return quotes;
}

const review::IntradaySeries& FullDay() {
    static const review::IntradaySeries series = [] {
        review::IntradaySeries s;
        for (const QuoteSnapshot& quote : DayQuotes()) s.add(quote);
        return s;
    }();
    return series;
}

void PaintChart(benchmark::State& state, const review::IntradaySeries* series) {
    review::ChartWidget chart;
    chart.resize(748, 400);
    chart.setSeries(series);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["minutes"] = series ? series->lastMinute() + 1 : 0;
}

void BM_ChartRepaintFullDay(benchmark::State& state) {
    PaintChart(state, &FullDay());
}

// The same day, its price scale changing at every repaint (two previous closes in turn), so
// that the frame the chart keeps between repaints is painted anew each time.
void BM_ChartRepaintFullDayNewScale(benchmark::State& state) {
    static const review::IntradaySeries other = [] {
        review::IntradaySeries s;
        for (QuoteSnapshot quote : DayQuotes()) {
            quote.prevClose += 10;  // a cent
            s.add(quote);
        }
        return s;
    }();
    review::ChartWidget chart;
    chart.resize(748, 400);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    bool flip = false;
    for (auto _ : state) {
        chart.setSeries(flip ? &other : &FullDay());
        flip = !flip;
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
void BM_ChartRepaintEmpty(benchmark::State& state) {
    static const review::IntradaySeries empty;
    PaintChart(state, &empty);
}

// One refresh's worth of the companion's work, poll after poll through the day; with
// `repaint`, also the repaint of the chart and the queue view that the update asks for.
void CompanionRun(benchmark::State& state, bool repaint) {
    const auto& day = Day();
    QuoteSession session;
    testing::NullCells cells;
    session.Load(cells);
    review::CompanionWindow companion;
    companion.resize(760, 720);
    if (repaint) {
        companion.chart().resize(748, 400);
        companion.queues().resize(748, 280);
    }
    QImage chartImage(companion.chart().size(), QImage::Format_ARGB32_Premultiplied);
    QImage queueImage(companion.queues().size(), QImage::Format_ARGB32_Premultiplied);
    review::IntradaySeries series;
    std::size_t at = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (at == day.size()) {
            at = 0;
            series.clear();
        }
        const std::string& answer = day[at++];
        const bool shown = session.processResponse(answer, "sz002066", cells) &&
                           session.snapshotComplete();
        state.ResumeTiming();
        if (shown)
            series.add(session.snapshot());
        companion.showRefresh(series, review::ShownQueueEstimate(session));
        if (repaint) {
            companion.chart().render(&chartImage);
            companion.queues().render(&queueImage);
        }
    }
    session.Unload();
}

void BM_CompanionUpdate(benchmark::State& state) {
    CompanionRun(state, false);
}

void BM_CompanionUpdateAndRepaint(benchmark::State& state) {
    CompanionRun(state, true);
}

void BM_QueueRepaint(benchmark::State& state) {
    const auto& day = Day();
    QuoteSession session;
    testing::NullCells cells;
    session.Load(cells);
    for (std::size_t i = 0; i < 3000; ++i) session.processResponse(day[i], cells);
    review::QueueView view;
    view.resize(748, 280);
    view.setEstimate(review::ShownQueueEstimate(session));
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    session.Unload();
}

void BM_RefreshLogic(benchmark::State& state) {
    const auto& day = Day();
    QuoteSession session;
    testing::NullCells cells;
    session.Load(cells);
    std::size_t at = 0;
    for (auto _ : state) {
        session.processResponse(day[at], cells);
        at = (at + 1) % day.size();
    }
    session.Unload();
}

void BM_AlertsRefresh(benchmark::State& state) {
    static const std::vector<QuoteSnapshot> snapshots = [] {
        std::vector<QuoteSnapshot> list;
        for (const std::string& answer : Day()) {
            QuoteSnapshot s;
            if (auto fields = ParseQuote(answer); fields && FillSnapshot(*fields, "sz002066", s))
                list.push_back(std::move(s));
        }
        return list;
    }();
    // Conditions a user sets around the day's price (it runs from 9.98 to 10.09 on a previous
    // close of 10.00), so that they fire and re-arm as it moves, and some beyond it; repeated
    // up to the count asked for.
    const char* kTexts[] = {"price>=10.05", "price<=10.00", "change>=0.5%", "change<=-0.1%",
                            "order>=30",    "failing",      "price>=10.30", "change<=-3%"};
    std::vector<alerts::Condition> conditions;
    for (int i = 0; i < state.range(0); ++i)
        conditions.push_back(*alerts::ParseCondition(kTexts[i % 8]).value);
    alerts::AlertEngine engine;
    engine.setSymbol("sz002066");
    engine.setConditions(conditions);
    const alerts::LevelOneChange flow[] = {{BookSide::Bid, true, 3000, 10050},
                                           {BookSide::Ask, false, 800, 10060}};
    alerts::RefreshInputs inputs;
    inputs.levelOneKnown = true;
    inputs.levelOne = flow;
    std::size_t at = 0;
    int64_t fired = 0;
    for (auto _ : state) {
        fired += static_cast<int64_t>(engine.onQuote(snapshots[at], inputs, false).size());
        at = (at + 1) % snapshots.size();
    }
    state.counters["fired"] = static_cast<double>(fired);  // in all the iterations
}

// A day's recording as the window writes it: 16,000 answers from the open, 0.9 s apart so that
// they all fall within the session's hours.
struct DayRecording {
    std::string path;
    QuoteSnapshot latest;
};
const DayRecording& Recording() {
    static const DayRecording recording = [] {
        DayRecording r;
        r.path = QDir::tempPath().toStdString() + "/bench-review-day.duvrec";
        std::remove(r.path.c_str());
        const auto spec = sim::ParseStockSpec("sz002066");
        sim::Market market(*spec, 5, std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}, 0);
        QStringEncoder gbk("GB18030");
        RecordWriter writer;
        writer.open(r.path);
        QuoteSession session;
        testing::NullCells cells;
        session.Load(cells);
        for (int i = 0; i < 16'000; ++i) {
            market.advanceBy(0.9);
            const std::string text = sim::RecordStatement(market.snapshot());
            const QByteArray body = gbk.encode(QString::fromStdString(text));
            writer.append({"2024-03-15T10:00:00.000", 200, "application/javascript; charset=GBK",
                           body.toStdString()});
            if (session.processResponse(text, "sz002066", cells) && session.snapshotComplete())
                r.latest = session.snapshot();
        }
        session.Unload();
        writer.close();
        return r;
    }();
    return recording;
}

void BM_MyOrderCatchUpDay(benchmark::State& state) {
    const DayRecording& day = Recording();
    const MyOrders::Placement placement{BookSide::Bid, day.latest.bid[0].price, 1'000, true};
    for (auto _ : state) {
        review::RecordedQuotes recorded;
        recorded.open(QString::fromStdString(day.path), "sz002066");
        OrderCatchUp catchUp(placement, 9 * 3600 + 35 * 60, day.latest);
        QuoteSnapshot quote;
        long long local = -1;
        while (!catchUp.done() && recorded.next(quote, local)) catchUp.feed(quote, local);
        const OrderCatchUp::Result result = catchUp.finish();
        if (result.outcome != OrderCatchUp::Outcome::Placed)
            state.SkipWithError(CatchUpMessage(result, 9 * 3600 + 35 * 60).c_str());
        benchmark::DoNotOptimize(catchUp.orders().count());
    }
}

void BM_MyOrderReadDay(benchmark::State& state) {
    const DayRecording& day = Recording();
    for (auto _ : state) {
        RecordReader reader;
        reader.open(day.path);
        RecordedAnswer answer;
        std::size_t bytes = 0;
        while (reader.next(answer)) bytes += answer.body.size();
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_AlertsRefresh)->Name("Alerts/Refresh")->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartRepaintFullDay)->Name("Chart/RepaintFullDay")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartRepaintFullDayNewScale)
    ->Name("Chart/RepaintFullDayNewScale")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartRepaintEmpty)->Name("Chart/RepaintEmpty")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompanionUpdate)->Name("Companion/Update")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompanionUpdateAndRepaint)
    ->Name("Companion/UpdateAndRepaint")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueueRepaint)->Name("Queue/Repaint")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshLogic)->Name("Refresh/Logic")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MyOrderCatchUpDay)->Name("MyOrder/CatchUpDay")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MyOrderReadDay)->Name("MyOrder/ReadDay")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
