#pragma once

// A queue entry: one value of a small fixed set of kinds, held and handed out by copy.
// A new Value is empty (what a fresh queue position holds); null is a distinct kind that an
// empty queue hands out and that no conversion accepts.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>

namespace duvanto {

class Value final {
public:
    enum class Kind : uint8_t { Empty, Null, Int16, Int32, Single, Text };

    Value() = default;
    Value(int16_t number) : data_(number) {}
    Value(int32_t number) : data_(number) {}
    Value(float number) : data_(number) {}
    Value(std::string text) : data_(std::move(text)) {}
    Value(std::string_view text) : data_(std::string(text)) {}
    Value(const char* text) : data_(std::string(text)) {}

    static Value Null() {
        Value v;
        v.data_ = NullTag{};
        return v;
    }

    Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
    bool isEmpty() const noexcept { return kind() == Kind::Empty; }
    bool isNull() const noexcept { return kind() == Kind::Null; }

    // Same kind and same content: the 16-bit 5 is not the 32-bit 5.
    friend bool operator==(const Value&, const Value&) = default;

private:
    friend double ValueToDouble(const Value& value);
    friend std::string ValueToText(const Value& value);
    friend std::ostream& operator<<(std::ostream& out, const Value& value);

    struct NullTag {
        friend bool operator==(NullTag, NullTag) = default;
    };
    // The alternatives are in the order of Kind.
    std::variant<std::monostate, NullTag, int16_t, int32_t, float, std::string> data_;
};

// Integers as they are, a single rounded halves-to-even (error 6 out of range), numeric text
// converted strictly (error 13 if it is not a number), empty 0, null error 94.
int32_t ValueToInt32(const Value& value);
// Numbers as they are, numeric text converted strictly (error 13), empty 0, null error 94.
double ValueToDouble(const Value& value);
// Text as it is, numbers in their text form, empty "", null error 94.
std::string ValueToText(const Value& value);

// For test messages: Empty, Null, i16:5, i32:5, f:5.5, "text".
std::ostream& operator<<(std::ostream& out, const Value& value);

}  // namespace duvanto
