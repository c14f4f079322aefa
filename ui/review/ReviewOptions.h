#pragma once

// The command-line options of recording and replay, for the program's parser:
//   --record FILE                   record every answer of the session to FILE
//   --replay FILE [--speed 1|5|20|max]  replay FILE as soon as the window is shown
// AddReviewOptions() adds them to the parser before it parses; ApplyReviewOptions() acts on
// them once the window exists.

#include <QString>

class QCommandLineParser;

namespace duvanto::review {

class ReviewDesk;

void AddReviewOptions(QCommandLineParser& parser);

// Starts the recording at once and the replay from the event loop, that is once the window
// has been shown. Returns "" when all is well, else what is wrong with the options (a speed
// that is not one of 1, 5, 20, max; --speed without --replay; --record with --replay; a file
// that cannot be recorded to). A replay file that turns out damaged is reported by the desk's
// message, as from the menu.
QString ApplyReviewOptions(const QCommandLineParser& parser, ReviewDesk& desk);

}  // namespace duvanto::review
