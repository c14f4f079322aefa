#pragma once

// 我的委托 placed at an earlier time of the day: the order is run through the quotes of the day
// that were shown since, as they were shown, so that it stands where it would stand had it been
// placed then with the program watching. The quotes come from a recording of the day, fed in
// the recording's order, each read as the live refresh reads its answer; the run ends on the
// newest quote shown live, so that the order then goes on with the live quotes.
//
// The order is placed after the last quote before its time and meets the first quote at or
// after it, as a live order placed then would have. Everything the set of orders learns (the
// sizes of the orders seen joining) is learnt from the recording's first quote on, as the live
// set learns from its first poll.
//
// It is refused, and nothing placed, when the quotes do not cover the time: a time that is no
// trading time or is later than the newest quote, no quote of the stock and day at all, a
// recording that starts at or after the time or stops before the newest quote, or a gap in it
// (no answer recorded for over a minute while the market moved). Plain standard C++; bounded:
// it holds one set of orders and the last quote, whatever the length of the recording.

#include <cstdint>
#include <optional>
#include <string>

#include "core/MyOrders.h"
#include "core/QuoteSnapshot.h"
#include "core/WatchGaps.h"

namespace duvanto {

class OrderCatchUp final {
public:
    // A stretch longer than this between two recorded answers, both in the local time they were
    // received and in trading time, is a gap in the recording.
    static constexpr int kMaxGapSeconds = kMaxUnwatchedSeconds;

    enum class Outcome {
        Placed,          // caught up: orders() holds the order, id() names it
        Reading,         // finish() has not been called yet
        NoLatestQuote,   // no quote shown live yet
        NotTradingTime,  // the time is outside continuous trading and the closing auction
        Future,          // the time is later than the newest quote
        NoQuotes,        // the recording holds no quote of the stock and day
        StartsAfter,     // the recording's first quote is at or after the time
        Gap,             // a gap in the recording from `from` to `to`
        EndsBefore,      // the recording stops at `from`, before the newest quote at `to`
        BadPlacement,    // no price or no shares
    };
    struct Result {
        Outcome outcome = Outcome::Reading;
        int from = -1;  // seconds of the day, exchange time, as the outcome says
        int to = -1;
    };

    // An order of `placement` placed at `placedAt` (seconds of the day, exchange time) on the
    // day and for the stock of `latest`, the newest quote shown live.
    OrderCatchUp(const MyOrders::Placement& placement, int placedAt, const QuoteSnapshot& latest);

    // Whether the time can be caught up at all, before anything is read: nullopt when it can.
    static std::optional<Result> CheckTime(int placedAt, const QuoteSnapshot& latest);

    // One recorded quote, in the recording's order, with the local time it was received
    // (milliseconds since midnight; negative when unknown). Quotes of another stock or day,
    // and everything after the newest quote or a refusal, are passed over.
    void feed(const QuoteSnapshot& quote, long long localMilliseconds);
    // Whether nothing more the recording holds can change the result.
    bool done() const noexcept { return done_; }
    // Ends the run on the newest quote and says how it came out.
    Result finish();

    const MyOrders& orders() const noexcept { return orders_; }
    // The order in orders() once it is placed; nullopt while it is not, or when refused.
    std::optional<int> id() const noexcept { return refused_ ? std::nullopt : id_; }

private:
    bool ours(const QuoteSnapshot& quote) const;
    void refuse(Outcome outcome, int from, int to);

    MyOrders::Placement placement_;
    int placedAt_;
    QuoteSnapshot latest_;
    MyOrders orders_;
    std::optional<int> id_;
    QuoteSnapshot last_;  // the last quote taken
    long long lastLocal_ = -1;
    bool haveLast_ = false;
    bool reachedLatest_ = false;
    bool done_ = false;
    std::optional<Result> refused_;
};

// Why an order could not be caught up, in Chinese for the dialog: "" when it was placed.
std::string CatchUpMessage(const OrderCatchUp::Result& result, int placedAt);

}  // namespace duvanto
