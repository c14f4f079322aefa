#pragma once

// The file of captured answers that the recorder appends to and the simulator replays. Text
// header lines around raw bytes, so that any body, line breaks and GBK included, comes back
// unchanged:
//
//   duvanto-record 1
//   @ 2024-03-15T14:59:57.123 200 1234 application/javascript; charset=GBK
//   <exactly 1234 bytes>
//   (a line break)
//
// One "@" block per answer: local time with milliseconds, HTTP status, byte count, content type
// (the rest of the line, possibly empty).

#include <optional>
#include <string>
#include <vector>

namespace duvanto::sim {

struct RecordedAnswer {
    std::string localTime;  // "YYYY-MM-DDTHH:MM:SS.mmm"
    int status = 200;
    std::string contentType;
    std::string body;  // bytes as received
};

inline constexpr const char* kRecordMagic = "duvanto-record 1\n";

// The block of one answer, without the file's first line.
std::string FormatAnswer(const RecordedAnswer& answer);

// Appends to `path`, writing the first line when the file is new or empty. False on an I/O error.
bool AppendAnswer(const std::string& path, const RecordedAnswer& answer);

// Every answer in the file, in order; nullopt (and a reason in `error`) for a file that is
// missing, not of this format or cut short.
std::optional<std::vector<RecordedAnswer>> ReadAnswers(const std::string& path,
                                                       std::string* error = nullptr);

// The local time now as "YYYY-MM-DDTHH:MM:SS.mmm".
std::string LocalTimeNow();

}  // namespace duvanto::sim
