#pragma once

// What one refresh came to, as the status cell and the log need it. Plain C++: the status
// logic is tested without a window.

#include <cstdint>
#include <string>

#include "core/QuoteSnapshot.h"
#include "core/TradeAwareEstimator.h"

namespace duvanto {

// Where the answer of a refresh came from: the quote service, or a recording replayed in its
// place (a refresh that ends while a replay stands in for the network is the replay's).
enum class QuoteOrigin : uint8_t { Live, Replay };

enum class RefreshCause : uint8_t {
    Quote,        // a quote record, shown
    EmptyRecord,  // the service has no such code, or no data for it
    // The exchange brought back no answer.
    BadAddress,
    Library,  // libcurl missing, not loadable, lacking a function or too old
    Proxy,    // the proxy the environment names is no usable address, or does not resolve
    Resolve,
    Connect,
    Timeout,
    Tls,
    TooLarge,
    Broken,
    NotHttp,  // no HTTP answer at all: no status line
    Reset,    // connected, then reset or closed before an answer
    Redirect,
    // An answer, but no quote.
    HttpRefusal,  // an HTTP error status
    NotAQuote,    // a body that is not a quote record
    Conversion,   // a figure of the record that did not convert
    Fault,        // another runtime error of the refresh
};

// True for the causes found before any answer arrived: the network's part of the log.
constexpr bool IsNetworkCause(RefreshCause cause) {
    switch (cause) {
        case RefreshCause::BadAddress:
        case RefreshCause::Library:
        case RefreshCause::Proxy:
        case RefreshCause::Resolve:
        case RefreshCause::Connect:
        case RefreshCause::Timeout:
        case RefreshCause::Tls:
        case RefreshCause::TooLarge:
        case RefreshCause::Broken:
        case RefreshCause::NotHttp:
        case RefreshCause::Reset:
        case RefreshCause::Redirect:
        case RefreshCause::HttpRefusal:
            return true;
        default:
            return false;
    }
}

struct RefreshOutcome {
    RefreshCause cause = RefreshCause::Quote;
    std::string symbol;   // market prefix and code, as asked
    std::string address;  // the request address
    int httpStatus = 0;   // 0 without an answer
    int errorNumber = 0;  // the runtime error's number, 0 without one
    std::string errorContext;  // its operation and offending text
    std::string detail;        // the failure in the user's words, for the tooltip
    std::string logDetail;     // the same as the exchange put it, for the log ("" as detail)
    std::string quoteDate;     // of a quote: its fields 30 and 31
    std::string quoteTime;
    // A quote shown as received but beyond what a quote can be (ImplausibleQuote): why it was
    // fed to none of the features. Empty for every other refresh.
    std::string setAside;
    QuoteOrigin origin = QuoteOrigin::Live;

    bool showsQuote() const { return cause == RefreshCause::Quote; }
    bool replayed() const { return origin == QuoteOrigin::Replay; }
};

// A completed refresh that showed a whole quote, as a feed publishes it once for everything
// that follows its quotes: the quote as shown (its symbol is the stock it is for), where it came
// from, and the session's trade-aware estimate that has taken it. The references are the
// session's, valid until its next refresh.
struct ShownQuote {
    const QuoteSnapshot& quote;
    QuoteOrigin origin;
    const TradeAwareEstimator& trades;
    // When its answer arrived, in milliseconds: live, on the feed's steady clock; replayed, the
    // recorded arrival as milliseconds of its day; -1 where unknown. Only differences between
    // quotes of one origin mean anything (the stretches nobody watched).
    long long receivedMs = -1;

    bool replayed() const { return origin == QuoteOrigin::Replay; }
};

}  // namespace duvanto
