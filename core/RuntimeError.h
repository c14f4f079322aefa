#pragma once

#include <exception>
#include <string>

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
class RuntimeError final : public std::exception {
public:
    explicit RuntimeError(ErrorNumber number) : number_(number) {}

    ErrorNumber number() const noexcept { return number_; }
    int code() const noexcept { return static_cast<int>(number_); }
    const char* what() const noexcept override;

private:
    ErrorNumber number_;
};

[[noreturn]] inline void Raise(ErrorNumber number) { throw RuntimeError(number); }

}  // namespace duvanto
