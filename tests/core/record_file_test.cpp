#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/RecordFile.h"

namespace duvanto {
namespace {

std::string TempPath(const std::string& name) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("duvanto-record-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove(path);
    return path.string();
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RecordWriter, AppendsAnswersThatTheReaderGivesBackByteForByte) {
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    const RecordedAnswer first{"2026-12-22T09:30:01.250", 200,
                               "application/javascript; charset=GBK",
                               "var hq_str_sz002066=\"x\";\n"};
    const RecordedAnswer second{"2026-12-22T09:30:02.750", 503, "", "\r\n@ 1 2 3\n" + allBytes};
    const std::string path = TempPath("roundtrip");
    {
        RecordWriter writer;
        ASSERT_TRUE(writer.open(path)) << writer.error();
        ASSERT_TRUE(writer.append(first));
        ASSERT_TRUE(writer.close());
    }
    {
        // A second session continues the file: no second first line.
        RecordWriter writer;
        ASSERT_TRUE(writer.open(path)) << writer.error();
        ASSERT_TRUE(writer.append(second));
        EXPECT_EQ(writer.written(), 1);
    }
    const std::string data = Contents(path);
    EXPECT_EQ(data.rfind(kRecordMagic), 0u);
    std::string error;
    const auto answers = ReadAnswers(path, &error);
    ASSERT_TRUE(answers) << error;
    ASSERT_EQ(answers->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const RecordedAnswer& expected = i == 0 ? first : second;
        EXPECT_EQ((*answers)[i].localTime, expected.localTime);
        EXPECT_EQ((*answers)[i].status, expected.status);
        EXPECT_EQ((*answers)[i].contentType, expected.contentType);
        EXPECT_EQ((*answers)[i].body, expected.body);
    }
    // The one-shot append of the command-line recorder writes the same format.
    ASSERT_TRUE(AppendAnswer(path, first));
    ASSERT_EQ(ReadAnswers(path)->size(), 3u);
    std::filesystem::remove(path);
}

TEST(RecordWriter, RefusesToAppendToAFileThatIsNotARecord) {
    const std::string path = TempPath("foreign");
    std::ofstream(path) << "some notes\n";
    RecordWriter writer;
    EXPECT_FALSE(writer.open(path));
    EXPECT_NE(writer.error().find("not a duvanto-record file"), std::string::npos);
    EXPECT_FALSE(writer.append({"t", 200, "", "x"}));
    // The one-shot append is the same writer: it refuses the file as well.
    EXPECT_FALSE(AppendAnswer(path, {"t", 200, "", "x"}));
    EXPECT_EQ(Contents(path), "some notes\n");
    std::filesystem::remove(path);
}

TEST(RecordWriter, AFullDiskFailsTheWriteAndStopsAllFurtherWriting) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    RecordWriter writer;
    ASSERT_TRUE(writer.open("/dev/full")) << writer.error();
    EXPECT_TRUE(writer.append({"2026-12-22T09:30:01.000", 200, "text/plain", "x"}));
    EXPECT_FALSE(writer.flush());  // the buffer meets the full device
    EXPECT_TRUE(writer.failed());
    EXPECT_NE(writer.error().find("/dev/full"), std::string::npos) << writer.error();
    EXPECT_FALSE(writer.append({"2026-12-22T09:30:02.000", 200, "text/plain", "y"}));
    EXPECT_FALSE(writer.close());
}

TEST(RecordWriter, AFolderThatCannotBeWrittenFailsTheOpen) {
    // A folder that cannot exist, whoever runs the test: its parent is a plain file.
    const std::string plain = TempPath("plain");
    std::ofstream(plain) << "x";
    RecordWriter writer;
    EXPECT_FALSE(writer.open(plain + "/x.duvrec"));
    std::filesystem::remove(plain);
    EXPECT_FALSE(writer.error().empty());
    EXPECT_FALSE(writer.isOpen());
}

TEST(ParseAnswers, NamesWhatIsWrongWithADamagedRecording) {
    const std::string good = std::string(kRecordMagic) + FormatAnswer({"t", 200, "x", "abc"});
    ASSERT_TRUE(ParseAnswers(good));
    struct Case {
        std::string data;
        std::string reason;
    };
    const Case cases[] = {
        {good.substr(0, good.size() - 2), "answer 1 cut short"},
        {good + "@ t 200", "header line cut short"},
        {good + "garbage line\n", "bad header line"},
        {"duvanto-record 2\n", "not a duvanto-record file"},
        {"", "not a duvanto-record file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseAnswers(c.data, &error)) << c.data;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(MillisecondsOfDay, ReadsTheRecordedLocalTime) {
    EXPECT_EQ(MillisecondsOfDay("2026-12-22T09:30:01.250"),
              ((9 * 60 + 30) * 60 + 1) * 1000LL + 250);
    EXPECT_EQ(MillisecondsOfDay("2026-12-22T00:00:00.000"), 0);
    for (const char* bad : {"", "2026-12-22 09:30:01.250", "2026-12-22T24:00:00.000",
                            "2026-12-22T09:3x:01.250", "09:30:01"}) {
        EXPECT_FALSE(MillisecondsOfDay(bad)) << bad;
    }
}

}  // namespace
}  // namespace duvanto
