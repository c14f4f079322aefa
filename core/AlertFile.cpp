#include "core/AlertFile.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Utf8.h"

namespace duvanto::alerts {
namespace {

constexpr std::string_view kFormat = "duvanto-alerts";
constexpr std::size_t kDepth = 8;         // ours needs 3
// Keys are not counted. A text from ExportJson with 32 alerts holds 5 + 32 × 3 = 101 values: the
// outer object, its four members, and for each alert an object with two values.
constexpr std::size_t kMaxValues = 4096;  // values in the whole text, of any kind

using Json = nlohmann::json;

// What the library would let through that a file from outside may not hold: nesting past
// kDepth, more than kMaxValues values, and a key twice in one object (read one way by one
// reader and another way by the next). The library checks the grammar and the strings' UTF-8;
// this watches its events and stops it at the first excess.
class BoundsCheck {
public:
    enum class Fault : uint8_t { None, Malformed, DuplicateKey };

    // The bytes the library has read so far, for the place of a fault.
    explicit BoundsCheck(const std::size_t& read) : read_(read) {}

    Fault fault() const { return fault_; }
    std::size_t byte() const { return byte_; }
    const std::string& key() const { return key_; }

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(Json::number_integer_t) { return value(); }
    bool number_unsigned(Json::number_unsigned_t) { return value(); }
    bool number_float(Json::number_float_t, const std::string&) { return value(); }
    bool string(std::string&) { return value(); }
    bool binary(Json::binary_t&) { return value(); }
    bool start_object(std::size_t) {
        if (!value())
            return false;
        objects_.emplace_back();
        ++open_;
        return true;
    }
    bool key(std::string& key) {
        if (!objects_.back().insert(key).second) {
            key_ = key;
            return stop(Fault::DuplicateKey);
        }
        return true;
    }
    bool end_object() {
        objects_.pop_back();
        --open_;
        return true;
    }
    bool start_array(std::size_t) {
        if (!value())
            return false;
        ++open_;
        return true;
    }
    bool end_array() {
        --open_;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const Json::exception&) {
        fault_ = Fault::Malformed;
        byte_ = position;
        return false;
    }

private:
    bool value() {
        if (open_ > kDepth || ++values_ > kMaxValues)
            return stop(Fault::Malformed);
        return true;
    }
    bool stop(Fault fault) {
        fault_ = fault;
        byte_ = read_;
        return false;
    }

    const std::size_t& read_;
    std::size_t open_ = 0;  // the containers open around the next value
    std::vector<std::set<std::string>> objects_;  // the keys of each open object
    std::size_t values_ = 0;
    Fault fault_ = Fault::None;
    std::size_t byte_ = 0;
    std::string key_;
};

// Walks a text byte by byte for the library and keeps count of how far it has read.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, std::size_t* read) : at_(at), read_(read) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        ++*read_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

private:
    const char* at_;
    std::size_t* read_;
};

// The first byte of `text` that starts no well-formed UTF-8 character, if any.
std::optional<std::size_t> FirstBadUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char u = DecodeUtf8(text, at);
        if (u.length == 0)
            return at;
        at += u.length;
    }
    return std::nullopt;
}

// A key as a message shows it: at most 40 bytes, cut on a character, control characters as '?'.
std::string ShownKey(std::string_view key) {
    constexpr std::size_t kShown = 40;
    std::string out;
    for (std::size_t at = 0; at < key.size();) {
        const Utf8Char u = DecodeUtf8(key, at);
        const std::size_t length = u.length == 0 ? 1 : u.length;
        if (out.size() + length > kShown)
            return out + "…";
        out += u.length == 0 || u.code < 0x20 ? std::string("?") : std::string(key.substr(at, length));
        at += length;
    }
    return out;
}

Parsed<AlertSet> Refuse(std::string zh, std::string en) {
    Parsed<AlertSet> result;
    result.error = {std::move(zh), std::move(en)};
    return result;
}

}  // namespace

// Lower case only: SZ002066 is refused. The size is checked first, so the indexes up to 7 exist.
bool IsSymbol(std::string_view symbol) {
    if (symbol.size() != 8 || (symbol.substr(0, 2) != "sh" && symbol.substr(0, 2) != "sz"))
        return false;
    for (std::size_t i = 2; i < 8; ++i) {
        if (symbol[i] < '0' || symbol[i] > '9')
            return false;
    }
    return true;
}

std::string ExportJson(const AlertSet& set) {
    nlohmann::ordered_json alerts = nlohmann::ordered_json::array();
    for (const Condition& condition : set.conditions)
        alerts.push_back({{"condition", ConditionText(condition)}, {"enabled", condition.enabled}});
    const nlohmann::ordered_json file = {
        {"format", std::string(kFormat)}, {"version", 1}, {"symbol", set.symbol}, {"alerts", std::move(alerts)}};
    // A symbol that is not UTF-8 is written replaced, and refused when read back.
    return file.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

Parsed<AlertSet> ImportJson(std::string_view text) {
    if (text.size() > kMaxFileBytes)
        return Refuse("文件过大（提醒文件最多 64 KiB）",
                      "the file is too large (an alert file has 64 KiB at most)");
    // A byte order mark, as some editors write one before UTF-8.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const auto invalid = [](std::size_t byte) {
        const std::string at = std::to_string(byte + 1);
        return Refuse("不是有效的 JSON（第 " + at + " 个字节附近）",
                      "not valid JSON (near byte " + at + ")");
    };
    if (const std::optional<std::size_t> bad = FirstBadUtf8(text))
        return invalid(*bad);
    std::size_t read = 0;
    BoundsCheck check(read);
    Json::sax_parse(CountingIterator(text.data(), &read),
                    CountingIterator(text.data() + text.size(), &read), &check);
    switch (check.fault()) {
        case BoundsCheck::Fault::None:
            break;
        case BoundsCheck::Fault::Malformed:
            return invalid(check.byte() == 0 ? 0 : check.byte() - 1);
        case BoundsCheck::Fault::DuplicateKey: {
            const std::string at = std::to_string(check.byte());
            const std::string key = ShownKey(check.key());
            return Refuse("键 \"" + key + "\" 重复出现（第 " + at + " 个字节附近）",
                          "duplicate key \"" + key + "\" (near byte " + at + ")");
        }
    }
    // Within the bounds and well formed: the library's own reading cannot fail now.
    const Json document = Json::parse(text, nullptr, false);
    const auto member = [](const Json& object, const char* key) -> const Json* {
        if (!object.is_object())
            return nullptr;
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    };
    const Json* format = member(document, "format");
    if (!format || !format->is_string() || format->get_ref<const std::string&>() != kFormat)
        return Refuse("不是 Duvanto 的提醒文件（缺少 \"format\": \"duvanto-alerts\"）",
                      "not a Duvanto alert file (no \"format\": \"duvanto-alerts\")");
    const Json* version = member(document, "version");
    if (!version || !version->is_number_integer() || *version != 1)
        return Refuse("提醒文件的版本不受支持（应为 1）",
                      "the alert file's version is not supported (1 expected)");
    const Json* symbol = member(document, "symbol");
    if (!symbol || !symbol->is_string() || !IsSymbol(symbol->get_ref<const std::string&>()))
        return Refuse("提醒文件的股票代码无效（应如 sz002066）",
                      "the alert file's symbol is not valid (sz002066, for example)");
    const Json* list = member(document, "alerts");
    if (!list || !list->is_array())
        return Refuse("提醒文件缺少提醒列表 \"alerts\"", "the alert file has no \"alerts\" list");
    if (list->size() > kMaxConditions)
        return Refuse("提醒过多（每只股票最多 32 条）",
                      "too many alerts (32 at most for one stock)");
    Parsed<AlertSet> result;
    AlertSet set;
    set.symbol = symbol->get_ref<const std::string&>();
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string number = std::to_string(i + 1);
        const Json& item = (*list)[i];
        const Json* condition = member(item, "condition");
        if (!condition || !condition->is_string())
            return Refuse("第 " + number + " 条提醒缺少条件 \"condition\"",
                          "alert " + number + " has no \"condition\"");
        const Json* enabled = member(item, "enabled");
        if (enabled && !enabled->is_boolean())
            return Refuse("第 " + number + " 条提醒的 \"enabled\" 应为 true 或 false",
                          "alert " + number + ": \"enabled\" must be true or false");
        Parsed<Condition> parsed = ParseCondition(condition->get_ref<const std::string&>());
        if (!parsed)
            return Refuse("第 " + number + " 条提醒：" + parsed.error.zh,
                          "alert " + number + ": " + parsed.error.en);
        parsed.value->enabled = !enabled || enabled->get<bool>();
        set.conditions.push_back(*parsed.value);
    }
    result.value = std::move(set);
    return result;
}

}  // namespace duvanto::alerts
