#include "watchlist/WatchTableModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QGuiApplication>
#include <QMimeData>
#include <QPalette>

#include <algorithm>

#include "panels/Colours.h"
#include "window/QtColours.h"

namespace duvanto::watch {
namespace {

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Column ColumnOf(const QModelIndex& index) {
    return static_cast<Column>(index.column());
}

bool Numeric(Column c) {
    return c != Column::Code && c != Column::Name && c != Column::Time;
}

}  // namespace

WatchTableModel::WatchTableModel(Watchlist& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
    reload();
}

void WatchTableModel::setGroup(std::optional<std::size_t> group) {
    group_ = group;
    reload();
}

void WatchTableModel::reload() {
    beginResetModel();
    if (group_ && *group_ >= list_.groups().size()) group_.reset();
    rows_ = list_.tabRows(group_);
    place_.assign(list_.size(), -1);
    for (std::size_t i = 0; i < rows_.size(); ++i) place_[rows_[i]] = static_cast<int>(i);
    endResetModel();
}

void WatchTableModel::rowsChanged(const std::vector<std::size_t>& listRows) {
    if (listRows.empty()) return;
    std::vector<int> shown;
    shown.reserve(listRows.size());
    for (const std::size_t r : listRows) {
        if (r < place_.size() && place_[r] >= 0) shown.push_back(place_[r]);
    }
    std::sort(shown.begin(), shown.end());
    // One signal per run of adjacent rows: the view repaints what of each run it shows.
    for (std::size_t i = 0; i < shown.size();) {
        std::size_t j = i;
        while (j + 1 < shown.size() && shown[j + 1] == shown[j] + 1) ++j;
        Q_EMIT dataChanged(index(shown[i], 0), index(shown[j], kColumns - 1));
        i = j + 1;
    }
}

int WatchTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int WatchTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant WatchTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::size_t row = listRow(index.row());
    const Column column = ColumnOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return Q(list_.text(row, column));
    case Qt::ForegroundRole: {
        if (column == Column::Time && list_.stale(row) != Stale::Fresh)
            return QColor(128, 128, 128);
        const QPalette palette = QGuiApplication::palette();
        switch (list_.tone(row, column)) {
        case Tone::Up:
            return ToQColor(colours::kRed, palette);
        case Tone::Down:
            return ToQColor(colours::kGreen, palette);
        case Tone::Flat:
            return {};
        }
        return {};
    }
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
        const std::string why = list_.staleText(row);
        if (!why.empty() && (column == Column::Time || role == Qt::AccessibleDescriptionRole))
            return Q(why);
        return {};
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (Numeric(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case kSortRole: {
        if (!Numeric(column) && column != Column::Time) return Q(list_.text(row, column));
        const std::optional<double> v = list_.sortValue(row, column);
        // Empty cells sort below every figure.
        return v ? *v : -1e300;
    }
    case kSymbolRole:
        return Q(list_.row(row).symbol);
    default:
        return {};
    }
}

QVariant WatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole) {
        const std::string_view title = ColumnTitle(static_cast<Column>(section));
        return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    }
    return {};
}

Qt::ItemFlags WatchTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    const Column column = ColumnOf(index);
    if (column == Column::Shares || column == Column::Cost) f |= Qt::ItemIsEditable;
    return f;
}

bool WatchTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    const std::size_t row = listRow(index.row());
    const Row& r = list_.row(row);
    const Column column = ColumnOf(index);
    const std::string typed = value.toString().trimmed().toStdString();
    std::string shares = r.holding ? std::to_string(r.holding->shares) : std::string();
    std::string cost = r.holding ? PriceText(r.holding->cost) : std::string();
    if (column == Column::Shares) {
        if (typed.empty() || typed == "0") {
            list_.setHolding(r.symbol, std::nullopt);  // no shares: no holding
            Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), kColumns - 1));
            Q_EMIT listEdited();
            return true;
        }
        shares = typed;
        // Shares typed first: the cost starts at the price they were bought at today, as far
        // as the list knows, for the user to correct in the next cell.
        if (cost.empty()) {
            const std::optional<int64_t> price = list_.price(row);
            if (!price) {
                Q_EMIT holdingRefused(
                    QStringLiteral("还没有这只股票的价格：请用右键菜单的 持仓… 同时填写股数和成本"));
                return false;
            }
            cost = PriceText(*price);
        }
    } else if (column == Column::Cost) {
        cost = typed;
        if (shares.empty()) {
            Q_EMIT holdingRefused(QStringLiteral("请先在“持仓”中填写股数"));
            return false;
        }
    } else {
        return false;
    }
    const HoldingCheck check = CheckHolding(shares, cost);
    if (!check.holding) {
        Q_EMIT holdingRefused(Q(check.error));
        return false;
    }
    list_.setHolding(r.symbol, check.holding);
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), kColumns - 1));
    Q_EMIT listEdited();
    return true;
}

QStringList WatchTableModel::mimeTypes() const {
    return {QString::fromLatin1(kRowsMime)};
}

QMimeData* WatchTableModel::mimeData(const QModelIndexList& indexes) const {
    // One row at a time: the first row of the selection is the one dragged.
    int row = -1;
    for (const QModelIndex& i : indexes) {
        if (i.isValid() && (row < 0 || i.row() < row)) row = i.row();
    }
    if (row < 0) return nullptr;
    auto* data = new QMimeData;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(row);
    data->setData(QString::fromLatin1(kRowsMime), bytes);
    return data;
}

bool WatchTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int,
                                      int, const QModelIndex&) const {
    return data && action == Qt::MoveAction && data->hasFormat(QString::fromLatin1(kRowsMime));
}

bool WatchTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                   int column, const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    QDataStream in(data->data(QString::fromLatin1(kRowsMime)));
    qint32 from = -1;
    in >> from;
    if (in.status() != QDataStream::Ok || from < 0 || from >= rowCount()) return false;
    // Dropped on a row: before it; between rows: at `row`; below the last: at the end.
    int before = row >= 0 ? row : (parent.isValid() ? parent.row() : rowCount());
    int to = before > from ? before - 1 : before;
    to = std::clamp(to, 0, rowCount() - 1);
    moveRow(from, to);
    // The move is done here; the view must not remove the dragged row afterwards.
    return false;
}

bool WatchTableModel::moveRow(int from, int to) {
    if (from < 0 || to < 0 || from >= rowCount() || to >= rowCount() || from == to) return false;
    // Qt's destination is the row before which it lands, counted before the move.
    if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to)) return false;
    if (group_) {
        list_.moveInGroup(*group_, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
    } else {
        list_.move(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
    }
    rows_ = list_.tabRows(group_);
    place_.assign(list_.size(), -1);
    for (std::size_t i = 0; i < rows_.size(); ++i) place_[rows_[i]] = static_cast<int>(i);
    endMoveRows();
    Q_EMIT listEdited();
    return true;
}

}  // namespace duvanto::watch
