#include "search/StockDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/Board.h"

namespace duvanto::search {
namespace {

// The file's bytes, at most one past the bound (so that a file over it is told apart); an
// empty array and no error for a file that does not exist.
bool ReadBounded(const QString& path, QByteArray& bytes, QString& why) {
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("无法读取股票索引 %1：%2").arg(path, file.errorString());
        return false;
    }
    bytes = file.read(static_cast<qint64>(kMaxIndexFileBytes) + 1);
    return true;
}

}  // namespace

StockDirectory::StockDirectory(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)) {
    saveSoon_.setSingleShot(true);
    saveSoon_.setInterval(2000);
    connect(&saveSoon_, &QTimer::timeout, this, [this] { save(); });
}

StockDirectory::~StockDirectory() {
    if (dirty_)
        save();
}

QString StockDirectory::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/stocks.txt");
}

QString StockDirectory::load() {
    if (path_.isEmpty())
        return {};
    QByteArray bytes;
    QString why;
    if (!ReadBounded(path_, bytes, why)) {
        refused_ = true;
        return why;
    }
    if (bytes.isEmpty())
        return {};
    const IndexFileRead read = ReadIndexFile(std::string_view(bytes.constData(), bytes.size()));
    if (!read.error.empty()) {
        refused_ = true;
        return QString::fromStdString(read.error) + QStringLiteral("：") + path_;
    }
    if (index_.merge(read.index))
        Q_EMIT changed();
    return {};
}

bool StockDirectory::save() {
    saveSoon_.stop();
    if (path_.isEmpty() || refused_)
        return false;
    // What another run saved meanwhile is kept: the file's stocks, then ours over them.
    StockIndex merged;
    QByteArray bytes;
    QString why;
    if (ReadBounded(path_, bytes, why) && !bytes.isEmpty()) {
        const IndexFileRead read = ReadIndexFile(std::string_view(bytes.constData(), bytes.size()));
        if (!read.error.empty()) {
            refused_ = true;
            return false;
        }
        merged.merge(read.index);
    }
    merged.merge(index_);
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    const std::string text = SerializeIndex(merged);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return false;
    }
    dirty_ = false;
    return true;
}

void StockDirectory::add(const std::vector<StockEntry>& entries) {
    bool changed = false;
    for (const StockEntry& e : entries) changed = index_.add(e) || changed;
    if (!changed)
        return;
    dirty_ = true;
    saveSoon_.start();
    Q_EMIT this->changed();
}

void StockDirectory::noteShown(std::string_view symbol, std::string_view name) {
    // The same stock poll after poll: its text is compared in place, with no allocation.
    if (lastShown_.size() == symbol.size() + 1 + name.size() &&
        lastShown_.compare(0, symbol.size(), symbol) == 0 &&
        lastShown_.compare(symbol.size() + 1, name.size(), name) == 0)
        return;
    lastShown_.assign(symbol).append(" ").append(name);
    const auto parts = SplitSymbol(symbol);
    if (!parts)
        return;
    add({StockEntry{parts->market, parts->code, std::string(name)}});
}

}  // namespace duvanto::search
