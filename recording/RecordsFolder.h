#pragma once

// The records folder's bound. Recording by the day fills it with one file per stock and day
// (RecordingSink::DayFileName); without a bound a year of it would fill the disk. Whole days go,
// the oldest first: every day older than the days kept, then more of the oldest while the
// folder's day files together are larger than the bytes kept. Today's files always stay, and
// nothing in the folder but the day files is ever looked at or touched.

#include <QDate>
#include <QString>
#include <QStringList>

namespace duvanto::review {

struct RecordsBound {
    static constexpr int kDefaultDays = 30;
    static constexpr qint64 kDefaultBytes = 2LL * 1024 * 1024 * 1024;  // 2 GiB
    int days = kDefaultDays;        // the newest days kept, today among them
    qint64 bytes = kDefaultBytes;   // what the kept days may hold together
};

// Removes the days beyond `bound` from `folder`; returns the days removed, oldest first, as
// their files name them ("20261120"). A file that cannot be removed is left (and logged), and
// its day counts as kept.
QStringList PruneRecords(const QString& folder, const RecordsBound& bound, const QDate& today);

}  // namespace duvanto::review
