#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Pinyin.h"
#include "core/StockSearch.h"

namespace duvanto {
namespace {

constexpr auto SH = StockMarket::Shanghai;
constexpr auto SZ = StockMarket::Shenzhen;

TEST(Pinyin, EveryReadingOfAPolyphoneSpellsTheName) {
    struct Row {
        const char* name;
        std::vector<std::string> spellings;  // all of them, in the order of the letters
    };
    const std::vector<Row> rows = {
        {"平安银行", {"payh", "payx"}},                         // 行 háng and xíng
        {"长江电力", {"cjdl", "zjdl"}},                         // 长 cháng and zhǎng
        {"重庆啤酒", {"cqpj", "zqpj"}},                         // 重 chóng and zhòng
        {"宁德时代", {"ndsd"}},         {"*ST华仪", {"sthy"}},  // '*' is not typed
        {"万 科Ａ", {"mka", "wka"}},  // 万 mò and wàn; the space dropped, the full-width Ａ read
        {"TCL科技", {"tclkj"}},         {"沪深300ETF", {"hs300etf"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(InitialsSpellings(row.name), row.spellings);
    }
}

TEST(Pinyin, TypedInitialsMatchTheStartOfTheName) {
    const auto initials = NameInitials("长江电力");
    EXPECT_TRUE(InitialsStartWith(initials, "cj"));
    EXPECT_TRUE(InitialsStartWith(initials, "zjdl"));
    EXPECT_TRUE(InitialsStartWith(initials, "cjdl"));
    EXPECT_FALSE(InitialsStartWith(initials, "jdl"));    // not from the start
    EXPECT_FALSE(InitialsStartWith(initials, "cjdlx"));  // longer than the name
    EXPECT_FALSE(InitialsStartWith(initials, ""));
    EXPECT_TRUE(NameInitials(std::string("\xE9\x95", 2)).empty());  // a cut character ends it
}

StockIndex SampleIndex() {
    StockIndex index;
    for (const StockEntry& e : std::vector<StockEntry>{
             {SZ, "000001", "平安银行"},
             {SH, "000001", "上证指数"},
             {SH, "600900", "长江电力"},
             {SH, "600132", "重庆啤酒"},
             {SZ, "300750", "宁德时代"},
             {SH, "601398", "工商银行"},
             {SH, "600000", "浦发银行"},
             {SZ, "000002", "万 科Ａ"},
             {SZ, "000004", "*ST国华"},
             {SZ, "002066", "瑞泰科技"},
             {SH, "601318", "中国平安"},
         }) {
        EXPECT_TRUE(index.add(e)) << e.code;
    }
    return index;
}

std::vector<std::string> Symbols(const std::vector<StockMatch>& matches) {
    std::vector<std::string> out;
    for (const StockMatch& m : matches)
        out.push_back(std::string(SymbolPrefix(m.entry.market)) + m.entry.code);
    return out;
}

TEST(StockSearch, BestFirstExactCodeThenCodePrefixThenInitialsThenName) {
    const StockIndex index = SampleIndex();
    struct Row {
        const char* typed;
        std::optional<StockMarket> preferred;
        std::vector<std::string> symbols;
    };
    const std::vector<Row> rows = {
        {"000001", SZ, {"sz000001", "sh000001"}},  // the ambiguous code: the chosen market first
        {"000001", SH, {"sh000001", "sz000001"}},
        {"0000", std::nullopt, {"sh000001", "sz000001", "sz000002", "sz000004"}},
        {"6009", std::nullopt, {"sh600900"}},
        {"payh", std::nullopt, {"sz000001"}},
        {"PAYH", std::nullopt, {"sz000001"}},
        {"cjdl", std::nullopt, {"sh600900"}},
        {"zjdl", std::nullopt, {"sh600900"}},
        {"cqpj", std::nullopt, {"sh600132"}},
        {"zqpj", std::nullopt, {"sh600132"}},
        {"st", std::nullopt, {"sz000004"}},
        {"wk", std::nullopt, {"sz000002"}},
        // Initials before a name substring: 中国平安 starts with zgpa, 平安银行 only contains 平安.
        {"平安", std::nullopt, {"sz000001", "sh601318"}},
        {"银行", std::nullopt, {"sz000001", "sh600000", "sh601398"}},  // same place: by code
        {"宁德时代", std::nullopt, {"sz300750"}},
        {"万科", std::nullopt, {"sz000002"}},  // the name's space is not typed
        {"xyz", std::nullopt, {}},
        {"", std::nullopt, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(Symbols(index.search(row.typed, row.preferred)), row.symbols);
    }
    const auto kinds = index.search("6", std::nullopt);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front().kind, MatchKind::CodePrefix);
    EXPECT_EQ(index.search("payh").front().kind, MatchKind::Initials);
    EXPECT_EQ(index.search("银行").front().kind, MatchKind::NameSubstring);
}

TEST(StockSearch, AtMostTwentyMatches) {
    StockIndex index;
    for (int i = 0; i < 50; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "6000%02d", i);
        index.add({SH, code, "测试" + std::to_string(i)});
    }
    const auto matches = index.search("600");
    ASSERT_EQ(matches.size(), kMaxMatches);
    EXPECT_EQ(matches.front().entry.code, "600000");
    EXPECT_EQ(matches.back().entry.code, "600019");
}

TEST(StockSearch, EntriesAreCheckedAndRenamedInPlace) {
    StockIndex index;
    EXPECT_TRUE(index.add({SZ, "000001", "平安银行"}));
    EXPECT_FALSE(index.add({SZ, "000001", "平安银行"}));
    EXPECT_TRUE(index.add({SZ, "000001", "平安银行新"}));
    EXPECT_EQ(index.size(), 1u);
    EXPECT_EQ(index.find(SZ, "000001")->name, "平安银行新");
    for (const StockEntry& bad : std::vector<StockEntry>{
             {SZ, "00001", "短"},
             {SZ, "00000a", "字母"},
             {SZ, "000003", ""},
             {SZ, "000003", "   "},
             {SZ, "000003", "a\tb"},
             {SZ, "000003", "逗,号"},
             {SZ, "000003", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // U+FFFD: bytes a decoder gave up on
             {SZ, "000003", "\xC6\xBD\xB0\xB2"},          // GBK bytes, not UTF-8
             {SZ, "000003", std::string(kMaxNameBytes + 1, 'x')},
         }) {
        EXPECT_FALSE(index.add(bad)) << bad.name;
    }
    EXPECT_EQ(index.size(), 1u);
}

TEST(StockIndexFile, WrittenAndReadBackWithBadLinesLeftOut) {
    const StockIndex index = SampleIndex();
    const std::string text = SerializeIndex(index);
    const IndexFileRead read = ReadIndexFile(text);
    EXPECT_TRUE(read.error.empty());
    EXPECT_EQ(read.skipped, 0u);
    EXPECT_EQ(read.index.entries(), index.entries());

    const IndexFileRead mixed = ReadIndexFile(std::string(kIndexFileHeader) +
                                              "\r\nsz\t000001\t平安银行\r\n"
                                              "hk\t00700\t腾讯控股\n"   // not a market here
                                              "sh\t600000\n"            // no name
                                              "sh\t6000000\t太长\n"     // not a code
                                              "sz\t000002\t\xB0\xB2\n"  // not UTF-8
                                              "\n"
                                              "sh\t600900\t长江电力");  // no final newline
    EXPECT_TRUE(mixed.error.empty());
    EXPECT_EQ(mixed.skipped, 4u);
    EXPECT_EQ(mixed.index.size(), 2u);
    EXPECT_EQ(mixed.index.search("cjdl").size(), 1u);
}

TEST(StockIndexFile, AFileNotOursOrTooLargeIsRefusedWhole) {
    EXPECT_FALSE(ReadIndexFile("").error.empty());
    EXPECT_FALSE(ReadIndexFile("sz\t000001\t平安银行\n").error.empty());
    EXPECT_FALSE(ReadIndexFile("duvanto-stocks 2\nsz\t000001\t平安银行\n").error.empty());
    std::string huge = std::string(kIndexFileHeader) + "\n";
    while (huge.size() <= kMaxIndexFileBytes) huge += "sz\t000001\t平安银行\n";
    const IndexFileRead read = ReadIndexFile(huge);
    EXPECT_FALSE(read.error.empty());
    EXPECT_EQ(read.index.size(), 0u);
}

}  // namespace
}  // namespace duvanto
