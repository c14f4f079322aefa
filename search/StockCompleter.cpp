#include "search/StockCompleter.h"

#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>

#include "exchange/SuggestClient.h"
#include "search/StockDirectory.h"
#include "window/QuoteWindow.h"

namespace duvanto::search {
namespace {

constexpr int kMarketRole = Qt::UserRole + 1;

}  // namespace

QString MarketName(StockMarket market) {
    switch (market) {
        case StockMarket::Shanghai:
            return QStringLiteral("上海");
        case StockMarket::Shenzhen:
            return QStringLiteral("深圳");
        case StockMarket::Beijing:
            return QStringLiteral("北京");
    }
    return {};
}

StockCompleter::StockCompleter(StockDirectory& directory, SuggestClient* suggestions,
                               QObject* parent)
    : QObject(parent), directory_(directory), suggestions_(suggestions) {
    model_ = new QStandardItemModel(0, 3, this);
    model_->setHorizontalHeaderLabels(
        {QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("市场")});
    completer_ = new QCompleter(model_, this);
    completer_->setObjectName(QStringLiteral("stockCompleter"));
    // The list is ours, ranked: the completer shows it as it is and puts the code in the box.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCompletionColumn(0);
    completer_->setMaxVisibleItems(10);
    popup_ = new QTreeView;
    popup_->setObjectName(QStringLiteral("stockCompleterPopup"));
    popup_->setRootIsDecorated(false);
    popup_->setUniformRowHeights(true);
    popup_->setSelectionBehavior(QAbstractItemView::SelectRows);
    popup_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    popup_->header()->setStretchLastSection(true);
    popup_->header()->setSectionsMovable(false);
    completer_->setPopup(popup_);  // the completer owns it from here
    popup_->setMinimumWidth(260);

    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) {
                const QModelIndex code = index.sibling(index.row(), 0);
                const QVariant market = code.data(kMarketRole);
                if (!market.isValid())
                    return;
                typed_.clear();  // a suggestion that comes after the choice lists nothing
                Q_EMIT chosen(static_cast<StockMarket>(market.toInt()), code.data().toString(),
                              index.sibling(index.row(), 1).data().toString());
            });
    connect(&directory_, &StockDirectory::changed, this, [this] {
        if (!typed_.isEmpty())
            relist();
    });
    if (suggestions_) {
        connect(suggestions_, &SuggestClient::answered, this,
                [this](const QString& typed, const std::vector<StockEntry>& entries) {
                    trouble_.clear();
                    directory_.add(entries);  // relists through changed() when it adds any
                    if (typed == typed_.trimmed())
                        relist();
                });
        connect(suggestions_, &SuggestClient::failed, this,
                [this](const QString&, const QString& why) { trouble_ = why; });
    }
}

StockCompleter::~StockCompleter() = default;

void StockCompleter::attach(QLineEdit& box) {
    box.setCompleter(completer_);
    connect(&box, &QLineEdit::textEdited, this, &StockCompleter::typed);
}

void StockCompleter::setPreferredMarket(std::function<std::optional<StockMarket>()> preferred) {
    preferred_ = std::move(preferred);
}

void StockCompleter::typed(const QString& text) {
    typed_ = text;
    relist();
    if (suggestions_)
        suggestions_->ask(text);
}

void StockCompleter::relist() {
    const std::optional<StockMarket> preferred = preferred_ ? preferred_() : std::nullopt;
    matches_ = directory_.index().search(typed_.toStdString(), preferred);
    model_->setRowCount(0);
    for (const StockMatch& m : matches_) {
        auto* code = new QStandardItem(QString::fromStdString(m.entry.code));
        code->setData(static_cast<int>(m.entry.market), kMarketRole);
        auto* name = new QStandardItem(QString::fromStdString(m.entry.name));
        auto* market = new QStandardItem(MarketName(m.entry.market));
        model_->appendRow({code, name, market});
    }
    popup_->resizeColumnToContents(0);
    QWidget* box = completer_->widget();
    if (matches_.empty() || !box || !box->hasFocus()) {
        popup_->hide();
        return;
    }
    completer_->complete();
    // The completer sizes its popup for the rows alone: the header of the columns takes room
    // of its own, or it would hide the first row.
    if (popup_->isVisible() && !popup_->isHeaderHidden())
        popup_->resize(popup_->width(), popup_->height() + popup_->header()->sizeHint().height());
}

StockCompleter* InstallStockSearch(QuoteWindow& window, StockDirectory& directory,
                                   SuggestClient* suggestions) {
    auto* completer = new StockCompleter(directory, suggestions, &window);
    window.setCodeCompleter(completer->completer());
    completer->setPreferredMarket([&window]() -> std::optional<StockMarket> {
        const auto parts = SplitSymbol(window.askedSymbol());
        if (!parts)
            return std::nullopt;
        return parts->market;
    });
    QObject::connect(&window, &QuoteWindow::codeEdited, completer, &StockCompleter::typed);
    QObject::connect(completer, &StockCompleter::chosen, &window,
                     [&window](StockMarket market, const QString& code, const QString&) {
                         std::optional<bool> shanghai;
                         if (market != StockMarket::Beijing)
                             shanghai = market == StockMarket::Shanghai;
                         window.setStock(shanghai, code);
                     });
    return completer;
}

}  // namespace duvanto::search
