/*
 * Turns a stored value into a number or text by switching on its kind and reading the matching
 * variant alternative. The kind is the variant's index, so the enumerators and the alternatives
 * must change together, along with the three switches here. Integer conversion goes through the
 * double one and inherits its handling of empty, null and text.
 */
#include "core/Value.h"

#include <ostream>

#include "core/Convert.h"
#include "core/RuntimeError.h"

namespace duvanto {

double ValueToDouble(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Empty:
            return 0.0;
        case Value::Kind::Null:
            Raise(ErrorNumber::InvalidUseOfNull, "variant", "Null");
        case Value::Kind::Int16:
            return std::get<int16_t>(value.data_);
        case Value::Kind::Int32:
            return std::get<int32_t>(value.data_);
        case Value::Kind::Single:
            return std::get<float>(value.data_);
        case Value::Kind::Text:
            return ToDouble(std::get<std::string>(value.data_));
    }
    // Reached when no case matches, as with a valueless variant, whose index narrows to 255.
    Raise(ErrorNumber::TypeMismatch, "variant");
}

// Every kind widens to double exactly (16- and 32-bit integers, singles), so rounding the double
// is the variant rule: halves to even, error 6 out of range, null error 94, bad text error 13.
int32_t ValueToInt32(const Value& value) { return ToInt32(ValueToDouble(value)); }

// Empty gives the same result as an empty Text value, so the distinction between those kinds is
// lost here, while Null still raises.
std::string ValueToText(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Empty:
            return {};
        case Value::Kind::Null:
            Raise(ErrorNumber::InvalidUseOfNull, "variant", "Null");
        case Value::Kind::Int16:
            return Int16ToText(std::get<int16_t>(value.data_));
        case Value::Kind::Int32:
            return Int32ToText(std::get<int32_t>(value.data_));
        case Value::Kind::Single:
            return SingleToText(std::get<float>(value.data_));
        case Value::Kind::Text:
            return std::get<std::string>(value.data_);
    }
    Raise(ErrorNumber::TypeMismatch, "variant");
}

// Unlike the conversions, this accepts Null. The prefixes and quotes keep apart values that
// compare unequal, such as i16:5 and i32:5, or the empty kind and the text "Empty".
std::ostream& operator<<(std::ostream& out, const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Empty:
            return out << "Empty";
        case Value::Kind::Null:
            return out << "Null";
        case Value::Kind::Int16:
            return out << "i16:" << std::get<int16_t>(value.data_);
        case Value::Kind::Int32:
            return out << "i32:" << std::get<int32_t>(value.data_);
        case Value::Kind::Single:
            // Digits follow the stream's own precision, so two close but unequal singles can print
            // alike.
            return out << "f:" << std::get<float>(value.data_);
        case Value::Kind::Text:
            return out << '"' << std::get<std::string>(value.data_) << '"';
    }
    return out;
}

}  // namespace duvanto
