#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <limits>
#include <vector>

#include <sys/stat.h>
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


// What the window's replay reads of a damaged or foreign file: every whole answer before the
// damage, and a note of what ended it; or a refusal at open, at once, holding nothing.
TEST(RecordReader, KeepsEveryWholeAnswerBeforeADamagedEnd) {
    const RecordedAnswer a{"2026-12-22T09:30:01.000", 200, "text/plain", "first"};
    const RecordedAnswer b{"2026-12-22T09:30:02.500", 200, "text/plain", "second answer"};
    const std::string whole = std::string(kRecordMagic) + FormatAnswer(a) + FormatAnswer(b);
    const std::size_t lastStart = whole.size() - FormatAnswer(b).size();
    // Cut at every byte of the last answer: the first survives, the end is named.
    for (std::size_t cut = lastStart + 1; cut < whole.size(); ++cut) {
        RecordReader reader;
        ASSERT_TRUE(reader.openData(std::string_view(whole).substr(0, cut)));
        RecordedAnswer got;
        ASSERT_TRUE(reader.next(got)) << cut;
        EXPECT_EQ(got.body, "first");
        EXPECT_FALSE(reader.next(got)) << cut;
        EXPECT_NE(reader.endNote().find("answer 2"), std::string::npos) << cut << reader.endNote();
        EXPECT_EQ(reader.wholeBytes(), lastStart);
    }
    struct Case {
        const char* what;
        std::string data;
        long long answers;
        const char* note;  // "" for a whole end
    };
    const Case cases[] = {
        {"whole", whole, 2, ""},
        {"the first line again in the middle", std::string(kRecordMagic) + FormatAnswer(a) +
                                                    kRecordMagic + FormatAnswer(b), 2, ""},
        {"zeros after an answer", std::string(kRecordMagic) + FormatAnswer(a) + std::string(64, '\0'),
         1, "answer 2"},
        {"no line break after a body", std::string(kRecordMagic) + "@ t 200 3 x\nabcX", 0,
         "no line break"},
        {"a length beyond any number", std::string(kRecordMagic) + "@ t 200 99999999999999999999 x\n",
         0, "bad header line"},
        {"an endless header line", std::string(kRecordMagic) + "@ " + std::string(100000, 'x'), 0,
         "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordReader reader;
        ASSERT_TRUE(reader.openData(c.data));
        RecordedAnswer got;
        long long n = 0;
        while (reader.next(got)) ++n;
        EXPECT_EQ(n, c.answers);
        if (*c.note == '\0')
            EXPECT_EQ(reader.endNote(), "");
        else
            EXPECT_NE(reader.endNote().find(c.note), std::string::npos) << reader.endNote();
    }
}

TEST(RecordReader, SkipsAnOversizedAnswerAndRefusesWhatIsNoRecordingAtOnce) {
    const std::string path = TempPath("oversize");
    {
        RecordWriter writer;
        ASSERT_TRUE(writer.open(path));
        ASSERT_TRUE(writer.append({"t1", 200, "text/plain", std::string(5000, 'n')}));
        ASSERT_TRUE(writer.append({"t2", 200, "text/plain", "small"}));
    }
    RecordReader reader(1000);
    ASSERT_TRUE(reader.open(path)) << reader.error();
    RecordedAnswer got;
    ASSERT_TRUE(reader.next(got));
    EXPECT_TRUE(got.oversize);
    EXPECT_TRUE(got.body.empty());
    ASSERT_TRUE(reader.next(got));
    EXPECT_FALSE(got.oversize);
    EXPECT_EQ(got.body, "small");
    EXPECT_FALSE(reader.next(got));
    EXPECT_EQ(reader.endNote(), "");
    std::filesystem::remove(path);

    const std::string fifo = TempPath("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = TempPath("folder");
    std::filesystem::create_directory(folder);
    const std::string foreign = TempPath("foreign-big");
    std::ofstream(foreign) << std::string(1 << 20, 'x');
    const std::pair<std::string, const char*> refused[] = {
        {fifo, "not a regular file"},     // would block an open for reading
        {folder, "is a folder"},          //
        {"/dev/zero", "not a regular file"},
        {foreign, "not a duvanto-record file"},
        {TempPath("missing"), "cannot be read"},
    };
    for (const auto& [file, why] : refused) {
        RecordReader r;
        EXPECT_FALSE(r.open(file)) << file;
        EXPECT_NE(r.error().find(why), std::string::npos) << r.error();
        EXPECT_FALSE(r.next(got));
    }
    RecordWriter writer;
    EXPECT_FALSE(writer.open(fifo));  // a pipe would hold the writer in its open
    std::filesystem::remove(fifo);
    std::filesystem::remove(folder);
    std::filesystem::remove(foreign);
}

TEST(RecordWriter, CutsACutEndBackBeforeAppendingAndHoldsTheFileAlone) {
    const std::string path = TempPath("repair");
    const RecordedAnswer a{"2026-12-22T09:30:01.000", 200, "text/plain", "first"};
    const RecordedAnswer b{"2026-12-22T09:30:02.000", 200, "text/plain", "second"};
    const std::string cut = std::string(kRecordMagic) + FormatAnswer(a) + FormatAnswer(b).substr(0, 9);
    std::ofstream(path, std::ios::binary) << cut;
    {
        RecordWriter writer;
        ASSERT_TRUE(writer.open(path)) << writer.error();
        EXPECT_NE(writer.repairNote().find("cut short"), std::string::npos) << writer.repairNote();
        // A second writer, as a second window would be, is refused while the first holds it.
        RecordWriter second;
        EXPECT_FALSE(second.open(path));
        EXPECT_TRUE(second.lockedByAnother());
        ASSERT_TRUE(writer.append(b));
    }
    std::string error;
    const auto answers = ReadAnswers(path, &error);
    ASSERT_TRUE(answers) << error;
    ASSERT_EQ(answers->size(), 2u);
    EXPECT_EQ((*answers)[1].body, "second");
    // Once the first has closed, another may write.
    RecordWriter later;
    EXPECT_TRUE(later.open(path)) << later.error();
    EXPECT_EQ(later.repairNote(), "");
    std::filesystem::remove(path);
}

// A day of answers whose 50th of 400 is damaged, each way one changed byte can damage it.
struct Damage {
    const char* what;
    char byte;
    std::size_t offset;  // from the start of answer 50's header line
};

std::string Day(std::size_t& fiftieth) {
    std::string data = kRecordMagic;
    for (int i = 0; i < 400; ++i) {
        if (i == 49) fiftieth = data.size();
        char time[32];
        std::snprintf(time, sizeof time, "2026-12-22T10:%02d:%02d.000", i / 60, i % 60);
        data += FormatAnswer({time, 200, "text/plain", "var hq_str_sz002066=\"" + std::to_string(i) +
                                                           "\";\n"});
    }
    return data;
}

TEST(RecordReader, PassesOverADamagedAnswerInTheMiddleAndAppendingKeepsEveryOther) {
    std::size_t fiftieth = 0;
    const std::string day = Day(fiftieth);
    const std::size_t length = std::string("@ 2026-12-22T10:00:49.000 200 ").size();
    const Damage cases[] = {
        {"header's first byte", 'A', 0},
        {"length claims more", '9', length},
        {"length claims less", '1', length},
        {"header's line break", ' ', day.find('\n', fiftieth) - fiftieth},
    };
    for (const Damage& c : cases) {
        std::string damaged = day;
        damaged[fiftieth + c.offset] = c.byte;
        const std::string path = TempPath("middle");
        std::ofstream(path, std::ios::binary) << damaged;
        {
            RecordWriter writer;
            ASSERT_TRUE(writer.open(path)) << c.what << ": " << writer.error();
            EXPECT_EQ(writer.besideNote(), "") << c.what;
            EXPECT_EQ(writer.path(), path);
            EXPECT_EQ(writer.foundAnswers(), 399) << c.what;
            EXPECT_NE(writer.repairNote().find("1 damaged stretch"), std::string::npos)
                << c.what << ": " << writer.repairNote();
            ASSERT_TRUE(writer.append({"2026-12-22T10:07:00.000", 200, "text/plain", "new\n"}));
        }
        // Nothing was cut: the damaged bytes are all still there, the new answer after them.
        const std::string after = Contents(path);
        EXPECT_EQ(after.substr(0, damaged.size()), damaged) << c.what;
        RecordReader reader;
        ASSERT_TRUE(reader.open(path));
        RecordedAnswer a;
        std::vector<std::string> bodies;
        while (reader.next(a)) bodies.push_back(a.body);
        EXPECT_EQ(reader.endNote(), "") << c.what;
        ASSERT_EQ(bodies.size(), 400u) << c.what;
        EXPECT_EQ(bodies[48], "var hq_str_sz002066=\"48\";\n") << c.what;
        EXPECT_EQ(bodies[49], "var hq_str_sz002066=\"50\";\n") << c.what;
        EXPECT_EQ(bodies.back(), "new\n") << c.what;
        EXPECT_EQ(reader.damaged(), 1) << c.what;
        EXPECT_NE(reader.damageNote().find("answer 50"), std::string::npos) << reader.damageNote();
        std::filesystem::remove(path);
    }
}

TEST(RecordWriter, KeepsADamagedEndAsItIsAndRecordsToANewFileBesideIt) {
    std::size_t fiftieth = 0;
    std::string damaged = Day(fiftieth);
    damaged[damaged.rfind("\n@ ") + 1] = '#';  // the last answer's header, not a cut
    const std::string path = TempPath("end") + ".duvrec";
    const std::string beside = path.substr(0, path.size() - 7) + "-2.duvrec";
    std::filesystem::remove(beside);
    std::ofstream(path, std::ios::binary) << damaged;
    {
        RecordWriter writer;
        ASSERT_TRUE(writer.open(path)) << writer.error();
        EXPECT_EQ(writer.path(), beside);
        EXPECT_EQ(writer.requestedPath(), path);
        EXPECT_NE(writer.besideNote().find("answer 400"), std::string::npos) << writer.besideNote();
        ASSERT_TRUE(writer.append({"2026-12-22T10:07:00.000", 200, "text/plain", "new\n"}));
    }
    EXPECT_EQ(Contents(path), damaged);
    std::string error;
    const auto answers = ReadAnswers(beside, &error);
    ASSERT_TRUE(answers) << error;
    ASSERT_EQ(answers->size(), 1u);
    // A reader takes the 399 whole answers and says where it stopped.
    const RecordSummary summary = SummariseRecord(path);
    EXPECT_EQ(summary.answers, 399);
    EXPECT_FALSE(summary.endIsCut);
    std::filesystem::remove(path);
    std::filesystem::remove(beside);
}

TEST(RecordReader, AClaimedLengthIsNeverAllocatedBeforeTheFileHoldsIt) {
    const std::string claims[] = {"2000000000", "99999999999999", "18446744073709551615"};
    for (const std::string& claim : claims) {
        const std::string data =
            std::string(kRecordMagic) + "@ 2026-12-22T10:00:00.000 200 " + claim + " x\nabc\n";
        RecordReader reader(std::numeric_limits<std::size_t>::max());
        ASSERT_TRUE(reader.openData(data));
        RecordedAnswer a;
        EXPECT_FALSE(reader.next(a)) << claim;
        EXPECT_NE(reader.endNote().find("claims " + claim + " bytes"), std::string::npos)
            << reader.endNote();
        EXPECT_TRUE(reader.endIsCut());
        EXPECT_EQ(a.body.capacity() < 1024, true) << claim;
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
