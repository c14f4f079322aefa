#pragma once

// 我的委托…: notes the user's own orders (side, price, lots, and the time of today it was
// placed: now when left empty, else an earlier time caught up over today's recording) to follow
// their places in their queues, and cancels them, with the list of the day's orders (each with
// its stock, the time it was placed and its place; checked: its fill alerts). Nothing goes to a
// broker, and the dialog says so. Not modal: the window goes on refreshing while it is open.

#include <QDialog>

#include <optional>

#include "core/QuoteSnapshot.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace duvanto::orders {

class OrderTracker;

class MyOrderDialog final : public QDialog {
    Q_OBJECT

public:
    explicit MyOrderDialog(OrderTracker& orders, QWidget* parent = nullptr);

    // Places the order the fields describe: "" when placed, else why not (also shown).
    QString submit();
    // Cancels the order selected in the list; false when none is.
    bool cancelSelected();

    QComboBox& side() { return *side_; }
    QLineEdit& price() { return *price_; }
    QSpinBox& lots() { return *lots_; }
    QLineEdit& time() { return *time_; }
    QListWidget& list() { return *list_; }
    QCheckBox& notifyFill() { return *notify_; }
    // The line under the title that says nothing is sent.
    static QString NotSentText();
    QString error() const;

    // A price as typed: up to three decimals, more than 0; nullopt otherwise.
    static std::optional<long long> ParsePrice(const QString& text);
    // Why the stock of `quote` cannot be ordered at `price` (thousandths) today: a share's price
    // off the cent, a price beyond the day's limits (core/Board.h). "" when it can.
    static QString PriceRefusal(const QuoteSnapshot& quote, long long price);

    // The list anew, as the orders stand.
    void refill();

private:
    OrderTracker& orders_;
    QComboBox* side_ = nullptr;
    QLineEdit* price_ = nullptr;
    QSpinBox* lots_ = nullptr;
    QLineEdit* time_ = nullptr;
    QListWidget* list_ = nullptr;
    QCheckBox* notify_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace duvanto::orders
