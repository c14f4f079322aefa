#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/QuoteRequest.h"
#include "core/Watchlist.h"
#include "core/WatchlistFile.h"

namespace duvanto::watch {
namespace {

// One statement of the service's list form: the figures a row shows, the rest of the book
// filled so that the record reads.
struct Stmt {
    std::string symbol = "sh600000";
    std::string name = "浦发银行";
    std::string prevClose = "10.000";
    std::string last = "10.250";
    std::string volume = "1234567";
    std::string turnover = "12650000.000";
    std::string time = "10:15:03";
    std::string status = "00";
    std::string open = "10.010";
};

std::string Text(const Stmt& s) {
    std::string r = s.name + "," + s.open + "," + s.prevClose + "," + s.last + ",10.300,9.950," +
                    "10.240,10.250," + s.volume + "," + s.turnover;
    for (int i = 0; i < 5; ++i) r += ",100," + std::string(i == 0 ? "10.240" : "10.200");
    for (int i = 0; i < 5; ++i) r += ",200," + std::string(i == 0 ? "10.250" : "10.300");
    r += ",2024-03-15," + s.time + "," + s.status;
    return "var hq_str_" + s.symbol + "=\"" + r + "\";\n";
}

std::vector<std::size_t> Apply(Watchlist& list, const std::string& answer, int64_t now,
                               PollOutcome* outcome = nullptr) {
    std::vector<std::size_t> changed;
    const std::vector<std::string> asked = list.symbols();
    const PollOutcome o = list.apply(answer, asked, now, changed);
    if (outcome) *outcome = o;
    std::sort(changed.begin(), changed.end());
    return changed;
}

Watchlist ListOf(std::initializer_list<const char*> symbols) {
    Watchlist list;
    for (const char* s : symbols) EXPECT_EQ(list.add(s), AddResult::Added) << s;
    return list;
}

TEST(ListRequest, OneRequestUpToTheBoundThenSplitInOrder) {
    struct Case {
        std::size_t symbols;
        std::size_t bound;
        std::size_t requests;
    };
    const std::string base = "http://127.0.0.1:9/list=";
    for (const Case c : {Case{1, kListUrlBound, 1}, Case{500, kListUrlBound, 1},
                         Case{770, kListUrlBound, 1}, Case{800, kListUrlBound, 2},
                         Case{10, base.size() + 8 * 3 + 2, 4}, Case{0, kListUrlBound, 0}}) {
        std::vector<std::string> symbols;
        for (std::size_t i = 0; i < c.symbols; ++i)
            symbols.push_back((i % 2 ? "sz" : "sh") + std::to_string(600000 + i));
        const std::vector<QuoteRequest> requests = ComposeListRequests(base, symbols, c.bound);
        ASSERT_EQ(requests.size(), c.requests) << c.symbols << " symbols";
        std::string joined;
        for (const QuoteRequest& r : requests) {
            EXPECT_LE(r.url.size(), c.bound);
            ASSERT_TRUE(r.url.starts_with(base));
            EXPECT_EQ(r.method, "POST");
            EXPECT_EQ(r.headers, ComposeQuoteRequest(base, "sh600000").headers);
            joined += (joined.empty() ? "" : ",") + r.url.substr(base.size());
        }
        std::string expected;
        for (const std::string& s : symbols) expected += (expected.empty() ? "" : ",") + s;
        EXPECT_EQ(joined, expected);
    }
}

TEST(ListRequest, EachSymbolIsEncodedAsTheSingleFormEncodesIt) {
    const std::vector<QuoteRequest> r =
        ComposeListRequests("http://h/list=", {"sh600000", "sz 1/?"}, kListUrlBound);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].url, "http://h/list=sh600000,sz%201%2F%3F");
}

TEST(Watchlist, EachStatementGoesToItsOwnRowWithItsFiguresAndColours) {
    Watchlist list = ListOf({"sh600000", "sz000001", "sz000002"});
    Stmt up;  // +2.50%
    Stmt down{"sz000001", "平安银行", "12.000", "11.880", "500", "5940.000", "10:15:06"};
    Stmt flat{"sz000002", "万科Ａ", "8.000", "8.000", "99", "792.000", "10:15:09"};
    // Out of the list's order: the symbol, not the place, says whose statement it is.
    PollOutcome o;
    const auto changed = Apply(list, Text(flat) + Text(up) + Text(down), 1000, &o);
    EXPECT_EQ(changed, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(o.quoted, 3u);
    EXPECT_EQ(o.missing + o.foreign + o.unreadable, 0u);

    struct Cell {
        std::size_t row;
        Column column;
        std::string text;
        Tone tone;
    };
    for (const Cell& c : {
             Cell{0, Column::Code, "sh600000", Tone::Flat},
             Cell{0, Column::Name, "浦发银行", Tone::Flat},
             Cell{0, Column::Last, "10.25", Tone::Up},
             Cell{0, Column::Change, "+0.25", Tone::Up},
             Cell{0, Column::ChangePercent, "+2.50%", Tone::Up},
             Cell{0, Column::VolumeLots, "12345", Tone::Flat},
             Cell{0, Column::TurnoverWan, "1265.00", Tone::Flat},
             Cell{0, Column::Bid1, "10.24", Tone::Flat},
             Cell{0, Column::Ask1, "10.25", Tone::Flat},
             Cell{0, Column::Time, "10:15:03", Tone::Flat},
             Cell{0, Column::Shares, "", Tone::Flat},
             Cell{0, Column::Profit, "", Tone::Flat},
             Cell{1, Column::Name, "平安银行", Tone::Flat},
             Cell{1, Column::Last, "11.88", Tone::Down},
             Cell{1, Column::Change, "-0.12", Tone::Down},
             Cell{1, Column::ChangePercent, "-1.00%", Tone::Down},
             Cell{1, Column::VolumeLots, "5", Tone::Flat},
             Cell{1, Column::TurnoverWan, "0.59", Tone::Flat},
             Cell{2, Column::Last, "8.00", Tone::Flat},
             Cell{2, Column::Change, "0.00", Tone::Flat},
             Cell{2, Column::ChangePercent, "0.00%", Tone::Flat},
         }) {
        EXPECT_EQ(list.text(c.row, c.column), c.text)
            << "row " << c.row << " " << ColumnTitle(c.column);
        EXPECT_EQ(list.tone(c.row, c.column), c.tone)
            << "row " << c.row << " " << ColumnTitle(c.column);
    }
    for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(list.stale(r), Stale::Fresh);
}

TEST(Watchlist, AFaultyAnswerChangesOnlyTheRowsItsStatementsName) {
    struct Case {
        const char* what;
        std::string second;  // the answer of the second poll
        std::vector<std::size_t> changed;
        Stale staleOfB;
        std::string lastOfB;
        PollOutcome outcome;
    };
    Stmt a;
    Stmt b{"sz000001", "平安银行", "12.000", "11.880"};
    Stmt a2 = a;
    a2.last = "10.260";
    Stmt b2 = b;
    b2.last = "11.900";
    Stmt foreign = b2;
    foreign.symbol = "sz300750";
    Stmt badFigure = b2;
    badFigure.last = "11.9x";
    Stmt upper = b2;
    upper.symbol = "SZ000001";
    const std::vector<Case> cases = {
        {"b missing", Text(a2), {0, 1}, Stale::Missing, "11.88", {1, 0, 0, 0, 1}},
        {"a foreign statement in b's place", Text(a2) + Text(foreign), {0, 1}, Stale::Missing,
         "11.88", {1, 0, 0, 1, 1}},
        {"b's record cut short", Text(a2) + "var hq_str_sz000001=\"平安银行,1,2\";\n", {0, 1},
         Stale::Unreadable, "11.88", {1, 0, 1, 0, 0}},
        {"b's figure unreadable", Text(a2) + Text(badFigure), {0, 1}, Stale::Unreadable, "11.88",
         {1, 0, 1, 0, 0}},
        {"b without quotes", Text(a2) + "var hq_str_sz000001=;", {0, 1}, Stale::Unreadable,
         "11.88", {1, 0, 1, 0, 0}},
        {"b named in upper case", Text(a2) + Text(upper), {0, 1}, Stale::Fresh, "11.90",
         {2, 0, 0, 0, 0}},
        {"b twice: the first counts", Text(b2) + Text(a2) + Text(badFigure), {0, 1},
         Stale::Fresh, "11.90", {2, 0, 0, 1, 0}},
        {"b unknown to the service", Text(a2) + "var hq_str_sz000001=\"\";\n", {0, 1},
         Stale::Fresh, "", {1, 1, 0, 0, 0}},
        {"an error page", "<html>502 Bad Gateway</html>", {0, 1}, Stale::Missing, "11.88",
         {0, 0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        Watchlist list = ListOf({"sh600000", "sz000001"});
        Apply(list, Text(a) + Text(b), 0);
        PollOutcome o;
        EXPECT_EQ(Apply(list, c.second, 3000, &o), c.changed) << c.what;
        EXPECT_EQ(list.stale(1), c.staleOfB) << c.what;
        EXPECT_EQ(list.text(1, Column::Last), c.lastOfB) << c.what;
        EXPECT_EQ(o.quoted, c.outcome.quoted) << c.what;
        EXPECT_EQ(o.noSuchCode, c.outcome.noSuchCode) << c.what;
        EXPECT_EQ(o.unreadable, c.outcome.unreadable) << c.what;
        EXPECT_EQ(o.foreign, c.outcome.foreign) << c.what;
        EXPECT_EQ(o.missing, c.outcome.missing) << c.what;
        // The foreign statement never became a row.
        EXPECT_EQ(list.size(), 2u) << c.what;
        const bool aAnswered = c.second.find("sh600000") != std::string::npos;
        EXPECT_EQ(list.text(0, Column::Last), aAnswered ? "10.26" : "10.25") << c.what;
    }
}

TEST(Watchlist, AListedStockThatThisRequestDidNotAskForIsNotAnsweredByIt) {
    // A list split into two requests: the first answer names a stock of the second.
    Watchlist list = ListOf({"sh600000", "sz000001"});
    Stmt b{"sz000001", "平安银行", "12.000", "11.880"};
    std::vector<std::size_t> changed;
    const std::vector<std::string> first = {"sh600000"};
    const PollOutcome o = list.apply(Text(Stmt{}) + Text(b), first, 0, changed);
    EXPECT_EQ(o.foreign, 1u);
    EXPECT_EQ(changed, std::vector<std::size_t>{0});
    EXPECT_EQ(list.row(1).quoted, Quoted::Waiting);
    EXPECT_EQ(list.stale(1), Stale::Fresh);  // nor missing: it was not asked
}

TEST(Watchlist, UnknownCodeSaysSoAndTheNextQuoteReplacesIt) {
    Watchlist list = ListOf({"sz000001"});
    Apply(list, "var hq_str_sz000001=\"\";\n", 0);
    EXPECT_EQ(list.text(0, Column::Name), "无此代码");
    EXPECT_EQ(list.text(0, Column::Last), "");
    Stmt b{"sz000001", "平安银行"};
    Apply(list, Text(b), 3000);
    EXPECT_EQ(list.text(0, Column::Name), "平安银行");
}

TEST(Watchlist, AQuoteThatHasNotMovedForAMinuteOrASuspendedStockIsStale) {
    Watchlist list = ListOf({"sh600000", "sz000001", "sz000002"});
    Stmt a;
    Stmt halted{"sz000001", "平安银行"};
    halted.status = "03";
    Stmt notTraded{"sz000002", "万科Ａ", "8.000", "0.000", "0", "0.000", "10:15:09", "00",
                   "0.000"};
    const std::string answer = Text(a) + Text(halted) + Text(notTraded);
    Apply(list, answer, 0);
    EXPECT_EQ(list.stale(0), Stale::Fresh);
    EXPECT_EQ(list.stale(1), Stale::Suspended);
    EXPECT_EQ(list.staleText(1), "停牌");
    EXPECT_EQ(list.stale(2), Stale::Suspended);
    EXPECT_EQ(list.text(2, Column::Last), "8.00");  // the previous close stands in
    EXPECT_EQ(Apply(list, answer, kStaleAfterMs - 1), std::vector<std::size_t>{});
    EXPECT_EQ(Apply(list, answer, kStaleAfterMs), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(list.stale(0), Stale::NotMoved);
    EXPECT_FALSE(list.staleText(0).empty());
    a.last = "10.260";
    EXPECT_EQ(Apply(list, Text(a) + Text(halted) + Text(notTraded), kStaleAfterMs + 3000),
              std::vector<std::size_t>{0});
    EXPECT_EQ(list.stale(0), Stale::Fresh);
}

TEST(Watchlist, HoldingsGiveProfitInTheRowAndTheTotal) {
    struct Case {
        std::string last;
        std::string shares, cost;
        std::string profit, percent;
        Tone tone;
    };
    for (const Case& c : {
             Case{"10.250", "1000", "10", "+250.00", "+2.50%", Tone::Up},
             Case{"10.250", "300", "10.5", "-75.00", "-2.38%", Tone::Down},
             Case{"10.250", "100", "10.25", "0.00", "0.00%", Tone::Flat},
             Case{"10.250", "1", "10.251", "0.00", "-0.01%", Tone::Down},
             Case{"0.000", "100", "9", "+100.00", "+11.11%", Tone::Up},  // no trade: prev close
         }) {
        Watchlist list = ListOf({"sh600000"});
        Stmt a;
        a.last = c.last;
        Apply(list, Text(a), 0);
        const HoldingCheck h = CheckHolding(c.shares, c.cost);
        ASSERT_TRUE(h.holding) << h.error;
        ASSERT_TRUE(list.setHolding("sh600000", h.holding));
        EXPECT_EQ(list.text(0, Column::Shares), c.shares);
        EXPECT_EQ(list.text(0, Column::Profit), c.profit) << c.cost;
        EXPECT_EQ(list.text(0, Column::ProfitPercent), c.percent) << c.cost;
        EXPECT_EQ(list.tone(0, Column::Profit), c.tone) << c.cost;
    }

    Watchlist list = ListOf({"sh600000", "sz000001", "sz000002"});
    Stmt b{"sz000001", "平安银行", "12.000", "11.880"};
    Apply(list, Text(Stmt{}) + Text(b) + "var hq_str_sz000002=\"\";", 0);
    list.setHolding("sh600000", Holding{1000, 10'000});
    list.setHolding("sz000001", Holding{500, 12'000});
    list.setHolding("sz000002", Holding{100, 8'000});  // no price: not in the total
    EXPECT_EQ(list.totalsText(), "合计  持仓 2 只  成本 16000.00  市值 16190.00  盈亏 +190.00 (+1.19%)");
    EXPECT_EQ(ListOf({"sh600000"}).totalsText(), "合计  无持仓");
}

TEST(Watchlist, HoldingsAsTypedAreCheckedAndOutOfBoundsOnesRefused) {
    for (const auto& [shares, cost] : std::vector<std::pair<std::string, std::string>>{
             {"", "10"}, {"-5", "10"}, {"1.5", "10"}, {"0", "10"}, {"1000000001", "10"},
             {"100", ""}, {"100", "0"}, {"100", "-1"}, {"100", "10.0001"}, {"100", "1e3"},
             {"100", "1.2.3"}, {"100", "1000000.001"}, {"100", "abc"}}) {
        const HoldingCheck h = CheckHolding(shares, cost);
        EXPECT_FALSE(h.holding) << shares << " @ " << cost;
        EXPECT_FALSE(h.error.empty()) << shares << " @ " << cost;
    }
    EXPECT_EQ(CheckHolding(" 200 ", " 3.125 ").holding, (Holding{200, 3125}));
    Watchlist list = ListOf({"sh600000"});
    EXPECT_FALSE(list.setHolding("sh600000", Holding{0, 1000}));
    EXPECT_FALSE(list.setHolding("sh600001", Holding{1, 1000}));
}

TEST(Watchlist, AddRemoveMoveAndGroups) {
    Watchlist list = ListOf({"sh600000", "SZ000001", "sz000002"});
    EXPECT_EQ(list.add("sz000001"), AddResult::Present);
    EXPECT_EQ(list.add("bj830000"), AddResult::Invalid);
    EXPECT_EQ(list.add("sh60000"), AddResult::Invalid);
    ASSERT_TRUE(list.addGroup("银行"));
    EXPECT_FALSE(list.addGroup("银行"));
    EXPECT_FALSE(list.addGroup("全部"));
    EXPECT_FALSE(list.addGroup("  "));
    EXPECT_FALSE(list.addGroup("一二三四五六七八九十一二三四五六七"));
    EXPECT_FALSE(list.addGroup("a\tb"));
    EXPECT_TRUE(list.addToGroup(0, "sz000001"));
    EXPECT_TRUE(list.addToGroup(0, "sh600000"));
    EXPECT_FALSE(list.addToGroup(0, "sh600000"));
    EXPECT_FALSE(list.addToGroup(0, "sh601398"));  // not listed
    EXPECT_EQ(list.tabRows(0), (std::vector<std::size_t>{1, 0}));
    EXPECT_TRUE(list.move(0, 2));
    EXPECT_EQ(list.symbols(), (std::vector<std::string>{"sz000001", "sz000002", "sh600000"}));
    EXPECT_EQ(list.tabRows(0), (std::vector<std::size_t>{0, 2}));
    EXPECT_TRUE(list.moveInGroup(0, 1, 0));
    EXPECT_EQ(list.tabRows(0), (std::vector<std::size_t>{2, 0}));
    EXPECT_TRUE(list.remove("sh600000"));
    EXPECT_EQ(list.groups()[0].symbols, std::vector<std::string>{"sz000001"});
    EXPECT_EQ(list.tabRows(std::nullopt), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(list.removeFromGroup(0, "sz000001"));
    EXPECT_EQ(list.size(), 2u);
}

TEST(Import, CodesInTheFormsTradingProgramsWriteAndTheLinesThatAreNot) {
    const std::string file =
        "\xEF\xBB\xBF# exported\n"
        "sh600000\n"
        "SZ000001, sz000002，600036\n"
        "000858 五粮液\n"
        "600519.SH 贵州茅台 1700.00\n"  // a price beside the code: reported
        "代码 名称\n"                     // a header in Chinese: ignored
        "300750.sz\t宁德时代\r\n"
        "601398工商银行\n"
        "abc\n"
        "830799\n"  // Beijing: no market here
        "\n"
        "sh600000 \xE3\x80\x80 sh601318\n";
    const ImportResult r = ParseImport(file);
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"sh600000", "sz000001", "sz000002", "sh600036",
                                                   "sz000858", "sz300750", "sh601398", "sh601318"}));
    ASSERT_EQ(r.unknown.size(), 3u);
    EXPECT_EQ(r.unknown[0].line, 5u);
    EXPECT_EQ(r.unknown[0].text, "600519.SH 贵州茅台 1700.00");
    EXPECT_EQ(r.unknown[1].line, 9u);
    EXPECT_EQ(r.unknown[2].line, 10u);
}

TEST(Import, AFileOverItsBoundsIsRefusedWholeAndNothingIsAdded) {
    std::string lines;
    for (int i = 0; i < 10'001; ++i) lines += "sh600000\n";
    std::string big(kMaxImportBytes + 1, ' ');
    std::string many;
    for (int i = 0; i < 2001; ++i) many += "sz" + std::to_string(100000 + i).substr(0, 6) + "\n";
    for (const std::string* text : {&lines, &big, &many}) {
        const ImportResult r = ParseImport(*text);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.symbols.empty());
    }
    std::string exactly;
    for (int i = 0; i < 10'000; ++i) exactly += "sh600000\n";
    EXPECT_TRUE(ParseImport(exactly).error.empty());

    Watchlist list;
    for (std::size_t i = 0; i + 1 < kMaxStocks; ++i) list.add("sz" + std::to_string(100000 + i));
    std::size_t added = 99;
    EXPECT_FALSE(ApplyImport(list, {"sh600000", "sh600001"}, &added));
    EXPECT_EQ(list.size(), kMaxStocks - 1);
    EXPECT_TRUE(ApplyImport(list, {"sh600000", "sz100000"}, &added));
    EXPECT_EQ(added, 1u);
}

TEST(Import, WhatIsExportedImportsBack) {
    Watchlist list = ListOf({"sh600000", "sz000001", "sz000002"});
    Stmt ascii{"sz000002", "Vanke A"};  // a name with ASCII words is left out of the file
    Apply(list, Text(Stmt{}) + Text(ascii), 0);
    const std::string text = ExportText(list);
    EXPECT_NE(text.find("sh600000 浦发银行\n"), std::string::npos);
    const ImportResult back = ParseImport(text);
    EXPECT_EQ(back.symbols, list.symbols());
    EXPECT_TRUE(back.unknown.empty());
}

StoredList Sample() {
    StoredList s;
    s.stocks = {{"sh600000", Holding{1000, 10'050}, {}},
                {"sz000001", std::nullopt,
                 {*alerts::ParseCondition("price>=12.5").value,
                  {alerts::Kind::ChangeAtMost, -300, false}}},
                {"sz000002", Holding{300, 7'125}, {}}};
    s.groups = {{"银行", {"sz000001", "sh600000"}}, {"空", {}}};
    return s;
}

TEST(Stored, ReadsBackWhatItWrote) {
    const std::string text = WriteStored(Sample());
    const StoredRead read = ReadStored(text);
    ASSERT_TRUE(read.list) << read.en;
    EXPECT_EQ(*read.list, Sample());
    Watchlist list;
    list.restore(*read.list);
    EXPECT_EQ(list.stored(), Sample());
}

TEST(Stored, ACorruptedFormIsRefusedWholeWithItsReason) {
    const std::string good = WriteStored(Sample());
    struct Case {
        const char* what;
        std::string text;
        const char* line;  // where the reason points, "" for the whole text
    };
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"another format", "duvanto-alerts\t1\n", "第 1 行"},
        {"a later version", "duvanto-watchlist\t2\nstock\tsh600000\n", "第 1 行"},
        {"a bad symbol", replaced("sz000001", "sz00000x"), "第 3 行"},
        {"an upper-case symbol", replaced("stock\tsz000001", "stock\tSZ000001"), "第 3 行"},
        {"a stock twice", good + "stock\tsh600000\n", "第 9 行"},
        {"a negative holding", replaced("1000\t10.05", "-1000\t10.05"), "第 2 行"},
        {"a cost of 0", replaced("1000\t10.05", "1000\t0"), "第 2 行"},
        {"shares without a cost", replaced("1000\t10.05", "1000"), "第 2 行"},
        {"a group of an unlisted stock", good + "group\t新\tsh601398\n", "第 9 行"},
        {"a group named 全部", good + "group\t全部\n", "第 9 行"},
        {"a group twice", good + "group\t空\n", "第 9 行"},
        {"a line of no kind", good + "hello\n", "第 9 行"},
        {"an alert of another kind", replaced("price>=12.50", "order>=500"), "第 4 行"},
        {"an alert neither on nor off", replaced("price>=12.50\ton", "price>=12.50\tyes"), "第 4 行"},
        {"an alert away from its stock", good + "alert\tsz000001\tprice>=1\ton\n", "第 9 行"},
        {"a bad alert value", replaced("price>=12.50", "price>=abc"), "第 4 行"},
        {"cut in a line", good.substr(0, good.find("\t10.05")), "第 2 行"},
        {"oversized", good + std::string(kMaxStoredBytes, '\n'), ""},
    };
    for (const Case& c : cases) {
        const StoredRead read = ReadStored(c.text);
        EXPECT_FALSE(read.list) << c.what;
        EXPECT_FALSE(read.zh.empty()) << c.what;
        EXPECT_FALSE(read.en.empty()) << c.what;
        EXPECT_NE(read.zh.find(c.line), std::string::npos) << c.what << ": " << read.zh;
    }
    std::string many = "duvanto-watchlist\t1\n";
    for (std::size_t i = 0; i <= kMaxStocks; ++i) many += "stock\tsz" + std::to_string(100000 + i) + "\n";
    EXPECT_FALSE(ReadStored(many).list);
}

TEST(Stored, MergeKeepsWhatEachRunChanged) {
    const StoredList base = Sample();
    StoredList ours = base;
    ours.stocks[0].holding = Holding{2000, 10'000};             // changed here
    ours.stocks.erase(ours.stocks.begin() + 2);                 // sz000002 removed here
    ours.stocks.push_back({"sh601398", std::nullopt, {}});      // added here
    ours.groups[0].symbols = {"sh600000"};                      // group edited here
    ours.stocks[1].alerts.clear();                              // alerts removed here
    StoredList theirs = base;
    theirs.stocks[1].holding = Holding{100, 12'000};             // changed there
    theirs.stocks.push_back({"sz300750", std::nullopt, {}});     // added there
    theirs.groups.erase(theirs.groups.begin() + 1);               // group removed there
    theirs.groups.push_back({"新能源", {"sz300750", "sz000002"}});  // group added there

    const StoredList merged = Merge(base, ours, theirs);
    const StoredList expected{
        {{"sh600000", Holding{2000, 10'000}, {}},
         {"sz000001", Holding{100, 12'000}, {}},
         {"sh601398", std::nullopt, {}},
         {"sz300750", std::nullopt, {}}},
        {{"银行", {"sh600000"}}, {"新能源", {"sz300750"}}},
    };
    EXPECT_EQ(merged, expected);
    EXPECT_EQ(Merge(base, base, base), base);
    EXPECT_EQ(Merge(base, ours, base), ours);
}

TEST(Import, ABareCodeTakesTheMarketItsPrefixGives) {
    const std::pair<const char*, const char*> rows[] = {
        {"600000", "sh"}, {"688981", "sh"}, {"510300", "sh"}, {"900901", "sh"},
        {"000001", "sz"},  // both an index and a share: a list means the share
        {"300750", "sz"}, {"159915", "sz"}, {"002066", "sz"},
        {"920001", ""},  {"830799", ""},  // Beijing: not listed here
        {"60000", ""},   {"6000001", ""}, {"60000a", ""},
    };
    for (const auto& [code, market] : rows) EXPECT_EQ(InferMarket(code), market) << code;
}

}  // namespace
}  // namespace duvanto::watch
