#pragma once

// Completion of a stock code box: typing digits, Chinese characters or 拼音 initials lists
// 代码, 名称 and 市场 of the best matches under the box (at most 20, best first), from the local
// index at once and from the vendor's suggestions when they come; Enter or a click takes the
// code and its market. Reusable for any code box: the designed window's (through its
// interface, see InstallStockSearch) and the watchlist's add box (attach()).

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/Board.h"
#include "core/StockSearch.h"

class QCompleter;
class QLineEdit;
class QStandardItemModel;
class QTreeView;

namespace duvanto {
class QuoteWindow;
class SuggestClient;
}  // namespace duvanto

namespace duvanto::search {

class StockDirectory;

class StockCompleter final : public QObject {
    Q_OBJECT

public:
    // `suggestions` may be null: the local index alone.
    StockCompleter(StockDirectory& directory, SuggestClient* suggestions,
                   QObject* parent = nullptr);
    ~StockCompleter() override;

    // The completer to install on a code box (QLineEdit::setCompleter, or the window's
    // setCodeCompleter).
    QCompleter* completer() const { return completer_; }
    // For a plain box: installs the completer and follows what the user types.
    void attach(QLineEdit& box);
    // The market listed first where one code is two markets' (000001); nullopt: none.
    void setPreferredMarket(std::function<std::optional<StockMarket>()> preferred);

    // What the user typed: lists the matches now and asks for suggestions.
    void typed(const QString& text);
    // The matches listed, best first.
    const std::vector<StockMatch>& matches() const { return matches_; }
    QTreeView* popup() const { return popup_; }
    // Why the last suggestion failed ("" after one that came): for the popup's tooltip only.
    const QString& suggestionTrouble() const { return trouble_; }

Q_SIGNALS:
    // A stock was taken from the list (Enter, or a click).
    void chosen(duvanto::StockMarket market, const QString& code, const QString& name);

private:
    void relist();

    StockDirectory& directory_;
    SuggestClient* suggestions_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QTreeView* popup_ = nullptr;
    QString typed_;
    std::function<std::optional<StockMarket>()> preferred_;
    std::vector<StockMatch> matches_;
    QString trouble_;
};

// The market's name in the list: 上海, 深圳, 北京.
QString MarketName(StockMarket market);

// Completion on the designed window's code box, through the window's interface: what is chosen
// goes into the box with its market. The window and the completer keep their own lifetimes;
// the completer is a child of the window.
StockCompleter* InstallStockSearch(QuoteWindow& window, StockDirectory& directory,
                                   SuggestClient* suggestions);

}  // namespace duvanto::search
