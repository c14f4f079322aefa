#include "tools/quote-sim/SimRecord.h"

#include <cstdio>

#include "tools/test-server/ScriptedServer.h"

namespace duvanto::sim {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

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
    std::string out = "{\"symbol\":" + JsonString(s.symbol) + ",\"name\":" + JsonString(s.name) +
                      ",\"date\":" + JsonString(s.date) + ",\"time\":" + JsonString(s.time);
    for (const bool bid : {true, false}) {
        out += bid ? ",\"bid\":[" : ",\"ask\":[";
        const auto& levels = bid ? s.bid : s.ask;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const ShownLevel& level = levels[i];
            if (i > 0)
                out += ',';
            out += "{\"level\":" + std::to_string(i + 1) + ",\"price\":\"" + Price(level.price) +
                   "\",\"volume\":" + std::to_string(level.volume) +
                   ",\"count\":" + std::to_string(level.orders.size()) + ",\"orders\":[";
            for (std::size_t k = 0; k < level.orders.size(); ++k) {
                if (k > 0)
                    out += ',';
                out += "{\"size\":" + std::to_string(level.orders[k].shares) + ",\"arrival\":\"" +
                       ClockText(level.orders[k].arrival, true) + "\"}";
            }
            out += "]}";
        }
        out += ']';
    }
    const bool sameDay = previous && previous->date == s.date;
    out += ",\"taker\":{\"bought\":" + std::to_string(s.takerBought) +
           ",\"sold\":" + std::to_string(s.takerSold) +
           ",\"auction\":" + std::to_string(s.auctionVolume) + ",\"interval_bought\":" +
           std::to_string(s.takerBought - (sameDay ? previous->takerBought : 0)) +
           ",\"interval_sold\":" + std::to_string(s.takerSold - (sameDay ? previous->takerSold : 0)) +
           "}";
    if (s.tracked) {
        const TrackedTruth& t = *s.tracked;
        out += ",\"tracked\":{\"side\":\"" + std::string(t.order.side == Side::Bid ? "bid" : "ask") +
               "\",\"price\":\"" + Price(t.order.price) +
               "\",\"shares\":" + std::to_string(t.order.shares) +
               ",\"ahead\":" + std::to_string(t.ahead) +
               ",\"filled\":" + std::to_string(t.filled) + "}";
    } else {
        out += ",\"tracked\":null";
    }
    return out + "}\n";
}

}  // namespace duvanto::sim
