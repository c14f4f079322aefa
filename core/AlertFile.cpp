/*
 * Writes a set of alerts as JSON text and reads such a text back with a small strict parser of its
 * own. ExportJson builds the text by hand. ImportJson lets Reader turn the input into a tree of
 * Json nodes, then checks the members one after another and hands each condition string to
 * ParseCondition. Reader moves one position, at_, forward through the text without stepping back,
 * and the first failure ends the reading, so that position also tells where the text went wrong. A
 * refusal carries a Chinese and an English message and no set.
 */
#include "core/AlertFile.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "core/Utf8.h"

namespace duvanto::alerts {
namespace {

constexpr std::string_view kFormat = "duvanto-alerts";
// The document itself is read at depth 0, so a value at depth 8 passes and one at depth 9 is
// refused. This also bounds the recursion through read, readObject and readArray, which the input
// would otherwise control.
constexpr int kDepth = 8;              // ours needs 3
// Keys are not counted. A text from ExportJson with 32 alerts holds 5 + 32 × 3 = 101 values: the
// outer object, its four members, and for each alert an object with two values.
constexpr std::size_t kMaxValues = 4096;  // values in the whole text, of any kind

// One node of the tree. In an object keys[i] belongs to items[i], so the two vectors must grow
// together; an array fills items alone.
struct Json {
    enum class Type : uint8_t { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool flag = false;
    std::string text;                // a string's value, a number's text
    std::vector<std::string> keys;   // an object's, in order
    std::vector<Json> items;         // an array's elements, an object's values

    // Null when the key is absent, and also on a node that is no object, since such a node has no
    // keys. The pointer leads into this node, so it lasts only while the tree is neither changed
    // nor destroyed.
    const Json* member(std::string_view key) const {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key)
                return &items[i];
        }
        return nullptr;
    }
};

// Strict JSON (RFC 8259) into the tree above, bounded in depth and in the number of values.
class Reader {
public:
    // Keeps a view, not a copy: the text must outlive the reader.
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<Json> document() {
        Json value;
        skipSpace();
        if (!read(value, 0))
            return std::nullopt;
        skipSpace();
        // Anything but white space after the one value refuses the text, and at_ then stands on
        // the first surplus character.
        if (at_ != text_.size())
            return fail();
        return value;
    }
    // The zero-based offset at which reading stopped. It can lie at the start of a bad word or
    // just past a bad hex digit, hence the "near" in ImportJson's message.
    std::size_t errorAt() const { return at_; }

private:
    std::nullopt_t fail() { return std::nullopt; }

    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Moves on only when the whole word is there. Near the end substr returns fewer characters,
    // which then differ from the word.
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    // Reads one value of any type, chosen by its first character. The caller has skipped the white
    // space before it. On false, out may be half filled; document() drops the whole tree then.
    bool read(Json& out, int depth) {
        if (depth > kDepth || ++values_ > kMaxValues || at_ >= text_.size())
            return false;
        const char c = text_[at_];
        if (c == '{')
            return readObject(out, depth);
        if (c == '[')
            return readArray(out, depth);
        if (c == '"') {
            out.type = Json::Type::String;
            return readString(out.text);
        }
        if (c == 't' || c == 'f') {
            out.type = Json::Type::Bool;
            out.flag = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            out.type = Json::Type::Null;
            return literal("null");
        }
        // Whatever starts none of the other types is tried as a number, and readNumber refuses it
        // unless it begins with a minus sign or a digit.
        out.type = Json::Type::Number;
        return readNumber(out.text);
    }

    bool readObject(Json& out, int depth) {
        out.type = Json::Type::Object;
        ++at_;
        skipSpace();
        // The empty object is taken here, so that the loop can insist on a key after each comma:
        // {"a":1,} is refused.
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            skipSpace();
            std::string key;
            if (at_ >= text_.size() || text_[at_] != '"' || !readString(key))
                return false;
            // A key twice is read one way by one reader and another way by the next.
            if (out.member(key))
                return false;
            skipSpace();
            if (at_ >= text_.size() || text_[at_] != ':')
                return false;
            ++at_;
            skipSpace();
            Json value;
            if (!read(value, depth + 1))
                return false;
            // Both are added only after the value has been read, which keeps keys and items the
            // same length.
            out.keys.push_back(std::move(key));
            out.items.push_back(std::move(value));
            skipSpace();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') {
                ++at_;
                return true;
            }
            return false;
        }
    }

    bool readArray(Json& out, int depth) {
        out.type = Json::Type::Array;
        ++at_;
        skipSpace();
        // As with objects, the empty array is settled before the loop. In [1,] the loop asks read
        // for a value, finds the bracket and fails.
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            skipSpace();
            Json value;
            if (!read(value, depth + 1))
                return false;
            out.items.push_back(std::move(value));
            skipSpace();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ']') {
                ++at_;
                return true;
            }
            return false;
        }
    }

    // Encodes one code point in one to four bytes: 0x20AC gives E2 82 AC. The caller has already
    // joined or refused surrogates, so none is encoded here.
    static void appendUtf8(std::string& out, char32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Exactly four hex digits, in either case. The length is checked first, so the loop cannot run
    // past the text.
    std::optional<char32_t> hex4() {
        if (at_ + 4 > text_.size())
            return std::nullopt;
        char32_t code = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text_[at_++];
            code <<= 4;
            if (h >= '0' && h <= '9')
                code |= static_cast<char32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                code |= static_cast<char32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                code |= static_cast<char32_t>(h - 'A' + 10);
            else
                return std::nullopt;
        }
        return code;
    }

    // Starts on the opening quote and ends just past the closing one. The decoded text is appended
    // to out, so out must come in empty. A string still open at the end of the text is refused.
    bool readString(std::string& out) {
        ++at_;  // the opening quote
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (++at_ >= text_.size())
                    return false;
                const char e = text_[at_++];
                switch (e) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'u': {
                        std::optional<char32_t> code = hex4();
                        if (!code)
                            return false;
                        if (*code >= 0xD800 && *code < 0xDC00) {
                            // A high surrogate must have its low one next.
                            if (!literal("\\u"))
                                return false;
                            const std::optional<char32_t> low = hex4();
                            if (!low || *low < 0xDC00 || *low >= 0xE000)
                                return false;
                            // Each half gives ten bits above 0x10000: D83D DE00 becomes 0x10000 +
                            // (0x3D << 10) + 0x200 = 0x1F600.
                            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                        } else if (*code >= 0xDC00 && *code < 0xE000) {
                            // A low surrogate with no high one before it stands for no character
                            // and has no valid UTF-8 form.
                            return false;
                        }
                        appendUtf8(out, *code);
                        break;
                    }
                    default:
                        return false;
                }
                continue;
            }
            // Unescaped text is checked character by character, so a string taken from the file is
            // valid UTF-8 and can go into messages and back out in an export.
            const Utf8Char u = DecodeUtf8(text_, at_);
            if (u.length == 0)
                return false;
            out.append(text_.substr(at_, u.length));
            at_ += u.length;
        }
        return false;
    }

    // Checks the form and keeps the characters as written, without converting them. ImportJson
    // compares the version as text, so 1 is accepted while 1.0 is not.
    bool readNumber(std::string& out) {
        const std::size_t start = at_;
        const auto digits = [this] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ - from;
        };
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        // A leading zero stands alone. Of 01 only the 0 is taken, and the 1 left over makes the
        // caller fail.
        if (at_ < text_.size() && text_[at_] == '0')
            ++at_;
        else if (digits() == 0)
            return false;
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (digits() == 0)
                return false;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-'))
                ++at_;
            if (digits() == 0)
                return false;
        }
        out.assign(text_.substr(start, at_ - start));
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t values_ = 0;
};

Parsed<AlertSet> Refuse(std::string zh, std::string en) {
    Parsed<AlertSet> result;
    result.error = {std::move(zh), std::move(en)};
    return result;
}

// Escapes quotes, backslashes and control characters, as JSON demands; other bytes, UTF-8
// sequences included, pass unchanged.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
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

// The condition text carries no on or off state, so "enabled" is written beside it. The symbol is
// written as given; it is ImportJson that checks it.
std::string ExportJson(const AlertSet& set) {
    std::string out = "{\n  \"format\": ";
    AppendJsonString(out, kFormat);
    out += ",\n  \"version\": 1,\n  \"symbol\": ";
    AppendJsonString(out, set.symbol);
    out += ",\n  \"alerts\": [";
    for (std::size_t i = 0; i < set.conditions.size(); ++i) {
        out += i == 0 ? "\n    {\"condition\": " : ",\n    {\"condition\": ";
        AppendJsonString(out, ConditionText(set.conditions[i]));
        out += ", \"enabled\": ";
        out += set.conditions[i].enabled ? "true" : "false";
        out += '}';
    }
    out += set.conditions.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

Parsed<AlertSet> ImportJson(std::string_view text) {
    // Checked before any parsing, so the size also limits the work. The messages spell out the
    // limit and must change along with the constant.
    if (text.size() > kMaxFileBytes)
        return Refuse("文件过大（提醒文件最多 64 KiB）",
                      "the file is too large (an alert file has 64 KiB at most)");
    // A byte order mark, as some editors write one before UTF-8.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Reader reader(text);
    const std::optional<Json> document = reader.document();
    if (!document) {
        const std::string at = std::to_string(reader.errorAt() + 1);
        return Refuse("不是有效的 JSON（第 " + at + " 个字节附近）",
                      "not valid JSON (near byte " + at + ")");
    }
    // The format comes first, so that JSON of another kind is reported as no alert file rather
    // than by some missing member. Members not looked up here are ignored.
    const Json* format = document->type == Json::Type::Object ? document->member("format") : nullptr;
    if (!format || format->type != Json::Type::String || format->text != kFormat)
        return Refuse("不是 Duvanto 的提醒文件（缺少 \"format\": \"duvanto-alerts\"）",
                      "not a Duvanto alert file (no \"format\": \"duvanto-alerts\")");
    const Json* version = document->member("version");
    if (!version || version->type != Json::Type::Number || version->text != "1")
        return Refuse("提醒文件的版本不受支持（应为 1）",
                      "the alert file's version is not supported (1 expected)");
    const Json* symbol = document->member("symbol");
    if (!symbol || symbol->type != Json::Type::String || !IsSymbol(symbol->text))
        return Refuse("提醒文件的股票代码无效（应如 sz002066）",
                      "the alert file's symbol is not valid (sz002066, for example)");
    const Json* list = document->member("alerts");
    if (!list || list->type != Json::Type::Array)
        return Refuse("提醒文件缺少提醒列表 \"alerts\"", "the alert file has no \"alerts\" list");
    if (list->items.size() > kMaxConditions)
        return Refuse("提醒过多（每只股票最多 32 条）",
                      "too many alerts (32 at most for one stock)");
    Parsed<AlertSet> result;
    // Filled on the side and moved into the result after the last alert has passed, so a bad alert
    // near the end leaves no partial set.
    AlertSet set;
    set.symbol = symbol->text;
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        const Json& item = list->items[i];
        const Json* condition = item.type == Json::Type::Object ? item.member("condition") : nullptr;
        if (!condition || condition->type != Json::Type::String)
            return Refuse("第 " + number + " 条提醒缺少条件 \"condition\"",
                          "alert " + number + " has no \"condition\"");
        // May be absent, which counts as enabled; a value of another type, such as 1 or "true", is
        // refused.
        const Json* enabled = item.member("enabled");
        if (enabled && enabled->type != Json::Type::Bool)
            return Refuse("第 " + number + " 条提醒的 \"enabled\" 应为 true 或 false",
                          "alert " + number + ": \"enabled\" must be true or false");
        Parsed<Condition> parsed = ParseCondition(condition->text);
        if (!parsed)
            return Refuse("第 " + number + " 条提醒：" + parsed.error.zh,
                          "alert " + number + ": " + parsed.error.en);
        parsed.value->enabled = !enabled || enabled->flag;
        set.conditions.push_back(*parsed.value);
    }
    result.value = std::move(set);
    return result;
}

}  // namespace duvanto::alerts
