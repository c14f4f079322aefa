#include "tools/options/Options.h"

#include <utility>

namespace duvanto::options {

Parser::Parser(std::string program, std::string hint)
    : program_(std::move(program)), hint_(std::move(hint)) {}

Parser& Parser::value(std::string name, TakeValue take) {
    options_.push_back({std::move(name), std::move(take), {}});
    return *this;
}

Parser& Parser::flag(std::string name, std::function<void()> take) {
    options_.push_back({std::move(name), {}, std::move(take)});
    return *this;
}

Parser& Parser::positional(TakeValue take) {
    positional_ = std::move(take);
    return *this;
}

const Parser::Option* Parser::find(const std::string& name) const {
    for (const Option& option : options_) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

void Parser::fault(std::ostream& err, const std::string& what) const {
    err << program_ << ": " << what << hint_ << "\n";
}

Parser::Outcome Parser::parse(int argc, const char* const* argv, std::ostream& err) const {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return Outcome::Help;
        if (arg.size() < 2 || arg[0] != '-') {
            if (!positional_) {
                fault(err, "unexpected argument " + arg);
                return Outcome::Fault;
            }
            if (Verdict why = positional_(arg); !why.empty()) {
                fault(err, why);
                return Outcome::Fault;
            }
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Option* option = name.starts_with("--") ? find(name) : nullptr;
        if (!option) {
            fault(err, "unknown option " + name);
            return Outcome::Fault;
        }
        if (option->set) {
            if (equals != std::string::npos) {
                fault(err, name + " takes no value");
                return Outcome::Fault;
            }
            option->set();
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            fault(err, name + " needs a value");
            return Outcome::Fault;
        }
        if (Verdict why = option->take(value); !why.empty()) {
            fault(err, why);
            return Outcome::Fault;
        }
    }
    return Outcome::Run;
}

}  // namespace duvanto::options
