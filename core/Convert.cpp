#include "core/Convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "core/RuntimeError.h"

namespace duvanto {
namespace {

// A value named in an error's context: ten significant digits are enough to recognise it.
std::string NumberText(double value) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%.10g", value);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// UTF-16 code units taken by the UTF-8 sequence that starts with `lead`: 2 for a four-byte
// sequence (a surrogate pair), 0 for a continuation byte, else 1.
int Units16(unsigned char lead) {
    if ((lead & 0xC0) == 0x80) {
        return 0;
    }
    return lead >= 0xF0 ? 2 : 1;
}

// Byte offset of the UTF-16 position `units` (0-based) in `text`, or text.size() past the end.
std::size_t ByteOffset(std::string_view text, int units) {
    std::size_t i = 0;
    int seen = 0;
    while (i < text.size() && seen < units) {
        seen += Units16(static_cast<unsigned char>(text[i]));
        ++i;
        while (i < text.size() && Units16(static_cast<unsigned char>(text[i])) == 0) {
            ++i;
        }
    }
    return i;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text without its leading and trailing U+0020.
std::string_view TrimSpaces(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && text[b] == ' ') {
        ++b;
    }
    while (e > b && text[e - 1] == ' ') {
        --e;
    }
    return text.substr(b, e - b);
}

// Checks the strict decimal form and returns the core without surrounding spaces and without
// a leading "+" (which from_chars does not take). Raises 13 when the form is wrong.
std::string_view StrictNumber(std::string_view text, bool& negative, std::string_view operation) {
    const std::string_view s = TrimSpaces(text);
    negative = false;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t body = i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        Raise(ErrorNumber::TypeMismatch, operation, text);
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        std::size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) {
            Raise(ErrorNumber::TypeMismatch, operation, text);
        }
    }
    if (i != s.size()) {
        Raise(ErrorNumber::TypeMismatch, operation, text);
    }
    return s.substr(body);
}

template <typename T>
T ParseStrict(std::string_view text, std::string_view operation) {
    bool negative = false;
    const std::string_view s = StrictNumber(text, negative, operation);
    T value{};
    // from_chars reads the strtod form in the "C" locale, ".5" and "1." included.
    const auto [end, ec] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; only overflow is an error.
        const double wide = std::strtod(std::string(s).c_str(), nullptr);
        if (std::isinf(wide) || std::fabs(wide) > static_cast<double>(std::numeric_limits<T>::max())) {
            Raise(ErrorNumber::Overflow, operation, text);
        }
        value = static_cast<T>(wide);
        return negative ? -value : value;
    }
    if (ec != std::errc() || end != s.data() + s.size()) {
        Raise(ErrorNumber::TypeMismatch, operation, text);
    }
    if (!std::isfinite(value)) {
        Raise(ErrorNumber::Overflow, operation, text);
    }
    return negative ? -value : value;
}

// A finite double as decimal digits: the 15 significant digits by which the value is shown,
// rounded to `decimals` places with halves away from zero. `shift` multiplies by 10^shift
// first, in the decimal domain, so that a percentage adds no binary error of its own. Works in
// a stack buffer: a refresh formats over a hundred figures.
std::string FixedHalfAway(double value, int decimals, int shift = 0) {
    if (!std::isfinite(value)) {
        Raise(ErrorNumber::Overflow, "Format", NumberText(value));
    }
    // To a whole number below 10^15 (lots, shares): rounding to 15 digits moves the value by at
    // most 5e-15 of itself, so only a fraction that close to one half could round the other way
    // through the digits; any other rounds here the same, without them.
    if (decimals == 0 && shift == 0 && std::fabs(value) < 1e15) {
        const double magnitude = std::fabs(value);
        const double whole = std::trunc(magnitude);
        const double fraction = magnitude - whole;  // exact
        if (std::fabs(fraction - 0.5) > 1e-14 * std::max(magnitude, 1.0)) {
            const long long rounded = static_cast<long long>(whole) + (fraction > 0.5 ? 1 : 0);
            char text[24];
            char* end = text;
            // A negative value that rounds to zero shows without a sign.
            if (value < 0 && rounded != 0) {
                *end++ = '-';
            }
            end = std::to_chars(end, text + sizeof text, rounded).ptr;
            return std::string(text, static_cast<std::size_t>(end - text));
        }
    }
    // A whole number below 10^15 has all its digits among the 15 and needs no rounding.
    if (shift == 0 && std::fabs(value) < 1e15 && std::trunc(value) == value) {
        char whole[24];
        // -0.0 converts to 0 and shows without a sign.
        const char* end =
            std::to_chars(whole, whole + sizeof whole, static_cast<long long>(value)).ptr;
        std::string out(whole, static_cast<std::size_t>(end - whole));
        if (decimals > 0) {
            out.push_back('.');
            out.append(static_cast<std::size_t>(decimals), '0');
        }
        return out;
    }
    const bool negative = std::signbit(value);
    // d.dddddddddddddde[+-]xx, as printf's "%.14e" writes it.
    char sci[32];
    const char* sciEnd =
        std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 14)
            .ptr;
    constexpr int kDigits = 15;
    char digits[kDigits];
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, kDigits - 1);
    const char* e = sci + 2 + (kDigits - 1);  // the 'e'
    int exponent = 0;
    std::from_chars(e + 2, sciEnd, exponent);
    if (e[1] == '-') {
        exponent = -exponent;
    }
    exponent += shift;
    // The value is 0.digits * 10^(exponent + 1). Position of the point in `digits`:
    int point = exponent + 1;
    // Round at `point + decimals` digits. The widest case, 1.8e308 at two decimals and a
    // shift of two, keeps 313 digits and a carry.
    const int keep = point + decimals;
    char kept[kDigits + 330];
    int size = 0;
    if (keep >= kDigits) {
        std::memcpy(kept, digits, kDigits);
        std::memset(kept + kDigits, '0', static_cast<std::size_t>(keep - kDigits));
        size = keep;
    } else if (keep >= 0) {
        std::memcpy(kept + 1, digits, static_cast<std::size_t>(keep));
        size = keep;
        int lead = 1;  // kept[0] is room for a carry out of the first digit
        if (digits[keep] >= '5') {
            int i = keep;
            while (i >= 1 && kept[i] == '9') {
                kept[i] = '0';
                --i;
            }
            if (i >= 1) {
                ++kept[i];
            } else {
                kept[0] = '1';
                lead = 0;
                ++size;
                ++point;
            }
        }
        std::memmove(kept, kept + lead, static_cast<std::size_t>(size));
    }
    // kept now holds the digits down to 10^-decimals (none when the value rounds below them);
    // at least one digit before the point.
    if (size < decimals + 1) {
        const int pad = decimals + 1 - size;
        std::memmove(kept + pad, kept, static_cast<std::size_t>(size));
        std::memset(kept, '0', static_cast<std::size_t>(pad));
        size = decimals + 1;
    }
    const int intLen = size - decimals;
    int lead = 0;
    while (lead + 1 < intLen && kept[lead] == '0') {
        ++lead;
    }
    bool allZero = true;
    for (int i = lead; i < size; ++i) {
        if (kept[i] != '0') {
            allZero = false;
            break;
        }
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(size - lead + 2));
    // A negative value that rounds to zero shows without a sign.
    if (negative && !allZero) {
        out.push_back('-');
    }
    out.append(kept + lead, static_cast<std::size_t>(intLen - lead));
    if (decimals > 0) {
        out.push_back('.');
        out.append(kept + intLen, static_cast<std::size_t>(decimals));
    }
    return out;
}

double CheckResult(double r, std::string_view operation, double a, double b) {
    if (!std::isfinite(r)) {
        Raise(ErrorNumber::Overflow, operation, NumberText(a) + ", " + NumberText(b));
    }
    return r;
}

// One to four digits at i, advancing i; -1 when there are none or more than four.
int ReadClockPart(std::string_view s, std::size_t& i) {
    int v = 0;
    const std::size_t start = i;
    while (i < s.size() && IsDigit(s[i]) && i - start < 4) {
        v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (i == start || (i < s.size() && IsDigit(s[i]))) {
        return -1;
    }
    return v;
}

// The strict decimal form of ToDouble without raising: the digits of the mantissa with the
// position of the point, the sign and the exponent. False when the form is wrong.
struct DecimalParts {
    std::string_view digits;  // integer digits, then fraction digits
    int pointAt = 0;          // digits before the point
    bool negative = false;
    long exponent = 0;
};

bool ReadDecimalParts(std::string_view text, DecimalParts& out) {
    const std::string_view s = TrimSpaces(text);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        out.negative = s[i] == '-';
        ++i;
    }
    const std::size_t intStart = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    const std::size_t intDigits = i - intStart;
    std::size_t fracDigits = 0;
    std::size_t fracStart = i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        fracStart = i;
        while (i < s.size() && IsDigit(s[i])) ++i;
        fracDigits = i - fracStart;
    }
    const std::size_t mantissaEnd = i;
    if (intDigits + fracDigits == 0) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            expNegative = s[i] == '-';
            ++i;
        }
        std::size_t expDigits = 0;
        long exponent = 0;
        while (i < s.size() && IsDigit(s[i])) {
            // Any exponent past a few thousand gives zero or a value far out of range alike.
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) {
            return false;
        }
        out.exponent = expNegative ? -exponent : exponent;
    }
    if (i != s.size()) {
        return false;
    }
    // The integer digits, the point if any, then the fraction digits.
    out.digits = s.substr(intStart, mantissaEnd - intStart);
    out.pointAt = static_cast<int>(intDigits);
    return true;
}

}  // namespace

std::string Trim(std::string_view text) { return std::string(TrimSpaces(text)); }

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    if (text.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

int Len16(std::string_view text) {
    long long n = 0;
    for (char c : text) {
        n += Units16(static_cast<unsigned char>(c));
    }
    return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                               : static_cast<int>(n);
}

int InStrRev(std::string_view text, char what) {
    const std::size_t at = text.rfind(what);
    if (at == std::string_view::npos) {
        return 0;
    }
    return Len16(text.substr(0, at)) + 1;
}

std::string Mid(std::string_view text, int start) {
    if (start < 1) {
        Raise(ErrorNumber::InvalidArgument, "Mid", text);
    }
    return std::string(text.substr(ByteOffset(text, start - 1)));
}

std::string Mid(std::string_view text, int start, int length) {
    if (start < 1 || length < 0) {
        Raise(ErrorNumber::InvalidArgument, "Mid", text);
    }
    const std::size_t b = ByteOffset(text, start - 1);
    const std::string_view rest = text.substr(b);
    return std::string(rest.substr(0, ByteOffset(rest, length)));
}

double ToDouble(std::string_view text) { return ParseStrict<double>(text, "ToDouble"); }

float ToSingle(std::string_view text) { return ParseStrict<float>(text, "ToSingle"); }

double Val(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
            ++i;
        }
    };
    skipBlanks();
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool point = false;
    bool any = false;
    while (true) {
        skipBlanks();
        if (i >= text.size()) {
            break;
        }
        const char c = text[i];
        if (IsDigit(c)) {
            clean.push_back(c);
            any = true;
        } else if (c == '.' && !point) {
            clean.push_back(c);
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (!any) {
        return 0.0;
    }
    // An exponent only when digits follow it.
    skipBlanks();
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            exp.push_back(text[j]);
            ++j;
        }
        std::size_t expDigits = 0;
        while (j < text.size() && IsDigit(text[j]) && expDigits < 6) {
            exp.push_back(text[j]);
            ++j;
            ++expDigits;
        }
        if (expDigits > 0) {
            clean += exp;
        }
    }
    if (clean.front() == '.') {
        clean.insert(clean.begin(), '0');
    }
    double value = std::strtod(clean.c_str(), nullptr);  // "C" locale digits and point only
    return negative ? -value : value;
}

std::string SingleToText(float value) {
    if (!std::isfinite(value)) {
        Raise(ErrorNumber::Overflow, "SingleToText", NumberText(value));
    }
    if (value == 0.0f) {
        return "0";
    }
    // As printf's "%.7g" writes it.
    char buf[32];
    const char* end =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 7)
            .ptr;
    const std::string_view written(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = written.find('e');
    std::string_view mantissa = written.substr(0, e);
    if (mantissa.find('.') != std::string_view::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') {
            mantissa.remove_suffix(1);
        }
        if (!mantissa.empty() && mantissa.back() == '.') {
            mantissa.remove_suffix(1);
        }
    }
    std::string s(mantissa);
    if (e != std::string_view::npos) {
        // "e+08" -> "E+08", the exponent with at least two digits.
        const char sign = written[e + 1];
        std::string_view digits = written.substr(e + 2);
        while (digits.size() > 2 && digits.front() == '0') {
            digits.remove_prefix(1);
        }
        s += 'E';
        s += sign;
        s += digits;
    }
    return s;
}

std::string Int16ToText(int16_t value) { return std::to_string(value); }

std::string Int32ToText(int32_t value) { return std::to_string(value); }

int32_t ToInt32(double value) {
    if (!std::isfinite(value)) {
        Raise(ErrorNumber::Overflow, "ToInt32", NumberText(value));
    }
    const double r = std::nearbyint(value);  // default rounding mode: halves to even
    if (r < -2147483648.0 || r > 2147483647.0) {
        Raise(ErrorNumber::Overflow, "ToInt32", NumberText(value));
    }
    return static_cast<int32_t>(r);
}

int16_t ToInt16(double value) {
    if (!std::isfinite(value)) {
        Raise(ErrorNumber::Overflow, "ToInt16", NumberText(value));
    }
    const double r = std::nearbyint(value);
    if (r < -32768.0 || r > 32767.0) {
        Raise(ErrorNumber::Overflow, "ToInt16", NumberText(value));
    }
    return static_cast<int16_t>(r);
}

double CheckedAdd(double a, double b) { return CheckResult(a + b, "CheckedAdd", a, b); }
double CheckedSub(double a, double b) { return CheckResult(a - b, "CheckedSub", a, b); }
double CheckedMul(double a, double b) { return CheckResult(a * b, "CheckedMul", a, b); }

double CheckedDiv(double a, double b) {
    if (b == 0.0) {
        Raise(ErrorNumber::DivisionByZero, "CheckedDiv", NumberText(a) + ", " + NumberText(b));
    }
    return CheckResult(a / b, "CheckedDiv", a, b);
}

float ToSingleChecked(double value) {
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        Raise(ErrorNumber::Overflow, "ToSingle", NumberText(value));
    }
    return static_cast<float>(value);
}

int16_t CheckedAdd16(int a, int b) {
    const long long r = static_cast<long long>(a) + b;
    if (r < -32768 || r > 32767) {
        Raise(ErrorNumber::Overflow, "CheckedAdd16", std::to_string(a) + ", " + std::to_string(b));
    }
    return static_cast<int16_t>(r);
}

int32_t CheckedAdd32(int64_t a, int64_t b) {
    // Operands are 32-bit values in practice; anything wider is out of range already.
    if (a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX) {
        Raise(ErrorNumber::Overflow, "CheckedAdd32", std::to_string(a) + ", " + std::to_string(b));
    }
    const int64_t r = a + b;
    if (r < INT32_MIN || r > INT32_MAX) {
        Raise(ErrorNumber::Overflow, "CheckedAdd32", std::to_string(a) + ", " + std::to_string(b));
    }
    return static_cast<int32_t>(r);
}

std::string Format0(double value) { return FixedHalfAway(value, 0); }

std::string Format00(double value) { return FixedHalfAway(value, 2); }

std::string Format000(double value) { return FixedHalfAway(value, 3); }

std::string FormatPercent(double value) { return FixedHalfAway(value, 2, 2) + "%"; }

std::optional<int64_t> ReadThousandths(std::string_view text) {
    DecimalParts parts;
    if (!ReadDecimalParts(text, parts)) {
        return std::nullopt;
    }
    // Digit k (0-based, point skipped) is worth 10^(pointAt - 1 - k + exponent + 3) thousandths.
    constexpr int64_t kLimit = 1'000'000'000'000'000'000;
    int64_t value = 0;
    bool roundUp = false;
    int k = 0;
    for (const char c : parts.digits) {
        if (c == '.') continue;
        const long place = static_cast<long>(parts.pointAt) - 1 - k + parts.exponent + 3;
        ++k;
        const int d = c - '0';
        if (place < -1) continue;  // below the rounding digit
        if (place == -1) {
            roundUp = d >= 5;
            continue;
        }
        if (d == 0 && value == 0) continue;  // leading zeros, however far up
        if (place > 18) return std::nullopt;
        int64_t term = d;
        for (long p = 0; p < place; ++p) {
            if (term > kLimit / 10) return std::nullopt;
            term *= 10;
        }
        if (term > kLimit - value) return std::nullopt;
        value += term;
    }
    if (roundUp) ++value;
    if (value > kLimit) return std::nullopt;
    return parts.negative ? -value : value;
}

std::optional<int> ReadTimeOfDay(std::string_view text) {
    const std::string_view s = TrimSpaces(text);
    std::size_t i = 0;
    const int hour = ReadClockPart(s, i);
    if (hour < 0 || i >= s.size() || s[i] != ':') {
        return std::nullopt;
    }
    ++i;
    const int minute = ReadClockPart(s, i);
    if (minute < 0) {
        return std::nullopt;
    }
    int second = 0;
    if (i < s.size()) {
        if (s[i] != ':') {
            return std::nullopt;
        }
        ++i;
        second = ReadClockPart(s, i);
        if (second < 0 || second > 59 || i != s.size()) {
            return std::nullopt;
        }
    }
    if (hour > 23 || minute > 59) {
        return std::nullopt;
    }
    return hour * 3600 + minute * 60 + second;
}

std::string FormatHM(std::string_view timeText) {
    const std::optional<int> seconds = ReadTimeOfDay(timeText);
    if (!seconds) {
        Raise(ErrorNumber::TypeMismatch, "h:m", timeText);
    }
    const int hour = *seconds / 3600;
    const int minute = *seconds / 60 % 60;
    // Hour 0..23 and minute 0..59: at most two digits each, no leading zeros.
    std::string text;
    text.reserve(5);
    if (hour >= 10) {
        text.push_back(static_cast<char>('0' + hour / 10));
    }
    text.push_back(static_cast<char>('0' + hour % 10));
    text.push_back(':');
    if (minute >= 10) {
        text.push_back(static_cast<char>('0' + minute / 10));
    }
    text.push_back(static_cast<char>('0' + minute % 10));
    return text;
}

}  // namespace duvanto
