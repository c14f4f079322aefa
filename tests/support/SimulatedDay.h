#pragma once

// A simulated session as the window would have recorded it, and the snapshot a refresh makes of
// one of its answers: for the tests that drive the program over a day of the simulated market.
// The test must link the simulator and the scripted server.

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "core/RecordFile.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimRecord.h"
#include "tools/test-server/ScriptedServer.h"
#include "exchange/QuoteBody.h"

namespace duvanto::testing {

// `polls` answers of the simulated market of `stock` on 2026-12-22, `step` simulated seconds
// apart, in GBK as the service sends them.
inline std::vector<RecordedAnswer> SimulatedDay(
    int polls, double step = 1.5, uint64_t seed = 7,
    const sim::StockSpec& stock = sim::DefaultStocks().front()) {
    using namespace std::chrono;
    sim::Market market(stock, seed, sys_days{year{2026} / 12 / 22});
    std::vector<RecordedAnswer> answers;
    answers.reserve(static_cast<std::size_t>(polls));
    for (int i = 0; i < polls; ++i) {
        market.advanceBy(step);
        const sim::Snapshot s = market.snapshot();
        answers.push_back({s.date + "T" + sim::ClockText(s.clock, true), 200,
                           "application/javascript; charset=GBK",
                           Utf8ToGbk(sim::RecordStatement(s))});
    }
    return answers;
}

// The snapshot of a simulated answer of sz002066, read as a refresh reads it.
inline QuoteSnapshot SnapshotOf(const RecordedAnswer& a) {
    const std::string text = DecodeQuoteBody(QByteArray::fromStdString(a.body),
                                             QByteArray::fromStdString(a.contentType));
    QuoteSnapshot s;
    const auto fields = ParseQuote(text);
    if (!fields || !FillSnapshot(*fields, "sz002066", s))
        qFatal("a simulated answer that does not read");
    return s;
}

}  // namespace duvanto::testing
