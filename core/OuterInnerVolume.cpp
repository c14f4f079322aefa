#include "core/OuterInnerVolume.h"

#include "core/TradingDay.h"

namespace duvanto {

bool StartsAfresh(const QuoteSnapshot& before, const QuoteSnapshot& now) noexcept {
    // A refresh that named no stock keeps the one before; the name tells stocks apart then.
    const bool otherStock = now.symbol.empty() || before.symbol.empty()
                                ? now.name != before.name
                                : now.symbol != before.symbol;
    return otherStock || now.date != before.date || now.volume < before.volume;
}

void OuterInnerVolume::restart() noexcept {
    started_ = false;
    split_ = {};
    buy_ = sell_ = auction_ = unseen_ = unsplit_ = 0;
    auctionSeen_ = fromOpen_ = hadGap_ = false;
    since_ = -1;
    buyTurnover_ = sellTurnover_ = 0;
    ++restarts_;
}

bool OuterInnerVolume::update(const QuoteSnapshot& now, bool unwatched) {
    if (started_ && now.sameQuote(last_) && now.symbol == last_.symbol)
        return false;
    if (started_ && StartsAfresh(last_, now))
        restart();
    if (!started_) {
        // What the first quote already shows: the opening auction's match if it came before
        // continuous trading, else trades nobody watched, the opening match among them (unless
        // nothing at all had traded yet).
        const bool beforeOpen = now.seconds >= 0 && now.seconds < TradingDay::kMorningOpen;
        fromOpen_ = beforeOpen || now.volume == 0;
        auctionSeen_ = fromOpen_;
        since_ = fromOpen_ ? -1 : now.seconds;
        (beforeOpen ? auction_ : unseen_) = now.volume;
        started_ = true;
        last_ = now;
        return false;
    }
    if (unwatched) {
        split_ = {};
        if (now.volume > last_.volume)
            unseen_ += now.volume - last_.volume;
        // The opening match, when the stretch began before it, is inside what was not seen.
        if (last_.seconds >= 0 && last_.seconds < TradingDay::kMorningOpen &&
            now.volume > last_.volume)
            auctionSeen_ = false;
        hadGap_ = true;
        last_ = now;
        return true;
    }
    split_ = SplitTrades(last_, now);
    buy_ += split_.buyShares;
    sell_ += split_.sellShares;
    buyTurnover_ += split_.buyTurnover;
    sellTurnover_ += split_.sellTurnover;
    auction_ += split_.auctionShares;
    unsplit_ += split_.unsplitShares;
    last_ = now;
    return true;
}

}  // namespace duvanto
