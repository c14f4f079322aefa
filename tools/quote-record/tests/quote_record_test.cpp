#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <sstream>

#include "core/RecordFile.h"
#include "tools/quote-record/Recorder.h"
#include "tools/quote-sim/SimServer.h"
#include "tools/test-server/ScriptedServer.h"

namespace duvanto::sim {
namespace {

using testing::ScriptedResponse;
using testing::ScriptedServer;

TEST(Recorder, AppendsEachAnswerAsReceivedAndReplayServesItBack) {
    ScriptedServer service;
    const std::string record = testing::SampleStatementGbk(testing::SampleQuote{});
    std::string binary = "a\r\nb\n\n";
    for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
    service.enqueue(ScriptedResponse::record(record));
    ScriptedResponse busy = ScriptedResponse::record("<html>busy</html>");
    busy.status = 503;
    busy.contentType = "text/html";
    service.enqueue(busy);
    service.enqueue(ScriptedResponse::fault(ScriptedResponse::Kind::ResetMidBody, record));
    ScriptedResponse raw = ScriptedResponse::record(binary);
    raw.contentType = "application/octet-stream";
    service.enqueue(raw);

    const std::string out = ::testing::TempDir() + "duvanto_recorder_test.rec";
    std::remove(out.c_str());
    RecorderOptions options;
    options.url = service.base() + "sz002066";
    options.out = out;
    options.polls = 4;
    options.interval = std::chrono::milliseconds(20);
    options.headers = {{"Referer", "http://example.invalid/"}};
    std::ostringstream log;
    const auto summary = RecordPolls(options, log);
    ASSERT_TRUE(summary) << log.str();
    EXPECT_EQ(summary->recorded, 3);
    EXPECT_EQ(summary->failed, 1);  // the reset exchange
    EXPECT_NE(log.str().find("poll 3"), std::string::npos);

    // Asked the way the program asks.
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/list=sz002066");
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(r.header("accept-language"), "zh-cn");
        EXPECT_EQ(r.header("accept"), "text/html");
        EXPECT_EQ(r.header("content-type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(r.header("referer"), "http://example.invalid/");
    }

    const auto answers = ReadAnswers(out);
    ASSERT_TRUE(answers);
    ASSERT_EQ(answers->size(), 3u);
    EXPECT_EQ((*answers)[0].body, record);
    EXPECT_EQ((*answers)[0].contentType, "application/javascript; charset=GBK");
    EXPECT_EQ((*answers)[1].status, 503);
    EXPECT_EQ((*answers)[1].body, "<html>busy</html>");
    EXPECT_EQ((*answers)[2].body, binary);
    EXPECT_EQ((*answers)[0].localTime.size(), 23u);  // YYYY-MM-DDTHH:MM:SS.mmm

    SimOptions replay;
    replay.port = 0;
    replay.answers = *answers;
    SimServer sim(replay);
    httplib::Client client("127.0.0.1", sim.port());
    for (const auto& expected : *answers) {
        auto res = client.Post("/list=sz002066", "", "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, expected.body);
        EXPECT_EQ(res->status, expected.status);
        EXPECT_EQ(res->get_header_value("Content-Type"), expected.contentType);
    }

    // A second run appends after what is there.
    service.setDefault(ScriptedResponse::record("later"));
    options.polls = 1;
    ASSERT_TRUE(RecordPolls(options, log));
    const auto more = ReadAnswers(out);
    ASSERT_TRUE(more);
    ASSERT_EQ(more->size(), 4u);
    EXPECT_EQ(more->back().body, "later");
    std::remove(out.c_str());
}

TEST(Recorder, RefusesUnusableAddressesAndPollCounts) {
    std::ostringstream log;
    RecorderOptions options;
    options.out = ::testing::TempDir() + "duvanto_recorder_unused.rec";
    options.url = "ftp://127.0.0.1/list=sz002066";
    EXPECT_FALSE(RecordPolls(options, log));
    options.url = "http://127.0.0.1:1/list=sz002066";
    options.polls = 0;
    EXPECT_FALSE(RecordPolls(options, log));
}

TEST(SplitUrl, SeparatesServerFromPath) {
    const struct {
        const char* url;
        const char* server;
        const char* path;
    } good[] = {
        {"http://hq.sinajs.cn/list=sz002066", "http://hq.sinajs.cn", "/list=sz002066"},
        {"http://127.0.0.1:8080/list=sh600000,sz000002", "http://127.0.0.1:8080",
         "/list=sh600000,sz000002"},
        {"https://example.com", "https://example.com", "/"},
    };
    for (const auto& c : good) {
        const auto parts = SplitUrl(c.url);
        ASSERT_TRUE(parts) << c.url;
        EXPECT_EQ(parts->first, c.server);
        EXPECT_EQ(parts->second, c.path);
    }
    for (const char* bad : {"", "hq.sinajs.cn/list=", "ftp://x/", "http:///list="}) {
        EXPECT_FALSE(SplitUrl(bad)) << bad;
    }
}

}  // namespace
}  // namespace duvanto::sim
