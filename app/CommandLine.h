#pragma once

// The command line: duvanto [CODE | sh600519 | sz002066] [--market SH|SZ] [--start]
//                            [--record FILE | --replay FILE [--speed 1|5|20|max]]
//                            [--alert CONDITION]... [--watch SYMBOLS]
// Parsed before the application object exists, so that a malformed one exits without a window
// (and without a display).

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "core/Alerts.h"
#include "app/ReviewOptions.h"

namespace duvanto {

class QuoteWindow;
namespace review {
class WindowFeatures;
}
namespace alerts {
class AlertDesk;
}

struct StartOptions {
    std::optional<QString> code;   // six digits, for the code box
    std::optional<bool> shanghai;  // the market button to click
    bool start = false;            // press 获取数据 once the window is shown
    review::ReviewLaunch review;   // a recording or a replay
    std::vector<alerts::Condition> alerts;  // --alert, for the stock given, this session
    // --watch: stocks added to the 自选股 list ("sh600000"), whose window then opens.
    std::vector<std::string> watch;
    bool openWatch = false;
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
// `raw`, when given, holds the same arguments as the bytes main() received: the files of
// --record and --replay are taken from it unchanged, so that a name that is not UTF-8 reaches
// the file system as it was typed. An explicit --record file in a folder that does not exist
// is a malformed line: no folder is made for it.
// The help and the messages are in the language of `locale` where the program has it (Chinese),
// English otherwise.
CommandLine ParseCommandLine(const QStringList& arguments, const QList<QByteArray>& raw = {},
                             const QLocale& locale = QLocale());

// Sets the code box and the market as a user would, before the window shows.
void ApplyStartOptions(QuoteWindow& window, const StartOptions& options);
// After ApplyStartOptions: the --alert conditions for the stock the window then asks for.
void ApplyStartAlerts(QuoteWindow& window, alerts::AlertDesk& alerts, const StartOptions& options);
// Why the --alert conditions cannot join the alerts kept for the stock the window starts on
// (alerts::SessionAlertsRefusal); empty when they can. Needs the application's name set.
QString StartAlertsRefusal(const StartOptions& options);
// With --start: clicks 获取数据 once the event loop runs, after the window is shown. With
// --record: records from now on; with --replay: replays once the window is shown.
void StartWhenShown(QuoteWindow& window, review::WindowFeatures& desk, const StartOptions& options);

}  // namespace duvanto
