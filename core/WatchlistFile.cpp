#include "core/WatchlistFile.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "core/Board.h"
#include "core/Convert.h"
#include "core/QuoteParser.h"
#include "core/Utf8.h"

namespace duvanto::watch {
namespace {

bool IsDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The separators between codes: ASCII ones, and the full-width comma, the ideographic comma,
// the ideographic space and the full-width semicolon as a Chinese keyboard types them.
std::size_t SeparatorLength(std::string_view s, std::size_t i) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r' || c == '\v' || c == '\f')
        return 1;
    for (const std::string_view wide : {"\xEF\xBC\x8C", "\xE3\x80\x81", "\xE3\x80\x80", "\xEF\xBC\x9B"}) {
        if (s.substr(i, wide.size()) == wide) return wide.size();
    }
    return 0;
}

// The symbol an ASCII word names, empty when it is no code.
std::string SymbolOf(std::string_view word, MarketOfCode marketOf) {
    const std::string w = Lower(word);
    if (w.size() == 8 && (w.starts_with("sh") || w.starts_with("sz")) && IsDigits(w.substr(2)))
        return w;
    if (w.size() == 9 && IsDigits(w.substr(0, 6)) && (w.ends_with(".sh") || w.ends_with(".sz")))
        return w.substr(7) + w.substr(0, 6);
    if (w.size() == 9 && IsDigits(w.substr(0, 6)) && w.ends_with(".ss"))  // Shanghai's other suffix
        return "sh" + w.substr(0, 6);
    if (w.size() == 6 && IsDigits(w)) {
        const std::string_view market = marketOf(w);
        if (market == "sh" || market == "sz") return std::string(market) + w;
    }
    return {};
}

std::string Shown(std::string_view line) {
    std::string cleaned = DisplayName(line);
    std::size_t chars = 0;
    for (std::size_t i = 0; i < cleaned.size();) {
        const Utf8Char c = DecodeUtf8(cleaned, i);
        const std::size_t length = c.length == 0 ? 1 : c.length;
        if (++chars > 60) {
            cleaned.resize(i);
            cleaned += "…";
            break;
        }
        i += length;
    }
    return cleaned;
}

}  // namespace

std::string_view InferMarket(std::string_view code) {
    if (code.size() != 6 || !IsDigits(code)) return {};
    // The list holds Shanghai and Shenzhen symbols only (alerts::IsSymbol), as the alerts do.
    if (const auto market = MarketFromCode(code))
        return *market == StockMarket::Beijing ? std::string_view{} : SymbolPrefix(*market);
    return code.substr(0, 3) == "000" ? SymbolPrefix(StockMarket::Shenzhen) : std::string_view{};
}

ImportResult ParseImport(std::string_view text, MarketOfCode marketOf) {
    ImportResult result;
    if (text.size() > kMaxImportBytes) {
        result.error = "文件超过 1 MiB，未导入任何股票";
        return result;
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (++lines > kMaxImportLines) {
            result.error = "文件超过 10000 行，未导入任何股票";
            result.symbols.clear();
            result.unknown.clear();
            return result;
        }
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        std::size_t first = 0;
        while (first < line.size() && SeparatorLength(line, first) > 0) first += SeparatorLength(line, first);
        if (first == line.size() || line[first] == '#') continue;

        std::vector<std::string> found;
        bool unknown = false;
        for (std::size_t i = first; i < line.size();) {
            const std::size_t sep = SeparatorLength(line, i);
            if (sep > 0) {
                i += sep;
                continue;
            }
            std::size_t j = i;
            while (j < line.size() && SeparatorLength(line, j) == 0) ++j;
            const std::string_view word = line.substr(i, j - i);
            i = j;
            // A word in Chinese is a name; a code written against its name ("600000浦发银行")
            // is the code before the first character that is not ASCII.
            const auto wide = std::find_if(word.begin(), word.end(),
                                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
            const std::string_view ascii = word.substr(0, static_cast<std::size_t>(wide - word.begin()));
            if (ascii.empty()) continue;
            const std::string symbol = SymbolOf(ascii, marketOf);
            if (symbol.empty()) {
                unknown = true;
                break;
            }
            found.push_back(symbol);
        }
        if (unknown) {
            result.unknown.push_back({lines, Shown(line)});
            continue;
        }
        for (std::string& s : found) {
            if (std::find(result.symbols.begin(), result.symbols.end(), s) == result.symbols.end())
                result.symbols.push_back(std::move(s));
        }
        if (result.symbols.size() > kMaxStocks) {
            result.error = "文件中的股票超过 2000 只，未导入任何股票";
            result.symbols.clear();
            result.unknown.clear();
            return result;
        }
    }
    return result;
}

bool ApplyImport(Watchlist& list, const std::vector<std::string>& symbols, std::size_t* added) {
    std::size_t fresh = 0;
    for (const std::string& s : symbols) {
        if (!list.find(s)) ++fresh;
    }
    if (list.size() + fresh > kMaxStocks) return false;
    for (const std::string& s : symbols) list.add(s);
    if (added) *added = fresh;
    return true;
}

std::string ExportText(const Watchlist& list) {
    std::string out = "# 自选股，每行一只：代码 名称\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Row& row = list.row(i);
        out += row.symbol;
        if (row.quoted == Quoted::Quote && !row.quote.name.empty()) {
            out += ' ';
            // The name is the service's text; a space or comma in it stays inside the line
            // (ParseImport ignores Chinese words, and reports the line if the name carries
            // ASCII words, so such a name is left out).
            const bool plain = std::none_of(row.quote.name.begin(), row.quote.name.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x80;
            });
            if (plain) out += row.quote.name;
            else out.pop_back();
        }
        out += '\n';
    }
    return out;
}

// ---- The stored form -----------------------------------------------------------------------

namespace {

constexpr std::string_view kHeader = "duvanto-watchlist\t1";

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return out;
}

StoredRead Refuse(std::size_t line, std::string zh, std::string en) {
    StoredRead read;
    const std::string where = line > 0 ? std::to_string(line) : std::string();
    read.zh = line > 0 ? "第 " + where + " 行：" + zh : zh;
    read.en = line > 0 ? "line " + where + ": " + en : en;
    return read;
}

}  // namespace

std::string WriteStored(const StoredList& list) {
    std::string out(kHeader);
    out += '\n';
    for (const StoredStock& s : list.stocks) {
        out += "stock\t" + s.symbol;
        if (s.holding) out += "\t" + std::to_string(s.holding->shares) + "\t" + PriceText(s.holding->cost);
        out += '\n';
        for (const alerts::Condition& c : s.alerts)
            out += "alert\t" + s.symbol + "\t" + alerts::ConditionText(c) + (c.enabled ? "\ton\n" : "\toff\n");
    }
    for (const Group& g : list.groups) {
        out += "group\t" + g.name;
        for (const std::string& s : g.symbols) out += "\t" + s;
        out += '\n';
    }
    return out;
}

StoredRead ReadStored(std::string_view text) {
    if (text.size() > kMaxStoredBytes)
        return Refuse(0, "保存的自选股超过 512 KiB", "the stored watchlist is over 512 KiB");
    StoredList list;
    std::unordered_set<std::string> listed;
    std::size_t number = 0;
    bool header = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!header) {
            if (line != kHeader)
                return Refuse(number, "不是自选股的保存格式（或版本不符）",
                              "not the stored form of a watchlist (or another version)");
            header = true;
            continue;
        }
        if (line.empty()) continue;
        const std::vector<std::string_view> f = Fields(line);
        if (f[0] == "stock") {
            if (f.size() != 2 && f.size() != 4)
                return Refuse(number, "股票行的字段数不对", "a stock line has the wrong number of fields");
            const std::optional<std::string> symbol = Watchlist::Normalise(f[1]);
            if (!symbol || *symbol != f[1])
                return Refuse(number, "股票代码无效（应如 sh600000）", "the symbol is not valid (sh600000, for example)");
            if (!listed.insert(*symbol).second)
                return Refuse(number, "同一只股票出现了两次", "a stock is listed twice");
            if (list.stocks.size() >= kMaxStocks)
                return Refuse(number, "股票超过 2000 只", "more than 2000 stocks");
            StoredStock stock{*symbol, std::nullopt, {}};
            if (f.size() == 4) {
                const HoldingCheck check = CheckHolding(f[2], f[3]);
                if (!check.holding)
                    return Refuse(number, "持仓无效：" + check.error, "the holding is not valid");
                stock.holding = check.holding;
            }
            list.stocks.push_back(std::move(stock));
        } else if (f[0] == "alert") {
            if (f.size() != 4 || (f[3] != "on" && f[3] != "off"))
                return Refuse(number, "提醒行的字段不对", "an alert line has the wrong fields");
            if (list.stocks.empty() || list.stocks.back().symbol != f[1])
                return Refuse(number, "提醒不在它的股票之后", "an alert does not follow its stock");
            const alerts::Parsed<alerts::Condition> c = alerts::ParseCondition(f[2]);
            if (!c || !IsRowAlertKind(c.value->kind))
                return Refuse(number, "提醒条件无效", "the alert's condition is not valid");
            if (list.stocks.back().alerts.size() >= kMaxRowAlerts)
                return Refuse(number, "一只股票的提醒超过 8 条", "more than 8 alerts on a stock");
            alerts::Condition condition = *c.value;
            condition.enabled = f[3] == "on";
            list.stocks.back().alerts.push_back(condition);
        } else if (f[0] == "group") {
            if (f.size() < 2)
                return Refuse(number, "分组行缺少名称", "a group line has no name");
            if (list.groups.size() >= kMaxGroups)
                return Refuse(number, "分组超过 20 个", "more than 20 groups");
            Watchlist names;
            for (const Group& g : list.groups) names.addGroup(g.name);
            const std::string problem = names.checkGroupName(f[1]);
            if (!problem.empty() || Trim(f[1]) != f[1])
                return Refuse(number, "分组名称无效：" + problem, "the group's name is not valid");
            Group group{std::string(f[1]), {}};
            std::set<std::string_view> inGroup;
            for (std::size_t k = 2; k < f.size(); ++k) {
                if (!listed.count(std::string(f[k])))
                    return Refuse(number, "分组中有不在自选股中的股票", "a group holds a stock that is not listed");
                if (!inGroup.insert(f[k]).second)
                    return Refuse(number, "分组中同一只股票出现了两次", "a group holds a stock twice");
                group.symbols.emplace_back(f[k]);
            }
            list.groups.push_back(std::move(group));
        } else {
            return Refuse(number, "无法识别的行", "a line of no known kind");
        }
    }
    if (!header) return Refuse(0, "保存的自选股是空的", "the stored watchlist is empty");
    StoredRead read;
    read.list = std::move(list);
    return read;
}

namespace {

const StoredStock* FindStock(const StoredList& list, std::string_view symbol) {
    for (const StoredStock& s : list.stocks) {
        if (s.symbol == symbol) return &s;
    }
    return nullptr;
}

const Group* FindGroup(const StoredList& list, std::string_view name) {
    for (const Group& g : list.groups) {
        if (g.name == name) return &g;
    }
    return nullptr;
}

}  // namespace

StoredList Merge(const StoredList& base, const StoredList& ours, const StoredList& theirs) {
    StoredList merged;
    std::unordered_set<std::string> kept;
    const auto keep = [&](const StoredStock& stock) {
        if (merged.stocks.size() < kMaxStocks && kept.insert(stock.symbol).second)
            merged.stocks.push_back(stock);
    };
    for (const StoredStock& mine : ours.stocks) {
        const StoredStock* before = FindStock(base, mine.symbol);
        const StoredStock* now = FindStock(theirs, mine.symbol);
        if (before && !now) continue;  // removed there since
        if (!now) {
            keep(mine);  // added here
            continue;
        }
        StoredStock stock = *now;
        if (before && mine.holding != before->holding) stock.holding = mine.holding;
        if (before && mine.alerts != before->alerts) stock.alerts = mine.alerts;
        keep(stock);
    }
    for (const StoredStock& other : theirs.stocks) {
        if (!FindStock(base, other.symbol) && !FindStock(ours, other.symbol)) keep(other);  // added there
    }

    const auto filtered = [&](const Group& g) {
        Group out{g.name, {}};
        for (const std::string& s : g.symbols) {
            if (kept.count(s)) out.symbols.push_back(s);
        }
        return out;
    };
    for (const Group& mine : ours.groups) {
        const Group* before = FindGroup(base, mine.name);
        const Group* now = FindGroup(theirs, mine.name);
        if (before && !now) continue;
        if (merged.groups.size() >= kMaxGroups) break;
        merged.groups.push_back(filtered(!now || (before && !(mine == *before)) ? mine : *now));
    }
    for (const Group& other : theirs.groups) {
        if (!FindGroup(base, other.name) && !FindGroup(ours, other.name) &&
            merged.groups.size() < kMaxGroups)
            merged.groups.push_back(filtered(other));
    }
    return merged;
}

}  // namespace duvanto::watch
