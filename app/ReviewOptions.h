#pragma once

// The command-line options of recording and replay, for the program's parser:
//   --record FILE                   record every answer of the session to FILE
//   --replay FILE [--speed 1|5|20|max]  replay FILE as soon as the window is shown
// AddReviewOptions() adds them to the parser before it parses; ApplyReviewOptions() acts on
// them once the window exists.

#include <QByteArray>
#include <QString>

#include <optional>

#include "recording/ReplaySource.h"

class QCommandLineParser;

namespace duvanto::review {

class WindowFeatures;

// What the options ask for, read before the window exists.
struct ReviewLaunch {
    std::optional<QString> record;  // file to record to, as shown
    std::optional<QString> replay;  // recording to replay, as shown
    // The same two names as the file system has them: a name given on the command line is
    // passed on byte for byte, UTF-8 or not.
    QByteArray recordPath;
    QByteArray replayPath;
    ReplaySpeed speed = ReplaySpeed::Recorded;
};

void AddReviewOptions(QCommandLineParser& parser);

// The options of a parsed line; nullopt and the reason in `error` for a speed that is not one of
// 1, 5, 20, max, --speed without --replay, or --record with --replay. No file is touched.
std::optional<ReviewLaunch> ReadReviewOptions(const QCommandLineParser& parser, QString* error);

// Starts the recording at once and the replay from the event loop, that is once the window has
// been shown. Returns "" when all is well, else why the recording cannot start. A replay file
// that turns out damaged is reported by the context menu's message, as from the menu.
QString ApplyReviewLaunch(const ReviewLaunch& launch, WindowFeatures& desk);

// ReadReviewOptions and ApplyReviewLaunch in one: "" when all is well, else what is wrong.
QString ApplyReviewOptions(const QCommandLineParser& parser, WindowFeatures& desk);

}  // namespace duvanto::review
