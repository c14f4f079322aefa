#pragma once

// 自选股: the watchlist's window. A tab per group (全部 and the user's), the table, a box to add
// a code, the 合计 line, and one line across the window while the list's polls fail. The list,
// its feed and its file belong to the desk (WatchDesk); the window shows them and passes the
// user's requests on.

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSortFilterProxyModel;
class QTabBar;
class QTableView;

namespace duvanto::watch {

class WatchDesk;
class WatchTableModel;

class WatchWindow final : public QWidget {
    Q_OBJECT

public:
    explicit WatchWindow(WatchDesk& desk, QWidget* parent = nullptr);
    ~WatchWindow() override;

    QTableView& table() { return *view_; }
    WatchTableModel& model() { return *model_; }
    QSortFilterProxyModel& sorted() { return *proxy_; }
    QTabBar& tabs() { return *tabs_; }
    QLineEdit& addBox() { return *addBox_; }
    QLabel& failLine() { return *failLine_; }
    QLabel& noteLine() { return *noteLine_; }
    QLabel& totalsLine() { return *totals_; }

    // The symbols of the selected rows, in the table's order.
    std::vector<std::string> selectedSymbols() const;
    // The symbol of a row of the table as shown (sorted or not).
    std::string symbolAt(int viewRow) const;

    // The list's stocks or groups changed: tabs and rows anew.
    void reload();
    // After a poll: the 合计 line and the failure line.
    void pollEnded();
    // A short note under the add box ("已加入 sh600000", a refusal, an import's result).
    void note(const QString& text, bool problem = false);

    // What Enter and a double-click do: switch the main window to the row's stock.
    void activateRow(int viewRow);
    // Delete: the selected rows out of the list (全部) or out of the group (a group's tab).
    void removeSelected();
    // 按自选顺序: the table back in the list's own order (drag reordering works in it).
    void clearSort();

Q_SIGNALS:
    void closed();
    void shown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void addTyped();
    void tabChanged(int index);
    void tableMenu(const QPoint& at);
    void tabMenu(const QPoint& at);
    std::optional<std::size_t> currentGroup() const;
    void updateDragMode();

    WatchDesk& desk_;
    WatchTableModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* addBox_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QLabel* failLine_ = nullptr;
    QLabel* noteLine_ = nullptr;
    QLabel* totals_ = nullptr;
    bool reloading_ = false;
    bool sized_ = false;  // the columns fitted to the first figures
};

}  // namespace duvanto::watch
