#include "core/QuoteRequest.h"

#include <algorithm>
#include <utility>

#include "core/Convert.h"

namespace duvanto {

std::string_view MarketPrefix(bool shanghai) { return shanghai ? "sh" : "sz"; }

std::string ComposeStockSymbol(bool shanghai, std::string_view codeText) {
    return std::string(MarketPrefix(shanghai)) + Trim(codeText);
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

namespace {

QuoteRequest RequestFor(std::string url) {
    QuoteRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = {
        {"accept-language", "zh-cn"},
        {"accept", "text/html"},
        {"content-type", "application/x-www-form-urlencoded"},
        {"Referer", "https://finance.sina.com.cn/"},
    };
    return request;
}

}  // namespace

QuoteRequest ComposeQuoteRequest(std::string_view serviceBase, std::string_view stockSymbol) {
    return RequestFor(std::string(serviceBase) + PercentEncode(stockSymbol));
}

std::vector<QuoteRequest> ComposeListRequests(std::string_view serviceBase,
                                              const std::vector<std::string>& symbols,
                                              std::size_t urlBound) {
    std::vector<QuoteRequest> requests;
    std::string url;
    for (const std::string& symbol : symbols) {
        const std::string encoded = PercentEncode(symbol);
        const bool first = url.empty();
        if (!first && url.size() + 1 + encoded.size() > urlBound) {
            requests.push_back(RequestFor(std::move(url)));
            url.clear();
        }
        if (url.empty()) {
            url.reserve(std::min(urlBound, serviceBase.size() + 9 * symbols.size()));
            url.assign(serviceBase);
        } else {
            url += ',';
        }
        url += encoded;
    }
    if (!url.empty()) {
        requests.push_back(RequestFor(std::move(url)));
    }
    return requests;
}

}  // namespace duvanto
