#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/options/Options.h"

namespace duvanto::options {
namespace {

// A program with a port (refused unless digits), a repeatable header, a flag and files.
struct Program {
    std::string port;
    std::vector<std::string> headers;
    bool raw = false;
    std::vector<std::string> files;
    std::string errors;

    Parser::Outcome run(std::vector<const char*> args) {
        args.insert(args.begin(), "tool");
        Parser parser("tool");
        parser
            .value("--port",
                   [this](const std::string& v) -> Verdict {
                       if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
                           return "bad port " + v;
                       port = v;
                       return {};
                   })
            .value("--header",
                   [this](const std::string& v) {
                       headers.push_back(v);
                       return Verdict{};
                   })
            .flag("--raw", [this] { raw = true; })
            .positional([this](const std::string& v) {
                files.push_back(v);
                return Verdict{};
            });
        std::ostringstream err;
        const Parser::Outcome outcome =
            parser.parse(static_cast<int>(args.size()), args.data(), err);
        errors = err.str();
        return outcome;
    }
};

TEST(Options, ReadsValuesInBothFormsFlagsAndArgumentsInOrder) {
    Program p;
    ASSERT_EQ(p.run({"a.txt", "--port", "8080", "--header=X: 1", "--raw", "--header", "--odd",
                     "-"}),
              Parser::Outcome::Run)
        << p.errors;
    EXPECT_EQ(p.port, "8080");
    // A value is the next argument whatever it looks like; a lone "-" is an argument.
    EXPECT_EQ(p.headers, (std::vector<std::string>{"X: 1", "--odd"}));
    EXPECT_TRUE(p.raw);
    EXPECT_EQ(p.files, (std::vector<std::string>{"a.txt", "-"}));
    EXPECT_EQ(p.errors, "");
}

TEST(Options, HelpEndsTheReadingBeforeWhatFollows) {
    Program p;
    EXPECT_EQ(p.run({"--raw", "-h", "--port", "x"}), Parser::Outcome::Help);
    EXPECT_EQ(p.run({"--help"}), Parser::Outcome::Help);
    EXPECT_EQ(p.errors, "");
}

TEST(Options, EachFaultIsOneLineNamingIt) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {{"--prot", "1"}, "tool: unknown option --prot (see --help)\n"},
             {{"-p", "1"}, "tool: unknown option -p (see --help)\n"},
             {{"--port"}, "tool: --port needs a value (see --help)\n"},
             {{"--port", "80x"}, "tool: bad port 80x (see --help)\n"},
             {{"--port="}, "tool: bad port  (see --help)\n"},
             {{"--raw=yes"}, "tool: --raw takes no value (see --help)\n"},
             // What comes after the first fault is not read.
             {{"--port", "x", "--help"}, "tool: bad port x (see --help)\n"},
         }) {
        Program p;
        EXPECT_EQ(p.run(c.args), Parser::Outcome::Fault) << c.message;
        EXPECT_EQ(p.errors, c.message);
    }
}

TEST(Options, AnArgumentIsAFaultWhereTheProgramTakesNone) {
    Parser parser("tool", "");
    const char* args[] = {"tool", "extra"};
    std::ostringstream err;
    EXPECT_EQ(parser.parse(2, args, err), Parser::Outcome::Fault);
    EXPECT_EQ(err.str(), "tool: unexpected argument extra\n");
}

}  // namespace
}  // namespace duvanto::options
