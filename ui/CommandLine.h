#pragma once

// The command line: duvanto [CODE | sh600519 | sz002066] [--market SH|SZ] [--start]
// Parsed before the application object exists, so that a malformed one exits without a window
// (and without a display).

#include <QString>
#include <QStringList>

#include <optional>

namespace duvanto {

class gkMain;

struct StartOptions {
    std::optional<QString> code;   // six digits, for the code box
    std::optional<bool> shanghai;  // the market button to click
    bool start = false;            // press 获取数据 once the window is shown
};

struct CommandLine {
    bool run = true;   // false: print and exit without a window
    int exitCode = 0;  // when not running: 0 for --help and --version, 2 for a malformed line
    QString out;       // for standard output
    QString err;       // for standard error
    StartOptions options;
};

// `arguments` as main() received them, the program name first. Qt's own window options
// (-platform, -style, …) are let through for the application object to take.
CommandLine ParseCommandLine(const QStringList& arguments);

// Sets the code box and clicks the market button as a user would, before the window shows.
void ApplyStartOptions(gkMain& window, const StartOptions& options);
// With --start: clicks 获取数据 once the event loop runs, after the window is shown.
void StartWhenShown(gkMain& window, const StartOptions& options);

}  // namespace duvanto
