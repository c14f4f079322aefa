#pragma once

// Whether a quote can be one at all. The service has been seen to send a price of
// 99999999999.999, or a previous close of 0.001 beside a price of 99999: shown as received they
// do no harm, but fed to the chart they set its scale for the rest of the day, and fed to the
// outer and inner volume, the alerts or the user's orders they book trades, fire alerts and fill
// orders that never happened. The features that build on a quote ask here first and set such a
// quote aside.

#include <cstdint>
#include <optional>
#include <string>

namespace duvanto {

struct QuoteSnapshot;

struct QuoteDoubt {
    std::string field;      // the figure's name as the panels show it: "最新价", "买一价", ...
    int64_t value = 0;      // thousandths of a yuan
    int64_t prevClose = 0;  // thousandths of a yuan
};

// The first figure that no quote can hold: a price above ten times the previous close or below
// a tenth of it (no board's daily limit comes near: the widest is ±30 %, and a new listing's first
// day, which has none, has never reached ten times), or any price beside a previous close of 0.
// nullopt for a quote that can be real. Zero prices (no trade yet, an empty level) are no
// figure.
std::optional<QuoteDoubt> ImplausibleQuote(const QuoteSnapshot& quote);

// What the status tells the user, in Chinese: "最新价 99999.00 超出昨收 0.001 的十倍".
std::string QuoteDoubtText(const QuoteDoubt& doubt);

}  // namespace duvanto
