#include "core/CheckedFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/PrintableText.h"

namespace duvanto {

namespace {

CheckedFile Fault(OpenFault fault, std::string detail = {}) {
    CheckedFile f;
    f.fault = fault;
    f.detail = std::move(detail);
    return f;
}

#ifndef _WIN32

OpenFault FaultOfErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return OpenFault::Missing;
        case ELOOP:
            return OpenFault::Loop;
        case EISDIR:
            return OpenFault::Folder;
        case EACCES:
        case EPERM:
            return OpenFault::Denied;
        case ENXIO:  // a pipe with no reader, opened to write without blocking
            return OpenFault::NotRegular;
        default:
            return OpenFault::Other;
    }
}

CheckedFile FaultOfErrno() {
    const int error = errno;
    return Fault(FaultOfErrno(error), std::strerror(error));
}

// What the kind of an existing file allows: a fault, or None.
OpenFault FaultOfMode(mode_t mode, bool writing) {
    if (S_ISDIR(mode))
        return OpenFault::Folder;
    if (S_ISREG(mode))
        return OpenFault::None;
    if (writing && S_ISCHR(mode))
        return OpenFault::None;
    return OpenFault::NotRegular;
}

// Looks first (stat follows the links and reports a loop as ELOOP), so that nothing but a file
// is ever opened: opening a device can have effects of its own. Then opens without blocking,
// and looks again at what was opened, in case the name changed in between.
CheckedFile Open(const std::string& path, int flags, const char* mode, bool writing,
                 unsigned long long maxBytes) {
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0) {
        const OpenFault kind = FaultOfMode(before.st_mode, writing);
        if (kind != OpenFault::None)
            return Fault(kind);
    } else if (errno != ENOENT || !writing) {
        return FaultOfErrno();
    }
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return FaultOfErrno();
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        CheckedFile f = FaultOfErrno();
        ::close(fd);
        return f;
    }
    if (const OpenFault kind = FaultOfMode(opened.st_mode, writing); kind != OpenFault::None) {
        ::close(fd);
        return Fault(kind);
    }
    const unsigned long long size = S_ISREG(opened.st_mode) ? static_cast<unsigned long long>(opened.st_size) : 0;
    if (size > maxBytes) {
        ::close(fd);
        return Fault(OpenFault::TooLarge, std::to_string(size));
    }
    // Reads and writes of a regular file block as they always do.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        CheckedFile f = FaultOfErrno();
        ::close(fd);
        return f;
    }
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) {
        CheckedFile f = FaultOfErrno();
        ::close(fd);
        return f;
    }
    CheckedFile f;
    f.file = file;
    f.size = size;
    return f;
}

#else

CheckedFile Open(const std::string& path, int, const char* mode, bool writing,
                 unsigned long long maxBytes) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    const bool exists = !ec && std::filesystem::exists(status);
    if (!exists && !writing)
        return Fault(OpenFault::Missing);
    if (exists && std::filesystem::is_directory(status))
        return Fault(OpenFault::Folder);
    if (exists && !std::filesystem::is_regular_file(status))
        return Fault(OpenFault::NotRegular);
    const unsigned long long size = exists ? std::filesystem::file_size(path, ec) : 0;
    if (size > maxBytes)
        return Fault(OpenFault::TooLarge, std::to_string(size));
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (!file)
        return Fault(OpenFault::Other, std::strerror(errno));
    CheckedFile f;
    f.file = file;
    f.size = size;
    return f;
}

#endif

}  // namespace

#ifndef _WIN32
CheckedFile OpenForReading(const std::string& path, unsigned long long maxBytes) {
    return Open(path, O_RDONLY, "rb", false, maxBytes);
}

CheckedFile OpenForAppending(const std::string& path) {
    return Open(path, O_WRONLY | O_APPEND | O_CREAT, "ab", true, kAnyLength);
}

CheckedFile OpenForWriting(const std::string& path) {
    return Open(path, O_WRONLY | O_TRUNC | O_CREAT, "wb", true, kAnyLength);
}
#else
CheckedFile OpenForReading(const std::string& path, unsigned long long maxBytes) {
    return Open(path, 0, "rb", false, maxBytes);
}

CheckedFile OpenForAppending(const std::string& path) {
    return Open(path, 0, "ab", true, kAnyLength);
}

CheckedFile OpenForWriting(const std::string& path) {
    return Open(path, 0, "wb", true, kAnyLength);
}
#endif

std::string OpenFaultText(OpenFault fault, const std::string& detail) {
    switch (fault) {
        case OpenFault::None:
            return {};
        case OpenFault::Missing:
            return "no such file";
        case OpenFault::Loop:
            return "a loop of symbolic links";
        case OpenFault::Folder:
            return "a folder, not a file";
        case OpenFault::NotRegular:
            return "not a regular file: a pipe, a socket or a device";
        case OpenFault::TooLarge:
            return "too large" + (detail.empty() ? std::string() : " (" + detail + " bytes)");
        case OpenFault::Denied:
            return "permission denied";
        case OpenFault::Other:
            return detail.empty() ? std::string("cannot be opened") : detail;
    }
    return {};
}

std::string OpenFaultTextChinese(OpenFault fault, const std::string& detail) {
    switch (fault) {
        case OpenFault::None:
            return {};
        case OpenFault::Missing:
            return "文件不存在";
        case OpenFault::Loop:
            return "符号链接形成循环，找不到文件";
        case OpenFault::Folder:
            return "这是文件夹，不是文件";
        case OpenFault::NotRegular:
            return "这不是普通文件（管道、套接字或设备）";
        case OpenFault::TooLarge:
            return "文件过大" + (detail.empty() ? std::string() : "（" + detail + " 字节）");
        case OpenFault::Denied:
            return "没有读写权限";
        case OpenFault::Other:
            return "无法打开" + (detail.empty() ? std::string() : "（" + detail + "）");
    }
    return {};
}

std::string ForEachLine(const std::string& path, std::size_t maxLineBytes,
                        const std::function<std::string(std::string&, long long)>& take,
                        unsigned long long maxBytes) {
    const std::string shown = PrintableText(path);
    CheckedFile opened = OpenForReading(path, maxBytes);
    if (!opened)
        return shown + ": cannot be read (" + OpenFaultText(opened.fault, opened.detail) + ")";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(opened.file, &std::fclose);
    long long number = 0;
    std::string line;
    for (bool more = true; more;) {
        line.clear();
        int c = 0;
        while ((c = std::getc(in.get())) != EOF && c != '\n') {
            if (line.size() >= maxLineBytes)
                return shown + ": line " + std::to_string(number + 1) + " is longer than " +
                       std::to_string(maxLineBytes) + " bytes";
            line.push_back(static_cast<char>(c));
        }
        more = c != EOF;
        if (!more && line.empty())
            break;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (std::string why = take(line, number); !why.empty())
            return why;
    }
    if (std::ferror(in.get()))
        return shown + ": cannot be read";
    return {};
}

}  // namespace duvanto
