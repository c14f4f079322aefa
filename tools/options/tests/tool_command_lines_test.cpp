// The tools' command lines as a user meets them: each option name still read, --help the
// usage on standard output and exit 0, and a usage error one line naming it and exit 2.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

ToolRun RunTool(const std::string& command) {
    ToolRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct Case {
    const char* command;
    int exitCode;
    const char* says;
};

TEST(ToolCommandLines, HelpAndUsageErrorsAsBefore) {
    const std::string sim = DUVANTO_QUOTE_SIM_BINARY;
    const std::string record = DUVANTO_QUOTE_RECORD_BINARY;
    const std::string server = DUVANTO_TEST_SERVER_BINARY;
    const std::vector<std::pair<std::string, Case>> cases = {
        {sim, {"--help", 0, "usage: duvanto-quote-sim [options]"}},
        {sim, {"-h", 0, "--track-order SIDE:PRICE:LOTS:POLL"}},
        {sim, {"--prot 80", 2, "duvanto-quote-sim: unknown option --prot (see --help)"}},
        {sim, {"--port", 2, "--port needs a value"}},
        {sim, {"--port 70000", 2, "bad port 70000"}},
        {sim, {"--seed 1 --speed -1", 2, "bad speed -1"}},
        {sim, {"--regime calm", 2, "unknown regime calm"}},
        {sim, {"--regime busy --size-tail x", 2, "bad size-tail x"}},
        {sim, {"--start 12:00:00", 2, "start must be a time"}},
        {sim, {"--track-order bid:10", 2, "bad order bid:10"}},
        {sim, {"--script /nonexistent/duvanto.txt", 2, "cannot be read"}},
        {record, {"--help", 0, "usage: duvanto-quote-record"}},
        {record, {"--symbol sz002066", 2, "--out and one of --symbol and --url are needed"}},
        {record, {"--polls 0 --symbol sz002066 --out x", 2, "bad poll count 0"}},
        {record, {"--header novalue", 2, "bad header novalue"}},
        {record, {"--get=1", 2, "--get takes no value"}},
        {server, {"--help", 0, "usage: duvanto-test-server --file FILE"}},
        {server, {"--loop", 2, "duvanto-test-server: --file is needed"}},
        {server, {"--file", 2, "--file needs a value"}},
        {server, {"--raw --bogus", 2, "unknown option --bogus"}},
    };
    for (const auto& [program, c] : cases) {
        const ToolRun run = RunTool(program + " " + c.command);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.command << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.command << "\n" << run.output;
    }
}

// The test server's file of answers is read as any file a user names: what is not a regular
// file, a line longer than any answer and a file with no answer each refused with its reason.
TEST(ToolCommandLines, TheTestServerRefusesAFileItCannotServe) {
    const std::string server = DUVANTO_TEST_SERVER_BINARY;
    const std::string dir = ::testing::TempDir();
    const auto write = [&dir](const std::string& name, const std::string& bytes) {
        const std::string path = dir + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    // A pipe blocks whoever opens it until someone writes.
    const std::string fifo = dir + "duvanto_answers_fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {fifo, "(not a regular file: a pipe, a socket or a device)"},
        {dir + "duvanto_no_such_answers.txt", "(no such file)"},
        {write("duvanto_long_answer.txt", "var hq_str_sz002066=\"" + std::string(1 << 20, 'a')),
         ": line 1 is longer than 1048576 bytes"},
        {write("duvanto_empty_answers.txt", "\n\r\n"), " holds no answers"},
    };
    for (const auto& [file, says] : cases) {
        // A file it took would be served until interrupted: bounded, that is a failure here.
        const ToolRun run = RunTool("timeout 20 " + server + " --file " + file);
        EXPECT_EQ(run.exitCode, 1) << file << "\n" << run.output;
        EXPECT_NE(run.output.find(says), std::string::npos) << file << "\n" << run.output;
    }
    std::remove(fifo.c_str());
}

}  // namespace
