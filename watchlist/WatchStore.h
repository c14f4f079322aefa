#pragma once

// Where the watchlist is kept: watchlist.txt beside the program's settings file, in the stored
// form of core/WatchlistFile.h. Read once and checked; written whole and atomically (QSaveFile),
// merged with what another run of the program may have written since (the stored text is read
// again before each write, and only what changed here is applied to it).
//
// A stored list that does not read is not lost: it is copied aside (watchlist.txt.bad) before
// the first write replaces it, and the reason is kept for the window to say.

#include <QString>

#include "core/WatchlistFile.h"

namespace duvanto::watch {

class WatchStore final {
public:
    // `path` empty: watchlist.txt in the folder of the program's settings file.
    explicit WatchStore(QString path = {});

    const QString& path() const { return path_; }
    // The stored list, checked; an empty list when there is none or it does not read (then
    // problem() says why).
    StoredList load();
    // Writes `list` merged with the stored one; returns what was written (the list to show),
    // or nullopt when the file could not be written (problem() says why).
    std::optional<StoredList> save(const StoredList& list);
    // The last reason the stored list was not read or written, in Chinese; empty when all went
    // well.
    const QString& problem() const { return problem_; }

private:
    // The stored text read and checked: nullopt when there is none, or it does not read.
    std::optional<StoredList> read(bool setProblem);

    QString path_;
    StoredList base_;  // the list as last read or written
    bool badKept_ = false;  // a list that did not read has been copied aside
    bool unreadable_ = false;  // what is stored did not read
    QString problem_;
};

}  // namespace duvanto::watch
