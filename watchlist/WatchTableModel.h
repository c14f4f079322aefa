#pragma once

// The 自选股 table: one row per stock of a tab (全部 or one of the user's groups), its cells read
// from the watchlist as text, so that screen readers and UI automation read what is shown. The
// colours and the stale mark are roles of the same cells; nothing is painted by hand.

#include <QAbstractTableModel>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/Watchlist.h"

namespace duvanto::watch {

class WatchTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // The figure a column sorts by (a number, or the text for 代码 and 名称).
    static constexpr int kSortRole = Qt::UserRole + 1;
    // The row's symbol ("sh600000").
    static constexpr int kSymbolRole = Qt::UserRole + 2;
    static constexpr const char* kRowsMime = "application/x-duvanto-watch-rows";

    explicit WatchTableModel(Watchlist& list, QObject* parent = nullptr);

    // The tab shown: nullopt for 全部, else a group's index.
    void setGroup(std::optional<std::size_t> group);
    std::optional<std::size_t> group() const { return group_; }
    // The list's stocks or groups changed (added, removed, moved, restored): the rows anew.
    void reload();
    // A poll changed these rows of the list (indices into the list): only they are repainted,
    // and only where the view shows them.
    void rowsChanged(const std::vector<std::size_t>& listRows);
    // The list's index of a row of this tab.
    std::size_t listRow(int row) const { return rows_[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Reordering by drag within the tab.
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // Moves the tab's row `from` so that it ends at `to`, in the list or the group.
    bool moveRow(int from, int to);

Q_SIGNALS:
    // A holding typed into the row was refused: the reason, in Chinese.
    void holdingRefused(const QString& reason);
    // The list's stocks, order or holdings changed through the table: save them.
    void listEdited();

private:
    Watchlist& list_;
    std::optional<std::size_t> group_;
    std::vector<std::size_t> rows_;  // list index of each row of the tab
    std::vector<int> place_;         // tab row of each list index, -1 when not in the tab
};

}  // namespace duvanto::watch
