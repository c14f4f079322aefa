#include "core/RecordFile.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace duvanto {

std::string FormatAnswer(const RecordedAnswer& a) {
    return "@ " + a.localTime + " " + std::to_string(a.status) + " " +
           std::to_string(a.body.size()) + " " + a.contentType + "\n" + a.body + "\n";
}

bool AppendAnswer(const std::string& path, const RecordedAnswer& answer) {
    RecordWriter writer;
    const bool appended = writer.open(path) && writer.append(answer);
    return writer.close() && appended;
}

std::optional<std::vector<RecordedAnswer>> ParseAnswers(std::string_view data, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<RecordedAnswer>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const std::string_view magic = kRecordMagic;
    if (data.substr(0, magic.size()) != magic)
        return fail("not a duvanto-record file");

    std::vector<RecordedAnswer> answers;
    std::size_t at = magic.size();
    while (at < data.size()) {
        const std::size_t eol = data.find('\n', at);
        if (eol == std::string_view::npos)
            return fail("header line cut short");
        const std::string header(data.substr(at, eol - at));
        RecordedAnswer a;
        std::istringstream fields(header);
        std::string mark;
        std::size_t length = 0;
        if (!(fields >> mark >> a.localTime >> a.status >> length) || mark != "@") {
            return fail("bad header line: " + header.substr(0, 80));
        }
        std::getline(fields, a.contentType);
        if (!a.contentType.empty() && a.contentType.front() == ' ')
            a.contentType.erase(0, 1);
        at = eol + 1;
        if (length >= data.size() - at || data[at + length] != '\n') {
            return fail("answer " + std::to_string(answers.size() + 1) + " cut short");
        }
        a.body = std::string(data.substr(at, length));
        at += length + 1;
        answers.push_back(std::move(a));
    }
    return answers;
}

std::optional<std::vector<RecordedAnswer>> ReadAnswers(const std::string& path,
                                                       std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = path + ": cannot be read";
        return std::nullopt;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error)
            *error = path + ": cannot be read";
        return std::nullopt;
    }
    std::string why;
    auto answers = ParseAnswers(data, &why);
    if (!answers && error)
        *error = path + ": " + why;
    return answers;
}

std::string LocalTimeNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
    return text;
}

std::optional<long long> MillisecondsOfDay(std::string_view t) {
    // YYYY-MM-DDTHH:MM:SS.mmm
    if (t.size() != 23 || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != '.')
        return std::nullopt;
    auto number = [&](std::size_t from, std::size_t count, int limit) -> std::optional<int> {
        int value = 0;
        const char* first = t.data() + from;
        const auto [end, ec] = std::from_chars(first, first + count, value);
        if (ec != std::errc() || end != first + count || value < 0 || value > limit)
            return std::nullopt;
        return value;
    };
    const auto h = number(11, 2, 23);
    const auto m = number(14, 2, 59);
    const auto s = number(17, 2, 60);
    const auto ms = number(20, 3, 999);
    if (!h || !m || !s || !ms)
        return std::nullopt;
    return ((*h * 60LL + *m) * 60 + *s) * 1000 + *ms;
}

RecordWriter::~RecordWriter() {
    close();
}

bool RecordWriter::fail(const std::string& why) {
    if (error_.empty())
        error_ = why;
    return false;
}

bool RecordWriter::open(const std::string& path) {
    close();
    path_ = path;
    error_.clear();
    written_ = 0;
    // A file that already holds answers is continued, provided it is a record.
    bool fresh = true;
    std::error_code ec;
    // Only a regular file has a first line to check; a device or a pipe is written as new.
    if (std::FILE* existing =
            std::filesystem::is_regular_file(path, ec) ? std::fopen(path.c_str(), "rb") : nullptr) {
        char head[32] = {};
        const std::size_t got = std::fread(head, 1, std::strlen(kRecordMagic), existing);
        std::fclose(existing);
        if (got > 0) {
            fresh = false;
            if (std::string_view(head, got) != std::string_view(kRecordMagic))
                return fail(path + ": not a duvanto-record file");
        }
    }
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_)
        return fail(path + ": " + std::strerror(errno));
    // A full buffer goes to the disk in one write; most answers are a few hundred bytes.
    std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);
    if (fresh && std::fputs(kRecordMagic, file_) < 0)
        return fail(path + ": " + std::strerror(errno));
    return true;
}

bool RecordWriter::append(const RecordedAnswer& answer) {
    if (!file_ || failed())
        return false;
    const std::string block = FormatAnswer(answer);
    if (std::fwrite(block.data(), 1, block.size(), file_) != block.size())
        return fail(path_ + ": " + std::strerror(errno));
    ++written_;
    return true;
}

bool RecordWriter::flush() {
    if (!file_ || failed())
        return false;
    if (std::fflush(file_) != 0)
        return fail(path_ + ": " + std::strerror(errno));
    return true;
}

bool RecordWriter::close() {
    if (!file_)
        return !failed();
    const bool flushed = failed() ? false : flush();
    if (std::fclose(file_) != 0 && flushed)
        fail(path_ + ": " + std::strerror(errno));
    file_ = nullptr;
    return !failed();
}

}  // namespace duvanto
