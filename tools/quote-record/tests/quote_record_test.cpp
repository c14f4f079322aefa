#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <sstream>

#include "core/QuoteRequest.h"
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
    options.headers = {{"referer", "http://example.invalid/"}};  // in place of the window's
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

TEST(Recorder, SendsTheWindowsOwnRequestUnlessToldOtherwise) {
    RecorderOptions options;
    options.serviceBase = "http://127.0.0.1:8080/list=";
    options.symbol = "sz002066";
    const QuoteRequest window = ComposeQuoteRequest(options.serviceBase, options.symbol);
    const QuoteRequest sent = RecorderRequest(options);
    EXPECT_EQ(sent.method, window.method);
    EXPECT_EQ(sent.url, window.url);
    EXPECT_EQ(sent.headers, window.headers);  // the Referer the service requires included
    EXPECT_EQ(sent.body, "");

    // A whole address is asked as the window would ask it; --get and --header change only what
    // they name.
    options.url = "http://127.0.0.1:9/list=sh600000";
    options.post = false;
    options.headers = {{"REFERER", "http://example.invalid/"}, {"x-extra", "1"}};
    const QuoteRequest changed = RecorderRequest(options);
    EXPECT_EQ(changed.url, options.url);
    EXPECT_EQ(changed.method, "GET");
    ASSERT_EQ(changed.headers.size(), window.headers.size() + 1);
    for (std::size_t i = 0; i < window.headers.size(); ++i) {
        EXPECT_EQ(changed.headers[i].first, window.headers[i].first);
        EXPECT_EQ(changed.headers[i].second, window.headers[i].first == "Referer"
                                                 ? "http://example.invalid/"
                                                 : window.headers[i].second);
    }
    EXPECT_EQ(changed.headers.back(), (std::pair<std::string, std::string>{"x-extra", "1"}));
}

TEST(Recorder, RefusesAFileThatIsNotARecordingAsTheWindowDoes) {
    ScriptedServer service;
    service.setDefault(ScriptedResponse::record(testing::SampleStatementGbk({})));
    const std::string out = ::testing::TempDir() + "duvanto_recorder_notes.txt";
    {
        std::FILE* f = std::fopen(out.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("my notes\n", f);
        std::fclose(f);
    }
    RecorderOptions options;
    options.url = service.base() + "sz002066";
    options.out = out;
    options.polls = 1;
    std::ostringstream log;
    EXPECT_FALSE(RecordPolls(options, log));
    EXPECT_NE(log.str().find("not a duvanto-record file"), std::string::npos) << log.str();
    EXPECT_EQ(service.requestCount(), 0u);  // refused before asking
    RecordWriter window;
    EXPECT_FALSE(window.open(out));  // the window's recording refuses it alike
    std::string kept(64, '\0');
    std::FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    kept.resize(std::fread(kept.data(), 1, kept.size(), f));
    std::fclose(f);
    EXPECT_EQ(kept, "my notes\n");
    std::remove(out.c_str());
}

// A recording with one damaged answer among 400, continued: every other answer stays, and
// the recorder says what it found; one whose end is damaged is left alone and recorded beside.
TEST(Recorder, ContinuesADamagedRecordingWithoutCuttingItAndSaysWhatItFound) {
    ScriptedServer service;
    service.setDefault(ScriptedResponse::record("later"));
    std::string day = kRecordMagic;
    std::size_t fiftieth = 0;
    for (int i = 0; i < 400; ++i) {
        if (i == 49) fiftieth = day.size();
        day += FormatAnswer({"2026-12-22T10:00:00.000", 200, "text/plain", "answer " + std::to_string(i)});
    }
    std::string middle = day;
    middle[fiftieth] = 'A';
    std::string end = day;
    end[end.rfind("\n@ ") + 1] = '#';
    const std::string out = ::testing::TempDir() + "duvanto_recorder_damaged.duvrec";
    const std::string beside = ::testing::TempDir() + "duvanto_recorder_damaged-2.duvrec";
    const struct {
        const char* what;
        std::string bytes;
        std::string written;  // the file the answers went to
        std::string said;
        std::size_t answers;  // in the file written, after
    } cases[] = {
        {"damage in the middle", middle, out, "1 damaged stretch", 400},
        {"a damaged end", end, beside, "recording to " + beside, 1},
    };
    for (const auto& c : cases) {
        std::remove(beside.c_str());
        {
            std::FILE* f = std::fopen(out.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::fclose(f);
        }
        RecorderOptions options;
        options.url = service.base() + "sz002066";
        options.out = out;
        options.polls = 1;
        std::ostringstream log;
        const auto summary = RecordPolls(options, log);
        ASSERT_TRUE(summary) << c.what << ": " << log.str();
        EXPECT_EQ(summary->path, c.written) << c.what;
        EXPECT_NE(log.str().find(c.said), std::string::npos) << c.what << ": " << log.str();
        RecordReader reader;
        ASSERT_TRUE(reader.open(c.written)) << c.what;
        RecordedAnswer a;
        std::size_t count = 0;
        while (reader.next(a)) ++count;
        EXPECT_EQ(count, c.answers) << c.what;
        EXPECT_EQ(a.body, "later") << c.what;
        // The damaged file still holds every byte it held.
        std::string kept(c.bytes.size(), '\0');
        std::FILE* f = std::fopen(out.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        kept.resize(std::fread(kept.data(), 1, kept.size(), f));
        std::fclose(f);
        EXPECT_EQ(kept, c.bytes) << c.what;
    }
    std::remove(out.c_str());
    std::remove(beside.c_str());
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
