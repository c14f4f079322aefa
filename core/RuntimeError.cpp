#include "core/RuntimeError.h"

namespace duvanto {

const char* RuntimeError::what() const noexcept {
    switch (number_) {
        case ErrorNumber::InvalidArgument: return "runtime error 5: invalid argument";
        case ErrorNumber::Overflow: return "runtime error 6: overflow";
        case ErrorNumber::SubscriptOutOfRange: return "runtime error 9: subscript out of range";
        case ErrorNumber::DivisionByZero: return "runtime error 11: division by zero";
        case ErrorNumber::TypeMismatch: return "runtime error 13: type mismatch";
        case ErrorNumber::InvalidUseOfNull: return "runtime error 94: invalid use of null";
    }
    return "runtime error";
}

}  // namespace duvanto
