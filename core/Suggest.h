#pragma once

// The quote vendor's public suggestion service: what the program asks while the user types,
// and the reading of its answer, which is hostile until checked.
//
// The request is a GET of <base>type=&key=<typed, percent-encoded UTF-8>&name=suggestdata.
// The answer, GBK on the wire (decoded before it comes here), is one statement
//   var suggestdata="<record>;<record>;...";
// where each record is comma-separated: 0 the text that matched (a name, a code or 拼音),
// 1 the kind (11 A shares, 12 B shares, 2x funds, 31 Hong Kong, 41 United States...), 2 the
// code, 3 the quote symbol ("sz000001"), 4 the name, then fields this program does not read.
// An empty answer is `var suggestdata="";`. Only records whose symbol is sh, sz or bj followed
// by their own six-digit code, and whose name is showable, are taken: Hong Kong and United
// States listings, open-end funds ("of…") and anything malformed are left out.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/StockSearch.h"

namespace duvanto {

inline constexpr std::string_view kSuggestServiceBase = "https://suggest3.sinajs.cn/suggest/";
inline constexpr std::string_view kSuggestVariable = "suggestdata";

// The address to ask for the typed text (trimmed; letters as typed).
std::string ComposeSuggestUrl(std::string_view serviceBase, std::string_view typed);

// Bounds of one answer: the service sends a few kilobytes at most.
inline constexpr std::size_t kMaxSuggestAnswerBytes = 64 * 1024;
inline constexpr std::size_t kMaxSuggestRecords = 100;

enum class SuggestError {
    None,
    TooLarge,    // over kMaxSuggestAnswerBytes
    NotText,     // not well-formed UTF-8 after decoding
    NotTheForm,  // not one `var <name>="...";` statement
};

struct SuggestAnswer {
    SuggestError error = SuggestError::None;
    std::vector<StockEntry> entries;  // in the service's order, each symbol once
    std::size_t skipped = 0;          // records left out
};

SuggestAnswer ParseSuggestAnswer(std::string_view text);

// The answer the simulator and the tests serve for a list of stocks, in the service's form
// (UTF-8: the caller encodes it as GBK for the wire).
std::string SuggestStatement(const std::vector<StockEntry>& entries);

}  // namespace duvanto
