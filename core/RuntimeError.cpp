/*
 * Carries a numbered error together with the operation that failed and a short, printable form of
 * the value behind it. The constructor stores both texts in one shared constant object, which the
 * accessors and context() read; without that object they answer with empty text. ShortText bounds
 * the value and escapes what would disturb a message line.
 */
#include "core/RuntimeError.h"

#include "core/Utf8.h"

namespace duvanto {
namespace {

// The string is static, so the reference handed out stays valid after the call.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

void AppendEscaped(std::string& out, unsigned char byte) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
}

}  // namespace

RuntimeError::RuntimeError(ErrorNumber number, std::string_view operation,
                           std::string_view offending)
    : number_(number),
      context_(std::make_shared<const Context>(
          Context{std::string(operation), ShortText(offending, kMaxOffendingChars)})) {}

// Returns fixed literals and leaves the context out, so it allocates nothing.
const char* RuntimeError::what() const noexcept {
    switch (number_) {
        case ErrorNumber::InvalidArgument:
            return "runtime error 5: invalid argument";
        case ErrorNumber::Overflow:
            return "runtime error 6: overflow";
        case ErrorNumber::SubscriptOutOfRange:
            return "runtime error 9: subscript out of range";
        case ErrorNumber::DivisionByZero:
            return "runtime error 11: division by zero";
        case ErrorNumber::TypeMismatch:
            return "runtime error 13: type mismatch";
        case ErrorNumber::InvalidUseOfNull:
            return "runtime error 94: invalid use of null";
    }
    return "runtime error";
}

const std::string& RuntimeError::operation() const noexcept {
    return context_ ? context_->operation : EmptyText();
}

const std::string& RuntimeError::offending() const noexcept {
    return context_ ? context_->offending : EmptyText();
}

std::string RuntimeError::context() const {
    if (!context_) {
        return {};
    }
    std::string text = context_->operation;
    if (!context_->offending.empty()) {
        text += " \"";
        text += context_->offending;
        text += '"';
    }
    return text;
}

std::string ShortText(std::string_view text, std::size_t maxChars) {
    std::string out;
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Tested only while text remains, so the mark appears just when something is left out:
        // with a limit of 3, "abcd" becomes "abc…" and "abc" stays.
        if (chars == maxChars) {
            out += "…";
            break;
        }
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = DecodeUtf8(text, i).length;
        if (n == 0 || lead < 0x20 || lead == 0x7F) {
            // Passes over a single byte, so decoding starts afresh at the next one. 0x0A becomes
            // \x0A and counts as one character towards the limit.
            AppendEscaped(out, lead);
            i += 1;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
        ++chars;
    }
    return out;
}

}  // namespace duvanto
