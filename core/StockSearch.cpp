#include "core/StockSearch.h"

#include <algorithm>

#include "core/Utf8.h"

namespace duvanto {
namespace {

bool IsCode(std::string_view code) {
    return code.size() == 6 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsShowableName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes)
        return false;
    bool visible = false;
    std::size_t i = 0;
    while (i < name.size()) {
        const Utf8Char ch = DecodeUtf8(name, i);
        if (ch.length == 0)
            return false;
        const char32_t c = ch.code;
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFD || c == ',' ||
            c == ';' || c == '"' || c == 0x2028 || c == 0x2029) {
            return false;
        }
        if (c != ' ' && c != 0x3000)
            visible = true;
        i += ch.length;
    }
    return visible;
}

std::string FoldName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c == ' ')
            continue;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

int MarketRank(StockMarket market, std::optional<StockMarket> preferred) {
    if (preferred && market == *preferred)
        return 0;
    return 1 + static_cast<int>(market);
}

}  // namespace

std::optional<StockEntry> CheckedEntry(StockMarket market, std::string_view code,
                                       std::string_view name) {
    if (!IsCode(code) || !IsShowableName(name))
        return std::nullopt;
    return StockEntry{market, std::string(code), std::string(name)};
}

bool StockIndex::add(const StockEntry& entry) {
    const auto checked = CheckedEntry(entry.market, entry.code, entry.name);
    if (!checked)
        return false;
    std::string symbol = std::string(SymbolPrefix(entry.market)) + entry.code;
    if (const auto it = at_.find(symbol); it != at_.end()) {
        Item& item = items_[it->second];
        if (item.entry.name == entry.name)
            return false;
        item.entry.name = entry.name;
        item.initials = NameInitials(entry.name);
        item.folded = FoldName(entry.name);
        return true;
    }
    if (items_.size() >= kMaxIndexEntries)
        return false;
    at_.emplace(std::move(symbol), items_.size());
    items_.push_back({*checked, NameInitials(entry.name), FoldName(entry.name)});
    return true;
}

bool StockIndex::merge(const StockIndex& other) {
    bool changed = false;
    for (const Item& item : other.items_) changed = add(item.entry) || changed;
    return changed;
}

std::optional<StockEntry> StockIndex::find(StockMarket market, std::string_view code) const {
    const auto it = at_.find(std::string(SymbolPrefix(market)) + std::string(code));
    if (it == at_.end())
        return std::nullopt;
    return items_[it->second].entry;
}

std::vector<StockEntry> StockIndex::entries() const {
    std::vector<StockEntry> out;
    out.reserve(items_.size());
    for (const Item& item : items_) out.push_back(item.entry);
    return out;
}

std::vector<StockMatch> StockIndex::search(std::string_view typed,
                                           std::optional<StockMarket> preferred,
                                           std::size_t limit) const {
    const std::string key = FoldTyped(typed);
    if (key.empty() || key.size() > kMaxNameBytes)
        return {};
    struct Ranked {
        const Item* item;
        MatchKind kind;
        std::size_t order;  // within the kind: name length or match position
    };
    std::vector<Ranked> ranked;
    for (const Item& item : items_) {
        const StockEntry& e = item.entry;
        if (e.code == key) {
            ranked.push_back({&item, MatchKind::ExactCode, 0});
        } else if (e.code.compare(0, key.size(), key) == 0) {
            ranked.push_back({&item, MatchKind::CodePrefix, 0});
        } else if (InitialsStartWith(item.initials, key)) {
            ranked.push_back({&item, MatchKind::Initials, item.initials.size()});
        } else if (const std::size_t at = item.folded.find(key); at != std::string::npos) {
            ranked.push_back({&item, MatchKind::NameSubstring, at});
        }
    }
    std::sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.order != b.order)
            return a.order < b.order;
        if (a.item->entry.code != b.item->entry.code)
            return a.item->entry.code < b.item->entry.code;
        return MarketRank(a.item->entry.market, preferred) <
               MarketRank(b.item->entry.market, preferred);
    });
    std::vector<StockMatch> out;
    for (const Ranked& r : ranked) {
        if (out.size() >= limit)
            break;
        out.push_back({r.item->entry, r.kind});
    }
    return out;
}

std::string SerializeIndex(const StockIndex& index) {
    std::string out(kIndexFileHeader);
    out += '\n';
    for (const StockEntry& e : index.entries()) {
        out += SymbolPrefix(e.market);
        out += '\t';
        out += e.code;
        out += '\t';
        out += e.name;
        out += '\n';
    }
    return out;
}

IndexFileRead ReadIndexFile(std::string_view bytes) {
    IndexFileRead read;
    if (bytes.size() > kMaxIndexFileBytes) {
        read.error = "股票索引文件过大，未读取";
        return read;
    }
    std::size_t end = bytes.find('\n');
    std::string_view header = bytes.substr(0, end);
    if (!header.empty() && header.back() == '\r')
        header.remove_suffix(1);
    if (header != kIndexFileHeader) {
        read.error = "不是本程序的股票索引文件，未读取";
        return read;
    }
    while (end != std::string_view::npos) {
        const std::size_t start = end + 1;
        end = bytes.find('\n', start);
        std::string_view line =
            bytes.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        const auto market =
            tab1 == std::string_view::npos ? std::nullopt : MarketOfPrefix(line.substr(0, tab1));
        const auto entry = !market || tab2 == std::string_view::npos
                               ? std::nullopt
                               : CheckedEntry(*market, line.substr(tab1 + 1, tab2 - tab1 - 1),
                                              line.substr(tab2 + 1));
        if (!entry || (!read.index.add(*entry) && !read.index.find(entry->market, entry->code))) {
            ++read.skipped;
        }
    }
    return read;
}

}  // namespace duvanto
