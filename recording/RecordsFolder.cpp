#include "recording/RecordsFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <vector>

Q_LOGGING_CATEGORY(lcRecords, "duvanto.review")

namespace duvanto::review {

QStringList PruneRecords(const QString& folder, const RecordsBound& bound, const QDate& today) {
    static const QRegularExpression dayFile(
        QStringLiteral("^([0-9]{8})-(sh|sz)[0-9]{6}\\.duvrec$"));
    struct Day {
        std::vector<QString> files;
        qint64 bytes = 0;
    };
    std::map<QDate, Day> days;  // oldest first
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QStringList{QStringLiteral("*.duvrec")}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& info : entries) {
        const QRegularExpressionMatch match = dayFile.match(info.fileName());
        if (!match.hasMatch())
            continue;
        const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            continue;
        Day& day = days[date];
        day.files.push_back(info.absoluteFilePath());
        day.bytes += info.size();
    }
    qint64 total = 0;
    for (const auto& [date, day] : days) total += day.bytes;
    const QDate oldestKept = today.addDays(-(std::max(1, bound.days) - 1));
    QStringList removed;
    for (auto it = days.begin(); it != days.end(); ++it) {
        const QDate& date = it->first;
        if (date >= today)
            break;  // today's (and, on a clock set back, later days') files stay
        if (date >= oldestKept && total <= bound.bytes)
            break;
        bool whole = true;
        for (const QString& file : it->second.files) {
            const qint64 size = QFileInfo(file).size();
            if (QFile::remove(file)) {
                total -= size;
            } else {
                whole = false;
                qCWarning(lcRecords).noquote() << "could not remove the old recording" << file;
            }
        }
        if (whole)
            removed << date.toString(QStringLiteral("yyyyMMdd"));
    }
    if (!removed.isEmpty())
        qCInfo(lcRecords).noquote() << "records folder bound: removed the days"
                                    << removed.join(QLatin1Char(' '));
    return removed;
}

}  // namespace duvanto::review
