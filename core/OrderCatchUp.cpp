#include "core/OrderCatchUp.h"

#include <cstdio>

#include "core/TradingDay.h"
#include "core/WatchGaps.h"

namespace duvanto {
namespace {

std::string_view StockOf(const QuoteSnapshot& q) {
    return q.symbol.empty() ? std::string_view(q.name) : std::string_view(q.symbol);
}

std::string Clock(int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

}  // namespace

OrderCatchUp::OrderCatchUp(const MyOrders::Placement& placement, int placedAt,
                           const QuoteSnapshot& latest)
    : placement_(placement), placedAt_(placedAt), latest_(latest) {
    refused_ = CheckTime(placedAt, latest);
    if (!refused_ && (placement.price <= 0 || placement.shares <= 0))
        refused_ = Result{Outcome::BadPlacement, -1, -1};
    done_ = refused_.has_value();
}

std::optional<OrderCatchUp::Result> OrderCatchUp::CheckTime(int placedAt,
                                                            const QuoteSnapshot& latest) {
    if (latest.seconds < 0 || latest.date.empty())
        return Result{Outcome::NoLatestQuote, -1, -1};
    // An order rests in continuous trading or waits for the closing auction's match; the
    // opening auction's and the lunch break's orders are matched in ways the queue does not
    // follow.
    using TradingDay::Phase;
    const Phase phase = TradingDay::PhaseAt(placedAt);
    if (placedAt < 0 || !(TradingDay::Continuous(phase) || phase == Phase::ClosingAuction))
        return Result{Outcome::NotTradingTime, placedAt, -1};
    if (placedAt > latest.seconds)
        return Result{Outcome::Future, placedAt, latest.seconds};
    return std::nullopt;
}

bool OrderCatchUp::ours(const QuoteSnapshot& quote) const {
    return StockOf(quote) == StockOf(latest_) && quote.date == latest_.date && quote.seconds >= 0;
}

void OrderCatchUp::refuse(Outcome outcome, int from, int to) {
    refused_ = Result{outcome, from, to};
    done_ = true;
}

void OrderCatchUp::feed(const QuoteSnapshot& quote, long long localMilliseconds) {
    if (done_ || !ours(quote))
        return;
    if (quote.seconds > latest_.seconds) {
        // Recorded after the newest quote the live orders have taken: theirs to take.
        done_ = true;
        return;
    }
    const bool placing = !id_ && quote.seconds >= placedAt_;
    if (haveLast_ && (id_ || placing)) {
        // From the placement on every interval counts: a stretch nobody recorded while the
        // market moved would be read as one interval of unknown shape. A stretch without
        // answers while the quote stood still (the lunch break), or with answers whose quote
        // did not move, is no gap.
        if (UnwatchedBetween(last_.seconds, lastLocal_, quote.seconds, localMilliseconds)) {
            refuse(localMilliseconds < 0 ? Outcome::EndsBefore : Outcome::Gap, last_.seconds,
                   quote.seconds);
            return;
        }
    }
    if (placing) {
        if (!haveLast_) {
            refuse(Outcome::StartsAfter, quote.seconds, -1);
            return;
        }
        // After the last quote before its time, as a live order placed then.
        id_ = orders_.place(placement_);  // a set of its own: a slot is free
    }
    orders_.update(quote);
    last_ = quote;
    lastLocal_ = localMilliseconds;
    haveLast_ = true;
    if (quote.sameQuote(latest_)) {
        reachedLatest_ = true;
        done_ = true;
    }
}

OrderCatchUp::Result OrderCatchUp::finish() {
    if (!refused_ && !haveLast_)
        refuse(Outcome::NoQuotes, -1, -1);
    if (!refused_ && !reachedLatest_) {
        // The newest quote itself, as the live orders took it: the recording may be a poll
        // behind what the window has shown (its buffer reaches the disk once a second).
        done_ = false;
        feed(latest_, -1);
        if (!refused_ && !id_)
            refuse(Outcome::EndsBefore, last_.seconds, latest_.seconds);
    }
    done_ = true;
    if (refused_)
        return *refused_;
    return Result{Outcome::Placed, placedAt_, latest_.seconds};
}

std::string CatchUpMessage(const OrderCatchUp::Result& r, int placedAt) {
    using Outcome = OrderCatchUp::Outcome;
    const std::string at = placedAt >= 0 ? Clock(placedAt) : std::string("?");
    switch (r.outcome) {
        case Outcome::Placed:
            return {};
        case Outcome::Reading:
            return "尚未读完记录";
        case Outcome::NoLatestQuote:
            return "尚无行情：请先获取数据";
        case Outcome::NotTradingTime:
            return "时间 " + at + " 不在交易时段（09:30–11:30、13:00–15:00）";
        case Outcome::Future:
            return "时间 " + at + " 晚于最新行情时间 " + Clock(r.to) + "：要现在记下请留空";
        case Outcome::NoQuotes:
            return "今天的行情记录中没有这只股票的行情：无法从 " + at + " 起推算";
        case Outcome::StartsAfter:
            return "今天的行情记录从 " + Clock(r.from) + " 开始，不含 " + at + " 之前的行情";
        case Outcome::Gap:
            return "行情记录在 " + Clock(r.from) + " 至 " + Clock(r.to) + " 之间中断，无法从 " +
                   at + " 起推算";
        case Outcome::BadPlacement:
            return "委托无效：价格和数量都要大于 0";
        case Outcome::EndsBefore:
            return "行情记录只到 " + Clock(r.from) + "，未到最新行情 " + Clock(r.to);
    }
    return {};
}

}  // namespace duvanto
