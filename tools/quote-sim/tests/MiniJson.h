/*
 * Turns a JSON text into a tree of values that tests walk with the [] operators. Parse() runs a
 * recursive-descent parser over the text: value() looks at the first character, picks the form and
 * calls itself for nested items, while a single position moves forward and never back. Both bad
 * syntax and a lookup of something absent throw, so a test fails with an exception instead of
 * reading a default value.
 */
#pragma once

// Just enough JSON for the tests to read the truth endpoint: objects, arrays, strings without
// escapes beyond \" \\ \uXXXX (ASCII), integers and decimals, true/false/null. Malformed input
// throws std::runtime_error, so a test also learns that the text is well formed.

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace duvanto::sim::testjson {

// One value of any kind. Only the member that matches kind is filled; the others keep their
// defaults, so reading number from a string gives 0 rather than an error.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    double number = 0;
    bool boolean = false;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    const Json& operator[](const std::string& key) const {
        const auto it = fields.find(key);
        if (kind != Kind::Object || it == fields.end())
            throw std::runtime_error("no " + key);
        return it->second;
    }
    // Both lookups check the kind as well as the key or index, so using an array as an object
    // throws too.
    const Json& operator[](std::size_t i) const {
        if (kind != Kind::Array || i >= items.size())
            throw std::runtime_error("no item");
        return items[i];
    }
};

class Parser final {
public:
    explicit Parser(std::string_view text) : s_(text) {}
    Json parseAll() {
        Json v = value();
        space();
        // Anything but white space after the first complete value is an error, so two values in a
        // row are refused.
        if (at_ != s_.size())
            fail();
        return v;
    }

private:
    [[noreturn]] void fail() const {
        throw std::runtime_error("bad JSON at " + std::to_string(at_));
    }
    void space() {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r')) {
            ++at_;
        }
    }
    // Skips white space even when the character does not match, which does no harm because white
    // space between tokens has no meaning.
    bool eat(char c) {
        space();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!eat(c))
            fail();
    }
    std::string string() {
        expect('"');
        std::string out;
        // Reads the characters directly, without space() or eat(), so blanks inside the string are
        // kept.
        while (at_ < s_.size() && s_[at_] != '"') {
            char c = s_[at_++];
            if (c == '\\') {
                if (at_ >= s_.size())
                    fail();
                c = s_[at_++];
                if (c == 'u') {
                    if (at_ + 4 > s_.size())
                        fail();
                    c = static_cast<char>(
                        std::strtol(std::string(s_.substr(at_, 4)).c_str(), nullptr, 16));
                    at_ += 4;
                } else if (c != '"' && c != '\\' && c != '/') {
                    fail();
                }
            }
            out += c;
        }
        expect('"');
        return out;
    }
    Json value() {
        space();
        if (at_ >= s_.size())
            fail();
        Json v;
        const char c = s_[at_];
        if (c == '{') {
            v.kind = Json::Kind::Object;
            ++at_;
            // The empty object is handled first, because the loop below demands a member after the
            // brace and after each comma; {"a":1,} therefore fails.
            if (eat('}'))
                return v;
            do {
                std::string key = string();
                expect(':');
                // When a key occurs twice, the last value wins.
                v.fields[key] = value();
            } while (eat(','));
            expect('}');
        } else if (c == '[') {
            v.kind = Json::Kind::Array;
            ++at_;
            if (eat(']'))
                return v;
            do {
                v.items.push_back(value());
            } while (eat(','));
            expect(']');
        } else if (c == '"') {
            v.kind = Json::Kind::String;
            v.text = string();
        } else if (s_.substr(at_, 4) == "true" || s_.substr(at_, 5) == "false") {
            v.kind = Json::Kind::Bool;
            v.boolean = c == 't';
            at_ += v.boolean ? 4 : 5;
        } else if (s_.substr(at_, 4) == "null") {
            // kind already starts as Null, so only the position has to move.
            at_ += 4;
        } else {
            // strtod needs a terminated string, which a string_view does not promise, so the rest
            // of the text is copied for each number. No progress by strtod means that no value
            // starts here.
            const std::string rest(s_.substr(at_));
            char* end = nullptr;
            v.kind = Json::Kind::Number;
            v.number = std::strtod(rest.c_str(), &end);
            if (end == rest.c_str())
                fail();
            at_ += static_cast<std::size_t>(end - rest.c_str());
        }
        return v;
    }

    // Refers to the caller's text, which has to outlive the parser. The resulting Json holds its
    // own copies and does not depend on it.
    std::string_view s_;
    std::size_t at_ = 0;
};

inline Json Parse(std::string_view text) {
    return Parser(text).parseAll();
}

}  // namespace duvanto::sim::testjson
