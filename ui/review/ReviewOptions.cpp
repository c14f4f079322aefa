#include "ui/review/ReviewOptions.h"

#include <QCommandLineParser>
#include <QPointer>
#include <QTimer>

#include "ui/review/ReviewDesk.h"

namespace duvanto::review {
namespace {

QString RecordName() { return QStringLiteral("record"); }
QString ReplayName() { return QStringLiteral("replay"); }
QString SpeedName() { return QStringLiteral("speed"); }

}  // namespace

void AddReviewOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(RecordName(),
                                        QStringLiteral("Record every answer of the session to <file>."),
                                        QStringLiteral("file")));
    parser.addOption(QCommandLineOption(ReplayName(),
                                        QStringLiteral("Replay the recording <file> once the window is shown."),
                                        QStringLiteral("file")));
    parser.addOption(QCommandLineOption(
        SpeedName(), QStringLiteral("Replay pace: 1 (as recorded), 5, 20 or max (as fast as the window refreshes)."),
        QStringLiteral("speed"), QStringLiteral("1")));
}

QString ApplyReviewOptions(const QCommandLineParser& parser, ReviewDesk& desk) {
    const bool record = parser.isSet(RecordName());
    const bool replay = parser.isSet(ReplayName());
    if (record && replay)
        return QStringLiteral("--record and --replay cannot be used together: a replay is not recorded again");
    if (parser.isSet(SpeedName()) && !replay)
        return QStringLiteral("--speed goes with --replay");
    const std::optional<ReplaySpeed> speed = ParseReplaySpeed(parser.value(SpeedName()));
    if (!speed)
        return QStringLiteral("--speed must be 1, 5, 20 or max, not \"%1\"").arg(parser.value(SpeedName()));
    if (record && !desk.startRecording(parser.value(RecordName())))
        return QStringLiteral("cannot record to %1").arg(parser.value(RecordName()));
    if (replay) {
        QPointer<ReviewDesk> guard(&desk);
        const QString file = parser.value(ReplayName());
        QTimer::singleShot(0, &desk, [guard, file, speed] {
            if (guard)
                guard->startReplay(file, *speed);
        });
    }
    return {};
}

}  // namespace duvanto::review
