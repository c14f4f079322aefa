#include "core/Suggest.h"

#include <set>

#include "core/Convert.h"
#include "core/QuoteRequest.h"
#include "core/Utf8.h"

namespace duvanto {
namespace {

bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Char ch = DecodeUtf8(text, i);
        if (ch.length == 0)
            return false;
        i += ch.length;
    }
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsIdentifier(std::string_view name) {
    if (name.empty())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

// The quoted text of `var <identifier>="...";`, blanks allowed around the statement; false
// when the text is anything else.
bool StatementBody(std::string_view text, std::string_view& body) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    constexpr std::string_view kVar = "var ";
    if (text.substr(0, kVar.size()) != kVar)
        return false;
    text.remove_prefix(kVar.size());
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos || !IsIdentifier(text.substr(0, eq)))
        return false;
    text.remove_prefix(eq + 1);
    if (text.size() < 2 || text.front() != '"')
        return false;
    text.remove_prefix(1);
    if (!text.empty() && text.back() == ';')
        text.remove_suffix(1);
    if (text.empty() || text.back() != '"')
        return false;
    text.remove_suffix(1);
    if (text.find('"') != std::string_view::npos)
        return false;
    body = text;
    return true;
}

std::vector<std::string_view> Fields(std::string_view record, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = record.find(separator, start);
        out.push_back(record.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos)
            break;
        start = at + 1;
    }
    return out;
}

}  // namespace

std::string ComposeSuggestUrl(std::string_view serviceBase, std::string_view typed) {
    return std::string(serviceBase) + "type=&key=" + PercentEncode(Trim(typed)) +
           "&name=" + std::string(kSuggestVariable);
}

SuggestAnswer ParseSuggestAnswer(std::string_view text) {
    SuggestAnswer answer;
    if (text.size() > kMaxSuggestAnswerBytes) {
        answer.error = SuggestError::TooLarge;
        return answer;
    }
    if (!IsUtf8(text)) {
        answer.error = SuggestError::NotText;
        return answer;
    }
    std::string_view body;
    if (!StatementBody(text, body)) {
        answer.error = SuggestError::NotTheForm;
        return answer;
    }
    if (body.empty())
        return answer;
    std::set<std::string, std::less<>> seen;
    std::size_t records = 0;
    for (const std::string_view record : Fields(body, ';')) {
        if (record.empty())
            continue;  // the service ends some lists with ';'
        if (++records > kMaxSuggestRecords) {
            ++answer.skipped;
            continue;
        }
        const std::vector<std::string_view> f = Fields(record, ',');
        std::optional<StockEntry> entry;
        if (f.size() >= 5 && f[3].size() == 8 && f[3].substr(2) == f[2]) {
            if (const auto market = MarketOfPrefix(f[3].substr(0, 2))) {
                entry = CheckedEntry(*market, f[2], f[4]);
            }
        }
        if (!entry || !seen.insert(std::string(f[3])).second) {
            ++answer.skipped;
            continue;
        }
        answer.entries.push_back(std::move(*entry));
    }
    return answer;
}

std::string SuggestStatement(const std::vector<StockEntry>& entries) {
    std::string body;
    for (const StockEntry& e : entries) {
        if (!body.empty())
            body += ';';
        const std::string symbol = std::string(SymbolPrefix(e.market)) + e.code;
        const bool fund = BoardOf(e.market, e.code) == Board::Fund ||
                          BoardOf(e.market, e.code) == Board::StarFund;
        body += e.name + (fund ? ",22," : ",11,") + e.code + ',' + symbol + ',' + e.name + ",," +
                e.name + ",99,1,,,";
    }
    return "var " + std::string(kSuggestVariable) + "=\"" + body + "\";\n";
}

}  // namespace duvanto
