#pragma once

// Finding a stock by what the user types: its code, the start of its code, the 拼音 initials
// of its name, or a part of its name, best first. The stocks come from a local index of every
// stock the program has shown or listed, kept in a small text file so that search works
// offline, and from the quote vendor's suggestion answers, which are merged into it.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Board.h"
#include "core/Pinyin.h"

namespace duvanto {

struct StockEntry {
    StockMarket market = StockMarket::Shenzhen;
    std::string code;  // six ASCII digits
    std::string name;  // UTF-8 as the service gives it, spaces included

    friend bool operator==(const StockEntry&, const StockEntry&) = default;
};

// The entry when the code is six digits and the name is text a cell can show: well-formed
// UTF-8 of 1 to kMaxNameBytes bytes, without control characters, U+FFFD (what a decoder
// leaves for bytes it could not read) or the separators of the file and of the answers
// (tab, ',', ';', '"'). Nullopt otherwise.
inline constexpr std::size_t kMaxNameBytes = 64;
std::optional<StockEntry> CheckedEntry(StockMarket market, std::string_view code,
                                       std::string_view name);

enum class MatchKind { ExactCode, CodePrefix, Initials, NameSubstring };

struct StockMatch {
    StockEntry entry;
    MatchKind kind = MatchKind::NameSubstring;
};

inline constexpr std::size_t kMaxMatches = 20;
// More stocks than both exchanges list, funds included: an index never grows past it.
inline constexpr std::size_t kMaxIndexEntries = 40000;

class StockIndex final {
public:
    // Adds a checked entry or renames the stock of that market and code; false when nothing
    // changed or the index is full.
    bool add(const StockEntry& entry);
    // Adds every entry of `other` (its names win).
    bool merge(const StockIndex& other);

    std::size_t size() const { return items_.size(); }
    std::optional<StockEntry> find(StockMarket market, std::string_view code) const;
    // Every entry, in the order they were added.
    std::vector<StockEntry> entries() const;

    // The best matches for the typed text, at most `limit`: exact code, then code prefix (by
    // code), then 拼音 initials (shorter names first), then name substring (earlier match
    // first). Within a kind the preferred market comes first, so an ambiguous 000001 lists
    // the market the user has chosen on top. Letters match without regard to case.
    std::vector<StockMatch> search(std::string_view typed,
                                   std::optional<StockMarket> preferred = std::nullopt,
                                   std::size_t limit = kMaxMatches) const;

private:
    struct Item {
        StockEntry entry;
        std::vector<InitialSet> initials;
        std::string folded;  // the name without spaces, ASCII lower-cased
    };
    std::vector<Item> items_;
    std::map<std::string, std::size_t, std::less<>> at_;  // "sz000001" -> place in items_
};

// The index file: a first line "duvanto-stocks 1", then one line per stock,
// "<sh|sz|bj>\t<code>\t<name>\n", UTF-8.
inline constexpr std::string_view kIndexFileHeader = "duvanto-stocks 1";
// A file larger than this is not read (the whole of both exchanges takes about 300 KiB).
inline constexpr std::size_t kMaxIndexFileBytes = 4 * 1024 * 1024;

std::string SerializeIndex(const StockIndex& index);

struct IndexFileRead {
    StockIndex index;
    std::size_t skipped = 0;  // lines that were not a stock, left out
    std::string error;        // non-empty: the file was refused whole, in Chinese for the user
};
IndexFileRead ReadIndexFile(std::string_view bytes);

}  // namespace duvanto
