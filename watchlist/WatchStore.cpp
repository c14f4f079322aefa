#include "watchlist/WatchStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "qtsupport/ProgramSettings.h"

namespace duvanto::watch {
namespace {

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

WatchStore::WatchStore(QString path) : path_(std::move(path)) {
    if (path_.isEmpty()) {
        const QFileInfo settings(ProgramSettings().fileName());
        path_ = settings.absolutePath() + QStringLiteral("/watchlist.txt");
    }
}

std::optional<StoredList> WatchStore::read(bool setProblem) {
    unreadable_ = false;
    QFile file(path_);
    if (!file.exists()) return std::nullopt;
    const auto refuse = [&](const QString& why) -> std::optional<StoredList> {
        unreadable_ = true;
        if (setProblem) problem_ = why;
        return std::nullopt;
    };
    if (!file.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("保存的自选股无法打开：") + file.errorString());
    // One byte past the bound tells a file that is too long without reading all of it.
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxStoredBytes) + 1);
    const StoredRead stored = ReadStored(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!stored.list) return refuse(QStringLiteral("保存的自选股无法读取（") + Q(stored.zh) + QStringLiteral("）"));
    return stored.list;
}

StoredList WatchStore::load() {
    problem_.clear();
    const std::optional<StoredList> list = read(true);
    base_ = list.value_or(StoredList{});
    if (unreadable_) problem_ += QStringLiteral("，已从空的自选股开始；原文件在下次保存时另存为 ") +
                                 QFileInfo(path_).fileName() + QStringLiteral(".bad");
    return base_;
}

std::optional<StoredList> WatchStore::save(const StoredList& list) {
    // What another run wrote since: ours is applied to it. A stored text that does not read is
    // kept aside and counts as the list this run last saw.
    const std::optional<StoredList> theirs = read(false);
    if (unreadable_ && !badKept_) {
        const QString bad = path_ + QStringLiteral(".bad");
        QFile::remove(bad);
        if (!QFile::copy(path_, bad)) {
            problem_ = QStringLiteral("无法保留无法读取的自选股文件，未保存");
            return std::nullopt;
        }
        badKept_ = true;
    }
    const StoredList merged = Merge(base_, list, theirs.value_or(base_));
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    const std::string text = WriteStored(merged);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        problem_ = QStringLiteral("自选股无法保存：") + file.errorString();
        return std::nullopt;
    }
    base_ = merged;
    problem_.clear();
    return merged;
}

}  // namespace duvanto::watch
