/*
 * Keeps captured answers as length-counted blocks in one file. FormatAnswer fixes the layout of a
 * block, AppendAnswer puts one at the end of the file, and ReadAnswers loads the whole file and
 * steps through it by the byte counts, so a body may itself hold line breaks or "@" lines. The
 * writer and the reader have to change together.
 */
#include "tools/quote-sim/RecordFile.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace duvanto::sim {

// The time must be non-empty and free of whitespace, and the content type free of line breaks,
// because ReadAnswers splits the header at whitespace and ends it at the first line break.
std::string FormatAnswer(const RecordedAnswer& a) {
    return "@ " + a.localTime + " " + std::to_string(a.status) + " " +
           std::to_string(a.body.size()) + " " + a.contentType + "\n" + a.body + "\n";
}

bool AppendAnswer(const std::string& path, const RecordedAnswer& answer) {
    bool fresh = true;
    {
        // Opening at the end makes tellg the file's size. The inner scope closes this stream
        // before the file is opened for appending.
        std::ifstream existing(path, std::ios::binary | std::ios::ate);
        fresh = !existing || existing.tellg() <= 0;
    }
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out)
        return false;
    if (fresh)
        out << kRecordMagic;
    out << FormatAnswer(answer);
    // A failed write must show in the stream's state before the result is taken; the destructor
    // would swallow it.
    out.flush();
    return static_cast<bool>(out);
}

std::optional<std::vector<RecordedAnswer>> ReadAnswers(const std::string& path,
                                                       std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<RecordedAnswer>> {
        if (error)
            *error = path + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("cannot be read");
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string magic = kRecordMagic;
    if (data.compare(0, magic.size(), magic) != 0)
        return fail("not a duvanto-record file");

    std::vector<RecordedAnswer> answers;
    std::size_t at = magic.size();
    while (at < data.size()) {
        const std::size_t eol = data.find('\n', at);
        if (eol == std::string::npos)
            return fail("header line cut short");
        const std::string header = data.substr(at, eol - at);
        RecordedAnswer a;
        std::istringstream fields(header);
        std::string mark;
        std::size_t length = 0;
        if (!(fields >> mark >> a.localTime >> a.status >> length) || mark != "@") {
            return fail("bad header line: " + header);
        }
        std::getline(fields, a.contentType);
        if (!a.contentType.empty() && a.contentType.front() == ' ')
            a.contentType.erase(0, 1);
        at = eol + 1;
        // The closing line break must be there too: a body of 5 bytes needs at least 6 left.
        // Subtracting, rather than adding to a length read from the file, keeps a huge length from
        // wrapping around.
        if (length >= data.size() - at || data[at + length] != '\n') {
            return fail("answer " + std::to_string(answers.size() + 1) + " cut short");
        }
        a.body = data.substr(at, length);
        at += length + 1;
        answers.push_back(std::move(a));
    }
    return answers;
}

std::string LocalTimeNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
    return text;
}

}  // namespace duvanto::sim
