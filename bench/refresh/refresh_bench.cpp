// One whole refresh after the exchange (parse through ClearMatchFlags) on a changing book: 2400
// consecutive polls of a simulated session. Three ways side by side:
//   Refresh/NullCells   the logic alone, into a cell sink that does nothing;
//   Refresh/Window      the same refreshes into the real window, then the repaint they cause;
//   Refresh/BareWindow  a window of plain labels and text boxes (as many as ours) set to the
//                       texts those refreshes leave, each once, then repainted;
//   Refresh/Paired      all three in turn within each iteration, on the same poll, timed apart:
//                       the steadiest ratios on a shared machine.
// Each benchmark run starts a fresh session at the first poll, so the window and the bare
// window see the same texts. Offscreen platform unless QT_QPA_PLATFORM says otherwise.
// The counter allocs counts every operator new per refresh in the timed loop. The logic's run
// first goes once through all polls, so that its count is that of a warm refresh; the two
// windows' counts are mostly Qt's own (events, regions, changed texts), for scale.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QWindow>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/Allocations.h"
#include "app/WindowFeed.h"
#include "bench/support/BareWindow.h"
#include "bench/support/Ratios.h"
#include "bench/support/SimAnswers.h"
#include "core/RuntimeError.h"
#include "tests/support/NullCells.h"
#include "window/gkMain.h"
#include "panels/Layout.h"
#include "panels/QuoteSession.h"

namespace {

using namespace duvanto;

constexpr int kPolls = 2400;  // one hour of polling

const std::vector<std::string>& Answers() {
    static const std::vector<std::string> answers = bench::SimulatedAnswers("sz002066", kPolls);
    return answers;
}

using duvanto::testing::NullCells;

// Collects the texts one refresh leaves on screen: each written cell once, at its first write,
// with its last text. Reads captions back as the window does (design captions until written).
class TextRecorder final : public CellSink {
public:
    struct Write {
        CellArray array;
        int index;
        std::string text;
    };

    void beginRefresh() {
        writes.clear();
        slot_.clear();
    }
    void setCaption(CellArray array, int index, std::string_view text) override {
        put(array, index, text);
    }
    void setText(CellArray array, int index, std::string_view text) override {
        put(array, index, text);
    }
    void setForeColour(CellArray, int, OleColour) override {}
    void setFontSize(CellArray, int, double) override {}
    void setVisible(CellArray, int, bool) override {}
    std::string caption(CellArray array, int index) const override {
        if (const auto it = shown_.find({array, index}); it != shown_.end()) {
            return it->second;
        }
        const layout::Cell* cell = layout::FindCell(array, index);
        return cell ? std::string(cell->caption) : std::string();
    }
    void setWindowCaption(std::string_view text) override { window = std::string(text); }

    std::vector<Write> writes;
    std::string window;

private:
    void put(CellArray array, int index, std::string_view text) {
        shown_[{array, index}] = std::string(text);
        const auto [it, added] = slot_.try_emplace({array, index}, writes.size());
        if (added) {
            writes.push_back({array, index, std::string(text)});
        } else {
            writes[it->second].text = std::string(text);
        }
    }

    std::map<std::pair<CellArray, int>, std::string> shown_;
    std::map<std::pair<CellArray, int>, std::size_t> slot_;
};

struct ScreenTexts {
    struct Write {
        CellArray array;
        int index;
        QString text;
    };
    std::vector<Write> cells;
    QString window;
};

// What each poll leaves on screen, computed once by the same logic from a fresh session.
const std::vector<ScreenTexts>& Screens() {
    static const std::vector<ScreenTexts> screens = [] {
        std::vector<ScreenTexts> out;
        TextRecorder recorder;
        QuoteSession session;
        session.Load(recorder);
        QString window;
        for (const std::string& answer : Answers()) {
            recorder.beginRefresh();
            try {
                session.processResponse(answer, recorder);
            } catch (const RuntimeError&) {
            }
            ScreenTexts screen;
            for (const auto& w : recorder.writes) {
                screen.cells.push_back({w.array, w.index, QString::fromStdString(w.text)});
            }
            const QString title = QString::fromStdString(recorder.window);
            screen.window = title != window ? title : QString();
            window = title;
            out.push_back(std::move(screen));
        }
        return out;
    }();
    return screens;
}

// Counts the paint events that widgets receive: the repaint work a refresh causes.
class PaintCounter final : public QObject {
public:
    long long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

PaintCounter* Paints() {
    static PaintCounter* counter = [] {
        auto* c = new PaintCounter;
        qApp->installEventFilter(c);
        return c;
    }();
    return counter;
}

void ShowAndSettle(QWidget& window) {
    window.show();
    for (int i = 0; i < 500 && !(window.windowHandle() && window.windowHandle()->isExposed());
         ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
}

// The repaint that follows a refresh in the program: the posted layout and update requests.
void Repaint() {
    QCoreApplication::processEvents();
}

double Micros(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

class NoBrowser final : public BrowserOpener {
public:
    void OpenInBrowser(const std::string&) override {}
};

void NullCellsRun(benchmark::State& state) {
    const auto& answers = Answers();
    NullCells cells;
    QuoteSession session;
    session.Load(cells);
    for (const std::string& answer : answers) {  // warm: every buffer at its working size
        try {
            session.processResponse(answer, cells);
        } catch (const RuntimeError&) {
        }
    }
    std::size_t i = 0;
    long long errors = 0;
    const long long allocationsBefore = bench::AllocationCount();
    for (auto _ : state) {
        try {
            session.processResponse(answers[i], cells);
        } catch (const RuntimeError&) {
            ++errors;
        }
        i = (i + 1) % answers.size();
    }
    state.counters["allocs"] = bench::AllocationsPerIteration(allocationsBefore);
    session.Unload();
    state.counters["errors"] =
        benchmark::Counter(static_cast<double>(errors), benchmark::Counter::kAvgIterations);
    // Every operator new in the timed loop, per refresh: the parse's own two and whatever the
    // rest of the refresh adds.
}

void WindowRun(benchmark::State& state) {
    const auto& answers = Answers();
    RefreshSettings settings;
    settings.quoteServiceBase = "http://127.0.0.1:9/list=";  // never asked: no exchange runs
    NoBrowser browser;
    WindowFeed fed(settings, &browser);
    gkMain& window = fed.window();
    QuoteSession::showQueueColumns(window, 10);  // as Start with the ten-level box ticked
    ShowAndSettle(window);
    QuoteSession& session = fed.controller().session();
    const long long paintsBefore = Paints()->paints;
    std::size_t i = 0;
    long long errors = 0;
    // The split between writing the cells and the repaint, in microseconds per refresh.
    std::chrono::steady_clock::duration inCells{};
    std::chrono::steady_clock::duration inRepaint{};
    const long long allocationsBefore = bench::AllocationCount();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        try {
            session.processResponse(answers[i], window);
        } catch (const RuntimeError&) {
            ++errors;
        }
        const auto t1 = std::chrono::steady_clock::now();
        Repaint();
        inRepaint += std::chrono::steady_clock::now() - t1;
        inCells += t1 - t0;
        i = (i + 1) % answers.size();
    }
    state.counters["allocs"] = bench::AllocationsPerIteration(allocationsBefore);
    state.counters["cells_us"] =
        benchmark::Counter(Micros(inCells), benchmark::Counter::kAvgIterations);
    state.counters["paint_us"] =
        benchmark::Counter(Micros(inRepaint), benchmark::Counter::kAvgIterations);
    state.counters["errors"] =
        benchmark::Counter(static_cast<double>(errors), benchmark::Counter::kAvgIterations);
    state.counters["paints"] = benchmark::Counter(
        static_cast<double>(Paints()->paints - paintsBefore), benchmark::Counter::kAvgIterations);
}

void BareWindowRun(benchmark::State& state) {
    const auto& screens = Screens();
    bench::BareWindow window;
    ShowAndSettle(window);
    const long long paintsBefore = Paints()->paints;
    std::size_t i = 0;
    std::chrono::steady_clock::duration inCells{};
    std::chrono::steady_clock::duration inRepaint{};
    const long long allocationsBefore = bench::AllocationCount();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const ScreenTexts& screen = screens[i];
        for (const auto& w : screen.cells) {
            window.setCellText(w.array, w.index, w.text);
        }
        if (!screen.window.isNull()) {
            window.setWindowTitle(screen.window);
        }
        const auto t1 = std::chrono::steady_clock::now();
        Repaint();
        inRepaint += std::chrono::steady_clock::now() - t1;
        inCells += t1 - t0;
        i = (i + 1) % screens.size();
    }
    state.counters["cells_us"] =
        benchmark::Counter(Micros(inCells), benchmark::Counter::kAvgIterations);
    state.counters["paint_us"] =
        benchmark::Counter(Micros(inRepaint), benchmark::Counter::kAvgIterations);
    state.counters["allocs"] = bench::AllocationsPerIteration(allocationsBefore);
    state.counters["cells"] = window.cellCount();
    state.counters["paints"] = benchmark::Counter(
        static_cast<double>(Paints()->paints - paintsBefore), benchmark::Counter::kAvgIterations);
}

// The three side by side within each iteration, on the same poll: a spell of slowness on a
// shared machine then weighs on all three alike. Counters: microseconds per refresh of each.
void PairedRun(benchmark::State& state) {
    const auto& answers = Answers();
    const auto& screens = Screens();
    NullCells nullCells;
    QuoteSession logic;
    logic.Load(nullCells);
    RefreshSettings settings;
    settings.quoteServiceBase = "http://127.0.0.1:9/list=";
    NoBrowser browser;
    WindowFeed fed(settings, &browser);
    gkMain& window = fed.window();
    QuoteSession::showQueueColumns(window, 10);
    ShowAndSettle(window);
    QuoteSession& session = fed.controller().session();
    bench::BareWindow bare;
    ShowAndSettle(bare);
    std::chrono::steady_clock::duration inLogic{};
    std::chrono::steady_clock::duration inWindow{};
    std::chrono::steady_clock::duration inBare{};
    std::size_t i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        try {
            logic.processResponse(answers[i], nullCells);
        } catch (const RuntimeError&) {
        }
        const auto t1 = std::chrono::steady_clock::now();
        try {
            session.processResponse(answers[i], window);
        } catch (const RuntimeError&) {
        }
        Repaint();
        const auto t2 = std::chrono::steady_clock::now();
        const ScreenTexts& screen = screens[i];
        for (const auto& w : screen.cells) {
            bare.setCellText(w.array, w.index, w.text);
        }
        if (!screen.window.isNull()) {
            bare.setWindowTitle(screen.window);
        }
        Repaint();
        const auto t3 = std::chrono::steady_clock::now();
        inLogic += t1 - t0;
        inWindow += t2 - t1;
        inBare += t3 - t2;
        i = (i + 1) % answers.size();
    }
    logic.Unload();
    const auto perRefresh = [](std::chrono::steady_clock::duration d) {
        return benchmark::Counter(Micros(d), benchmark::Counter::kAvgIterations);
    };
    state.counters["logic_us"] = perRefresh(inLogic);
    state.counters["window_us"] = perRefresh(inWindow);
    state.counters["bare_us"] = perRefresh(inBare);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int rounds = bench::TakeRounds(argc, argv, 5);
    QApplication app(argc, argv);
    (void)Screens();  // the simulation and the recorded texts, before any timing
    (void)Paints();
    bench::RegisterRounds(rounds, {
                                      {"Refresh/NullCells", NullCellsRun},
                                      {"Refresh/Window", WindowRun},
                                      {"Refresh/BareWindow", BareWindowRun},
                                      {"Refresh/Paired", PairedRun},
                                  });
    return bench::RunWithRatios(argc, argv,
                                {
                                    {"Refresh/NullCells", "Refresh/Window", 0.01},
                                    {"Refresh/Window", "Refresh/BareWindow", 1.1},
                                    {"Refresh/Paired:logic_us", "Refresh/Paired:window_us", 0.01},
                                    {"Refresh/Paired:window_us", "Refresh/Paired:bare_us", 1.1},
                                });
}
