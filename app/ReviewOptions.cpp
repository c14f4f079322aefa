#include "app/ReviewOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include "app/WindowFeatures.h"

namespace duvanto::review {
namespace {

QString RecordName() {
    return QStringLiteral("record");
}
QString ReplayName() {
    return QStringLiteral("replay");
}
QString SpeedName() {
    return QStringLiteral("speed");
}

}  // namespace

void AddReviewOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(
        RecordName(), QStringLiteral("Record every answer of the session to <file>."),
        QStringLiteral("file")));
    parser.addOption(QCommandLineOption(
        ReplayName(), QStringLiteral("Replay the recording <file> once the window is shown."),
        QStringLiteral("file")));
    parser.addOption(QCommandLineOption(
        SpeedName(),
        QStringLiteral(
            "Replay pace: 1 (as recorded), 5, 20 or max (as fast as the window refreshes)."),
        QStringLiteral("speed"), QStringLiteral("1")));
}

std::optional<ReviewLaunch> ReadReviewOptions(const QCommandLineParser& parser, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<ReviewLaunch> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    ReviewLaunch launch;
    if (parser.isSet(RecordName())) {
        launch.record = parser.value(RecordName());
        launch.recordPath = QFile::encodeName(*launch.record);
    }
    if (parser.isSet(ReplayName())) {
        launch.replay = parser.value(ReplayName());
        launch.replayPath = QFile::encodeName(*launch.replay);
    }
    if (launch.record && launch.replay)
        return fail(QCoreApplication::translate(
            "CommandLine",
            "--record and --replay cannot be used together: a replay is not recorded again"));
    if (parser.isSet(SpeedName()) && !launch.replay)
        return fail(QCoreApplication::translate("CommandLine", "--speed goes with --replay"));
    const std::optional<ReplaySpeed> speed = ParseReplaySpeed(parser.value(SpeedName()));
    if (!speed)
        return fail(QCoreApplication::translate("CommandLine",
                                                "--speed must be 1, 5, 20 or max, not \"%1\"")
                        .arg(parser.value(SpeedName())));
    launch.speed = *speed;
    return launch;
}

QString ApplyReviewLaunch(const ReviewLaunch& launch, WindowFeatures& desk) {
    if (launch.record && !desk.contextMenu().recordTo(launch.recordPath))
        return QStringLiteral("cannot record to %1").arg(*launch.record);
    if (launch.replay) {
        // Not called once the features are gone: they are the call's context.
        QTimer::singleShot(0, &desk, [&desk, file = launch.replayPath, speed = launch.speed] {
            desk.contextMenu().replayFile(file, speed);
        });
    }
    return {};
}

QString ApplyReviewOptions(const QCommandLineParser& parser, WindowFeatures& desk) {
    QString error;
    const std::optional<ReviewLaunch> launch = ReadReviewOptions(parser, &error);
    if (!launch)
        return error;
    return ApplyReviewLaunch(*launch, desk);
}

}  // namespace duvanto::review
