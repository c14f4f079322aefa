#pragma once

// 我的委托…: places the user's own orders (side, price, lots, and the time of today it was
// placed: now when left empty, else an earlier time caught up over today's recording) and
// cancels them, with the list of the day's orders and each one's place. Not modal: the window
// goes on refreshing while it is open.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace duvanto::review {

class CompanionFeed;

class MyOrderDialog final : public QDialog {
    Q_OBJECT

public:
    MyOrderDialog(CompanionFeed& feed, QWidget* parent = nullptr);

    // Places the order the fields describe: "" when placed, else why not (also shown).
    QString submit();
    // Cancels the order selected in the list; false when none is.
    bool cancelSelected();

    QComboBox& side() { return *side_; }
    QLineEdit& price() { return *price_; }
    QSpinBox& lots() { return *lots_; }
    QLineEdit& time() { return *time_; }
    QListWidget& list() { return *list_; }
    QString error() const;

    // A price as typed: up to three decimals, more than 0; nullopt otherwise.
    static std::optional<long long> ParsePrice(const QString& text);

private:
    void refill();

    CompanionFeed& feed_;
    QComboBox* side_ = nullptr;
    QLineEdit* price_ = nullptr;
    QSpinBox* lots_ = nullptr;
    QLineEdit* time_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace duvanto::review
