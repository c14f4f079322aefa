#include "tools/estimate/Estimate.h"

#include <QByteArray>

#include <cmath>
#include <fstream>
#include <iterator>
#include <ostream>

#include <nlohmann/json.hpp>

#include "core/Convert.h"
#include "core/Lot.h"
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

using Json = nlohmann::ordered_json;

// The size queue that the queue panel shows for `price`: the first slot tracking it, compared
// in single precision as the panel does; null when none does.
Json SpecifiedQueue(const SideQueues& side, float price) {
    const int j = TrackingSlot(side, price);
    if (j == 0)
        return nullptr;
    const FIFOStack& sizes = *side.Queues[static_cast<std::size_t>(j)];
    Json out = Json::array();
    for (int16_t k = 1; k <= sizes.Count(); ++k)
        out.push_back(std::llround(ValueToDouble(sizes.Item(k))));
    return out;
}

Json TradeAwareQueue(const TradeAwareEstimator& estimator, QueueSide side, int level) {
    const OrderRun* run = estimator.queueAt(side, level);
    if (!run)
        return nullptr;
    Json out = Json::array();
    for (int k = 0; k < run->count(); ++k) out.push_back(run->at(k));
    return out;
}

// Volume text of a level as whole shares, or null when it is not a number.
Json Shares(std::string_view text) {
    try {
        return std::llround(ValueToDouble(Value(text)));
    } catch (const RuntimeError&) {
        return nullptr;
    }
}

// The five levels of one side of `fields` (volume field first, then price), with both queues.
Json Side(const QuoteFields& fields, std::size_t first, const SideQueues& queues,
          const TradeAwareEstimator& estimator, QueueSide side) {
    Json out = Json::array();
    for (int level = 1; level <= 5; ++level) {
        const std::size_t v = first + 2 * static_cast<std::size_t>(level - 1);
        const std::string_view priceText = fields[v + 1];
        Json specified = nullptr;
        try {
            specified = SpecifiedQueue(queues, ToSingle(priceText));
        } catch (const RuntimeError&) {
        }
        out.push_back({{"level", level},
                       {"price", priceText},
                       {"volume", Shares(fields[v])},
                       {"specified", std::move(specified)},
                       {"trade_aware", TradeAwareQueue(estimator, side, level)}});
    }
    return out;
}

// One line in the tool's own spacing: ", " between items and ": " after a key. The library
// writes every string (escaped, a text that is not UTF-8 replaced) and every number.
void WriteSpaced(const Json& value, std::string& out) {
    const auto scalar = [&out](const Json& v) {
        out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    if (value.is_object()) {
        out += '{';
        const char* gap = "";
        for (const auto& [key, item] : value.items()) {
            out += gap;
            scalar(Json(key));
            out += ": ";
            WriteSpaced(item, out);
            gap = ", ";
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        const char* gap = "";
        for (const Json& item : value) {
            out += gap;
            WriteSpaced(item, out);
            gap = ", ";
        }
        out += ']';
    } else {
        scalar(value);
    }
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
    std::string text;  // one line, its storage reused
    for (const std::string& answer : answers) {
        ++poll;
        bool ok = false;
        Json time = nullptr;
        try {
            const std::optional<QuoteFields> fields = ParseQuote(answer);
            if (fields && fields->size() > Field::Time)
                time = QuoteTime(*fields);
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
        Json line = {{"poll", poll}, {"ok", ok}, {"time", std::move(time)}};
        if (shown && shown->size() > Field::AskPrice(5)) {
            line["bid"] = Side(*shown, Field::BidVolume(1), session.bid, session.tradeAware(),
                               QueueSide::Bid);
            line["ask"] = Side(*shown, Field::AskVolume(1), session.ask, session.tradeAware(),
                               QueueSide::Ask);
        } else {
            line["bid"] = Json::array();
            line["ask"] = Json::array();
        }
        line["active_buy"] = volume.activeBuy();
        line["active_sell"] = volume.activeSell();
        if (orderId) {
            const MyOrder& o = *orders.find(*orderId);
            const bool known = o.aheadKnown || o.state != OrderState::Resting;
            line["my_order"] = {{"ahead", known ? Json(o.aheadShares()) : Json(nullptr)},
                                {"filled", o.filled}};
        }
        text.clear();
        WriteSpaced(line, text);
        out << text << '\n';
        if (order && poll == order->poll)
            orderId = orders.place({order->side, order->price, order->lots * kLot, true});
    }
    session.Unload();
}

}  // namespace duvanto::estimate
