// bench_watch_poll: one poll of a 500-stock watchlist, as the list's feed takes it: the answer's
// GBK decoded (as the exchange decodes every answer), each statement read into its row, and the
// table told which rows changed, with the table on screen (offscreen platform). Beside it, side
// by side in interleaved rounds, the baseline: the same 500 statements each decoded, parsed and
// read into a snapshot on its own, as 500 single-stock refreshes would read them.
//
// Printed after the runs: CPU per poll of each and their ratio (target: a poll at most 2 ms of
// CPU), and how many rows the table repainted after a poll that moved every stock (target: no
// more than it shows).

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "bench/support/Ratios.h"
#include "core/QuoteList.h"
#include "core/Watchlist.h"
#include "tools/quote-sim/SimServer.h"
#include "tools/test-server/ScriptedServer.h"
#include "watchlist/WatchTableModel.h"

namespace {

constexpr int kStocks = 500;
constexpr int kPolls = 16;  // a cycle of answers, each moved on 3 s from the one before

struct Answers {
    std::vector<std::string> symbols;
    std::vector<QByteArray> gbk;                 // whole answers
    std::vector<std::vector<QByteArray>> single;  // the same, statement by statement
};

const Answers& TheAnswers() {
    static const Answers answers = [] {
        Answers a;
        duvanto::sim::SimOptions options;
        options.port = 0;
        options.step = 3;
        options.start = 3600;
        options.stocks.clear();
        std::string joined;
        for (int i = 0; i < kStocks; ++i) {
            const std::string symbol = (i % 2 ? "sz" : "sh") + std::to_string(600000 + i);
            options.stocks.push_back(*duvanto::sim::ParseStockSpec(symbol));
            a.symbols.push_back(symbol);
            joined += (joined.empty() ? "" : ",") + symbol;
        }
        duvanto::sim::SimServer server(options);
        for (int p = 0; p < kPolls; ++p) {
            const std::string body = server.answerList(joined);
            a.gbk.emplace_back(body.data(), static_cast<qsizetype>(body.size()));
            std::vector<QByteArray> pieces;
            const std::string utf8 = duvanto::testing::GbkToUtf8(body);
            duvanto::ForEachStatement(utf8, [&](std::string_view s) {
                const std::string gbk = duvanto::testing::Utf8ToGbk(std::string(s) + ";\n");
                pieces.emplace_back(gbk.data(), static_cast<qsizetype>(gbk.size()));
            });
            a.single.push_back(std::move(pieces));
        }
        return a;
    }();
    return answers;
}

// Counts the rows the table paints.
class CountingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        rows.insert(index.row());
        QStyledItemDelegate::paint(painter, option, index);
    }
    mutable std::set<int> rows;
};

struct Table {
    duvanto::watch::Watchlist list;
    duvanto::watch::WatchTableModel* model = nullptr;
    QTableView view;
    CountingDelegate* delegate = nullptr;
    Table() {
        for (const std::string& s : TheAnswers().symbols) list.add(s);
        model = new duvanto::watch::WatchTableModel(list, &view);
        delegate = new CountingDelegate(&view);
        view.setModel(model);
        view.setItemDelegate(delegate);
        view.resize(1200, 600);
        view.show();
        QCoreApplication::processEvents();
    }
};

// Made after the application object and gone before it (main).
Table* theTable = nullptr;
Table& TheTable() { return *theTable; }

std::vector<std::size_t> changed;
int64_t clockMs = 0;

void Poll(const QByteArray& gbk) {
    Table& t = TheTable();
    QStringDecoder decoder("GB18030");
    const std::string text = QString(decoder(gbk)).toStdString();
    changed.clear();
    clockMs += 3000;
    t.list.apply(text, TheAnswers().symbols, clockMs, changed);
    t.model->rowsChanged(changed);
}

void WatchPoll(benchmark::State& state) {
    const Answers& a = TheAnswers();
    std::size_t i = 0;
    for (auto _ : state) {
        Poll(a.gbk[i]);
        i = (i + 1) % a.gbk.size();
    }
    // Repaints are queued until the event loop runs: let them go out of the timed part.
    QCoreApplication::processEvents();
}

// The same, and the table repainted as the event loop would do it after the poll.
void WatchPollPainted(benchmark::State& state) {
    const Answers& a = TheAnswers();
    std::size_t i = 0;
    for (auto _ : state) {
        Poll(a.gbk[i]);
        QCoreApplication::processEvents();
        i = (i + 1) % a.gbk.size();
    }
}

void SingleRefreshes(benchmark::State& state) {
    const Answers& a = TheAnswers();
    duvanto::QuoteFields fields;
    duvanto::QuoteSnapshot snapshot;
    std::size_t i = 0;
    for (auto _ : state) {
        for (const QByteArray& gbk : a.single[i]) {
            QStringDecoder decoder("GB18030");
            const std::string text = QString(decoder(gbk)).toStdString();
            if (duvanto::ParseQuoteInto(text, fields)) duvanto::FillSnapshot(fields, "sh600000", snapshot);
            benchmark::DoNotOptimize(snapshot);
        }
        i = (i + 1) % a.single.size();
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rounds = duvanto::bench::TakeRounds(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    TheAnswers();
    theTable = new Table;
    duvanto::bench::RegisterRounds(rounds, {{"WatchPoll/500", WatchPoll},
                                            {"WatchPollPainted/500", WatchPollPainted},
                                            {"SingleRefreshes/500", SingleRefreshes}});
    duvanto::bench::RatioReporter reporter({{"WatchPoll/500", "SingleRefreshes/500", 0},
                                            {"WatchPollPainted/500", "SingleRefreshes/500", 0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Only what shows is repainted: a poll that moves every stock, then the event loop.
    Table& t = TheTable();
    QCoreApplication::processEvents();
    t.delegate->rows.clear();
    Poll(TheAnswers().gbk[0]);
    Poll(TheAnswers().gbk[1]);
    const std::size_t moved = changed.size();
    QCoreApplication::processEvents();
    const int shown = t.view.rowAt(t.view.viewport()->height() - 1) - t.view.rowAt(0) + 1;
    std::printf("a poll that changed %zu of %d rows repainted %zu rows; the table shows %d "
                "(target: no more than it shows) %s\n",
                moved, kStocks, t.delegate->rows.size(), shown,
                static_cast<int>(t.delegate->rows.size()) <= shown + 1 ? "met" : "NOT MET");
    std::printf("answer of %d stocks: %lld bytes\n", kStocks,
                static_cast<long long>(TheAnswers().gbk[0].size()));
    std::fflush(stdout);
    delete theTable;
    return 0;
}
