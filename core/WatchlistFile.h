#pragma once

// The watchlist's texts from outside: a file of codes imported (导入…) and written (导出…), and
// the stored form of the list kept with the settings. Both are hostile until checked: bounded in
// size and lines, each fault named, and a list either taken whole or not at all.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Watchlist.h"

namespace duvanto::watch {

// ---- Import and export -------------------------------------------------------------------

inline constexpr std::size_t kMaxImportBytes = 1024 * 1024;
inline constexpr std::size_t kMaxImportLines = 10'000;

// The market of a bare six-digit code: "sh", "sz", or empty when the code is of neither.
using MarketOfCode = std::string_view (*)(std::string_view code);
// The market its prefix gives (MarketFromCode, the one reading of a code's market). A list is a
// list of stocks, so the ambiguous 000xxx is read as the Shenzhen share, not the Shanghai index:
// an index is listed with its prefix (sh000001). Beijing's codes are of neither here.
std::string_view InferMarket(std::string_view code);

struct ImportLine {
    std::size_t line = 0;  // 1-based
    std::string text;      // as shown to the user: cleaned, at most 60 characters
};

struct ImportResult {
    // The whole file refused (too big, too many lines): the reason in Chinese, nothing taken.
    std::string error;
    std::vector<std::string> symbols;  // recognised, in file order, each once
    std::vector<ImportLine> unknown;   // lines holding something that is no code
};

// Reads a text of codes (UTF-8; the window decodes a GBK file first): codes one per line or
// separated by commas, semicolons or spaces (the full-width ones too), each "sh600000",
// "SZ000001", "600000.SH" or a bare "600000" whose market `marketOf` gives. Words in Chinese
// (the names a trading program writes beside its codes) are ignored, and so are lines starting
// with "#". A line holding anything else is reported whole and none of its codes is taken.
ImportResult ParseImport(std::string_view text, MarketOfCode marketOf = InferMarket);

// Adds the imported symbols to the list, all or none: false (the list unchanged) when they would
// take it past kMaxStocks. `added` counts the ones not already listed.
bool ApplyImport(Watchlist& list, const std::vector<std::string>& symbols, std::size_t* added);

// The list as a file of codes: a "#" line, then one "sh600000 浦发银行" per line (the name as last
// quoted, if any), which ParseImport reads back to the same symbols.
std::string ExportText(const Watchlist& list);

// ---- The stored form ----------------------------------------------------------------------
//
//   duvanto-watchlist<TAB>1
//   stock<TAB>sh600000
//   stock<TAB>sz000001<TAB>1000<TAB>10.05          shares and cost, when held
//   alert<TAB>sz000001<TAB>price>=10.05<TAB>on    a condition of the stock above (on or off)
//   group<TAB>银行<TAB>sh600000<TAB>sz000001

inline constexpr std::size_t kMaxStoredBytes = 512 * 1024;

struct StoredRead {
    std::optional<StoredList> list;
    std::string zh;  // the reason it was refused
    std::string en;
};

std::string WriteStored(const StoredList& list);
// The whole text checked: its header and version, every line's form, symbols, holdings within
// bounds, no stock twice, groups naming listed stocks only, the bounds on stocks, groups and
// size. Anything amiss refuses all of it with the reason.
StoredRead ReadStored(std::string_view text);

// Another run of the program may have saved the list since this one read it (`base`): what this
// one changed (`ours` against `base`) is applied to what is stored now (`theirs`). A stock or
// group removed on either side is gone; one added on either side is there; a holding or a group's
// stocks changed here win over the stored ones. Our order first, their additions after it.
StoredList Merge(const StoredList& base, const StoredList& ours, const StoredList& theirs);

}  // namespace duvanto::watch
