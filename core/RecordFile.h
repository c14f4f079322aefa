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

#include "core/CheckedFile.h"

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
// handed out marked oversize), a header line is bounded, and nothing is allocated from a length
// that a header claims before the file is seen to hold it. A damaged answer in the middle (a
// changed byte in its header, a length that does not match its body) is passed over: the
// reading goes on at the next answer that reads whole, and the damage is counted (damaged(),
// damageNote()). A damaged or cut end (a writer killed in the middle of an answer, a full disk)
// ends the reading after the last whole answer, with a note saying what was found; a file that
// is not a regular file, cannot be read or is not a recording fails the open (OpenForReading:
// never blocks on a pipe or a device). Never throws.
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
    // Why the open could not open the file at all; None when it opened (error() may still say
    // that it is no recording).
    OpenFault openFault() const { return openFault_; }
    // After next() returned false: empty when the file ended whole, else what ended it
    // ("answer 5 cut short", "answer 5: bad header line ...").
    const std::string& endNote() const { return endNote_; }
    // The end was a cut: the file stops inside an answer whose header read well (or inside its
    // header line), as when its writer was killed. False for an end that is damaged otherwise.
    bool endIsCut() const { return endIsCut_; }
    // Answers handed out so far.
    long long answers() const { return answers_; }
    // Damaged stretches passed over so far, their bytes, and what the first of them was.
    long long damaged() const { return damaged_; }
    unsigned long long damagedBytes() const { return damagedBytes_; }
    const std::string& damageNote() const { return damageNote_; }
    // Bytes from the start of the file to the end of the last whole answer read.
    unsigned long long wholeBytes() const { return wholeBytes_; }

private:
    enum class Block { Answer, Magic, End, HeaderCut, HeaderTooLong, BadHeader, BodyCut, NoBreak };

    bool fail(const std::string& why);
    bool endWith(const std::string& why);
    // The source's bytes at `pos`, through a read-ahead buffer; returns how many were read.
    std::size_t readAt(unsigned long long pos, char* into, std::size_t count);
    std::size_t rawReadAt(unsigned long long pos, char* into, std::size_t count);
    unsigned long long sourceSize();
    // One line from `pos` up to '\n' (not included), bounded.
    Block lineAt(unsigned long long pos, std::string& line, unsigned long long& after);
    // The block that starts at `pos`: an answer (its body into `out` when `keepBody`), the first
    // line again, the end of the file, or what is wrong; `after` is where the next one starts.
    Block blockAt(unsigned long long pos, RecordedAnswer& out, bool keepBody,
                  unsigned long long& after, std::string& why);
    // The first place after `from` where a whole answer (followed by another or by the end)
    // or the first line starts; nothing when there is none.
    std::optional<unsigned long long> resumeAfter(unsigned long long from);

    std::size_t maxAnswerBytes_;
    std::FILE* file_ = nullptr;
    std::string_view data_;  // with openData
    bool fromData_ = false;
    bool ended_ = false;
    std::string path_;
    std::string error_;
    OpenFault openFault_ = OpenFault::None;
    std::string endNote_;
    bool endIsCut_ = false;
    std::string line_;
    RecordedAnswer scratch_;
    long long answers_ = 0;
    long long damaged_ = 0;
    unsigned long long damagedBytes_ = 0;
    std::string damageNote_;
    unsigned long long wholeBytes_ = 0;
    unsigned long long at_ = 0;  // where the next block starts
    std::string buffer_;
    unsigned long long bufferAt_ = 0;
    std::size_t bufferLength_ = 0;
};

// How a recording file stands, read to its end by RecordReader without keeping the bodies.
struct RecordSummary {
    bool ok = false;        // a recording (false: error says why)
    std::string error;
    OpenFault openFault = OpenFault::None;  // the file could not be opened at all
    long long answers = 0;  // whole answers
    std::string endNote;    // empty when the file ends whole
    bool endIsCut = false;  // RecordReader::endIsCut
    long long damaged = 0;  // damaged stretches passed over in the middle
    unsigned long long damagedBytes = 0;
    std::string damageNote;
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

    // Opens `path` for appending (creating it; OpenForAppending), writing the first line when it
    // is new or empty; refuses a non-empty file that is not a record. A recording whose end was
    // cut (its last writer was killed or met a full disk) is first cut back to its last whole
    // answer, so that what is appended stays readable: a recording is only ever cut back there.
    // Damage in the middle stays (readers pass over it); an end damaged otherwise makes the
    // writer start a new file beside it (besideNote()). The file is held with an advisory lock for as long
    // as it is open: a second writer is refused (lockedByAnother()). False (and error()) on
    // failure.
    bool open(const std::string& path);
    // The last open failed because another writer holds the file.
    bool lockedByAnother() const { return locked_; }
    // What open() found and mended in an existing recording (a cut end cut back, damage in the
    // middle kept); empty when nothing.
    const std::string& repairNote() const { return repairNote_; }
    // open() found that the file asked for could not take more answers safely (its end damaged
    // otherwise than by a cut, or a cut end that could not be cut back) and left it as it was:
    // the answers go to a new file beside it (path(): "day-2.duvrec"); this says why. Empty
    // when the file asked for is the one written.
    const std::string& besideNote() const { return besideNote_; }
    // The path open() was given.
    const std::string& requestedPath() const { return requestedPath_; }
    // Whole answers the file written held when it was opened (0 for a new file).
    long long foundAnswers() const { return foundAnswers_; }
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
    enum class OpenOutcome { Open, Unsafe, Failed };
    bool fail(const std::string& why);
    OpenOutcome openOne(const std::string& path, std::string& unsafe);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string requestedPath_;
    std::string error_;
    std::string repairNote_;
    std::string besideNote_;
    bool locked_ = false;
    long long foundAnswers_ = 0;
    long long written_ = 0;  // answers appended
};

}  // namespace duvanto
