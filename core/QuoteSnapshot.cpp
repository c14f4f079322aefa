#include "core/QuoteSnapshot.h"

#include <cstdio>
#include <optional>

#include "core/Convert.h"
#include "core/QuoteFieldNames.h"
#include "core/QuoteParser.h"

namespace duvanto {
namespace {

bool ReadInto(std::string_view text, int64_t& out) {
    const std::optional<int64_t> value = ReadThousandths(text);
    if (!value) return false;
    out = *value;
    return true;
}

// Shares from a volume field: the record writes whole shares, read as the panels read them.
bool ReadShares(std::string_view text, int64_t& out) {
    int64_t thousandths = 0;
    if (!ReadInto(text, thousandths)) return false;
    // Rounded to the nearest share, halves away from zero.
    out = thousandths >= 0 ? (thousandths + 500) / 1000 : -((-thousandths + 500) / 1000);
    return true;
}

bool ReadLevel(const QuoteFields& fields, std::size_t volumeField, std::size_t priceField,
               SnapshotLevel& level) {
    int64_t volume = 0;
    int64_t price = 0;
    if (!ReadShares(fields[volumeField], volume) || !ReadInto(fields[priceField], price)) {
        return false;
    }
    const bool empty = volume <= 0 || price <= 0;
    level.volume = empty ? 0 : volume;
    level.price = empty ? 0 : price;
    level.priceText.assign(fields[priceField]);
    return true;
}

}  // namespace

bool QuoteSnapshot::sameQuote(const QuoteSnapshot& other) const noexcept {
    if (date != other.date || time != other.time || last != other.last ||
        volume != other.volume || turnover != other.turnover || high != other.high ||
        low != other.low) {
        return false;
    }
    for (int i = 0; i < kLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (bid[k].price != other.bid[k].price || bid[k].volume != other.bid[k].volume ||
            ask[k].price != other.ask[k].price || ask[k].volume != other.ask[k].volume) {
            return false;
        }
    }
    return true;
}

bool FillSnapshot(const QuoteFields& fields, std::string_view symbol, QuoteSnapshot& out) {
    out.symbol.assign(symbol);
    if (fields.size() <= Field::Time) {
        out.name.clear();
        out.date.clear();
        out.time.clear();
        out.status.clear();
        out.seconds = -1;
        return false;
    }
    DisplayNameInto(fields[Field::Name], out.name);
    DisplayNameInto(fields[Field::Date], out.date);
    DisplayNameInto(fields[Field::Time], out.time);
    if (fields.size() > Field::Status) {
        DisplayNameInto(fields[Field::Status], out.status);
    } else {
        out.status.clear();
    }
    const std::optional<int> seconds = ReadTimeOfDay(fields[Field::Time]);
    out.seconds = seconds ? *seconds : -1;
    if (!ReadInto(fields[Field::Open], out.open) || !ReadInto(fields[Field::PrevClose], out.prevClose) ||
        !ReadInto(fields[Field::TradePrice], out.last) || !ReadInto(fields[Field::High], out.high) ||
        !ReadInto(fields[Field::Low], out.low) || !ReadShares(fields[Field::Volume], out.volume) ||
        !ReadInto(fields[Field::Turnover], out.turnover)) {
        return false;
    }
    for (int i = 1; i <= QuoteSnapshot::kLevels; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        if (!ReadLevel(fields, Field::BidVolume(i), Field::BidPrice(i), out.bid[k]) ||
            !ReadLevel(fields, Field::AskVolume(i), Field::AskPrice(i), out.ask[k])) {
            return false;
        }
    }
    return true;
}

bool IsSuspended(const QuoteSnapshot& quote) noexcept {
    if (!quote.status.empty() && quote.status != "00") return true;
    constexpr int kContinuousOpen = 9 * 3600 + 30 * 60;
    return quote.seconds >= kContinuousOpen && quote.open == 0 && quote.last == 0 &&
           quote.volume == 0;
}

std::string QuoteClock(const QuoteSnapshot& quote) {
    if (quote.seconds < 0) return quote.time;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", quote.seconds / 3600 % 100,
                  quote.seconds / 60 % 60, quote.seconds % 60);
    return text;
}

}  // namespace duvanto
