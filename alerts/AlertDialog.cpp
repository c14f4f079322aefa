#include "alerts/AlertDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "core/AlertFile.h"
#include "core/CheckedFile.h"
#include "qtsupport/QtText.h"

namespace duvanto::alerts {
namespace {

QComboBox* KindBox(QWidget* parent, Kind kind) {
    auto* box = new QComboBox(parent);
    for (int k = 0; k < kKinds; ++k) box->addItem(Q(KindLabel(static_cast<Kind>(k))), k);
    box->setCurrentIndex(static_cast<int>(kind));
    return box;
}

}  // namespace

AlertDialog::AlertDialog(const QString& symbol, const std::vector<Condition>& conditions,
                         const std::vector<QString>& firedAt, bool replayAlerts, QWidget* parent)
    : QDialog(parent), symbol_(symbol) {
    setObjectName(QStringLiteral("alertDialog"));
    setWindowTitle(QStringLiteral("提醒 · %1").arg(symbol));
    auto* layout = new QVBoxLayout(this);

    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("alertTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("条件"), QStringLiteral("值"),
                                       QStringLiteral("启用"), QStringLiteral("上次触发")});
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(ConditionColumn, QHeaderView::Fixed);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(table_, 1);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("alertError"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #c00000"));
    layout->addWidget(error_);

    replay_ = new QCheckBox(QStringLiteral("回放时也提醒（标记为“回放”）"), this);
    replay_->setObjectName(QStringLiteral("alertReplay"));
    replay_->setChecked(replayAlerts);
    layout->addWidget(replay_);

    auto* row = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("添加"), this);
    remove_ = new QPushButton(QStringLiteral("删除"), this);
    auto* importButton = new QPushButton(QStringLiteral("导入…"), this);
    auto* exportButton = new QPushButton(QStringLiteral("导出…"), this);
    row->addWidget(add_);
    row->addWidget(remove_);
    row->addStretch(1);
    row->addWidget(importButton);
    row->addWidget(exportButton);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);

    connect(add_, &QPushButton::clicked, this, [this] {
        Condition c;
        c.value = 0;
        addRow(c);
        table_->setCurrentCell(table_->rowCount() - 1, ValueColumn);
        table_->editItem(table_->item(table_->rowCount() - 1, ValueColumn));
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        const int current = table_->currentRow();
        if (current >= 0)
            table_->removeRow(current);
        showError({});
        updateButtons();
    });
    connect(importButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("导入提醒"), QString(), QStringLiteral("提醒 (*.json)"));
        if (!path.isEmpty())
            importFrom(path);
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("导出提醒"), symbol_ + QStringLiteral("-alerts.json"),
            QStringLiteral("提醒 (*.json)"));
        if (!path.isEmpty())
            exportTo(path);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &AlertDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == ValueColumn)
            checkRow(item->row());
    });

    for (std::size_t i = 0; i < conditions.size(); ++i)
        addRow(conditions[i], i < firedAt.size() ? firedAt[i] : QString());
    sizeConditionColumn();
    resize(std::max(560, table_->columnWidth(ConditionColumn) + 360), 360);
    updateButtons();
}

void AlertDialog::sizeConditionColumn() {
    // A box of every choice, as each row has, measured in the table's font: the combo's own
    // hint is its longest item with the arrow and the frame.
    QComboBox probe;
    probe.setFont(table_->font());
    for (int k = 0; k < kKinds; ++k) probe.addItem(Q(KindLabel(static_cast<Kind>(k))));
    probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    table_->setColumnWidth(ConditionColumn, probe.sizeHint().width() + 4);
}

void AlertDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange && table_)
        sizeConditionColumn();
}

void AlertDialog::addRow(const Condition& c, const QString& firedAt) {
    if (static_cast<std::size_t>(table_->rowCount()) >= kMaxConditions)
        return;
    const QSignalBlocker quiet(table_);
    const int row = table_->rowCount();
    table_->insertRow(row);
    QComboBox* box = KindBox(table_, c.kind);
    table_->setCellWidget(row, ConditionColumn, box);
    auto* value = new QTableWidgetItem(HasValue(c.kind) && c.value != 0 ? Q(ValueText(c)) : QString());
    table_->setItem(row, ValueColumn, value);
    auto* enabled = new QTableWidgetItem;
    enabled->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    enabled->setCheckState(c.enabled ? Qt::Checked : Qt::Unchecked);
    table_->setItem(row, EnabledColumn, enabled);
    auto* fired = new QTableWidgetItem(firedAt);
    fired->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    table_->setItem(row, FiredColumn, fired);
    // Another kind of condition: the value column follows it, and a kind without a value
    // takes none.
    connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
        for (int r = 0; r < table_->rowCount(); ++r) {
            if (table_->cellWidget(r, ConditionColumn) == box) {
                QTableWidgetItem* item = table_->item(r, ValueColumn);
                const bool takes = HasValue(static_cast<Kind>(box->currentData().toInt()));
                item->setFlags(takes ? item->flags() | Qt::ItemIsEditable
                                     : item->flags() & ~Qt::ItemIsEditable);
                if (!takes)
                    item->setText({});
                checkRow(r);
            }
        }
    });
    if (!HasValue(c.kind))
        value->setFlags(value->flags() & ~Qt::ItemIsEditable);
    updateButtons();
}

void AlertDialog::updateButtons() {
    add_->setEnabled(static_cast<std::size_t>(table_->rowCount()) < kMaxConditions);
    remove_->setEnabled(table_->rowCount() > 0);
}

void AlertDialog::showError(const QString& text) {
    error_->setText(text);
}

QString AlertDialog::error() const {
    return error_->text();
}

bool AlertDialog::replayAlerts() const {
    return replay_->isChecked();
}

// The reason a row's value is refused, as soon as it is typed.
void AlertDialog::checkRow(int row) {
    const auto* box = qobject_cast<QComboBox*>(table_->cellWidget(row, ConditionColumn));
    const QTableWidgetItem* item = table_->item(row, ValueColumn);
    if (!box || !item)
        return;
    const Kind kind = static_cast<Kind>(box->currentData().toInt());
    const Parsed<Condition> parsed = ParseValue(kind, item->text().toStdString());
    showError(parsed ? QString()
                     : QStringLiteral("第 %1 行：%2").arg(row + 1).arg(Q(parsed.error.zh)));
}

std::optional<std::vector<Condition>> AlertDialog::conditions() {
    std::vector<Condition> list;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const auto* box = qobject_cast<QComboBox*>(table_->cellWidget(row, ConditionColumn));
        const Kind kind = static_cast<Kind>(box->currentData().toInt());
        const Parsed<Condition> parsed =
            ParseValue(kind, table_->item(row, ValueColumn)->text().toStdString());
        if (!parsed) {
            showError(QStringLiteral("第 %1 行：%2").arg(row + 1).arg(Q(parsed.error.zh)));
            table_->setCurrentCell(row, ValueColumn);
            return std::nullopt;
        }
        Condition c = *parsed.value;
        c.enabled = table_->item(row, EnabledColumn)->checkState() == Qt::Checked;
        list.push_back(c);
    }
    showError({});
    return list;
}

void AlertDialog::accept() {
    if (conditions())
        QDialog::accept();
}

bool AlertDialog::importFrom(const QString& path) {
    // The checked open: a pipe would hold the whole program in its open until someone wrote to
    // it, a device would never end.
    CheckedFile file = OpenForReading(QFile::encodeName(path).toStdString());
    if (!file) {
        showError(QStringLiteral("无法读取 %1：%2")
                      .arg(path, Q(OpenFaultTextChinese(file.fault, file.detail))));
        return false;
    }
    // One byte past the bound tells a file that is too large without reading it all.
    QByteArray bytes(static_cast<qsizetype>(kMaxFileBytes) + 1, Qt::Uninitialized);
    bytes.resize(static_cast<qsizetype>(
        std::fread(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), file.file)));
    const bool failed = std::ferror(file.file) != 0;
    std::fclose(file.file);
    if (failed) {
        showError(QStringLiteral("无法读取 %1").arg(path));
        return false;
    }
    const Parsed<AlertSet> parsed =
        ImportJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!parsed) {
        showError(QStringLiteral("未导入：%1").arg(Q(parsed.error.zh)));
        return false;
    }
    if (Q(parsed.value->symbol) != symbol_) {
        showError(QStringLiteral("未导入：文件是 %1 的提醒，这里是 %2 的")
                      .arg(Q(parsed.value->symbol), symbol_));
        return false;
    }
    table_->setRowCount(0);
    for (const Condition& c : parsed.value->conditions) addRow(c);
    showError({});
    updateButtons();
    return true;
}

bool AlertDialog::exportTo(const QString& path) {
    const std::optional<std::vector<Condition>> list = conditions();
    if (!list)
        return false;
    QSaveFile file(path);
    const std::string json = ExportJson({symbol_.toStdString(), *list});
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(json.data(), static_cast<qint64>(json.size())) !=
            static_cast<qint64>(json.size()) ||
        !file.commit()) {
        showError(QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

}  // namespace duvanto::alerts
