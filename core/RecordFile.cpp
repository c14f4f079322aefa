/*
 * Writes captured answers as blocks that state their own length, and reads them back from a file
 * or from memory. FormatAnswer builds the block that RecordReader::next takes apart, so the two
 * must change together. In the reader, at_ moves with the bytes consumed, while wholeBytes_
 * catches up only after a whole answer or a first line. RecordWriter::open relies on that: it runs
 * SummariseRecord over an existing file and cuts a damaged end back to wholeBytes_ before anything
 * is appended.
 */
#include "core/RecordFile.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <limits>
#include <sstream>

#ifndef _WIN32
#include <sys/file.h>
#include <unistd.h>
#endif

namespace duvanto {

// The reader splits the header at spaces and ends it at the line break, so localTime must hold
// neither and contentType no line break; this is not checked here. The body may hold anything
// because its length goes first: "abc" is announced as 3, then come the three bytes and a line
// break.
std::string FormatAnswer(const RecordedAnswer& a) {
    return "@ " + a.localTime + " " + std::to_string(a.status) + " " +
           std::to_string(a.body.size()) + " " + a.contentType + "\n" + a.body + "\n";
}

bool AppendAnswer(const std::string& path, const RecordedAnswer& answer) {
    RecordWriter writer;
    const bool appended = writer.open(path) && writer.append(answer);
    // close() stands first so that it runs even when the append failed. Buffered bytes may reach
    // the file only there, so its result counts as much as that of append().
    return writer.close() && appended;
}

std::optional<std::vector<RecordedAnswer>> ParseAnswers(std::string_view data, std::string* error) {
    RecordReader reader(std::numeric_limits<std::size_t>::max());
    std::vector<RecordedAnswer> answers;
    if (reader.openData(data)) {
        // `a` is used again after being moved from, which works because next() sets every field
        // before it returns true.
        RecordedAnswer a;
        while (reader.next(a)) answers.push_back(std::move(a));
        if (reader.endNote().empty()) return answers;
    }
    if (error) *error = reader.error().empty() ? reader.endNote() : reader.error();
    return std::nullopt;
}

std::optional<std::vector<RecordedAnswer>> ReadAnswers(const std::string& path,
                                                       std::string* error) {
    RecordReader reader(std::numeric_limits<std::size_t>::max());
    std::vector<RecordedAnswer> answers;
    if (reader.open(path)) {
        RecordedAnswer a;
        while (reader.next(a)) answers.push_back(std::move(a));
        if (reader.endNote().empty()) return answers;
    }
    if (error) *error = reader.error().empty() ? path + ": " + reader.endNote() : reader.error();
    return std::nullopt;
}

// ---- RecordReader ---------------------------------------------------------------------------

RecordReader::~RecordReader() {
    close();
}

// The error, the end note and the counters are kept, so they can still be asked for after closing.
// ended_ makes a later next() return false at once.
void RecordReader::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    fromData_ = false;
    data_ = {};
    ended_ = true;
}

bool RecordReader::fail(const std::string& why) {
    close();
    error_ = path_.empty() ? why : path_ + ": " + why;
    return false;
}

bool RecordReader::endWith(const std::string& why) {
    ended_ = true;
    endNote_ = why;
    return false;
}

std::size_t RecordReader::read(char* into, std::size_t count) {
    std::size_t got = 0;
    if (fromData_) {
        got = std::min(count, data_.size() - dataAt_);
        std::memcpy(into, data_.data() + dataAt_, got);
        dataAt_ += got;
    } else if (file_) {
        got = std::fread(into, 1, count, file_);
    }
    at_ += got;
    return got;
}

bool RecordReader::skip(unsigned long long count) {
    if (fromData_) {
        if (count > data_.size() - dataAt_) return false;
        dataAt_ += static_cast<std::size_t>(count);
        at_ += count;
        return true;
    }
    // Seeking past the end succeeds on a file; what is there decides.
    std::error_code ec;
    // With a size of 100 and at_ at 60, 40 bytes remain, so a count of 41 fails. The min keeps the
    // subtraction from wrapping around if the file has become shorter than at_.
    const auto size = std::filesystem::file_size(path_, ec);
    if (ec || count > size - std::min<unsigned long long>(size, at_)) return false;
#ifdef _WIN32
    if (_fseeki64(file_, static_cast<long long>(count), SEEK_CUR) != 0) return false;
#else
    if (fseeko(file_, static_cast<off_t>(count), SEEK_CUR) != 0) return false;
#endif
    at_ += count;
    return true;
}

// `cut` tells the two failures apart: true when the bytes ran out before a line break, false when
// the line passed the bound. Exactly 4096 bytes followed by a line break still pass. `line` keeps
// what was read, and next() takes a cut with an empty line as the ordinary end.
bool RecordReader::readLine(std::string& line, bool& cut) {
    line.clear();
    cut = false;
    char c = 0;
    while (read(&c, 1) == 1) {
        if (c == '\n') return true;
        if (line.size() >= kMaxHeaderBytes) return false;
        line.push_back(c);
    }
    cut = true;
    return false;
}

bool RecordReader::open(const std::string& path) {
    close();
    path_ = path;
    error_.clear();
    endNote_.clear();
    answers_ = 0;
    wholeBytes_ = 0;
    at_ = 0;
    // A pipe or a device would block the caller on its open or never end: only a regular file
    // is opened at all.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return fail("cannot be read (no such file)");
    if (std::filesystem::is_directory(status)) return fail("is a folder, not a recording");
    if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return fail(std::string("cannot be read (") + std::strerror(errno) + ")");
    ended_ = false;
    char head[32] = {};
    const std::size_t magic = std::strlen(kRecordMagic);
    if (read(head, magic) != magic || std::string_view(head, magic) != kRecordMagic) {
        return fail("not a duvanto-record file");
    }
    // The first line counts as whole, so a recording without answers stands at 17 bytes.
    wholeBytes_ = at_;
    return true;
}

bool RecordReader::openData(std::string_view data) {
    close();
    path_.clear();
    error_.clear();
    endNote_.clear();
    answers_ = 0;
    wholeBytes_ = 0;
    at_ = 0;
    // Only a view is kept: the caller's bytes must stay in place until close() or the next open.
    data_ = data;
    dataAt_ = 0;
    fromData_ = true;
    ended_ = false;
    const std::string_view magic = kRecordMagic;
    if (data.substr(0, magic.size()) != magic) return fail("not a duvanto-record file");
    dataAt_ = at_ = wholeBytes_ = magic.size();
    return true;
}

bool RecordReader::next(RecordedAnswer& out) {
    if (ended_) return false;
    const std::string number = std::to_string(answers_ + 1);
    bool cut = false;
    for (;;) {
        if (!readLine(line_, cut)) {
            if (cut && line_.empty()) return endWith("");  // the end of the last answer
            if (cut) return endWith("answer " + number + ": header line cut short");
            return endWith("answer " + number + ": bad header line (too long)");
        }
        // The first line again, in the middle: an older writer started the file anew after a
        // cut end. Nothing of an answer is lost by passing over it.
        if (line_ + "\n" == kRecordMagic) {
            // Counting the repeated line as whole keeps it in the file if the writer later cuts
            // back to this point.
            wholeBytes_ = at_;
            continue;
        }
        break;
    }
    // "@ <time> <status> <length> <content type>"
    const std::string_view h = line_;
    auto bad = [&] { return endWith("answer " + number + ": bad header line: " + line_.substr(0, 80)); };
    if (h.size() < 2 || h[0] != '@' || h[1] != ' ') return bad();
    std::size_t i = 2;
    // Takes the text up to the next space and passes over that one space, so two spaces in a row
    // give an empty word, which the check below refuses. After three words `i` stands at the
    // content type, or at the end of the line when there is none.
    auto word = [&]() -> std::string_view {
        const std::size_t start = i;
        while (i < h.size() && h[i] != ' ') ++i;
        const std::string_view w = h.substr(start, i - start);
        if (i < h.size()) ++i;
        return w;
    };
    const std::string_view time = word();
    const std::string_view statusText = word();
    const std::string_view lengthText = word();
    int status = 0;
    unsigned long long length = 0;
    const auto readNumber = [](std::string_view text, auto& value) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && ec == std::errc() && end == text.data() + text.size();
    };
    if (time.empty() || !readNumber(statusText, status) || !readNumber(lengthText, length)) {
        return bad();
    }
    // The header goes into `out` before the body is read, so after a false return `out` may hold
    // part of a broken answer and must not be used.
    out.localTime.assign(time);
    out.status = status;
    out.contentType.assign(h.substr(std::min(i, h.size())));
    out.oversize = length > maxAnswerBytes_;
    if (out.oversize) {
        out.body.clear();
        if (!skip(length)) return endWith("answer " + number + " cut short");
    } else {
        out.body.resize(static_cast<std::size_t>(length));
        if (read(out.body.data(), out.body.size()) != out.body.size()) {
            return endWith("answer " + number + " cut short");
        }
    }
    char end = 0;
    // The line break is a check on the length: if the stated length does not fit the body, the
    // byte found here is usually another one, and the answer is refused before it is counted.
    if (read(&end, 1) != 1) return endWith("answer " + number + " cut short");
    if (end != '\n') return endWith("answer " + number + ": no line break after its body");
    ++answers_;
    wholeBytes_ = at_;
    return true;
}

RecordSummary SummariseRecord(const std::string& path, std::size_t maxAnswerBytes) {
    RecordSummary summary;
    // The bodies are passed over, not read: a summary of a day costs its header lines.
    RecordReader reader(0);
    if (!reader.open(path)) {
        summary.error = reader.error();
        return summary;
    }
    RecordedAnswer a;
    while (reader.next(a)) {
    }
    (void)maxAnswerBytes;
    // ok says only that the file opened as a recording; a damaged end leaves it true and shows in
    // endNote.
    summary.ok = true;
    summary.answers = reader.answers();
    summary.endNote = reader.endNote();
    summary.wholeBytes = reader.wholeBytes();
    return summary;
}

std::string LocalTimeNow() {
    using namespace std::chrono;
    // Seconds and milliseconds come from one reading of the clock, so they cannot fall on
    // different sides of a change of second.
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
    // from_chars accepts a minus sign, hence the test for negative values. `end` must reach the
    // full width, so "5:" is refused where two digits belong.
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
    // The limit of 60 lets a leap second through.
    const auto s = number(17, 2, 60);
    const auto ms = number(20, 3, 999);
    if (!h || !m || !s || !ms)
        return std::nullopt;
    // For 14:59:57.123 this is ((14 * 60 + 59) * 60 + 57) * 1000 + 123 = 53997123.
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
    repairNote_.clear();
    locked_ = false;
    written_ = 0;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    const bool exists = !ec && std::filesystem::exists(status);
    // A pipe would hold the caller in its open until someone reads it, a folder cannot be
    // written; a device (/dev/null, /dev/full) is written as a new file.
    if (exists && std::filesystem::is_directory(status))
        return fail(path + ": is a folder");
    if (exists && std::filesystem::is_fifo(status))
        return fail(path + ": not a regular file");
    const bool regular = exists && std::filesystem::is_regular_file(status);
    // Append mode puts each write at the current end of the file, also after the cut below, so no
    // seek is needed.
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_)
        return fail(path + ": " + std::strerror(errno));
#ifndef _WIN32
    // Two windows recording to one file would interleave their answers and both write the first
    // line: one writer at a time. Advisory: the lock goes with the file descriptor, so a killed
    // writer never leaves it behind.
    if (::flock(::fileno(file_), LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        std::fclose(file_);
        file_ = nullptr;
        locked_ = busy;
        return fail(path + (busy ? ": in use by another writer" : ": " + std::string(std::strerror(errno))));
    }
#endif
    bool fresh = true;
    // Asked again because fopen may just have created the file. Such a file has size 0 and stays
    // fresh, so it gets the first line.
    if (regular || std::filesystem::is_regular_file(path, ec)) {
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(path, sizeError);
        if (!sizeError && size > 0) {
            fresh = false;
            // Where flock is used the lock is already held here, so another writer that respects
            // it cannot be in the middle of an answer that would be taken for a damaged end.
            const RecordSummary existing = SummariseRecord(path);
            if (!existing.ok) {
                std::fclose(file_);
                file_ = nullptr;
                return fail(path + ": not a duvanto-record file");
            }
            if (!existing.endNote.empty()) {
                // Appending after a cut answer would make every later answer unreadable: the
                // file is cut back to its last whole answer first.
#ifndef _WIN32
                if (::ftruncate(::fileno(file_), static_cast<off_t>(existing.wholeBytes)) != 0) {
                    // The reason is taken before fclose, which may change errno.
                    const std::string why = std::strerror(errno);
                    std::fclose(file_);
                    file_ = nullptr;
                    return fail(path + ": " + why);
                }
#else
                std::filesystem::resize_file(path, existing.wholeBytes, sizeError);
                if (sizeError) return fail(path + ": " + sizeError.message());
#endif
                repairNote_ = existing.endNote + "; cut back after answer " +
                              std::to_string(existing.answers);
            }
        }
    }
    // A full buffer goes to the disk in one write; most answers are a few hundred bytes.
    std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);
    // The buffer has to be set before this first write to the stream. The line may still sit in it
    // when open() returns true, so a full disk can first show at flush() or close().
    if (fresh && std::fputs(kRecordMagic, file_) < 0)
        return fail(path + ": " + std::strerror(errno));
    return true;
}

bool RecordWriter::append(const RecordedAnswer& answer) {
    // After a failed write the file may end in part of a block, and an answer placed behind it
    // could not be read back.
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
    // After an earlier failure there is no flush here, but the stream is still closed, which gives
    // back the handle and with it the lock.
    const bool flushed = failed() ? false : flush();
    if (std::fclose(file_) != 0 && flushed)
        fail(path_ + ": " + std::strerror(errno));
    file_ = nullptr;
    return !failed();
}

}  // namespace duvanto
