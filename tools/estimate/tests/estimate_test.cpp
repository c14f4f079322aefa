// duvanto-estimate run as a program on files written here: its columns against the refresh
// logic run directly, its exact line form, and its answer to files it cannot read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Convert.h"
#include "core/MyOrders.h"
#include "core/OuterInnerVolume.h"
#include "core/QuoteParser.h"
#include "core/QuoteSnapshot.h"
#include "core/RecordFile.h"
#include "core/RuntimeError.h"
#include "core/Value.h"
#include "tests/support/NullCells.h"
#include "tools/quote-sim/Market.h"
#include "tools/quote-sim/SimRecord.h"
#include "tools/test-server/ScriptedServer.h"
#include "panels/QuoteSession.h"

namespace duvanto {
namespace {

using Json = nlohmann::json;

struct ToolRun {
    int exitCode = -1;
    std::vector<std::string> lines;
    std::string errors;
};

// A file of this test process alone: CTest runs each test case as a process of its own, in
// parallel, and other builds may run the same tests at the same time.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

ToolRun RunCommand(const std::string& commandLine) {
    const std::string errPath = TempPath("duvanto_estimate_stderr.txt");
    const std::string command = commandLine + " 2>'" + errPath + "' </dev/null";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::string out;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    std::ifstream err(errPath);
    run.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
}

ToolRun RunTool(const std::string& path, const std::string& options = "") {
    return RunCommand(std::string(DUVANTO_ESTIMATE_BINARY) + " " + options + " '" + path + "'");
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::vector<long long> Sizes(const Json& list) {
    std::vector<long long> out;
    for (const Json& item : list) out.push_back(item.get<long long>());
    return out;
}

// A recorded session: simulated polls as the service sends them (GBK), with one error page.
struct Recording {
    std::vector<std::string> utf8;  // the answers as the fetcher hands them on
    std::string file;
    std::size_t faultyPoll = 0;  // 1-based
};

// The classic busy market: every queue of it is seen from the open, so an order placed at the
// second bid reaches the front within the session.
Recording RecordSession(int polls) {
    Recording r;
    sim::Market market(*sim::ParseStockSpec("sz002066"), 7,
                       std::chrono::sys_days{std::chrono::year{2024} / 3 / 15}, 1800,
                       *sim::RegimeParams("classic-busy"));
    r.file = duvanto::kRecordMagic;
    r.faultyPoll = static_cast<std::size_t>(polls / 2);
    for (int k = 1; k <= polls; ++k) {
        market.advanceBy(1.5);
        duvanto::RecordedAnswer a{"2024-03-15T10:00:00.000", 200,
                                  "application/javascript; charset=GBK", ""};
        std::string text = sim::RecordStatement(market.snapshot());
        if (static_cast<std::size_t>(k) == r.faultyPoll) {
            a.status = 502;
            a.contentType = "text/html; charset=GBK";
            text = "<html><body>网关错误</body></html>\n";
        }
        a.body = testing::Utf8ToGbk(text);
        r.utf8.push_back(text);
        r.file += duvanto::FormatAnswer(a);
    }
    return r;
}

TEST(EstimateTool, ColumnsAreTheRefreshLogicsQueuesOverARecordedSession) {
    const Recording rec = RecordSession(400);
    const ToolRun run = RunTool(WriteFile("duvanto_estimate_session.rec", rec.file));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), rec.utf8.size());

    testing::NullCells cells;
    QuoteSession session;
    session.Load(cells);
    Json previous;
    std::size_t levelsCompared = 0;
    std::ptrdiff_t madeUpSeen = 0, seenSeen = 0;  // orders of either kind the lines carried
    for (std::size_t poll = 1; poll <= rec.utf8.size(); ++poll) {
        bool ok = false;
        try {
            ok = session.processResponse(rec.utf8[poll - 1], cells);
        } catch (const RuntimeError&) {
        }
        const Json line = Json::parse(run.lines[poll - 1]);
        ASSERT_EQ(std::llround(line.at("poll").get<double>()), static_cast<long long>(poll));
        ASSERT_EQ(line.at("ok").get<bool>(), ok) << "poll " << poll;
        if (poll == rec.faultyPoll) {
            // The levels as they stand: those of the last completed refresh.
            EXPECT_FALSE(ok);
            EXPECT_EQ(run.lines[poll - 1].substr(run.lines[poll - 1].find("\"bid\"")),
                      run.lines[poll - 2].substr(run.lines[poll - 2].find("\"bid\"")));
            continue;
        }
        ASSERT_TRUE(ok) << "poll " << poll;
        for (const bool bid : {true, false}) {
            const Json& levels = line.at(bid ? "bid" : "ask");
            ASSERT_EQ(levels.size(), 5u);
            const SideQueues& side = bid ? session.bid : session.ask;
            const LevelArray& prices = bid ? session.book.BidPrice : session.book.AskPrice;
            for (int level = 1; level <= 5; ++level) {
                const Json& shown = levels.at(static_cast<std::size_t>(level - 1));
                EXPECT_EQ(ToSingle(shown.at("price").get<std::string>()), prices[static_cast<std::size_t>(level)]);
                // The queue panel's slot for this level's price.
                std::vector<long long> expected;
                bool found = false;
                for (int j = 1; j <= 5 && !found; ++j) {
                    if (side.SlotPrice[static_cast<std::size_t>(j)] !=
                        prices[static_cast<std::size_t>(level)])
                        continue;
                    found = true;
                    const FIFOStack& q = *side.Queues[static_cast<std::size_t>(j)];
                    for (int16_t k = 1; k <= q.Count(); ++k)
                        expected.push_back(std::llround(ValueToDouble(q.Item(k))));
                }
                if (found) {
                    EXPECT_EQ(Sizes(shown.at("specified")), expected)
                        << "poll " << poll << " level " << level;
                    ++levelsCompared;
                } else {
                    EXPECT_TRUE(shown.at("specified").is_null());
                }
                const OrderRun* run2 =
                    session.tradeAware().queueAt(bid ? BookSide::Bid : BookSide::Ask, level);
                ASSERT_NE(run2, nullptr);
                std::vector<long long> trade;
                std::vector<bool> madeUp;
                for (const int64_t s : run2->sizes()) trade.push_back(s);
                for (int k = 0; k < run2->count(); ++k) madeUp.push_back(run2->madeUp(k));
                EXPECT_EQ(Sizes(shown.at("trade_aware")), trade);
                EXPECT_EQ(shown.at("made_up").get<std::vector<bool>>(), madeUp);
                madeUpSeen += std::count(madeUp.begin(), madeUp.end(), true);
                seenSeen += std::count(madeUp.begin(), madeUp.end(), false);
            }
        }
    }
    EXPECT_GT(levelsCompared, 3000u);
    EXPECT_GT(madeUpSeen, 0) << "a session started mid-day makes up the queues it finds";
    EXPECT_GT(seenSeen, 0);
    session.Unload();
}

TEST(EstimateTool, WritesOneLineOfTheDocumentedFormPerAnswer) {
    testing::SampleQuote q;
    q.time = "09:30:03";
    const std::string text = "# a comment\n\n" + testing::SampleStatementUtf8(q) + "not a record\n";
    const ToolRun run = RunTool(WriteFile("duvanto_estimate_lines.txt", text));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 2u);
    const std::string& first = run.lines[0];
    EXPECT_EQ(first.substr(0, first.find(", \"bid\"")),
              "{\"poll\": 1, \"ok\": true, \"time\": \"09:30:03\"");
    const std::string level1 =
        "\"bid\": [{\"level\": 1, \"price\": \"" + testing::FormatMilli(q.bidPrice[0]) +
        "\", \"volume\": " + std::to_string(q.bidVolume[0]) + ", \"specified\": [" +
        std::to_string(q.bidVolume[0]) + "], \"trade_aware\": [" + std::to_string(q.bidVolume[0]) +
        "], \"made_up\": [true]}, {\"level\": 2";
    EXPECT_NE(first.find(level1), std::string::npos) << first;
    const Json second = Json::parse(run.lines[1]);
    EXPECT_FALSE(second.at("ok").get<bool>());
    EXPECT_TRUE(second.at("time").is_null());
    EXPECT_EQ(second.at("bid").size(), 5u);
}

struct BadFile {
    const char* what;
    std::string bytes;
    const char* message;
};

TEST(EstimateTool, AFileItCannotReadGivesAClearMessageAndExitCode2) {
    const std::string block =
        duvanto::FormatAnswer({"2024-03-15T10:00:00.000", 200, "text/plain", "abc"});
    const std::vector<BadFile> cases = {
        {"cut_short", std::string(duvanto::kRecordMagic) + block.substr(0, block.size() - 2),
         "answer 1 cut short"},
        {"bad_header", std::string(duvanto::kRecordMagic) + "# 2024 200 3\nabc\n",
         "bad header line"},
        {"not_utf8", "var hq_str_sz002066=\"\xc8\xf0\xcc\xa9\";\n", "neither"},
        {"empty", "\n# nothing\n", "holds no answers"},
    };
    for (const BadFile& c : cases) {
        const ToolRun run = RunTool(WriteFile(std::string("duvanto_estimate_") + c.what, c.bytes));
        EXPECT_EQ(run.exitCode, 2) << c.what;
        EXPECT_TRUE(run.lines.empty()) << c.what;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
    }
    const ToolRun missing = RunTool(::testing::TempDir() + "duvanto_estimate_no_such_file");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.errors.find("cannot be read"), std::string::npos);
}

// Both tools that read a recording, on files that are no recording or lie about their lengths:
// exit status 2 and a message, in bounded memory and time, never an abort or a wait.
TEST(EstimateTool, BothToolsRefuseHostileFilesWithAMessageAndExitCode2) {
    const std::string magic = kRecordMagic;
    const std::string fifo = TempPath("duvanto_tools_fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = TempPath("duvanto_tools_folder");
    ::mkdir(folder.c_str(), 0700);
    const std::string loop = TempPath("duvanto_tools_loop");
    std::remove(loop.c_str());
    std::remove((loop + "b").c_str());
    ASSERT_EQ(::symlink((loop + "b").c_str(), loop.c_str()), 0);
    ASSERT_EQ(::symlink(loop.c_str(), (loop + "b").c_str()), 0);
    const struct {
        const char* what;
        std::string path;
        const char* message;
    } cases[] = {
        {"a 67-byte file claiming 2000000000 bytes",
         WriteFile("duvanto_tools_claim", magic + "@ 2024-03-15T10:00:00.000 200 2000000000 x\nabcdef\n"),
         "claims 2000000000 bytes"},
        {"a claim of 99999999999999",
         WriteFile("duvanto_tools_claim14", magic + "@ 2024-03-15T10:00:00.000 200 99999999999999 x\nabc\n"),
         "claims 99999999999999 bytes"},
        {"a claim of 2^64-1",
         WriteFile("duvanto_tools_claim64",
                   magic + "@ 2024-03-15T10:00:00.000 200 18446744073709551615 x\nabc\n"),
         "claims 18446744073709551615 bytes"},
        {"a folder", folder, "folder"},
        {"/dev/zero", "/dev/zero", "not a regular file"},
        {"a pipe no one writes", fifo, "not a regular file"},
        {"a symlink loop", loop, "loop of symbolic links"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ToolRun run = RunTool(c.path);
        EXPECT_EQ(run.exitCode, 2) << c.what << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
        const ToolRun sim = RunCommand(std::string(DUVANTO_QUOTE_SIM_BINARY) + " --port 0 --replay '" +
                                       c.path + "'");
        EXPECT_EQ(sim.exitCode, 2) << c.what << ": " << sim.errors;
        EXPECT_NE(sim.errors.find(c.message), std::string::npos) << c.what << ": " << sim.errors;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.what;
    }
    // An answer per line, of which one line is endless.
    const std::string longLine = WriteFile("duvanto_tools_long", std::string(3 << 20, 'x'));
    const ToolRun run = RunTool(longLine);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("line 1 is longer than 1048576 bytes"), std::string::npos) << run.errors;
    const ToolRun sim = RunCommand(std::string(DUVANTO_QUOTE_SIM_BINARY) + " --port 0 --script '" +
                                   longLine + "'");
    EXPECT_EQ(sim.exitCode, 2);
    EXPECT_NE(sim.errors.find("line 1 is longer than 1048576 bytes"), std::string::npos) << sim.errors;
    for (const std::string& p : {fifo, folder, loop, loop + "b", longLine}) std::remove(p.c_str());
}

// The taker sides and the user's order as the tool writes them, against the same core features
// fed the refresh logic's records directly.
TEST(EstimateTool, ActiveBuyAndSellAndMyOrderAreTheCoreFeaturesOverTheSession) {
    const Recording rec = RecordSession(400);
    const std::string path = WriteFile("duvanto_estimate_order.rec", rec.file);
    const ToolRun plain = RunTool(path);
    ASSERT_EQ(plain.exitCode, 0) << plain.errors;
    constexpr std::size_t kPoll = 120;
    const std::string price = Json::parse(plain.lines[kPoll - 1]).at("bid").at(1).at("price").get<std::string>();
    const ToolRun run = RunTool(path, "--my-order bid:" + price + ":5:" + std::to_string(kPoll));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), rec.utf8.size());

    testing::NullCells cells;
    QuoteSession session;
    session.Load(cells);
    OuterInnerVolume volume;
    MyOrders orders;
    std::optional<int> id;
    QuoteSnapshot snapshot;
    long long lastBuy = 0, lastSell = 0;
    bool reachedTheFront = false;
    for (std::size_t poll = 1; poll <= rec.utf8.size(); ++poll) {
        bool ok = false;
        try {
            ok = session.processResponse(rec.utf8[poll - 1], cells);
        } catch (const RuntimeError&) {
        }
        if (ok && FillSnapshot(*ParseQuote(rec.utf8[poll - 1]), {}, snapshot)) {
            volume.update(snapshot);
            orders.update(snapshot);
        }
        const Json line = Json::parse(run.lines[poll - 1]);
        const long long buy = std::llround(line.at("active_buy").get<double>());
        const long long sell = std::llround(line.at("active_sell").get<double>());
        EXPECT_EQ(buy, volume.activeBuy()) << "poll " << poll;
        EXPECT_EQ(sell, volume.activeSell()) << "poll " << poll;
        EXPECT_GE(buy, lastBuy);
        EXPECT_GE(sell, lastSell);
        lastBuy = buy;
        lastSell = sell;
        const bool carries = run.lines[poll - 1].find("\"my_order\"") != std::string::npos;
        EXPECT_EQ(carries, poll > kPoll) << "poll " << poll;
        if (carries) {
            const MyOrder& o = *orders.find(*id);
            EXPECT_EQ(std::llround(line.at("my_order").at("ahead").get<double>()), o.aheadShares());
            EXPECT_EQ(std::llround(line.at("my_order").at("filled").get<double>()), o.filled);
            reachedTheFront = reachedTheFront || o.aheadShares() == 0;
        }
        if (poll == kPoll)
            id = orders.place({BookSide::Bid, *ReadThousandths(price), 500, true});
    }
    // The session is busy: the level-2 bid reaches the front, and both sides traded.
    EXPECT_TRUE(reachedTheFront);
    EXPECT_GT(lastBuy, 0);
    EXPECT_GT(lastSell, 0);
    session.Unload();
}

TEST(EstimateTool, AMalformedMyOrderIsAMessageAndExitCode2) {
    testing::SampleQuote q;
    const std::string path = WriteFile("duvanto_estimate_opts.txt", testing::SampleStatementUtf8(q));
    struct Bad {
        const char* options;
        const char* message;
    };
    const std::vector<Bad> cases = {
        {"--my-order buy:10.00:5:1", "SIDE must be bid or ask"},
        {"--my-order bid:10.00:5", "expected SIDE:PRICE:LOTS:POLL"},
        {"--my-order bid:10.00:5:1:2", "expected SIDE:PRICE:LOTS:POLL"},
        {"--my-order bid:ten:5:1", "PRICE must be"},
        {"--my-order bid:-1.00:5:1", "PRICE must be"},
        {"--my-order bid:10.00:0:1", "LOTS must be"},
        {"--my-order bid:10.00:1.5:1", "LOTS must be"},
        {"--my-order bid:10.00:5:0", "POLL must be"},
        {"--my-order bid:10.00:5:x", "POLL must be"},
        // The option takes the next word whatever it is: here the file.
        {"--my-order", "expected SIDE:PRICE:LOTS:POLL"},
        {"--my-order bid:10.00:5:1 --my-order ask:10.00:5:1", "given twice"},
        {"--frobnicate", "usage:"},
    };
    for (const Bad& c : cases) {
        const ToolRun run = RunTool(path, c.options);
        EXPECT_EQ(run.exitCode, 2) << c.options;
        EXPECT_TRUE(run.lines.empty()) << c.options;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.options << ": " << run.errors;
    }
    // The option's well-formed spellings.
    for (const char* good : {"--my-order ask:10.010:3:1", "--my-order=bid:9.99:1:1"}) {
        const ToolRun run = RunTool(path, good);
        EXPECT_EQ(run.exitCode, 0) << good << ": " << run.errors;
    }
}

}  // namespace
}  // namespace duvanto
