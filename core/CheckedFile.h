#pragma once

// The one way a file named by the user (an option, a dialog, a recording looked for) is opened.
// A name can lead anywhere: to a folder, a pipe that blocks its opener until someone writes, a
// device that never ends (/dev/zero), a symlink loop, a file of gigabytes. Each is refused
// before anything blocks or is read, with a fault the caller can put into words; only a regular
// file is handed out, opened without blocking and at most `maxBytes` long when that is asked.

#include <cstdio>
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

// What a fault means, for a tool's message: "no such file", "a symbolic link loop", ...
std::string OpenFaultText(OpenFault fault, const std::string& detail = {});
// The same for the user of the window: "文件不存在", "符号链接形成循环", ...
std::string OpenFaultTextChinese(OpenFault fault, const std::string& detail = {});

}  // namespace duvanto
