#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace duvanto {

// The numbers a runtime error of the refresh can carry.
enum class ErrorNumber : int {
    InvalidArgument = 5,
    Overflow = 6,
    SubscriptOutOfRange = 9,
    DivisionByZero = 11,
    TypeMismatch = 13,
    InvalidUseOfNull = 94,
};

// The one exception type of the program's logic. Whatever raises it, the refresh that is
// running ends through its single error exit; nothing else catches it.
//
// Besides its number it can carry a short context for the status tooltip and the log: the
// operation that failed ("ToSingle", "ParseQuote") and the text it was given, cut to its first
// 40 characters, control characters written as \xNN. Copies share the context, so copying never
// throws.
class RuntimeError final : public std::exception {
public:
    static constexpr std::size_t kMaxOffendingChars = 40;

    explicit RuntimeError(ErrorNumber number) : number_(number) {}
    RuntimeError(ErrorNumber number, std::string_view operation, std::string_view offending = {});

    ErrorNumber number() const noexcept { return number_; }
    int code() const noexcept { return static_cast<int>(number_); }
    const char* what() const noexcept override;

    // "" when raised without a context.
    const std::string& operation() const noexcept;
    const std::string& offending() const noexcept;
    // `operation "offending"`, the operation alone when there is no text, "" without a context.
    std::string context() const;

private:
    struct Context {
        std::string operation;
        std::string offending;
    };
    ErrorNumber number_;
    std::shared_ptr<const Context> context_;
};

[[noreturn]] inline void Raise(ErrorNumber number) { throw RuntimeError(number); }
[[noreturn]] inline void Raise(ErrorNumber number, std::string_view operation,
                               std::string_view offending = {}) {
    throw RuntimeError(number, operation, offending);
}

// The first `maxChars` characters of a UTF-8 text, "…" appended when something was cut, and
// control characters (and bytes that start no character) written as \xNN.
std::string ShortText(std::string_view text, std::size_t maxChars);

}  // namespace duvanto
