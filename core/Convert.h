#pragma once

// Text and number conventions shared by every step of a refresh. Texts are UTF-8; positions
// and lengths are counted in UTF-16 code units, as the quote record's producer counts them.
// Every failure raises RuntimeError with its number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace duvanto {

// Drops leading and trailing U+0020 only (tabs and other blanks stay).
std::string Trim(std::string_view text);

// All pieces in order, empty ones included; no separator gives one piece; "" gives none.
std::vector<std::string> Split(std::string_view text, char separator);

// Length in UTF-16 code units.
int Len16(std::string_view text);

// Position (from 1, in UTF-16 units) of the last occurrence of `what`; 0 when absent.
int InStrRev(std::string_view text, char what);

// Substring from 1-based UTF-16 position `start`; without length to the end. A start past
// the end gives "". A negative length, or a start below 1, raises error 5.
std::string Mid(std::string_view text, int start);
std::string Mid(std::string_view text, int start, int length);

// Strict decimal conversion: optional spaces, optional sign, digits with an optional "."
// and an optional exponent, optional spaces. Anything else (the empty text too) raises
// error 13; a value outside the target's range raises error 6.
double ToDouble(std::string_view text);
float ToSingle(std::string_view text);

// The same grammar as ToDouble, read exactly in thousandths (12.345 -> 12345; "+2345600",
// " 2345600 " and "2.3456e6" are 2345600000), halves beyond the third decimal away from zero.
// Nullopt where ToDouble would fail, and for a value whose thousandths pass 10^18 (no figure
// of a quote comes near). Never raises: for the readers beside the panels, which must accept
// what the panels accept.
std::optional<int64_t> ReadThousandths(std::string_view text);

// A time of day as FormatHM reads it, "h:m" or "h:m:s" (up to four digits each, spaces around
// the whole allowed, hour 0..23, minute and second 0..59), in seconds since midnight. Nullopt
// for anything else. Never raises.
std::optional<int> ReadTimeOfDay(std::string_view text);

// Reads the leading number, ignoring spaces anywhere in it ("1 234" is 1234); 0 when the
// text does not start with a number. Never fails.
double Val(std::string_view text);

// At most 7 significant digits, no trailing zeros or point, "0" before the point below 1
// ("0.5"), "-" for negatives.
std::string SingleToText(float value);

// Digits, "-" for negatives.
std::string Int16ToText(int16_t value);
std::string Int32ToText(int32_t value);

// Nearest integer, halves to the even one (2.5 -> 2, 3.5 -> 4). Out of range, NaN included:
// error 6.
int32_t ToInt32(double value);
int16_t ToInt16(double value);

// Checked arithmetic. Division by zero raises error 11; a result that overflows or is not a
// number raises error 6.
double CheckedAdd(double a, double b);
double CheckedSub(double a, double b);
double CheckedMul(double a, double b);
double CheckedDiv(double a, double b);
// Narrows to single precision; a finite value beyond the single range raises error 6.
float ToSingleChecked(double value);
// 16-bit counter arithmetic: outside -32768..32767 raises error 6.
int16_t CheckedAdd16(int a, int b);
int32_t CheckedAdd32(int64_t a, int64_t b);

// Format patterns, halves away from zero, no digit grouping.
std::string Format0(double value);         // "0":     1234.5 -> "1235"
std::string Format00(double value);        // "0.00":  0.5 -> "0.50"
std::string Format000(double value);       // "0.000": a fund's price, 3.7059 -> "3.706"
std::string FormatPercent(double value);   // "0.00%": 0.01234 -> "1.23%"
// "h:m" of a time-of-day text such as "14:59:57" -> "14:59", "09:05:03" -> "9:5". A text
// that is not a time of day (hour 0..23, minute 0..59, seconds optional) raises error 13.
std::string FormatHM(std::string_view timeText);

}  // namespace duvanto
