#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace duvanto {

// The built-in address of the quote service's list endpoint; the symbol is appended.
inline constexpr std::string_view kQuoteServiceBase = "https://hq.sinajs.cn/list=";

// One request as it goes on the wire.
struct QuoteRequest {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // in sending order
    std::string body;                                          // always empty
};

// "sh" for Shanghai, "sz" for Shenzhen.
std::string_view MarketPrefix(bool shanghai);

// Market prefix followed by the code with its leading and trailing spaces removed. The code is
// not validated: an empty box gives the bare prefix.
std::string ComposeStockSymbol(bool shanghai, std::string_view codeText);

// Percent-encodes every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~), so a space
// is %20 and no CR, LF, "/", "?" or "#" typed into the code box changes the request.
std::string PercentEncode(std::string_view text);

// The request for a symbol: POST to base + encoded symbol, empty body, and the headers the
// service expects (it refuses requests without a Referer).
QuoteRequest ComposeQuoteRequest(std::string_view serviceBase, std::string_view stockSymbol);

// The longest request address the list form composes. Servers and proxies on the way commonly
// refuse a request line above 8 KiB (nginx's and Apache's defaults); 7000 bytes leave room for
// the method, the protocol and a long host, and hold about 770 symbols of "sh600000,".
inline constexpr std::size_t kListUrlBound = 7000;

// The requests for many symbols in the service's list form: base + "a,b,c", each symbol
// encoded as ComposeQuoteRequest encodes one, the commas as they are. As few requests as the
// bound allows, the symbols in their order; a single symbol too long for the bound still gets a
// request of its own. No symbols, no request.
std::vector<QuoteRequest> ComposeListRequests(std::string_view serviceBase,
                                              const std::vector<std::string>& symbols,
                                              std::size_t urlBound = kListUrlBound);

}  // namespace duvanto
