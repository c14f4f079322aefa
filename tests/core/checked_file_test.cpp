#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "core/CheckedFile.h"
#include "core/PrintableText.h"

namespace duvanto {
namespace {

std::string TempPath(const std::string& name) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("duvanto-checked-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    return path.string();
}

TEST(CheckedFile, RefusesWhatIsNoFileBeforeAnythingBlocksAndNamesIt) {
    const std::string fifo = TempPath("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = TempPath("folder");
    std::filesystem::create_directory(folder);
    const std::string loop = TempPath("loop");
    std::filesystem::create_symlink(loop + "-b", loop);
    std::filesystem::create_symlink(loop, loop + "-b");
    const std::string big = TempPath("big");
    std::ofstream(big) << std::string(2048, 'x');
    const struct {
        std::string path;
        OpenFault fault;
        const char* chinese;
    } cases[] = {
        {fifo, OpenFault::NotRegular, "不是普通文件"},  // would block an open until written
        {"/dev/zero", OpenFault::NotRegular, "不是普通文件"},
        {folder, OpenFault::Folder, "文件夹"},
        {loop, OpenFault::Loop, "循环"},
        {TempPath("missing"), OpenFault::Missing, "不存在"},
        {big, OpenFault::TooLarge, "过大"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        CheckedFile f = OpenForReading(c.path, 1024);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.path;
        EXPECT_FALSE(f) << c.path;
        EXPECT_EQ(f.fault, c.fault) << c.path;
        EXPECT_NE(OpenFaultTextChinese(f.fault, f.detail).find(c.chinese), std::string::npos)
            << c.path;
    }
    // Writing: a pipe and a folder are refused, a device is written as a file.
    EXPECT_EQ(OpenForAppending(fifo).fault, OpenFault::NotRegular);
    EXPECT_EQ(OpenForAppending(folder).fault, OpenFault::Folder);
    EXPECT_EQ(OpenForAppending(loop).fault, OpenFault::Loop);
    CheckedFile null = OpenForAppending("/dev/null");
    ASSERT_TRUE(null);
    std::fclose(null.file);
    CheckedFile whole = OpenForReading(big, 2048);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole.size, 2048u);
    std::fclose(whole.file);
    for (const std::string& p : {fifo, folder, loop, loop + "-b", big}) std::filesystem::remove(p);
}

TEST(PrintableText, ReplacesWhatWouldMoveATerminalOrReorderADialog) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"平安银行 10.05", "平安银行 10.05"},
        {"bad \x1b]0;owned\x07 title", "bad \\x1b]0;owned\\x07 title"},
        {"line\r\nnext\tx", "line\\x0d\\x0anext\\x09x"},
        {"\xc2\x9b" "31m", "\\x9b31m"},                       // C1 control in UTF-8
        {"a\xe2\x80\xae" "cba", "a\\u202ecba"},               // right-to-left override
        {"\xc8\xf0\xff", "\\xc8\\xf0\\xff"},                 // bytes that are no UTF-8
        {"\x7f", "\\x7f"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrintableText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace duvanto
