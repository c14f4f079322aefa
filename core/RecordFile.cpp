#include "core/RecordFile.h"

#include "core/PrintableText.h"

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
#include <sys/stat.h>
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
    RecordReader reader;
    std::vector<RecordedAnswer> answers;
    if (reader.openData(data)) {
        RecordedAnswer a;
        while (reader.next(a)) answers.push_back(std::move(a));
        if (reader.endNote().empty()) return answers;
    }
    if (error) *error = reader.error().empty() ? reader.endNote() : reader.error();
    return std::nullopt;
}

std::optional<std::vector<RecordedAnswer>> ReadAnswers(const std::string& path,
                                                       std::string* error) {
    RecordReader reader;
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

namespace {

constexpr std::size_t kReadAhead = 64 * 1024;
// How far past a damaged answer the next whole one is looked for.
constexpr unsigned long long kMaxResyncBytes = 4 * RecordReader::kDefaultMaxAnswerBytes;

bool ReadNumber(std::string_view text, auto& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

RecordReader::~RecordReader() {
    close();
}

void RecordReader::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    fromData_ = false;
    data_ = {};
    ended_ = true;
    bufferLength_ = 0;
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

std::size_t RecordReader::rawReadAt(unsigned long long pos, char* into, std::size_t count) {
    if (fromData_) {
        if (pos >= data_.size()) return 0;
        const std::size_t got = std::min<std::size_t>(count, data_.size() - pos);
        std::memcpy(into, data_.data() + pos, got);
        return got;
    }
    if (!file_) return 0;
    std::size_t got = 0;
#ifndef _WIN32
    const int fd = ::fileno(file_);
    while (got < count) {
        const ssize_t n = ::pread(fd, into + got, count - got, static_cast<off_t>(pos + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
#else
    if (_fseeki64(file_, static_cast<long long>(pos), SEEK_SET) != 0) return 0;
    got = std::fread(into, 1, count, file_);
#endif
    return got;
}

std::size_t RecordReader::readAt(unsigned long long pos, char* into, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const unsigned long long at = pos + got;
        if (at >= bufferAt_ && at < bufferAt_ + bufferLength_) {
            const std::size_t from = static_cast<std::size_t>(at - bufferAt_);
            const std::size_t n = std::min(count - got, bufferLength_ - from);
            std::memcpy(into + got, buffer_.data() + from, n);
            got += n;
            continue;
        }
        if (count - got >= kReadAhead) {
            const std::size_t n = rawReadAt(at, into + got, count - got);
            got += n;
            break;
        }
        buffer_.resize(kReadAhead);
        bufferAt_ = at;
        bufferLength_ = rawReadAt(at, buffer_.data(), kReadAhead);
        if (bufferLength_ == 0) break;
    }
    return got;
}

unsigned long long RecordReader::sourceSize() {
    if (fromData_) return data_.size();
    if (!file_) return 0;
#ifndef _WIN32
    struct stat st {};
    if (::fstat(::fileno(file_), &st) != 0) return 0;
    return static_cast<unsigned long long>(st.st_size);
#else
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    return ec ? 0 : size;
#endif
}

RecordReader::Block RecordReader::lineAt(unsigned long long pos, std::string& line,
                                          unsigned long long& after) {
    line.clear();
    char chunk[256];
    for (;;) {
        const std::size_t got = readAt(pos + line.size(), chunk, sizeof chunk);
        if (got == 0) return line.empty() ? Block::End : Block::HeaderCut;
        const char* eol = static_cast<const char*>(std::memchr(chunk, '\n', got));
        const std::size_t take = eol ? static_cast<std::size_t>(eol - chunk) : got;
        if (line.size() + take > kMaxHeaderBytes) return Block::HeaderTooLong;
        line.append(chunk, take);
        if (eol) {
            after = pos + line.size() + 1;
            return Block::Answer;
        }
    }
}

RecordReader::Block RecordReader::blockAt(unsigned long long pos, RecordedAnswer& out,
                                           bool keepBody, unsigned long long& after,
                                           std::string& why) {
    const std::string number = std::to_string(answers_ + damaged_ + 1);
    const Block line = lineAt(pos, line_, after);
    if (line == Block::End) return Block::End;
    if (line == Block::HeaderCut) {
        why = "answer " + number + ": header line cut short";
        return line;
    }
    if (line == Block::HeaderTooLong) {
        why = "answer " + number + ": bad header line (too long)";
        return line;
    }
    // The first line again, in the middle: an older writer started the file anew after a cut
    // end. Nothing of an answer is lost by passing over it.
    if (line_ + "\n" == kRecordMagic) return Block::Magic;
    // "@ <time> <status> <length> <content type>"
    const std::string_view h = line_;
    why = "answer " + number + ": bad header line: " + PrintableText(line_.substr(0, 80));
    if (h.size() < 2 || h[0] != '@' || h[1] != ' ') return Block::BadHeader;
    std::size_t i = 2;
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
    if (time.empty() || !ReadNumber(statusText, status) || !ReadNumber(lengthText, length))
        return Block::BadHeader;
    const unsigned long long bodyAt = after;
    // The claim is believed only as far as the file bears it out: nothing is allocated or
    // skipped for bytes that are not there.
    const unsigned long long size = std::max(sourceSize(), bodyAt);
    if (length >= size - bodyAt) {
        why = "answer " + number + " cut short (its header claims " + std::to_string(length) +
              " bytes, " + std::to_string(size - bodyAt) + " follow in the file)";
        return Block::BodyCut;
    }
    out.localTime.assign(time);
    out.status = status;
    out.contentType.assign(h.substr(std::min(i, h.size())));
    out.oversize = length > maxAnswerBytes_;
    out.body.clear();
    if (keepBody && !out.oversize) {
        out.body.resize(static_cast<std::size_t>(length));
        if (readAt(bodyAt, out.body.data(), out.body.size()) != out.body.size()) {
            why = "answer " + number + " cut short";
            return Block::BodyCut;
        }
    }
    char end = 0;
    if (readAt(bodyAt + length, &end, 1) != 1) {
        why = "answer " + number + " cut short";
        return Block::BodyCut;
    }
    if (end != '\n') {
        why = "answer " + number + ": no line break after its body";
        return Block::NoBreak;
    }
    after = bodyAt + length + 1;
    why.clear();
    return Block::Answer;
}

std::optional<unsigned long long> RecordReader::resumeAfter(unsigned long long from) {
    // Every answer starts after a line break: each line break after the damage is a place the
    // next answer may start. One that reads whole and is followed by another block (or by the
    // end) is taken; a line of a damaged body that happens to start with "@ " rarely is.
    // The search ends a few answers' bound past the damage: one changed byte damages one
    // answer, and a file of gigabytes of nothing is not read to its end for one.
    std::string chunk(kReadAhead, '\0');
    for (unsigned long long pos = from; pos - from < kMaxResyncBytes;) {
        const std::size_t got = rawReadAt(pos, chunk.data(), chunk.size());
        if (got == 0) return std::nullopt;
        for (std::size_t k = 0; k < got; ++k) {
            if (chunk[k] != '\n') continue;
            const unsigned long long candidate = pos + k + 1;
            unsigned long long after = 0;
            std::string why;
            const Block block = blockAt(candidate, scratch_, false, after, why);
            if (block == Block::Magic) return candidate;
            if (block != Block::Answer) continue;
            char following = 0;
            const std::size_t more = readAt(after, &following, 1);
            if (more == 0 || following == '@' || following == kRecordMagic[0]) return candidate;
        }
        pos += got;
    }
    return std::nullopt;
}

bool RecordReader::open(const std::string& path) {
    close();
    path_ = path;
    error_.clear();
    openFault_ = OpenFault::None;
    endNote_.clear();
    endIsCut_ = false;
    answers_ = damaged_ = 0;
    damagedBytes_ = wholeBytes_ = at_ = 0;
    damageNote_.clear();
    bufferAt_ = 0;
    bufferLength_ = 0;
    // A pipe or a device would block the caller on its open or never end: only a regular file
    // is opened at all.
    CheckedFile opened = OpenForReading(path);
    if (!opened) {
        openFault_ = opened.fault;
        if (opened.fault == OpenFault::Missing) return fail("cannot be read (no such file)");
        if (opened.fault == OpenFault::Folder) return fail("is a folder, not a recording");
        return fail(OpenFaultText(opened.fault, opened.detail));
    }
    file_ = opened.file;
    ended_ = false;
    char head[32] = {};
    const std::size_t magic = std::strlen(kRecordMagic);
    if (readAt(0, head, magic) != magic || std::string_view(head, magic) != kRecordMagic) {
        return fail("not a duvanto-record file");
    }
    at_ = wholeBytes_ = magic;
    return true;
}

bool RecordReader::openData(std::string_view data) {
    close();
    path_.clear();
    error_.clear();
    openFault_ = OpenFault::None;
    endNote_.clear();
    endIsCut_ = false;
    answers_ = damaged_ = 0;
    damagedBytes_ = wholeBytes_ = at_ = 0;
    damageNote_.clear();
    bufferAt_ = 0;
    bufferLength_ = 0;
    data_ = data;
    fromData_ = true;
    ended_ = false;
    const std::string_view magic = kRecordMagic;
    if (data.substr(0, magic.size()) != magic) return fail("not a duvanto-record file");
    at_ = wholeBytes_ = magic.size();
    return true;
}

bool RecordReader::next(RecordedAnswer& out) {
    if (ended_) return false;
    for (;;) {
        const unsigned long long start = at_;
        unsigned long long after = start;
        std::string why;
        const Block block = blockAt(start, out, true, after, why);
        if (block == Block::Answer) {
            // What follows an answer is another one, the first line again, or the end. When it
            // is not, either the next answer is damaged or this one's length is wrong and its
            // body runs into the answers after it (ending on one of their line breaks): which
            // it is shows in whether a whole answer starts inside what this one took.
            char following = 0;
            const bool clear = readAt(after, &following, 1) == 0 || following == '@' ||
                               following == kRecordMagic[0];
            const std::optional<unsigned long long> inside =
                clear ? std::nullopt : resumeAfter(start + 1);
            if (!inside || *inside >= after) {
                at_ = wholeBytes_ = after;
                ++answers_;
                return true;
            }
            ++damaged_;
            damagedBytes_ += *inside - start;
            if (damageNote_.empty())
                damageNote_ = "answer " + std::to_string(answers_ + damaged_) +
                              ": its length runs into the answers after it";
            at_ = *inside;
            continue;
        }
        if (block == Block::Magic) {
            at_ = after;
            if (wholeBytes_ == start) wholeBytes_ = after;
            continue;
        }
        if (block == Block::End) return endWith("");
        const std::optional<unsigned long long> resume = resumeAfter(start + 1);
        if (!resume) {
            endIsCut_ = block == Block::HeaderCut || block == Block::BodyCut;
            return endWith(why);
        }
        ++damaged_;
        damagedBytes_ += *resume - start;
        if (damageNote_.empty()) damageNote_ = why;
        at_ = *resume;
    }
}

RecordSummary SummariseRecord(const std::string& path, std::size_t maxAnswerBytes) {
    RecordSummary summary;
    // The bodies are passed over, not read: a summary of a day costs its header lines.
    RecordReader reader(0);
    if (!reader.open(path)) {
        summary.error = reader.error();
        summary.openFault = reader.openFault();
        return summary;
    }
    RecordedAnswer a;
    while (reader.next(a)) {
    }
    (void)maxAnswerBytes;
    summary.ok = true;
    summary.answers = reader.answers();
    summary.endNote = reader.endNote();
    summary.endIsCut = reader.endIsCut();
    summary.damaged = reader.damaged();
    summary.damagedBytes = reader.damagedBytes();
    summary.damageNote = reader.damageNote();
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

namespace {

// "day.duvrec" -> "day-2.duvrec"; a name of another form gets "-2" at its end.
std::string BesidePath(const std::string& path, int k) {
    const std::string extension = ".duvrec";
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    if (path.size() > nameAt + extension.size() &&
        path.compare(path.size() - extension.size(), extension.size(), extension) == 0) {
        return path.substr(0, path.size() - extension.size()) + "-" + std::to_string(k) +
               extension;
    }
    return path + "-" + std::to_string(k);
}

// Free only when nothing, not even a dangling link, has the name.
bool NameTaken(const std::string& path) {
#ifndef _WIN32
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
#else
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
#endif
}

}  // namespace

RecordWriter::OpenOutcome RecordWriter::openOne(const std::string& path, std::string& unsafe) {
    path_ = path;
    foundAnswers_ = 0;
    CheckedFile opened = OpenForAppending(path);
    if (!opened) {
        if (opened.fault == OpenFault::Folder) fail(path + ": is a folder");
        else fail(path + ": " + OpenFaultText(opened.fault, opened.detail));
        return OpenOutcome::Failed;
    }
    file_ = opened.file;
    auto drop = [this] {
        std::fclose(file_);
        file_ = nullptr;
    };
#ifndef _WIN32
    // Two windows recording to one file would interleave their answers and both write the first
    // line: one writer at a time. Advisory: the lock goes with the file descriptor, so a killed
    // writer never leaves it behind.
    if (::flock(::fileno(file_), LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        drop();
        locked_ = busy;
        fail(path + (busy ? ": in use by another writer" : ": " + std::string(std::strerror(errno))));
        return OpenOutcome::Failed;
    }
    struct stat st {};
    const bool regular = ::fstat(::fileno(file_), &st) == 0 && S_ISREG(st.st_mode);
    const unsigned long long size = regular ? static_cast<unsigned long long>(st.st_size) : 0;
#else
    std::error_code sizeError;
    const bool regular = std::filesystem::is_regular_file(path, sizeError);
    const unsigned long long size = regular ? std::filesystem::file_size(path, sizeError) : 0;
#endif
    bool fresh = true;
    if (regular && size > 0) {
        fresh = false;
        const RecordSummary existing = SummariseRecord(path);
        if (!existing.ok) {
            drop();
            fail(path + ": not a duvanto-record file");
            return OpenOutcome::Failed;
        }
        foundAnswers_ = existing.answers;
        if (existing.damaged > 0) {
            repairNote_ = std::to_string(existing.damaged) + " damaged stretch" +
                          (existing.damaged == 1 ? "" : "es") + " in the middle (" +
                          std::to_string(existing.damagedBytes) + " bytes; first: " +
                          existing.damageNote + ") kept as they are, passed over when read";
        }
        if (!existing.endNote.empty()) {
            if (!existing.endIsCut) {
                // Not the end of an answer cut short but damage after the last whole answer:
                // cutting it off would destroy what may still be read by hand, and appending
                // after it is no safer. The file stays as it is.
                drop();
                unsafe = existing.endNote;
                return OpenOutcome::Unsafe;
            }
            // Appending after a cut answer would make every later answer unreadable: the file
            // is cut back to its last whole answer first. Only the cut answer's bytes go.
            const unsigned long long cut = size - existing.wholeBytes;
#ifndef _WIN32
            if (::ftruncate(::fileno(file_), static_cast<off_t>(existing.wholeBytes)) != 0) {
                const std::string why = std::strerror(errno);
                drop();
                unsafe = existing.endNote + "; it cannot be cut back (" + why + ")";
                return OpenOutcome::Unsafe;
            }
#else
            std::filesystem::resize_file(path, existing.wholeBytes, sizeError);
            if (sizeError) {
                drop();
                unsafe = existing.endNote + "; it cannot be cut back (" + sizeError.message() + ")";
                return OpenOutcome::Unsafe;
            }
#endif
            repairNote_ += std::string(repairNote_.empty() ? "" : "; ") + existing.endNote +
                           "; cut back after answer " + std::to_string(existing.answers) +
                           " (" + std::to_string(cut) + " bytes of the cut answer removed)";
        }
    }
    // A full buffer goes to the disk in one write; most answers are a few hundred bytes.
    std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);
    if (fresh && std::fputs(kRecordMagic, file_) < 0) {
        fail(path + ": " + std::strerror(errno));
        return OpenOutcome::Failed;
    }
    return OpenOutcome::Open;
}

bool RecordWriter::open(const std::string& path) {
    close();
    path_ = path;
    requestedPath_ = path;
    error_.clear();
    repairNote_.clear();
    besideNote_.clear();
    locked_ = false;
    written_ = 0;
    std::string unsafe;
    const OpenOutcome outcome = openOne(path, unsafe);
    if (outcome == OpenOutcome::Open) return true;
    if (outcome == OpenOutcome::Failed) return false;
    // The file cannot take more answers safely: they go to a new file beside it, and the old one
    // is left exactly as it was.
    const std::string keptNote = repairNote_;
    for (int k = 2; k < 100; ++k) {
        const std::string beside = BesidePath(path, k);
        if (NameTaken(beside)) continue;
        repairNote_.clear();
        std::string again;
        if (openOne(beside, again) != OpenOutcome::Open) return false;
        besideNote_ = path + ": " + unsafe + "; left as it is, recording to " + beside;
        repairNote_ = keptNote;
        return true;
    }
    path_ = path;
    return fail(path + ": " + unsafe + "; and no free name beside it");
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
