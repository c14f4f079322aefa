#pragma once

// 提醒…: one stock's alerts as a table (condition, value, on/off, last fired), with rows to add
// and remove, import and export as JSON, and whether replays alert too. A value that does not
// read is refused with the reason under the table, and the dialog stays open.

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

#include "core/Alerts.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace duvanto::alerts {

class AlertDialog final : public QDialog {
    Q_OBJECT

public:
    enum Column { ConditionColumn, ValueColumn, EnabledColumn, FiredColumn, kColumns };

    // `firedAt` holds one text per condition ("" where it has not fired).
    AlertDialog(const QString& symbol, const std::vector<Condition>& conditions,
                const std::vector<QString>& firedAt, bool replayAlerts, QWidget* parent = nullptr);

    // The rows as conditions; nullopt, with the reason shown, where one does not read.
    std::optional<std::vector<Condition>> conditions();
    bool replayAlerts() const;
    // The reason shown under the table; "" when all is well.
    QString error() const;

    void addRow(const Condition& condition, const QString& firedAt = {});
    // What 导入… and 导出… do once a file is chosen. False, with the reason shown, when the file
    // cannot be read or written or does not hold this stock's alerts.
    bool importFrom(const QString& path);
    bool exportTo(const QString& path);

    QTableWidget& table() { return *table_; }

    void accept() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // The 条件 column as wide as its longest choice in the dialog's font, whatever rows (none,
    // after an import into an empty table) it holds.
    void sizeConditionColumn();
    void showError(const QString& text);
    void checkRow(int row);
    void updateButtons();

    QString symbol_;
    QTableWidget* table_ = nullptr;
    QLabel* error_ = nullptr;
    QCheckBox* replay_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
};

}  // namespace duvanto::alerts
