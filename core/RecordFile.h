#pragma once

// The file of captured answers: written by the recorder and by the window's recording, read by
// the simulator's replay and by the window's replay. Text header lines around raw bytes, so
// that any body, line breaks and GBK included, comes back unchanged:
//
//   duvanto-record 1
//   @ 2024-03-15T14:59:57.123 200 1234 application/javascript; charset=GBK
//   <exactly 1234 bytes>
//   (a line break)
//
// One "@" block per answer: local time with milliseconds, HTTP status, byte count, content type
// (the rest of the line, possibly empty).

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace duvanto {

struct RecordedAnswer {
    std::string localTime;  // "YYYY-MM-DDTHH:MM:SS.mmm"
    int status = 200;
    std::string contentType;
    std::string body;  // bytes as received
};

inline constexpr const char* kRecordMagic = "duvanto-record 1\n";

// The block of one answer, without the file's first line.
std::string FormatAnswer(const RecordedAnswer& answer);

// One answer appended through a RecordWriter (open, append, close): the same first line for a
// new or empty file, the same refusal of a file that is not a recording. False on any failure.
bool AppendAnswer(const std::string& path, const RecordedAnswer& answer);

// Every answer in `data` (a whole file), in order; nullopt (and a reason in `error`) for data
// that is not of this format or cut short.
std::optional<std::vector<RecordedAnswer>> ParseAnswers(std::string_view data,
                                                        std::string* error = nullptr);

// ParseAnswers on the contents of `path`; a missing or unreadable file is a failure too. The
// reason names the file.
std::optional<std::vector<RecordedAnswer>> ReadAnswers(const std::string& path,
                                                       std::string* error = nullptr);

// The local time now as "YYYY-MM-DDTHH:MM:SS.mmm".
std::string LocalTimeNow();

// Milliseconds since midnight of a "YYYY-MM-DDTHH:MM:SS.mmm" time (the date is not read);
// nullopt for any other form.
std::optional<long long> MillisecondsOfDay(std::string_view localTime);

// A file kept open for appending answers one by one, as a session records them. Writes go to
// the stream's buffer and reach the disk when it fills, on flush() and on close(); the first
// error stops all further writing and is kept for the caller to report.
class RecordWriter final {
public:
    RecordWriter() = default;
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    ~RecordWriter();

    // Opens `path` for appending (creating it), writing the first line when it is new or
    // empty; refuses a non-empty file that is not a record. False (and error()) on failure.
    bool open(const std::string& path);
    // False once any write has failed; the answer is then not written.
    bool append(const RecordedAnswer& answer);
    bool flush();
    // Flushes and closes; false when that (or an earlier write) failed.
    bool close();

    bool isOpen() const { return file_ != nullptr; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    long long written() const { return written_; }

private:
    bool fail(const std::string& why);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
    long long written_ = 0;  // answers appended
};

}  // namespace duvanto
