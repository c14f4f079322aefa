#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "core/Convert.h"
#include "core/QuoteParser.h"
#include "core/RecordFile.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimRecord.h"
#include "tools/quote-sim/SimServer.h"
#include "tools/test-server/ScriptedServer.h"

namespace duvanto::sim {
namespace {

using Json = nlohmann::json;

// The program's own request: POST, empty body, its three headers.
std::string Fetch(const SimServer& server, const std::string& symbols,
                  std::string* contentType = nullptr) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10, 0);
    const httplib::Headers headers{{"accept-language", "zh-cn"}, {"accept", "text/html"}};
    auto res = client.Post("/list=" + symbols, headers, "", "application/x-www-form-urlencoded");
    if (!res) {
        ADD_FAILURE() << "no answer for " << symbols;
        return {};
    }
    EXPECT_EQ(res->status, 200);
    if (contentType)
        *contentType = res->get_header_value("Content-Type");
    return res->body;
}

SimOptions Options(std::vector<StockSpec> stocks) {
    SimOptions o;
    o.port = 0;
    o.seed = 7;
    o.step = 1.5;  // one poll interval per request, independent of real time
    o.stocks = std::move(stocks);
    return o;
}

double Yuan(int cents) {
    return cents / 100.0;
}

// Every field the program reads, against the snapshot the server says it served.
void ExpectRecordMatches(const QuoteFields& f, const Snapshot& s) {
    const bool shanghai = s.symbol.rfind("sh", 0) == 0;
    ASSERT_EQ(f.size(), shanghai ? 34u : 33u);
    if (shanghai) {
        EXPECT_EQ(f[33], "");
    }
    EXPECT_EQ(f[0], s.name);
    const std::pair<int, int> prices[] = {{1, s.open},        {2, s.prevClose}, {3, s.last},
                                          {4, s.high},        {5, s.low},       {6, s.bid[0].price},
                                          {7, s.ask[0].price}};
    for (const auto& [field, cents] : prices) {
        EXPECT_DOUBLE_EQ(ToDouble(f[field]), Yuan(cents)) << "field " << field;
    }
    EXPECT_EQ(ToDouble(f[8]), static_cast<double>(s.volume));
    EXPECT_NEAR(ToDouble(f[9]), s.turnover / 1000.0, 1e-6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ToDouble(f[10 + 2 * i]), static_cast<double>(s.bid[i].volume)) << "bid " << i;
        EXPECT_DOUBLE_EQ(ToDouble(f[11 + 2 * i]), Yuan(s.bid[i].price)) << "bid " << i;
        EXPECT_EQ(ToDouble(f[20 + 2 * i]), static_cast<double>(s.ask[i].volume)) << "ask " << i;
        EXPECT_DOUBLE_EQ(ToDouble(f[21 + 2 * i]), Yuan(s.ask[i].price)) << "ask " << i;
    }
    EXPECT_EQ(f[30], s.date);
    EXPECT_EQ(f[31], s.time);
    EXPECT_EQ(f[32], "00");
    EXPECT_NO_THROW(FormatHM(f[31]));
}

struct RecordCase {
    const char* spec;
    const char* name;
};

class RecordForm : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordForm, PassesOurParserFieldByField) {
    const auto spec = ParseStockSpec(GetParam().spec);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->name, GetParam().name);
    SimServer server(Options({*spec}));
    for (int poll = 0; poll < 5; ++poll) {
        std::string contentType;
        const std::string body = Fetch(server, spec->symbol, &contentType);
        EXPECT_NE(contentType.find("charset=GBK"), std::string::npos);
        const auto snapshot = server.lastSnapshot(spec->symbol);
        ASSERT_TRUE(snapshot);
        const auto fields = ParseQuote(testing::GbkToUtf8(body));
        ASSERT_TRUE(fields);
        ExpectRecordMatches(*fields, *snapshot);
        EXPECT_NE(QuoteCaption(*fields).find(GetParam().name), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(SymbolsAndMarkets, RecordForm,
                         ::testing::Values(RecordCase{"sz002066", "瑞泰科技"},
                                           RecordCase{"sz000002", "万 科Ａ"},
                                           RecordCase{"sh600000", "浦发银行"},
                                           RecordCase{"sh688001:华兴 源创:39.50", "华兴 源创"},
                                           RecordCase{"sz300750", "宁德时代"},
                                           RecordCase{"sz000003", "模拟000003"}),
                         [](const auto& testCase) {
                             // The symbol, without the name and close a spec may carry.
                             const std::string_view spec = testCase.param.spec;
                             return std::string(spec.substr(0, spec.find(':')));
                         });

TEST(SimServer, OneStatementPerSymbolAndEmptyForUnknown) {
    SimServer server(Options(DefaultStocks()));
    const std::string body = testing::GbkToUtf8(Fetch(server, "sh600000,sz999999,sz000002"));
    const std::vector<std::string> statements = Split(body, '\n');
    ASSERT_EQ(statements.size(), 4u);  // three and the piece after the last line break
    EXPECT_EQ(statements[3], "");
    EXPECT_EQ(statements[0].rfind("var hq_str_sh600000=\"浦发银行,", 0), 0u);
    EXPECT_EQ(statements[1], "var hq_str_sz999999=\"\";");
    EXPECT_EQ(statements[2].rfind("var hq_str_sz000002=\"万 科Ａ,", 0), 0u);
    // Our parser reads only the first statement; each one parses on its own.
    ExpectRecordMatches(*ParseQuote(body), *server.lastSnapshot("sh600000"));
    ExpectRecordMatches(*ParseQuote(statements[2]), *server.lastSnapshot("sz000002"));
    EXPECT_FALSE(ParseQuote(statements[1]));

    // GET answers the same way.
    httplib::Client client("127.0.0.1", server.port());
    auto res = client.Get("/list=sz002066");
    ASSERT_TRUE(res);
    ExpectRecordMatches(*ParseQuote(testing::GbkToUtf8(res->body)),
                        *server.lastSnapshot("sz002066"));
}

TEST(SimServer, TruthLevelTotalsEqualServedVolumes) {
    SimServer server(Options({*ParseStockSpec("sz000002")}));
    httplib::Client client("127.0.0.1", server.port());
    auto none = client.Get("/truth/sz000002");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404);  // nothing served yet

    std::size_t ordersSeen = 0;
    for (int poll = 0; poll < 40; ++poll) {
        const auto fields = ParseQuote(testing::GbkToUtf8(Fetch(server, "sz000002")));
        ASSERT_TRUE(fields);
        auto res = client.Get("/truth/sz000002");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        const Json truth = Json::parse(res->body);
        EXPECT_EQ(truth.at("time").get<std::string>(), (*fields)[31]);
        EXPECT_EQ(truth.at("name").get<std::string>(), "万 科Ａ");
        for (const auto& [key, first] : {std::pair{"bid", 10}, std::pair{"ask", 20}}) {
            const Json& levels = truth.at(key);
            ASSERT_EQ(levels.size(), 5u);
            for (int i = 0; i < 5; ++i) {
                const Json& level = levels.at(static_cast<std::size_t>(i));
                double sum = 0;
                std::string previousArrival;
                for (const Json& order : level.at("orders")) {
                    sum += order.at("size").get<double>();
                    EXPECT_GT(order.at("size").get<double>(), 0);
                    // Front first: arrival times never go backwards along the queue.
                    EXPECT_LE(previousArrival, order.at("arrival").get<std::string>());
                    previousArrival = order.at("arrival").get<std::string>();
                }
                ordersSeen += level.at("orders").size();
                EXPECT_EQ(level.at("count").get<double>(), level.at("orders").size());
                EXPECT_EQ(sum, ToDouble((*fields)[first + 2 * i])) << key << " level " << i + 1;
                EXPECT_EQ(level.at("volume").get<double>(), sum);
                EXPECT_EQ(ToDouble(level.at("price").get<std::string>()), ToDouble((*fields)[first + 1 + 2 * i]));
            }
        }
    }
    EXPECT_GT(ordersSeen, 40u * 10u);  // the levels are made of many orders
}

// Checks of one snapshot that hold for any sound book.
void ExpectSoundBook(const Snapshot& s, const Market& m) {
    for (const auto* side : {&s.bid, &s.ask}) {
        bool ended = false;
        for (int i = 0; i < 5; ++i) {
            const ShownLevel& level = (*side)[i];
            if (level.price == 0) {
                ended = true;
                EXPECT_EQ(level.volume, 0);
                continue;
            }
            EXPECT_FALSE(ended) << "a level after an empty one";
            EXPECT_GE(level.price, m.limitDown());
            EXPECT_LE(level.price, m.limitUp());
            EXPECT_GT(level.volume, 0);
            EXPECT_EQ(level.volume % kLot, 0);
            long long sum = 0;
            for (const Order& o : level.orders) sum += o.shares;
            EXPECT_EQ(sum, level.volume);
            if (i > 0) {
                if (side == &s.bid) {
                    EXPECT_LT(level.price, (*side)[i - 1].price);
                } else {
                    EXPECT_GT(level.price, (*side)[i - 1].price);
                }
            }
        }
    }
    if (s.bid[0].price != 0 && s.ask[0].price != 0) {
        EXPECT_LT(s.bid[0].price, s.ask[0].price);
    }
    EXPECT_LE(s.low, s.last);
    EXPECT_LE(s.last, s.high);
}

TEST(Market, BookNeverCrossesAndLevelsStayStrictlyOrdered) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        for (const StockSpec& spec : DefaultStocks()) {
            Market m(spec, seed, std::chrono::sys_days{std::chrono::year{2024} / 3 / 15});
            long long volume = 0;
            // 3,000 polls of 1.5 s: the morning and into the afternoon.
            for (int poll = 0; poll < 3000; ++poll) {
                m.advanceBy(1.5);
                const Snapshot s = m.snapshot();
                ExpectSoundBook(s, m);
                EXPECT_GE(s.volume, volume);
                volume = s.volume;
                if (::testing::Test::HasFailure()) {
                    FAIL() << spec.symbol << " seed " << seed << " poll " << poll << " at "
                           << s.time;
                }
            }
        }
    }
}

TEST(Market, ClockSkipsLunchAndNextDayOpensAtTheLastPrice) {
    Market m(*ParseStockSpec("sz002066"), 3,
             std::chrono::sys_days{std::chrono::year{2024} / 3 / 15});
    EXPECT_EQ(m.snapshot().time, "09:30:00");
    EXPECT_EQ(m.snapshot().date, "2024-03-15");
    m.advanceBy(7200 - 0.5);
    EXPECT_EQ(m.snapshot().time, "11:29:59");
    m.advanceBy(1);
    EXPECT_EQ(m.snapshot().time, "13:00:00");
    m.advanceBy(7200 - 0.5);
    EXPECT_EQ(m.snapshot().time, "15:00:00");
    const int close = m.snapshot().last;
    m.advanceBy(1.5);
    const Snapshot next = m.snapshot();
    EXPECT_EQ(next.date, "2024-03-18");  // a Friday, then Monday
    EXPECT_EQ(next.time, "09:30:01");
    EXPECT_EQ(next.prevClose, close);
    EXPECT_EQ(m.limitUp(), (close * 110 + 50) / 100);
    EXPECT_EQ(m.limitDown(), (close * 90 + 50) / 100);
    ExpectSoundBook(next, m);
}

TEST(Market, LimitPricesAreTenPercentRoundedToTheCent) {
    const struct {
        const char* spec;
        int up, down;
    } cases[] = {{"sz000001:甲:10.05", 1106, 905},
                 {"sz000001:甲:7.14", 785, 643},
                 {"sz000001:甲:0.5", 55, 45}};
    for (const auto& c : cases) {
        const Market m(*ParseStockSpec(c.spec), 1, std::chrono::sys_days{});
        EXPECT_EQ(m.limitUp(), c.up) << c.spec;
        EXPECT_EQ(m.limitDown(), c.down) << c.spec;
    }
}

TEST(Market, SameSeedSameSessionAndTheBookMovesBetweenPolls) {
    const StockSpec spec = *ParseStockSpec("sh600000");
    const auto date = std::chrono::sys_days{std::chrono::year{2024} / 3 / 15};
    Market a(spec, 11, date), b(spec, 11, date), c(spec, 12, date);
    int moved = 0, differs = 0;
    std::string previous;
    for (int poll = 0; poll < 200; ++poll) {
        a.advanceBy(1.5);
        b.advanceBy(1.5);
        c.advanceBy(1.5);
        const std::string ra = RecordStatement(a.snapshot());
        EXPECT_EQ(ra, RecordStatement(b.snapshot()));
        EXPECT_EQ(TruthJson(a.snapshot()), TruthJson(b.snapshot()));
        differs += ra != RecordStatement(c.snapshot());
        // The time field changes every poll or two; compare the book part only.
        const std::string book = ra.substr(0, ra.find(",2024-"));
        moved += book != previous;
        previous = book;
    }
    EXPECT_GT(differs, 190);
    EXPECT_GT(moved, 150);  // several events fall between two polls
}

TEST(Market, RealisticQuotesArePublishedEveryThreeSecondsWithTheTakersOfTheVolume) {
    Market m(*ParseStockSpec("sz002066"), 5,
             std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}, 1800, RealisticMarket());
    int repeated = 0;
    std::string previous;
    for (int poll = 0; poll < 400; ++poll) {
        m.advanceBy(1.5);
        const Snapshot s = m.snapshot();
        ExpectSoundBook(s, m);
        // Every traded share was bought or sold by a taker, or matched in the opening auction.
        EXPECT_EQ(s.takerBought + s.takerSold + s.auctionVolume, s.volume);
        const std::string record = RecordStatement(s);
        repeated += record == previous;
        previous = record;
    }
    // Polled twice per publication: every other poll repeats the last quote.
    EXPECT_EQ(repeated, 200);
    EXPECT_GT(m.snapshot().takerBought, 0);
    EXPECT_GT(m.snapshot().takerSold, 0);
}

TEST(Market, ATrackedOrderJoinsTheBackOfItsQueueAndIsNeverCancelled) {
    Market m(*ParseStockSpec("sz002066"), 9,
             std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}, 1800, RealisticMarket());
    m.advanceBy(1.5);
    const Snapshot before = m.snapshot();
    const int price = before.bid[1].price;
    ASSERT_GT(price, 0);
    // Published quotes lag: compare with the book as it stands.
    const auto queue = m.book().top(BookSide::Bid, 5);
    long long standing = 0;
    for (const auto& [p, level] : queue) standing += p == price ? level->total : 0;
    ASSERT_TRUE(m.track({BookSide::Bid, price, 500}));
    EXPECT_FALSE(m.track({BookSide::Bid, price, 500}));  // one per market
    long long lastFilled = 0;
    bool sawAhead = false;
    for (int poll = 0; poll < 2000; ++poll) {
        m.advanceBy(1.5);
        const Snapshot s = m.snapshot();
        if (!s.tracked)
            continue;  // published before it joined
        if (!sawAhead) {
            EXPECT_EQ(s.tracked->ahead, standing - 0) << "it joined behind all that stood";
            sawAhead = true;
        }
        EXPECT_GE(s.tracked->filled, lastFilled);
        EXPECT_LE(s.tracked->filled, 500);
        if (s.tracked->filled > 0) {
            EXPECT_EQ(s.tracked->ahead, 0) << "fills reach it only from the front";
        }
        lastFilled = s.tracked->filled;
        // Its shares still resting are in the level at its price.
        for (const ShownLevel& level : s.bid) {
            if (level.price == price && s.tracked->filled < 500) {
                EXPECT_GE(level.volume, s.tracked->ahead + 500 - s.tracked->filled);
            }
        }
    }
    EXPECT_TRUE(sawAhead);
    const auto parsed = ParseTrackedOrder("ask:10.05:20:100");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->first.side, BookSide::Ask);
    EXPECT_EQ(parsed->first.price, 1005);
    EXPECT_EQ(parsed->first.shares, 2000);
    EXPECT_EQ(parsed->second, 100);
    for (const char* bad : {"", "bid:10.05:20", "buy:10.05:20:1", "bid:x:20:1", "bid:10.05:0:1",
                            "bid:10.05:20:0", "bid:10.05:-2:1", "bid:10.05:20:1:2"}) {
        EXPECT_FALSE(ParseTrackedOrder(bad)) << bad;
    }
}

TEST(StockSpec, ParsesSymbolNameAndPreviousClose) {
    const auto custom = ParseStockSpec("sh688001:华兴 源创:39.5");
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->symbol, "sh688001");
    EXPECT_EQ(custom->name, "华兴 源创");
    EXPECT_EQ(custom->prevClose, 3950);
    EXPECT_EQ(ParseStockSpec("sz000002")->name, "万 科Ａ");
    for (const char* bad : {"", "sz00206", "sx002066", "sz002066:", "sz002066:甲:1.234",
                            "sz002066:甲:0", "sz002066:甲:x", "sz002066:a:1:2"}) {
        EXPECT_FALSE(ParseStockSpec(bad)) << bad;
    }
}

TEST(SimServer, FollowsRealTimeAtTheGivenSpeed) {
    SimOptions o = Options({*ParseStockSpec("sz002066")});
    o.step.reset();
    o.speed = 1000;
    SimServer server(o);
    Fetch(server, "sz002066");
    const double first = server.lastSnapshot("sz002066")->clock;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Fetch(server, "sz002066");
    // 60 ms of real time are at least 60 simulated seconds (the quote served is the one last
    // published, up to one publication interval before).
    EXPECT_GE(server.lastSnapshot("sz002066")->clock - first, 60.0 - o.market.publishSeconds);
}

class TempFile final {
public:
    explicit TempFile(const std::string& tag)
        : path_(::testing::TempDir() + "duvanto_" + tag + "_" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this))) {
        std::remove(path_.c_str());
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(Replay, ServesRecordedBytesUnchangedInOrderThenRepeatsTheLast) {
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    const std::vector<RecordedAnswer> recorded = {
        {"2024-03-15T09:30:01.000", 200, "application/javascript; charset=GBK",
         testing::SampleStatementGbk(testing::SampleQuote{})},
        {"2024-03-15T09:30:02.500", 200, "text/plain", "line\r\nbreaks\n\n" + allBytes},
        {"2024-03-15T09:30:04.000", 503, "", "<html>busy</html>"},
    };
    TempFile file("replay");
    for (const auto& a : recorded) ASSERT_TRUE(AppendAnswer(file.path(), a));
    const auto read = ReadAnswers(file.path());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*read)[i].body, recorded[i].body);
        EXPECT_EQ((*read)[i].status, recorded[i].status);
        EXPECT_EQ((*read)[i].contentType, recorded[i].contentType);
        EXPECT_EQ((*read)[i].localTime, recorded[i].localTime);
    }

    SimOptions o = Options(DefaultStocks());
    o.answers = *read;
    SimServer server(o);
    httplib::Client client("127.0.0.1", server.port());
    for (std::size_t i = 0; i < 5; ++i) {
        const RecordedAnswer& expected = recorded[std::min<std::size_t>(i, 2)];
        auto res = i % 2 ? client.Get("/list=sz002066")
                         : client.Post("/list=sh600000", "", "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, expected.body) << "answer " << i;
        EXPECT_EQ(res->status, expected.status);
        if (!expected.contentType.empty()) {
            EXPECT_EQ(res->get_header_value("Content-Type"), expected.contentType);
        }
    }
}

TEST(Replay, RejectsFilesThatAreNotRecordsOrCutShort) {
    TempFile file("broken");
    ASSERT_TRUE(AppendAnswer(file.path(), {"t", 200, "text/plain", "0123456789"}));
    std::string whole;
    {
        std::ifstream in(file.path(), std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_TRUE(ReadAnswers(file.path()));
    const std::string cases[] = {
        whole.substr(0, whole.size() - 3),        // body cut short
        whole.substr(0, whole.size() - 1),        // closing line break missing
        "not a record\n",                         // wrong first line
        std::string(kRecordMagic) + "@ t 200\n",  // header without a length
        std::string(kRecordMagic) + "@ t 200 99999999999999999999 x\n",
    };
    for (const std::string& content : cases) {
        std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << content;
        std::string error;
        EXPECT_FALSE(ReadAnswers(file.path(), &error)) << content;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(ReadAnswers(file.path() + ".missing"));
}

}  // namespace
}  // namespace duvanto::sim
