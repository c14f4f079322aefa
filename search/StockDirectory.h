#pragma once

// The local index of every stock the program has shown or listed (core/StockSearch.h), kept in
// a file so that search works offline: read once, bounded and checked, merged with what the
// file holds when saved, and saved atomically.

#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

#include <string_view>
#include <vector>

#include "core/StockSearch.h"

namespace duvanto::search {

class StockDirectory final : public QObject {
    Q_OBJECT

public:
    // `path`: the index file; empty keeps the index in memory only.
    explicit StockDirectory(QString path, QObject* parent = nullptr);
    // Saves what is not saved yet.
    ~StockDirectory() override;

    // The file in the program's data folder.
    static QString DefaultPath();

    // Reads the file into the index (what the index holds already is kept). "" when read or
    // absent; else why it was refused (too large, not an index file, unreadable), in Chinese:
    // the file is then left as it is and never overwritten by this run.
    QString load();
    // Merges the index with the file as it is now and writes the whole atomically. False, with
    // nothing lost on disk, when it cannot.
    bool save();

    // Adds or renames stocks; a save follows a moment later.
    void add(const std::vector<StockEntry>& entries);
    // A stock the window has shown: its symbol ("sz000001") and name. Called on every shown
    // quote: the stock shown last is passed over without work.
    void noteShown(std::string_view symbol, std::string_view name);

    const StockIndex& index() const { return index_; }
    const QString& path() const { return path_; }

Q_SIGNALS:
    void changed();

private:
    QString path_;
    StockIndex index_;
    bool dirty_ = false;
    bool refused_ = false;  // the file on disk is not ours: never write over it
    QTimer saveSoon_;
    std::string lastShown_;  // symbol and name of the stock noted last, "sz000001 平安银行"
};

}  // namespace duvanto::search
