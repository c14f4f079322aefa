#pragma once

// The one way a file named by the user (an option, a dialog, a recording looked for) is opened.
// A name can lead anywhere: to a folder, a pipe that blocks its opener until someone writes, a
// device that never ends (/dev/zero), a symlink loop, a file of gigabytes. Each is refused
// before anything blocks or is read, with a fault the caller can put into words; only a regular
// file is handed out, opened without blocking and at most `maxBytes` long when that is asked.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

namespace duvanto {

enum class OpenFault {
    None,
    Missing,     // no such file (or a part of the path is not a folder)
    Loop,        // symbolic links that lead round in a circle
    Folder,      // a folder
    NotRegular,  // a pipe, a socket or a device
    TooLarge,    // longer than the caller reads
    Denied,      // no permission
    Other,       // any other failure of the system; `detail` says which
};

struct CheckedFile {
    std::FILE* file = nullptr;  // owned by the caller: std::fclose
    OpenFault fault = OpenFault::None;
    std::string detail;             // the system's own words for Other (and for the rest)
    unsigned long long size = 0;    // bytes at the open
    explicit operator bool() const { return file != nullptr; }
};

inline constexpr unsigned long long kAnyLength = std::numeric_limits<unsigned long long>::max();

// Opens `path` for reading ("rb"). A file longer than `maxBytes` is refused (TooLarge) without
// reading any of it.
CheckedFile OpenForReading(const std::string& path, unsigned long long maxBytes = kAnyLength);

// Opens `path` for appending ("ab"), creating it (mode 0644 less the umask). A folder, a pipe or a
// socket is refused; a character device (/dev/null, /dev/full) is written as a file is.
CheckedFile OpenForAppending(const std::string& path);

// Opens `path` for writing from its start ("wb"), creating or emptying it; refused as for
// appending.
CheckedFile OpenForWriting(const std::string& path);

// Each line of the text file at `path` (its '\n' and a '\r' before it taken off, the last line
// whether or not it ends in one), opened as above: `take(line, number)` gets each, from 1, and
// returns why to stop or "". A line over `maxLineBytes` stops it before more is read. The reason
// it stopped, for a tool's message ("PATH: line 3 is longer than ... bytes", or what `take`
// said); "" when every line was taken.
std::string ForEachLine(const std::string& path, std::size_t maxLineBytes,
                        const std::function<std::string(std::string&, long long)>& take,
                        unsigned long long maxBytes = kAnyLength);

// What a fault means, for a tool's message: "no such file", "a symbolic link loop", ...
std::string OpenFaultText(OpenFault fault, const std::string& detail = {});
// The same for the user of the window: "文件不存在", "符号链接形成循环", ...
std::string OpenFaultTextChinese(OpenFault fault, const std::string& detail = {});

}  // namespace duvanto
