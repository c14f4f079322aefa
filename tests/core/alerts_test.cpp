#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/AlertFile.h"
#include "core/Alerts.h"
#include "core/QuoteSnapshot.h"

namespace duvanto::alerts {
namespace {

using namespace std::chrono_literals;

Condition Must(std::string_view text) {
    const Parsed<Condition> parsed = ParseCondition(text);
    EXPECT_TRUE(parsed) << text << ": " << parsed.error.en;
    return parsed ? *parsed.value : Condition{};
}

// A snapshot at `seconds` of the day (10:00:00 unless told), its time text to match.
QuoteSnapshot Snap(int64_t last, int64_t prevClose = 10'000, std::string symbol = "sz002066",
                   std::string date = "2026-12-22", int seconds = 36'000) {
    QuoteSnapshot s;
    s.symbol = std::move(symbol);
    s.name = "平潭发展";
    s.date = std::move(date);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    s.time = time;
    s.seconds = seconds;
    s.prevClose = prevClose;
    s.last = last;
    return s;
}

// A case's name, as the test's name: spaces become underscores.
struct ByName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& param) const {
        std::string name = param.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    }
};

// --- The text forms ---------------------------------------------------------------------

struct TextCase {
    const char* text;
    const char* canonical;  // nullptr: refused
    const char* reason;     // part of the English refusal
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.text;
}

class ConditionTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ConditionTextTest, ReadsOrRefusesWithTheReason) {
    const TextCase& c = GetParam();
    const Parsed<Condition> parsed = ParseCondition(c.text);
    if (c.canonical) {
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error.en;
        EXPECT_EQ(ConditionText(*parsed.value), c.canonical);
        // The canonical form reads back to the same condition.
        const Parsed<Condition> again = ParseCondition(ConditionText(*parsed.value));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again.value, *parsed.value);
    } else {
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_NE(parsed.error.en.find(c.reason), std::string::npos) << parsed.error.en;
        EXPECT_FALSE(parsed.error.zh.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Alerts, ConditionTextTest,
    ::testing::Values(
        TextCase{"price>=10.05", "price>=10.05", nullptr},
        TextCase{"price<=9.90", "price<=9.90", nullptr},
        TextCase{"change>=2%", "change>=2%", nullptr},
        TextCase{"change<=-2%", "change<=-2%", nullptr},
        TextCase{"  Price >= 10.5 ", "price>=10.50", nullptr},
        TextCase{"price>=3.125", "price>=3.125", nullptr},
        TextCase{"change>=+2.50%", "change>=2.5%", nullptr},
        TextCase{"change<=-0.05%", "change<=-0.05%", nullptr},
        TextCase{"order>=500", "order>=500", nullptr},
        TextCase{"ahead<50", "ahead<50", nullptr},
        TextCase{"failing", "failing", nullptr},
        TextCase{"filled", "filled", nullptr},
        TextCase{"", nullptr, "empty"},
        TextCase{"price=10", nullptr, "takes >= or <="},
        TextCase{"price>10", nullptr, "takes >= or <="},
        TextCase{"price>=", nullptr, "missing"},
        TextCase{"price>=abc", nullptr, "not a number"},
        TextCase{"price>=-1", nullptr, "must be above 0"},
        TextCase{"price>=1e3", nullptr, "not a number"},
        TextCase{"price>=1.2.3", nullptr, "not a number"},
        TextCase{"price>=10.0001", nullptr, "three decimals"},
        TextCase{"price>=0", nullptr, "above 0"},
        TextCase{"price>=100000.001", nullptr, "beyond"},
        TextCase{"price>=99999999999999999999", nullptr, "beyond"},
        TextCase{"change>=2", nullptr, "ends in %"},
        TextCase{"change>=2.555%", nullptr, "two decimals"},
        TextCase{"change<=-100%", nullptr, "above -100%"},
        TextCase{"change>=1000.01%", nullptr, "at most 1000%"},
        TextCase{"order>=0", nullptr, "whole number above 0"},
        TextCase{"order>=1.5", nullptr, "whole number above 0"},
        TextCase{"ahead<=5", nullptr, "whole number above 0"},
        TextCase{"volume>=5", nullptr, "unknown alert condition"},
        TextCase{"failing now", nullptr, "unknown alert condition"},
        TextCase{"price>=10.05 extra padding that makes the text longer than sixty-four", nullptr,
                 "too long"}));

TEST(AlertText, AMessageQuotesAHostileTextAsOneCleanLine) {
    const Parsed<Condition> parsed = ParseCondition("price>=1\n\x1b[31m\xE2\x80\xAE\xff");
    ASSERT_FALSE(parsed);
    for (const std::string& message : {parsed.error.zh, parsed.error.en}) {
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
        EXPECT_EQ(message.find("\xE2\x80\xAE"), std::string::npos) << message;
        EXPECT_EQ(message.find('\xff'), std::string::npos) << message;
    }
}

TEST(AlertText, TheDialogsValueColumnReadsByKind) {
    EXPECT_EQ(ParseValue(Kind::ChangeAtLeast, "2").value->value, 200);
    EXPECT_EQ(ParseValue(Kind::ChangeAtLeast, "-1.5%").value->value, -150);
    EXPECT_EQ(ParseValue(Kind::PriceAtMost, "9.9").value->value, 9'900);
    EXPECT_TRUE(ParseValue(Kind::StatusFailing, "whatever"));
    const Parsed<Condition> bad = ParseValue(Kind::PriceAtLeast, "十元");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error.zh, "价格“十元”不是数字");
}

TEST(AlertText, TheTickIsAFundsThousandthOrAShareCent) {
    EXPECT_EQ(Tick("sz002066"), 10);
    EXPECT_EQ(Tick("sh600519"), 10);
    EXPECT_EQ(Tick("sh510300"), 1);
    EXPECT_EQ(Tick("sz159915"), 1);
}

// --- The engine over scripted snapshots ---------------------------------------------------

struct Script {
    const char* name;
    const char* condition;
    const char* symbol;
    int64_t prevClose;
    int every;                   // seconds of quote time between two snapshots
    std::vector<int64_t> lasts;  // one snapshot each
    std::vector<int> fires;      // 1 where it fires
};

void PrintTo(const Script& s, std::ostream* os) {
    *os << s.name;
}

class PriceScriptTest : public ::testing::TestWithParam<Script> {};

TEST_P(PriceScriptTest, FiresOnceWhenTrueAndAgainOnlyAfterBeingFalseByAMarginForHalfAMinute) {
    const Script& s = GetParam();
    AlertEngine engine;
    engine.setSymbol(s.symbol);
    ASSERT_TRUE(engine.setConditions({Must(s.condition)}));
    ASSERT_EQ(s.lasts.size(), s.fires.size());
    for (std::size_t i = 0; i < s.lasts.size(); ++i) {
        const int at = 36'000 + static_cast<int>(i) * s.every;
        const auto fired =
            engine.onQuote(Snap(s.lasts[i], s.prevClose, s.symbol, "2026-12-22", at), {}, false);
        EXPECT_EQ(static_cast<int>(fired.size()), s.fires[i])
            << s.name << ": snapshot " << i << " at " << s.lasts[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Alerts, PriceScriptTest,
    ::testing::Values(
        // The margin on a 10-yuan share is 0.2 % of the line, two ticks and a bit: 10.04 and
        // 10.03 are the spread and the quote's noise, not a move away from 10.05.
        Script{"bounce", "price>=10.05", "sz002066", 10'000, 15,
               {10'000, 10'040, 10'050, 10'040, 10'050, 10'030, 10'050, 10'060},
               {0, 0, 1, 0, 0, 0, 0, 0}},
        // Three ticks below for 40 s re-arms it.
        Script{"away long enough", "price>=10.05", "sz002066", 10'000, 20,
               {10'050, 10'020, 10'010, 10'020, 10'050}, {1, 0, 0, 0, 1}},
        // Away, but back on the line after 20 s: the spell starts again from the next fall.
        Script{"away too briefly", "price>=10.05", "sz002066", 10'000, 10,
               {10'050, 10'000, 10'000, 10'050, 10'000, 10'000, 10'000, 10'000, 10'050},
               {1, 0, 0, 0, 0, 0, 0, 0, 1}},
        // A price back inside the margin ends the spell as the line itself does.
        Script{"back inside the margin", "price>=10.05", "sz002066", 10'000, 10,
               {10'050, 10'000, 10'000, 10'040, 10'000, 10'000, 10'050}, {1, 0, 0, 0, 0, 0, 0}},
        Script{"at most", "price<=9.90", "sz002066", 10'000, 30,
               {10'000, 9'900, 9'910, 9'920, 9'930, 9'950, 9'960, 9'890},
               {0, 1, 0, 0, 0, 0, 0, 1}},
        // The 7.14: a price that bounces between 7.13 and 7.16 for twelve minutes, one
        // poll in six seconds, is near its line all along and alerts once.
        Script{"twelve minutes near the line", "price<=7.14", "sz000001", 7'300, 6,
               [] {
                   std::vector<int64_t> lasts;
                   const int64_t pattern[] = {7'150, 7'140, 7'160, 7'160, 7'150, 7'130, 7'160,
                                              7'150};
                   for (int i = 0; i < 120; ++i) lasts.push_back(pattern[i % 8]);
                   return lasts;
               }(),
               [] {
                   std::vector<int> fires(120, 0);
                   fires[1] = 1;
                   return fires;
               }()},
        // A 180-yuan share: a tick is 0.006 %, the margin 0.2 points (0.36 yuan).
        Script{"180 yuan change", "change<=-0.1%", "sh600519", 180'000, 3,
               {179'900, 179'820, 179'850, 179'820, 179'880, 179'810, 180'170, 179'800},
               {0, 1, 0, 0, 0, 0, 0, 0}},
        // A cheap fund moves by thousandths; its margin is 0.2 % of the line, eight of them.
        Script{"fund", "price>=4.000", "sh510300", 3'950, 20,
               {4'000, 3'999, 3'992, 3'990, 3'991, 4'001}, {1, 0, 0, 0, 0, 1}},
        // A 2-yuan share: 0.2 % is less than a tick, so one tick is the margin.
        Script{"tick floor", "price>=2.00", "sz000002", 1'950, 20,
               {2'000, 1'990, 1'990, 1'990, 2'000}, {1, 0, 0, 0, 1}},
        // A line off the tick grid: 10.055 holds from 10.06, and 10.05 hovers.
        Script{"off the grid", "price>=10.055", "sz002066", 10'000, 40,
               {10'060, 10'050, 10'060, 10'030, 10'030, 10'060}, {1, 0, 0, 0, 0, 1}},
        // Before the day's first trade the last price is 0: no "price <= 9.90".
        Script{"no trade yet", "price<=9.90", "sz002066", 10'000, 10, {0, 0, 9'950, 9'900},
               {0, 0, 0, 1}},
        // 10.00 -> 10.20 is 2% exactly; in floating point (10.2-10)/10*100 is 1.9999999999999927.
        // 10.19 is within 0.2 points, 10.17 beyond.
        Script{"change exact", "change>=2%", "sz002066", 10'000, 40,
               {10'100, 10'200, 10'190, 10'200, 10'170, 10'170, 10'210}, {0, 1, 0, 0, 0, 0, 1}},
        // 9.50 -> 9.31 is -2% exactly; floating point gives -1.999999999999995.
        Script{"fall exact", "change<=-2%", "sz002066", 9'500, 40,
               {9'400, 9'310, 9'320, 9'330, 9'330, 9'300}, {0, 1, 0, 0, 0, 1}},
        // A limit-up close: 9.10 * 1.1 = 10.01, +10% exactly.
        Script{"limit up", "change>=10%", "sz002066", 9'100, 10, {10'000, 10'010, 10'010},
               {0, 1, 0}},
        // No previous close: no change to compare.
        Script{"no close", "change>=2%", "sz002066", 0, 10, {10'200, 10'300}, {0, 0}},
        // Already true when set: the first look fires.
        Script{"true at once", "price>=10.00", "sz002066", 10'000, 10, {10'500, 10'600},
               {1, 0}}),
    ByName{});

TEST(AlertEngine, AQuoteWithoutATimeOfDayNeitherStartsNorEndsTheSpell) {
    AlertEngine engine;
    engine.setSymbol("sz002066");
    engine.setConditions({Must("price>=10.05")});
    ASSERT_EQ(engine.onQuote(Snap(10'050), {}, false).size(), 1u);
    QuoteSnapshot timeless = Snap(10'000);
    timeless.seconds = -1;
    for (int i = 0; i < 5; ++i) engine.onQuote(timeless, {}, false);
    EXPECT_FALSE(engine.armed(0));
    engine.onQuote(Snap(10'000, 10'000, "sz002066", "2026-12-22", 36'010), {}, false);
    engine.onQuote(Snap(10'000, 10'000, "sz002066", "2026-12-22", 36'040), {}, false);
    EXPECT_TRUE(engine.armed(0));
}

TEST(AlertEngine, LooksOnlyAtItsStockAndAtReplaysOnlyWhenAsked) {
    AlertEngine engine;
    engine.setSymbol("sz002066");
    engine.setConditions({Must("price>=10.05")});
    EXPECT_TRUE(engine.onQuote(Snap(10'100, 10'000, "sz000002"), {}, false).empty());
    EXPECT_TRUE(engine.onQuote(Snap(10'100), {}, true).empty()) << "a replay, not asked for";
    EXPECT_TRUE(engine.armed(0)) << "an ignored replay leaves the live state alone";

    engine.setReplayAlerts(true);
    const auto replayed = engine.onQuote(Snap(10'100), {}, true);
    ASSERT_EQ(replayed.size(), 1u);
    EXPECT_TRUE(replayed[0].replay);
    EXPECT_EQ(replayed[0].title.rfind("回放提醒", 0), 0u) << replayed[0].title;
    EXPECT_EQ(replayed[0].text.rfind("回放 ", 0), 0u) << replayed[0].text;
    EXPECT_EQ(replayed[0].brief, "回放提醒 价≥10.05");

    // Back to the live market: another course of prices, the condition starts afresh.
    const auto live = engine.onQuote(Snap(10'100), {}, false);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_FALSE(live[0].replay);
    EXPECT_EQ(live[0].title, "提醒 · 平潭发展 sz002066");
    EXPECT_EQ(live[0].text, "平潭发展 最新价 10.10，突破 10.05 · 10:00:00");
    EXPECT_EQ(live[0].quoteTime, "10:00:00");
}

TEST(AlertEngine, ANewTradingDayRearmsAndADisabledConditionNeverFires) {
    AlertEngine engine;
    engine.setSymbol("sz002066");
    Condition off = Must("price>=9.00");
    off.enabled = false;
    engine.setConditions({Must("price>=10.05"), off});
    EXPECT_EQ(engine.onQuote(Snap(10'100), {}, false).size(), 1u);
    EXPECT_TRUE(engine.onQuote(Snap(10'100), {}, false).empty());
    const auto nextDay = engine.onQuote(Snap(10'100, 10'000, "sz002066", "2026-12-23"), {}, false);
    ASSERT_EQ(nextDay.size(), 1u);
    EXPECT_EQ(nextDay[0].index, 0u);
}

TEST(AlertEngine, EditingTheListKeepsTheStateOfTheConditionsLeftAsTheyWere) {
    AlertEngine engine;
    engine.setSymbol("sz002066");
    engine.setConditions({Must("price>=10.05"), Must("change>=1%")});
    EXPECT_EQ(engine.onQuote(Snap(10'100), {}, false).size(), 2u);
    // One changed, one kept: only the changed one may fire on the same price.
    engine.setConditions({Must("change>=1%"), Must("price>=10.08")});
    const auto fired = engine.onQuote(Snap(10'100), {}, false);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(ConditionText(fired[0].condition), "price>=10.08");
    EXPECT_FALSE(engine.setConditions(std::vector<Condition>(kMaxConditions + 1)));
    EXPECT_EQ(engine.conditions().size(), 2u);
}

TEST(AlertEngine, FailingPollingAlertsAfterMoreThanAMinuteOncePerSpell) {
    AlertEngine engine;
    engine.setSymbol("sz002066");
    engine.setConditions({Must("failing")});
    const AlertEngine::Clock::time_point t0{};
    struct Step {
        std::chrono::milliseconds at;
        bool failing;
        int fires;
    };
    const Step steps[] = {
        {0ms, true, 0},     {30s, true, 0},     {60s, true, 0},  // a minute exactly: not more
        {61500ms, true, 1}, {63s, true, 0},     {70s, false, 0},  // recovered
        {71s, true, 0},     {131s, true, 0},    {132500ms, true, 1},
    };
    for (const Step& s : steps) {
        const auto fired = engine.onStatus(s.failing, t0 + s.at);
        EXPECT_EQ(static_cast<int>(fired.size()), s.fires) << "at " << s.at.count() << " ms";
        if (!fired.empty()) {
            EXPECT_EQ(fired[0].text, "行情刷新失败已超过 1 分钟");
        }
    }
    // A snapshot never fires the status condition.
    EXPECT_TRUE(engine.onQuote(Snap(10'000), {}, false).empty());
}

TEST(AlertEngine, ABigOrderAtLevelOneFiresOnceForARunOfRefreshesThatHaveOne) {
    AlertEngine engine;
    engine.setSymbol("sz002066");
    engine.setConditions({Must("order>=500")});
    const LevelOneChange big{BookSide::Ask, false, 80'000, 10'050};
    const LevelOneChange small{BookSide::Bid, true, 49'900, 10'040};
    const LevelOneChange exact{BookSide::Bid, true, 50'000, 10'040};
    const auto inputs = [](std::span<const LevelOneChange> changes, bool known = true) {
        RefreshInputs in;
        in.levelOneKnown = known;
        in.levelOne = changes;
        return in;
    };
    // Not estimated: neither fires nor re-arms.
    EXPECT_TRUE(engine.onQuote(Snap(10'000), inputs({&big, 1}, false), false).empty());
    const LevelOneChange both[] = {small, big};
    const auto first = engine.onQuote(Snap(10'000), inputs(both), false);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].text, "平潭发展 卖一 10.05 撤走或成交 800 手大单（提醒线 500 手） · 10:00:00");
    EXPECT_TRUE(engine.onQuote(Snap(10'000), inputs({&exact, 1}), false).empty());
    EXPECT_TRUE(engine.onQuote(Snap(10'000), inputs({&small, 1}), false).empty());
    const auto again = engine.onQuote(Snap(10'000), inputs({&exact, 1}), false);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].brief, "提醒 大单500手");
}

TEST(AlertEngine, EachOfTheUsersOrdersAlertsOnItsOwnWhenFilledOrFewLotsAhead) {
    AlertEngine engine;
    engine.setSymbol("sz002066");
    engine.setConditions({Must("filled"), Must("ahead<50")});
    const auto order = [](int id, bool filled, int64_t ahead) {
        return OrderWatch{id, filled, ahead, true, 10'050, 500, "", false};
    };
    struct Step {
        std::vector<OrderWatch> orders;
        std::vector<std::pair<std::size_t, std::string>> fired;  // condition, text
    };
    const std::string first = "平潭发展 我的委托（买入 10.05 × 5 手）";
    const std::vector<Step> steps = {
        {{}, {}},                        // no order followed
        {{order(1, false, 8'000)}, {}},  // 80 lots ahead
        {{order(1, false, 4'900)}, {{1, first + "前面只剩约 49 手，少于 50 手 · 10:00:00"}}},
        {{order(1, false, 1'000)}, {}},
        {{order(1, false, 6'000)}, {}},  // re-estimated: more ahead again, re-armed
        {{order(1, false, 2'000)}, {{1, first + "前面只剩约 20 手，少于 50 手 · 10:00:00"}}},
        // A second order, already near the front: it alerts although the first has.
        {{order(1, false, 1'000), order(2, false, 3'000)},
         {{1, first + "前面只剩约 30 手，少于 50 手 · 10:00:00"}}},
        {{order(1, true, 0), order(2, false, 0)}, {{0, first + "已成交 · 10:00:00"}}},
        {{order(1, true, 0), order(2, true, 0)}, {{0, first + "已成交 · 10:00:00"}}},
        {{order(1, true, 0), order(2, true, 0)}, {}},
        // Order 2 ended and left; a new order 3 is armed afresh.
        {{order(1, true, 0), order(3, true, 0)}, {{0, first + "已成交 · 10:00:00"}}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        RefreshInputs in;
        in.watchedOrders = steps[i].orders;
        const auto fired = engine.onQuote(Snap(10'000), in, false);
        std::vector<std::pair<std::size_t, std::string>> seen;
        for (const AlertEvent& e : fired) seen.emplace_back(e.index, e.text);
        EXPECT_EQ(seen, steps[i].fired) << "step " << i;
    }
    // Editing another condition keeps each order's state: nothing fires again.
    engine.setConditions({Must("filled"), Must("ahead<50"), Must("price>=99")});
    RefreshInputs in;
    const std::vector<OrderWatch> both = {order(1, true, 0), order(3, true, 0)};
    in.watchedOrders = both;
    EXPECT_TRUE(engine.onQuote(Snap(10'000), in, false).empty());
}

// A fill alerts by default, once per order and without a condition, stamped with the quote
// time of the fill however late it is looked at; an order's own switch turns it off, and a
// 我的委托成交 condition, which watches every order, speaks for it instead.
TEST(AlertEngine, AFillAlertsByDefaultStampedWithTheQuoteTimeOfTheFill) {
    AlertEngine engine;
    engine.setSymbol("sz002066");
    const auto order = [](int id, bool filled, bool notify) {
        return OrderWatch{id, filled, 0, true, 10'050, 500, filled ? "10:18:31" : "", notify};
    };
    const auto look = [&](std::vector<OrderWatch> orders, int seconds) {
        RefreshInputs in;
        in.watchedOrders = orders;
        std::vector<std::string> texts;
        for (const AlertEvent& e : engine.onQuote(
                 Snap(10'000, 10'000, "sz002066", "2026-12-22", seconds), in, false))
            texts.push_back(e.text);
        return texts;
    };
    EXPECT_TRUE(look({order(1, false, true), order(2, false, false)}, 36'000).empty());
    const auto filled = look({order(1, true, true), order(2, true, false)}, 37'200);
    ASSERT_EQ(filled.size(), 1u) << "order 2's switch is off";
    EXPECT_EQ(filled[0], "平潭发展 我的委托（买入 10.05 × 5 手）已成交 · 10:18:31");
    EXPECT_TRUE(look({order(1, true, true), order(2, true, false)}, 37'203).empty()) << "once";

    // A condition added after the fill tells the fill's time, not the time it was added.
    engine.setConditions({Must("filled")});
    const auto late = look({order(1, true, true), order(3, true, true)}, 37'800);
    ASSERT_EQ(late.size(), 2u) << "the condition, for each order; no second default alert";
    EXPECT_EQ(late[1], "平潭发展 我的委托（买入 10.05 × 5 手）已成交 · 10:18:31");
}

// --- Files ------------------------------------------------------------------------------

TEST(AlertFile, ExportsAndImportsAStocksAlerts) {
    AlertSet set{"sz002066", {Must("price>=10.05"), Must("change<=-2%"), Must("failing")}};
    set.conditions[1].enabled = false;
    const std::string json = ExportJson(set);
    const Parsed<AlertSet> back = ImportJson(json);
    ASSERT_TRUE(back) << back.error.en << "\n" << json;
    EXPECT_EQ(back.value->symbol, "sz002066");
    EXPECT_EQ(back.value->conditions, set.conditions);
    // An empty list, a BOM, escapes and unknown keys read.
    EXPECT_TRUE(ImportJson(ExportJson({"sh600519", {}})));
    const Parsed<AlertSet> edited = ImportJson(
        "\xEF\xBB\xBF{\"format\":\"duvanto-alerts\",\"version\":1,\"symbol\":\"sz002066\","
        "\"note\":\"\\u4e2d\\ud83d\\ude00\",\"alerts\":[{\"condition\":\"price\\u003e=9\"}]}");
    ASSERT_TRUE(edited) << edited.error.en;
    EXPECT_TRUE(edited.value->conditions.at(0).enabled);
    EXPECT_EQ(ConditionText(edited.value->conditions.at(0)), "price>=9.00");
}

struct FileCase {
    std::string name;
    std::string text;
    const char* reason;
};

std::string File(const std::string& alerts, const std::string& symbol = "\"sz002066\"",
                 const std::string& version = "1") {
    return "{\"format\":\"duvanto-alerts\",\"version\":" + version + ",\"symbol\":" + symbol +
           ",\"alerts\":" + alerts + "}";
}

std::string ManyAlerts(std::size_t n) {
    std::string list = "[";
    for (std::size_t i = 0; i < n; ++i) list += std::string(i ? "," : "") + "{\"condition\":\"failing\"}";
    return list + "]";
}

// A list of n numbers: with the document's own values it passes the bound of 4096 values.
std::string Numbers(std::size_t n) {
    std::string list = "[";
    for (std::size_t i = 0; i < n; ++i) list += i ? ",0" : "0";
    return list + "]";
}

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class AlertFileRefusal : public ::testing::TestWithParam<FileCase> {};

TEST_P(AlertFileRefusal, RefusesTheWholeFileWithTheReason) {
    const Parsed<AlertSet> parsed = ImportJson(GetParam().text);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error.en.find(GetParam().reason), std::string::npos) << parsed.error.en;
    EXPECT_FALSE(parsed.error.zh.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Alerts, AlertFileRefusal,
    ::testing::Values(
        FileCase{"empty", "", "not valid JSON"},
        FileCase{"truncated", File("[").substr(0, 40), "not valid JSON"},
        FileCase{"trailing", File("[]") + "x", "not valid JSON"},
        FileCase{"too large", File("[]") + std::string(kMaxFileBytes, ' '), "too large"},
        FileCase{"deep", File(std::string(200, '[') + std::string(200, ']')), "not valid JSON"},
        FileCase{"duplicate key", File("[]", "\"sz002066\",\"symbol\":\"sh600519\""),
                 "duplicate key \"symbol\""},
        FileCase{"duplicate key deeper",
                 File("[{\"condition\":\"failing\",\"condition\":\"price>=9\"}]"),
                 "duplicate key \"condition\""},
        FileCase{"too many values",
                 File("[]", "\"sz002066\",\"note\":" + Numbers(4096)),
                 "not valid JSON"},
        FileCase{"lone surrogate", File("[]", "\"sz00\\ud800\""), "not valid JSON"},
        FileCase{"bad utf8", File("[]", "\"sz\xC0\xAF\""), "not valid JSON"},
        FileCase{"control", File("[]", "\"sz0020\n66\""), "not valid JSON"},
        FileCase{"not ours", "{\"alerts\":[]}", "not a Duvanto alert file"},
        FileCase{"array", "[]", "not a Duvanto alert file"},
        FileCase{"version", File("[]", "\"sz002066\"", "2"), "version"},
        FileCase{"version text", File("[]", "\"sz002066\"", "\"1\""), "version"},
        FileCase{"symbol", File("[]", "\"sz00206\""), "symbol"},
        FileCase{"no list", File("{}"), "no \"alerts\""},
        FileCase{"too many", File(ManyAlerts(kMaxConditions + 1)), "too many"},
        FileCase{"no condition", File("[{\"enabled\":true}]"), "alert 1 has no"},
        FileCase{"enabled", File("[{\"condition\":\"failing\",\"enabled\":1}]"), "true or false"},
        FileCase{"bad condition",
                 File("[{\"condition\":\"failing\"},{\"condition\":\"price>=abc\"}]"),
                 "alert 2: the price 'abc' is not a number"}),
    ByName{});

TEST(AlertFile, AFullListFitsWellWithinTheBound) {
    const std::string json = ExportJson(
        {"sz002066", std::vector<Condition>(kMaxConditions, Must("change<=-99.99%"))});
    EXPECT_LT(json.size(), kMaxFileBytes / 8);
    EXPECT_TRUE(ImportJson(json));
    EXPECT_TRUE(ImportJson(File(ManyAlerts(kMaxConditions))));
}

}  // namespace
}  // namespace duvanto::alerts
