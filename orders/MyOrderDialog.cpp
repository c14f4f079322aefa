#include "orders/MyOrderDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/Board.h"
#include "core/Convert.h"
#include "orders/OrderTracker.h"

namespace duvanto::orders {

std::optional<long long> MyOrderDialog::ParsePrice(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9]{1,6})(?:\\.([0-9]{1,3}))?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString decimals = match.captured(2);
    while (decimals.size() < 3) decimals += QLatin1Char('0');
    const long long value = match.captured(1).toLongLong() * 1000 + decimals.toLongLong();
    if (value <= 0)
        return std::nullopt;
    return value;
}

QString MyOrderDialog::PriceRefusal(const QuoteSnapshot& quote, long long price) {
    const int decimals = PriceDecimalsOfSymbol(quote.symbol);
    const auto shown = [decimals](long long thousandths) {
        return QString::fromStdString(FormatThousandths(thousandths, decimals));
    };
    // Shares trade in whole cents, funds in tenths of a cent.
    if (decimals == 2 && price % 10 != 0)
        return QStringLiteral("价格 %1 无效：股票价格以 0.01 元为单位").arg(shown(price));
    const auto limits = LimitsForSymbol(quote.symbol, quote.name, quote.prevClose);
    if (limits && (price > limits->up || price < limits->down)) {
        return QStringLiteral("价格 %1 超出今日涨跌停范围（跌停 %2，涨停 %3）")
            .arg(shown(price), shown(limits->down), shown(limits->up));
    }
    return {};
}

MyOrderDialog::MyOrderDialog(OrderTracker& orders, QWidget* parent)
    : QDialog(parent), orders_(orders) {
    setObjectName(QStringLiteral("myOrderDialog"));
    setWindowTitle(QStringLiteral("我的委托"));
    auto* layout = new QVBoxLayout(this);
    auto* notSent = new QLabel(NotSentText(), this);
    notSent->setObjectName(QStringLiteral("myOrderNotSent"));
    notSent->setWordWrap(true);
    notSent->setStyleSheet(QStringLiteral("color: #805000"));
    layout->addWidget(notSent);
    auto* form = new QFormLayout;
    side_ = new QComboBox(this);
    side_->setObjectName(QStringLiteral("myOrderSide"));
    side_->addItem(QStringLiteral("买入"));
    side_->addItem(QStringLiteral("卖出"));
    price_ = new QLineEdit(this);
    price_->setObjectName(QStringLiteral("myOrderPrice"));
    price_->setMaxLength(12);
    lots_ = new QSpinBox(this);
    lots_->setObjectName(QStringLiteral("myOrderLots"));
    // 0 is let in, so that it is refused with a message: a spin box whose least is 1 would put
    // the last count back without a word.
    lots_->setRange(0, 1'000'000);
    lots_->setSuffix(QStringLiteral(" 手"));
    form->addRow(QStringLiteral("方向"), side_);
    form->addRow(QStringLiteral("价格"), price_);
    time_ = new QLineEdit(this);
    time_->setObjectName(QStringLiteral("myOrderTime"));
    time_->setMaxLength(16);
    time_->setPlaceholderText(QStringLiteral("现在（或今天更早的 时:分:秒）"));
    time_->setToolTip(QStringLiteral("留空：现在记下。今天更早的时间（如 10:05:00）：从今天的行情记录推算它现在的位置"));
    form->addRow(QStringLiteral("数量"), lots_);
    form->addRow(QStringLiteral("时间"), time_);
    layout->addLayout(form);
    notify_ = new QCheckBox(QStringLiteral("成交时提醒我"), this);
    notify_->setObjectName(QStringLiteral("myOrderNotify"));
    notify_->setChecked(true);
    form->addRow(QString(), notify_);
    auto* place = new QPushButton(QStringLiteral("记下委托"), this);
    place->setObjectName(QStringLiteral("myOrderPlace"));
    place->setToolTip(QStringLiteral("只在本程序里记下这笔委托，估计它的排队位置；不会发给券商"));
    layout->addWidget(place);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("myOrderError"));
    error_->setTextFormat(Qt::PlainText);
    error_->setStyleSheet(QStringLiteral("color: #c00000"));
    error_->setWordWrap(true);
    layout->addWidget(error_);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("myOrderList"));
    list_->setToolTip(QStringLiteral("勾选的委托成交时会提醒"));
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("撤单"), this);
    cancel_->setObjectName(QStringLiteral("myOrderCancel"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(place, &QPushButton::clicked, this, [this] { submit(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelSelected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        orders_.setFillNotifies(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    });
    connect(&orders_, &OrderTracker::ordersChanged, this, &MyOrderDialog::refill);
    // The side's best price to start from.
    const auto suggest = [this] {
        const QuoteSnapshot* inView = orders_.quoteInView();
        if (!inView)
            return;
        const QuoteSnapshot& quote = *inView;
        const int64_t best = side_->currentIndex() == 0 ? quote.bid[0].price : quote.ask[0].price;
        if (best > 0)
            price_->setText(QString::number(static_cast<double>(best) / 1000, 'f',
                                            best % 10 != 0 ? 3 : 2));
    };
    connect(side_, &QComboBox::currentIndexChanged, this, suggest);
    suggest();
    refill();
    resize(420, 360);
}

QString MyOrderDialog::NotSentText() {
    return QStringLiteral("这里记下的委托只用来在队列里估计它的位置和成交，不会发送给券商，也不会真的下单。");
}

QString MyOrderDialog::error() const {
    return error_->text();
}

QString MyOrderDialog::submit() {
    QString why;
    std::optional<int> id;
    const std::optional<long long> price = ParsePrice(price_->text());
    if (!price) {
        why = QStringLiteral("价格“%1”无效：请输入大于 0 的价格，最多三位小数")
                  .arg(price_->text().left(16));
    } else if (!lots_->hasAcceptableInput() || lots_->value() < 1) {
        why = QStringLiteral("数量“%1”无效：请输入 1 至 1000000 的整数手数")
                  .arg(lots_->cleanText().left(16));
    } else if (!orders_.quoteInView()) {
        why = QStringLiteral("尚无行情：请先获取数据");
    } else if (const QString refused = PriceRefusal(*orders_.quoteInView(), *price);
               !refused.isEmpty()) {
        why = refused;
    } else {
        MyOrders::Placement placement;
        placement.side = side_->currentIndex() == 0 ? BookSide::Bid : BookSide::Ask;
        placement.price = *price;
        placement.shares = static_cast<int64_t>(lots_->value()) * 100;
        const QString at = time_->text().trimmed();
        if (at.isEmpty()) {
            id = orders_.placeOrder(placement);
            if (!id)
                why = QStringLiteral("无法记下：委托已满 %1 笔").arg(MyOrders::kCapacity);
        } else if (const std::optional<int> seconds = ReadTimeOfDay(at.toStdString())) {
            const OrderTracker::Placed placed = orders_.placeOrderAt(placement, *seconds);
            why = placed.why;
            id = placed.id;
            if (why.isEmpty())
                time_->clear();  // the next order is placed now unless told otherwise
        } else {
            why = QStringLiteral("时间“%1”无效：请输入今天的 时:分:秒（如 10:05:00），或留空表示现在")
                      .arg(at.left(16));
        }
    }
    if (id && !notify_->isChecked())
        orders_.setFillNotifies(*id, false);
    error_->setText(why);
    refill();
    return why;
}

bool MyOrderDialog::cancelSelected() {
    const QListWidgetItem* item = list_->currentItem();
    if (!item)
        return false;
    return orders_.cancelOrder(item->data(Qt::UserRole).toInt());
}

void MyOrderDialog::refill() {
    // Filled from the orders: no switch of theirs changes on the way.
    const QSignalBlocker quiet(list_);
    const int selected = list_->currentItem() ? list_->currentItem()->data(Qt::UserRole).toInt() : 0;
    list_->clear();
    const MyOrders& orders = orders_.myOrders();
    for (int k = 0; k < orders.count(); ++k) {
        const MyOrder& o = orders.at(k);
        // Which stock, and when it was placed: the list holds every stock's orders of the day.
        QString when = QStringLiteral("—");
        if (o.placedSeconds >= 0)
            when = QStringLiteral("%1:%2:%3")
                       .arg(o.placedSeconds / 3600, 2, 10, QLatin1Char('0'))
                       .arg(o.placedSeconds / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(o.placedSeconds % 60, 2, 10, QLatin1Char('0'));
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2 · %3 记下 · %4")
                                             .arg(orders_.stockName(o.symbol),
                                                  QString::fromStdString(o.symbol), when,
                                                  MyOrderLine(o)),
                                         list_);
        item->setData(Qt::UserRole, o.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(orders_.fillNotifies(o.id) ? Qt::Checked : Qt::Unchecked);
        if (o.id == selected)
            list_->setCurrentItem(item);
    }
}

}  // namespace duvanto::orders
