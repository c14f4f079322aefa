#include "watchlist/WatchWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "watchlist/WatchDesk.h"
#include "watchlist/WatchTableModel.h"
#include "window/WindowIcon.h"

namespace duvanto::watch {
namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

WatchWindow::WatchWindow(WatchDesk& desk, QWidget* parent) : QWidget(parent, Qt::Window), desk_(desk) {
    setObjectName(QStringLiteral("watchWindow"));
    setWindowTitle(QStringLiteral("自选股"));
    setWindowIcon(WindowIcon());
    resize(1180, 560);

    auto* layout = new QVBoxLayout(this);
    failLine_ = new QLabel;
    failLine_->setObjectName(QStringLiteral("failLine"));
    failLine_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    failLine_->setWordWrap(true);
    failLine_->hide();
    layout->addWidget(failLine_);

    auto* addRow = new QHBoxLayout;
    addBox_ = new QLineEdit;
    addBox_->setObjectName(QStringLiteral("addBox"));
    addBox_->setPlaceholderText(QStringLiteral("输入代码加入自选，如 sh600000、sz000001 或 600000"));
    addBox_->setAccessibleName(QStringLiteral("加入自选的股票代码"));
    addBox_->setMaxLength(40);
    addButton_ = new QPushButton(QStringLiteral("加入"));
    addRow->addWidget(addBox_, 1);
    addRow->addWidget(addButton_);
    noteLine_ = new QLabel;
    noteLine_->setObjectName(QStringLiteral("noteLine"));
    addRow->addWidget(noteLine_, 2);
    layout->addLayout(addRow);
    connect(addBox_, &QLineEdit::returnPressed, this, &WatchWindow::addTyped);
    connect(addButton_, &QPushButton::clicked, this, &WatchWindow::addTyped);

    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("groupTabs"));
    tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
    tabs_->setExpanding(false);
    layout->addWidget(tabs_);
    connect(tabs_, &QTabBar::currentChanged, this, &WatchWindow::tabChanged);
    connect(tabs_, &QTabBar::customContextMenuRequested, this, &WatchWindow::tabMenu);

    model_ = new WatchTableModel(desk_.list(), this);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(WatchTableModel::kSortRole);
    proxy_->setDynamicSortFilter(true);
    view_ = new QTableView;
    view_->setObjectName(QStringLiteral("watchTable"));
    view_->setModel(proxy_);
    view_->setSortingEnabled(true);
    view_->sortByColumn(-1, Qt::AscendingOrder);  // the list's own order until a header is clicked
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setSectionsMovable(false);
    view_->setAlternatingRowColors(true);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setDragDropOverwriteMode(false);
    layout->addWidget(view_, 1);
    connect(view_, &QTableView::customContextMenuRequested, this, &WatchWindow::tableMenu);
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The holding cells edit on a double-click; the others switch the main window.
        const Column c = static_cast<Column>(index.column());
        if (c != Column::Shares && c != Column::Cost) activateRow(index.row());
    });
    connect(proxy_, &QSortFilterProxyModel::layoutChanged, this, &WatchWindow::updateDragMode);
    connect(view_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &WatchWindow::updateDragMode);
    connect(model_, &WatchTableModel::holdingRefused, this,
            [this](const QString& why) { note(why, true); });
    connect(model_, &WatchTableModel::listEdited, this, [this] { desk_.edited(); });

    totals_ = new QLabel;
    totals_->setObjectName(QStringLiteral("totalsLine"));
    totals_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(totals_);

    auto* shortcutSwitch = new QAction(this);
    shortcutSwitch->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    shortcutSwitch->setShortcutContext(Qt::WidgetShortcut);
    view_->addAction(shortcutSwitch);
    connect(shortcutSwitch, &QAction::triggered, this, [this] {
        const QModelIndex current = view_->currentIndex();
        if (current.isValid()) activateRow(current.row());
    });
    auto* shortcutDelete = new QAction(this);
    shortcutDelete->setShortcut(QKeySequence::Delete);
    shortcutDelete->setShortcutContext(Qt::WidgetShortcut);
    view_->addAction(shortcutDelete);
    connect(shortcutDelete, &QAction::triggered, this, &WatchWindow::removeSelected);

    reload();
    updateDragMode();
}

WatchWindow::~WatchWindow() = default;

std::optional<std::size_t> WatchWindow::currentGroup() const {
    const int tab = tabs_->currentIndex();
    if (tab <= 0) return std::nullopt;
    return static_cast<std::size_t>(tab - 1);
}

void WatchWindow::reload() {
    reloading_ = true;
    const std::optional<std::size_t> group = currentGroup();
    const QString current = tabs_->currentIndex() >= 0 ? tabs_->tabText(tabs_->currentIndex()) : QString();
    while (tabs_->count() > 0) tabs_->removeTab(0);
    tabs_->addTab(Q(kAllGroup));
    int keep = 0;
    const std::vector<Group>& groups = desk_.list().groups();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        tabs_->addTab(Q(groups[i].name));
        if (Q(groups[i].name) == current) keep = static_cast<int>(i) + 1;
    }
    (void)group;
    tabs_->setCurrentIndex(keep);
    reloading_ = false;
    model_->setGroup(currentGroup());
    pollEnded();
}

void WatchWindow::tabChanged(int) {
    if (reloading_) return;
    model_->setGroup(currentGroup());
    updateDragMode();
}

void WatchWindow::pollEnded() {
    totals_->setText(Q(desk_.list().totalsText()));
    // The columns fit the figures once the first ones are in; after that the user's widths stay.
    if (!sized_ && proxy_->rowCount() > 0 && desk_.feed().polls() > 0 && !desk_.feed().failing()) {
        view_->resizeColumnsToContents();
        sized_ = true;
    }
    const WatchFeed& feed = desk_.feed();
    failLine_->setVisible(feed.failing());
    if (feed.failing()) {
        failLine_->setText(feed.failureText());
        failLine_->setToolTip(feed.failureToolTip());
    }
}

void WatchWindow::note(const QString& text, bool problem) {
    noteLine_->setStyleSheet(problem ? QStringLiteral("color: #c00000") : QString());
    noteLine_->setText(text);
    noteLine_->setToolTip(text);
}

void WatchWindow::addTyped() {
    const QString typed = addBox_->text().trimmed();
    if (typed.isEmpty()) return;
    std::string symbol = typed.toStdString();
    // A bare six-digit code: the market its first digit names.
    if (typed.size() == 6 && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); })) {
        const std::string_view market = InferMarket(symbol);
        if (!market.empty()) symbol = std::string(market) + symbol;
    }
    if (desk_.add(symbol, currentGroup()) == AddResult::Added) addBox_->clear();
}

std::vector<std::string> WatchWindow::selectedSymbols() const {
    std::vector<int> rows;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (const int r : rows) out.push_back(symbolAt(r));
    return out;
}

std::string WatchWindow::symbolAt(int viewRow) const {
    return proxy_->index(viewRow, 0).data(WatchTableModel::kSymbolRole).toString().toStdString();
}

void WatchWindow::activateRow(int viewRow) {
    if (viewRow < 0 || viewRow >= proxy_->rowCount()) return;
    desk_.switchTo(symbolAt(viewRow));
}

void WatchWindow::removeSelected() {
    const std::vector<std::string> symbols = selectedSymbols();
    if (symbols.empty()) return;
    desk_.remove(symbols, currentGroup());
}

void WatchWindow::clearSort() {
    view_->sortByColumn(-1, Qt::AscendingOrder);
    proxy_->sort(-1);
    updateDragMode();
}

void WatchWindow::updateDragMode() {
    // Rows are reordered by drag only in the list's own order: in a sorted table a row would
    // land where the sort puts it, not where it was dropped.
    const bool unsorted = proxy_->sortColumn() < 0;
    view_->setDragEnabled(unsorted);
    view_->setAcceptDrops(unsorted);
    view_->setDropIndicatorShown(unsorted);
    view_->setDragDropMode(unsorted ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    view_->setDefaultDropAction(Qt::MoveAction);
}

void WatchWindow::tableMenu(const QPoint& at) {
    const QModelIndex index = view_->indexAt(at);
    QMenu menu(this);
    const std::string symbol = index.isValid() ? symbolAt(index.row()) : std::string();
    if (!symbol.empty()) {
        menu.addAction(QStringLiteral("在主窗口中查看\tEnter"), this,
                       [this, row = index.row()] { activateRow(row); });
        menu.addAction(QStringLiteral("持仓…"), this, [this, symbol] { desk_.editHolding(symbol); });
        menu.addAction(QStringLiteral("提醒…"), this, [this, symbol] { desk_.editAlerts(symbol); });
        const std::vector<Group>& groups = desk_.list().groups();
        if (!groups.empty()) {
            QMenu* into = menu.addMenu(QStringLiteral("加入分组"));
            for (std::size_t g = 0; g < groups.size(); ++g) {
                into->addAction(Q(groups[g].name), this, [this, g] {
                    for (const std::string& s : selectedSymbols()) desk_.list().addToGroup(g, s);
                    desk_.edited();
                });
            }
        }
        menu.addAction(currentGroup() ? QStringLiteral("从分组中移除\tDel") : QStringLiteral("删除\tDel"),
                       this, &WatchWindow::removeSelected);
        menu.addSeparator();
    }
    menu.addAction(QStringLiteral("新建分组…"), this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("新建分组"), QStringLiteral("分组名称："),
                                                   QLineEdit::Normal, QString(), &ok);
        if (!ok) return;
        const std::string why = desk_.list().checkGroupName(name.toStdString());
        if (!why.empty()) {
            note(Q(why), true);
            return;
        }
        if (!desk_.list().addGroup(name.toStdString())) {
            note(QStringLiteral("分组最多 20 个"), true);
            return;
        }
        desk_.edited();
    });
    QAction* order = menu.addAction(QStringLiteral("按自选顺序排列"), this, &WatchWindow::clearSort);
    order->setEnabled(proxy_->sortColumn() >= 0);
    menu.addSeparator();
    menu.addAction(QStringLiteral("导入…"), this, [this] {
        const QString path = desk_.chooseFile(true);
        if (!path.isEmpty()) desk_.importFile(path);
    });
    menu.addAction(QStringLiteral("导出…"), this, [this] {
        const QString path = desk_.chooseFile(false);
        if (!path.isEmpty()) desk_.exportFile(path);
    });
    menu.exec(view_->viewport()->mapToGlobal(at));
}

void WatchWindow::tabMenu(const QPoint& at) {
    const int tab = tabs_->tabAt(at);
    if (tab <= 0) return;  // 全部 is no group of the user's
    const std::size_t group = static_cast<std::size_t>(tab - 1);
    QMenu menu(this);
    menu.addAction(QStringLiteral("重命名分组…"), this, [this, group] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("重命名分组"), QStringLiteral("分组名称："),
                                                   QLineEdit::Normal, Q(desk_.list().groups()[group].name), &ok);
        if (!ok) return;
        if (!desk_.list().renameGroup(group, name.toStdString())) {
            note(Q(desk_.list().checkGroupName(name.toStdString())), true);
            return;
        }
        desk_.edited();
    });
    menu.addAction(QStringLiteral("删除分组"), this, [this, group] {
        desk_.list().removeGroup(group);
        desk_.edited();
    });
    menu.exec(tabs_->mapToGlobal(at));
}

void WatchWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Hidden before it is told, so that the desk sees it closed and the list's polls stop.
    if (event->isAccepted()) hide();
    Q_EMIT closed();
}

void WatchWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Q_EMIT shown();
}

}  // namespace duvanto::watch
