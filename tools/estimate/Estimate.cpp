#include "tools/estimate/Estimate.h"

#include <QByteArray>

#include <cmath>
#include <fstream>
#include <iterator>
#include <ostream>

#include "core/Convert.h"
#include "core/MyOrders.h"
#include "core/OuterInnerVolume.h"
#include "core/QuoteFieldNames.h"
#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "core/RecordFile.h"
#include "core/RuntimeError.h"
#include "core/Value.h"
#include "tests/support/NullCells.h"
#include "tools/quote-sim/SimRecord.h"
#include "exchange/QuoteBody.h"
#include "panels/QuoteSession.h"

namespace duvanto::estimate {
namespace {

using sim::JsonString;

// The size queue that the queue panel shows for `price`: the first slot tracking it, compared
// in single precision as the panel does; "null" when none does.
std::string SpecifiedQueue(const SideQueues& side, float price) {
    const int j = TrackingSlot(side, price);
    if (j == 0)
        return "null";
    const FIFOStack& sizes = *side.Queues[static_cast<std::size_t>(j)];
    std::string out = "[";
    for (int16_t k = 1; k <= sizes.Count(); ++k) {
        if (k > 1)
            out += ", ";
        out += std::to_string(std::llround(ValueToDouble(sizes.Item(k))));
    }
    return out + "]";
}

std::string TradeAwareQueue(const TradeAwareEstimator& estimator, QueueSide side, int level) {
    const OrderRun* run = estimator.queueAt(side, level);
    if (!run)
        return "null";
    std::string out = "[";
    for (int k = 0; k < run->count(); ++k) {
        if (k > 0)
            out += ", ";
        out += std::to_string(run->at(k));
    }
    return out + "]";
}

// Volume text of a level as whole shares, or null when it is not a number.
std::string Shares(std::string_view text) {
    try {
        return std::to_string(std::llround(ValueToDouble(Value(text))));
    } catch (const RuntimeError&) {
        return "null";
    }
}

// The five levels of one side of `fields` (volume field first, then price), with both queues.
std::string Side(const QuoteFields& fields, std::size_t first, const SideQueues& queues,
                 const TradeAwareEstimator& estimator, QueueSide side) {
    std::string out = "[";
    for (int level = 1; level <= 5; ++level) {
        const std::size_t v = first + 2 * static_cast<std::size_t>(level - 1);
        const std::string_view priceText = fields[v + 1];
        std::string specified = "null";
        try {
            specified = SpecifiedQueue(queues, ToSingle(priceText));
        } catch (const RuntimeError&) {
        }
        if (level > 1)
            out += ", ";
        out += "{\"level\": " + std::to_string(level) + ", \"price\": " + JsonString(priceText) +
               ", \"volume\": " + Shares(fields[v]) + ", \"specified\": " + specified +
               ", \"trade_aware\": " + TradeAwareQueue(estimator, side, level) + "}";
    }
    return out + "]";
}

// A whole number of plain digits in [1, limit].
std::optional<long long> PositiveWhole(std::string_view text, long long limit) {
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > limit)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<MyOrderOption> ParseMyOrder(std::string_view text, std::string& error) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t colon = text.find(':', at);
        parts.push_back(text.substr(at, colon == std::string_view::npos ? colon : colon - at));
        if (colon == std::string_view::npos)
            break;
        at = colon + 1;
    }
    const std::string shown = "--my-order " + std::string(text);
    if (parts.size() != 4) {
        error = shown + ": expected SIDE:PRICE:LOTS:POLL";
        return std::nullopt;
    }
    MyOrderOption o;
    if (parts[0] == "bid") {
        o.side = BookSide::Bid;
    } else if (parts[0] == "ask") {
        o.side = BookSide::Ask;
    } else {
        error = shown + ": SIDE must be bid or ask";
        return std::nullopt;
    }
    const std::optional<int64_t> price = ReadThousandths(parts[1]);
    if (!price || *price <= 0 || *price > 100'000'000) {
        error = shown + ": PRICE must be a price above 0 as the record writes it";
        return std::nullopt;
    }
    o.price = *price;
    // Bounds far beyond any order or session: the lots of a whole day's volume, a day of polls
    // many times over.
    const std::optional<long long> lots = PositiveWhole(parts[2], 100'000'000);
    if (!lots) {
        error = shown + ": LOTS must be a whole number of lots from 1 to 100000000";
        return std::nullopt;
    }
    o.lots = *lots;
    const std::optional<long long> poll = PositiveWhole(parts[3], 1'000'000'000);
    if (!poll) {
        error = shown + ": POLL must be the number of an answer, from 1";
        return std::nullopt;
    }
    o.poll = *poll;
    return o;
}

std::optional<std::vector<std::string>> LoadAnswers(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> answers;
    const std::string magic = duvanto::kRecordMagic;
    if (data.compare(0, magic.size() - 1, magic, 0, magic.size() - 1) == 0) {
        std::string why;
        const auto recorded = duvanto::ParseAnswers(data, &why);
        if (!recorded) {
            error = path + ": " + why;
            return std::nullopt;
        }
        for (const duvanto::RecordedAnswer& a : *recorded) {
            const QByteArray body(a.body.data(), static_cast<qsizetype>(a.body.size()));
            answers.push_back(DecodeQuoteBody(body, QByteArray::fromStdString(a.contentType)));
        }
    } else {
        if (!IsUtf8(QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())))) {
            error = path + ": neither a duvanto-record file nor UTF-8 text";
            return std::nullopt;
        }
        std::size_t at = 0;
        while (at < data.size()) {
            std::size_t eol = data.find('\n', at);
            if (eol == std::string::npos)
                eol = data.size();
            std::string line = data.substr(at, eol - at);
            at = eol + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line.front() == '#')
                continue;
            answers.push_back(line + "\n");
        }
    }
    if (answers.empty()) {
        error = path + ": holds no answers";
        return std::nullopt;
    }
    return answers;
}

void WriteEstimates(const std::vector<std::string>& answers, std::ostream& out,
                    const std::optional<MyOrderOption>& order) {
    OuterInnerVolume volume;
    MyOrders orders;
    QuoteSnapshot snapshot;
    std::optional<int> orderId;
    testing::NullCells cells;
    QuoteSession session;
    session.Load(cells);
    // The record of the last completed refresh: what the levels stand at after a failed one.
    std::optional<QuoteFields> shown;
    long long poll = 0;
    for (const std::string& answer : answers) {
        ++poll;
        bool ok = false;
        std::string time = "null";
        try {
            const std::optional<QuoteFields> fields = ParseQuote(answer);
            if (fields && fields->size() > Field::Time)
                time = JsonString(QuoteTime(*fields));
            ok = session.processResponse(answer, cells);
            if (ok)
                shown = fields;
            if (ok && fields && FillSnapshot(*fields, {}, snapshot)) {
                volume.update(snapshot);
                orders.update(snapshot);
            }
        } catch (const RuntimeError&) {
            // The refresh's error exit: the state stays as the steps left it.
            ok = false;
        }
        out << "{\"poll\": " << poll << ", \"ok\": " << (ok ? "true" : "false")
            << ", \"time\": " << time;
        if (shown && shown->size() > Field::AskPrice(5)) {
            out << ", \"bid\": "
                << Side(*shown, Field::BidVolume(1), session.bid, session.tradeAware(),
                        QueueSide::Bid)
                << ", \"ask\": "
                << Side(*shown, Field::AskVolume(1), session.ask, session.tradeAware(),
                        QueueSide::Ask);
        } else {
            out << ", \"bid\": [], \"ask\": []";
        }
        out << ", \"active_buy\": " << volume.activeBuy()
            << ", \"active_sell\": " << volume.activeSell();
        if (orderId) {
            const MyOrder& o = *orders.find(*orderId);
            out << ", \"my_order\": {\"ahead\": ";
            if (o.aheadKnown || o.state != OrderState::Resting) {
                out << o.aheadShares();
            } else {
                out << "null";
            }
            out << ", \"filled\": " << o.filled << "}";
        }
        out << "}\n";
        if (order && poll == order->poll)
            orderId = orders.place({order->side, order->price, order->lots * 100, true});
    }
    session.Unload();
}

}  // namespace duvanto::estimate
