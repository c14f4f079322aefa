#pragma once

// The command line of the tools and benchmarks that do not link Qt (those that do read theirs
// with QCommandLineParser): each program declares its options and what it does with each value,
// and one loop reads them all alike.
//
//   --name VALUE or --name=VALUE   an option with a value; given twice, each is handed on in turn
//   --name                         a flag
//   anything else                  an argument of its own (a lone "-" included), in order
//   --help, -h                     the program prints its usage and exits 0
//
// The first fault ends the reading with one line on the error stream,
// "<program>: <what is wrong><hint>", and the program exits 2.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace duvanto::options {

// What a program says of a value it was handed: empty when it takes it, else what is wrong
// with it ("bad port 80x").
using Verdict = std::string;
using TakeValue = std::function<Verdict(const std::string& value)>;

class Parser {
public:
    // `hint` ends every message, e.g. " (see --help)".
    explicit Parser(std::string program, std::string hint = " (see --help)");

    Parser& value(std::string name, TakeValue take);
    Parser& flag(std::string name, std::function<void()> take);
    // The arguments that are no option; without this, one is a fault.
    Parser& positional(TakeValue take);

    enum class Outcome { Run, Help, Fault };
    Outcome parse(int argc, const char* const* argv, std::ostream& err) const;

    // The line a program prints for a fault found after the reading (a missing option, two that
    // exclude each other), as parse prints its own.
    void fault(std::ostream& err, const std::string& what) const;

private:
    struct Option {
        std::string name;
        TakeValue take;                 // an option with a value
        std::function<void()> set;      // a flag
    };
    const Option* find(const std::string& name) const;

    std::string program_;
    std::string hint_;
    std::vector<Option> options_;
    TakeValue positional_;
};

}  // namespace duvanto::options
