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
    // The recorded body was larger than the reader's limit: it was skipped, `body` is empty.
    // A replay fails such an answer as the live exchange fails an oversized reply.
    bool oversize = false;
};

inline constexpr const char* kRecordMagic = "duvanto-record 1\n";

// The block of one answer, without the file's first line.
std::string FormatAnswer(const RecordedAnswer& answer);

// One answer appended through a RecordWriter (open, append, close): the same first line for a
// new or empty file, the same refusal of a file that is not a recording. False on any failure.
bool AppendAnswer(const std::string& path, const RecordedAnswer& answer);

// Every answer in `data` (a whole file), in order; nullopt (and a reason in `error`) for data
// that is not of this format or cut short. For tools that want a whole file or nothing; the
// window's replay reads with RecordReader, which keeps what came before a damaged end.
std::optional<std::vector<RecordedAnswer>> ParseAnswers(std::string_view data,
                                                        std::string* error = nullptr);

// ParseAnswers on the contents of `path`; a missing or unreadable file is a failure too. The
// reason names the file.
std::optional<std::vector<RecordedAnswer>> ReadAnswers(const std::string& path,
                                                       std::string* error = nullptr);

// Reads a recording answer by answer, holding one answer at a time: the first line is checked
// at open, each answer's body is read only up to `maxAnswerBytes` (a larger one is skipped and
// handed out marked oversize), and a header line is bounded. A damaged or cut end (a writer
// killed in the middle of an answer, a full disk) ends the reading after the last whole answer,
// with a note saying what was found; a file that is not a regular file, cannot be read or is not
// a recording fails the open. Never throws; never blocks on a pipe or a device (those are
// refused before they are opened).
class RecordReader final {
public:
    static constexpr std::size_t kDefaultMaxAnswerBytes = std::size_t{1} << 20;
    // A header line is a time, a status, a length and a content type: far below this.
    static constexpr std::size_t kMaxHeaderBytes = 4096;

    explicit RecordReader(std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes)
        : maxAnswerBytes_(maxAnswerBytes) {}
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    bool open(const std::string& path);
    // Reads from memory instead of a file (the same checks), for data already at hand.
    bool openData(std::string_view data);
    void close();

    // The next whole answer, into `out`; false at the end of the whole answers.
    bool next(RecordedAnswer& out);

    // Why the open failed ("not a duvanto-record file", "not a regular file", ...), prefixed
    // with the path.
    const std::string& error() const { return error_; }
    // After next() returned false: empty when the file ended whole, else what ended it
    // ("answer 5 cut short", "answer 5: bad header line ...").
    const std::string& endNote() const { return endNote_; }
    // Answers handed out so far.
    long long answers() const { return answers_; }
    // Bytes from the start of the file to the end of the last whole answer read.
    unsigned long long wholeBytes() const { return wholeBytes_; }

private:
    bool fail(const std::string& why);
    bool endWith(const std::string& why);
    // Reads up to `count` bytes at the current place; returns how many were read.
    std::size_t read(char* into, std::size_t count);
    bool skip(unsigned long long count);
    // One line up to '\n' (not included), bounded; false at the end or past the bound.
    bool readLine(std::string& line, bool& cut);

    std::size_t maxAnswerBytes_;
    std::FILE* file_ = nullptr;
    std::string_view data_;  // with openData
    std::size_t dataAt_ = 0;
    bool fromData_ = false;
    bool ended_ = false;
    std::string path_;
    std::string error_;
    std::string endNote_;
    std::string line_;
    long long answers_ = 0;
    unsigned long long wholeBytes_ = 0;
    unsigned long long at_ = 0;  // bytes consumed
};

// How a recording file stands, read to its end by RecordReader without keeping the bodies.
struct RecordSummary {
    bool ok = false;        // a recording (false: error says why)
    std::string error;
    long long answers = 0;  // whole answers
    std::string endNote;    // empty when the file ends whole
    unsigned long long wholeBytes = 0;
};
RecordSummary SummariseRecord(const std::string& path,
                              std::size_t maxAnswerBytes = RecordReader::kDefaultMaxAnswerBytes);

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
    // empty; refuses a non-empty file that is not a record. A recording whose end was cut (its
    // last writer was killed or met a full disk) is first cut back to its last whole answer, so
    // that what is appended stays readable. The file is held with an advisory lock for as long
    // as it is open: a second writer is refused (lockedByAnother()). False (and error()) on
    // failure.
    bool open(const std::string& path);
    // The last open failed because another writer holds the file.
    bool lockedByAnother() const { return locked_; }
    // What open() found and mended at the end of an existing recording; empty when nothing.
    const std::string& repairNote() const { return repairNote_; }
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
    std::string repairNote_;
    bool locked_ = false;
    long long written_ = 0;  // answers appended
};

}  // namespace duvanto
