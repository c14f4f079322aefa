#include "tools/quote-sim/SimRecord.h"

#include <nlohmann/json.hpp>

#include "tools/test-server/ScriptedServer.h"

namespace duvanto::sim {

namespace {

// The service writes prices with three decimals.
std::string Price(int cents) {
    return testing::FormatMilli(static_cast<long long>(cents) * 10);
}

}  // namespace

std::string RecordStatement(const Snapshot& s) {
    testing::SampleQuote q;
    q.symbol = s.symbol;
    q.name = s.name;
    q.open = s.open * 10LL;
    q.prevClose = s.prevClose * 10LL;
    q.last = s.last * 10LL;
    q.high = s.high * 10LL;
    q.low = s.low * 10LL;
    q.volume = s.volume;
    q.turnover = s.turnover;
    for (int i = 0; i < 5; ++i) {
        q.bidPrice[i] = s.bid[i].price * 10LL;
        q.bidVolume[i] = s.bid[i].volume;
        q.askPrice[i] = s.ask[i].price * 10LL;
        q.askVolume[i] = s.ask[i].volume;
    }
    q.date = s.date;
    q.time = s.time;
    return testing::SampleStatementUtf8(q);
}

std::string TruthJson(const Snapshot& s, const Snapshot* previous) {
    using Json = nlohmann::ordered_json;
    Json truth = {{"symbol", s.symbol}, {"name", s.name}, {"date", s.date}, {"time", s.time}};
    for (const bool bid : {true, false}) {
        Json side = Json::array();
        const auto& levels = bid ? s.bid : s.ask;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const ShownLevel& level = levels[i];
            Json orders = Json::array();
            for (const Order& order : level.orders)
                orders.push_back({{"size", order.shares}, {"arrival", ClockText(order.arrival, true)}});
            side.push_back({{"level", i + 1},
                            {"price", Price(level.price)},
                            {"volume", level.volume},
                            {"count", level.orders.size()},
                            {"orders", std::move(orders)}});
        }
        truth[bid ? "bid" : "ask"] = std::move(side);
    }
    const bool sameDay = previous && previous->date == s.date;
    truth["taker"] = {{"bought", s.takerBought},
                      {"sold", s.takerSold},
                      {"auction", s.auctionVolume},
                      {"interval_bought", s.takerBought - (sameDay ? previous->takerBought : 0)},
                      {"interval_sold", s.takerSold - (sameDay ? previous->takerSold : 0)}};
    if (s.tracked) {
        const TrackedTruth& t = *s.tracked;
        truth["tracked"] = {{"side", t.order.side == BookSide::Bid ? "bid" : "ask"},
                            {"price", Price(t.order.price)},
                            {"shares", t.order.shares},
                            {"ahead", t.ahead},
                            {"filled", t.filled}};
    } else {
        truth["tracked"] = nullptr;
    }
    // A name given on the command line that is not UTF-8 is written replaced, not refused.
    return truth.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace duvanto::sim
