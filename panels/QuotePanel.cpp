#include <cstdint>

#include "core/Board.h"
#include "core/Convert.h"
#include "core/QuoteFieldNames.h"
#include "panels/CellNames.h"
#include "panels/Colours.h"
#include "panels/Layout.h"
#include "panels/Panels.h"

namespace duvanto {
namespace {

// Field n of the record in double (V) and single (S) precision; a field that is not a
// number raises 13, a missing one 9.
double V(const QuoteFields& fields, std::size_t n) {
    return ToDouble(fields[n]);
}
float S(const QuoteFields& fields, std::size_t n) {
    return ToSingle(fields[n]);
}

// Rules with ">" give the figure's down colour on equality.
OleColour UpOrDown(bool up, OleColour down = colours::kGreen) {
    return up ? colours::kRed : down;
}

void SetLabel(CellSink& cells, int index, std::string_view text) {
    cells.setCaption(CellArray::Label1, index, text);
}

void SetLabelColour(CellSink& cells, int index, OleColour colour) {
    cells.setForeColour(CellArray::Label1, index, colour);
}

// Price colour, price caption and volume caption of levels 1..5 of one side, into
// lblJIA / lblSHOU (the level cells of `side`). Prices compare with the previous close in single
// precision; volumes show in lots.
void ShowSideLevels(const LevelArray& price, const LevelArray& volume, float prevClose, BookSide side,
                    CellSink& cells) {
    for (int k = 1; k <= kLevels; ++k) {
        const int index = LevelCell(side, k);
        cells.setForeColour(CellArray::lblJIA, index, UpOrDown(price[k] > prevClose));
        cells.setCaption(CellArray::lblJIA, index, SingleToText(price[k]));
        const float lots = ToSingleChecked(CheckedDiv(volume[k], 100));
        cells.setCaption(CellArray::lblSHOU, index, Format0(lots));
    }
}

}  // namespace

float PriceChangeStep(const QuoteFields& fields) {
    // Read one after the other, so that a record with both fields bad always names the trade
    // price in its error.
    const double trade = V(fields, Field::TradePrice);
    const double prevClose = V(fields, Field::PrevClose);
    const float change = ToSingleChecked(CheckedSub(trade, prevClose));
    // Before the first trade of the day the service sends a last price of 0.000; the difference
    // would show the whole previous close as a fall of 100 %.
    if (trade == 0 && prevClose > 0) {
        return 0;
    }
    return change;
}

void ShowQuotePanel(const QuoteFields& fields, float priceChange, MarketBook& book, CellSink& cells,
                    bool sameStock, std::string_view symbol) {
    // The price change step has already read fields 2 and 3; the other fields are converted
    // where they are first used, so a bad one ends the panel at that point.
    const double prevClose = V(fields, Field::PrevClose);
    const double trade = V(fields, Field::TradePrice);

    // Trade price, verbatim; then only the colour of the current hand.
    SetLabelColour(cells, SummaryCell::TradePrice,
                   UpOrDown(trade > prevClose, colours::kBrightGreen));
    SetLabel(cells, SummaryCell::TradePrice, fields[Field::TradePrice]);
    SetLabelColour(cells, SummaryCell::CurrentHand, UpOrDown(trade > V(fields, Field::BestBid)));

    // Current hand: today's lots less the lots Label1(53) still shows from the previous
    // refresh (its placeholder reads as 0). Written only when something traded.
    const double shownLots =
        sameStock ? Val(cells.caption(CellArray::Label1, SummaryCell::Volume)) : 0;
    const double volume = V(fields, Field::Volume);
    const int32_t currentHand = ToInt32(CheckedSub(CheckedDiv(volume, 100), shownLots));
    if (currentHand > 0) {
        SetLabel(cells, SummaryCell::CurrentHand, Format0(currentHand));
    }

    // Change and change percent. A previous close of 0 raises 11 here, after the colours.
    const OleColour changeColour = UpOrDown(priceChange >= 0);
    SetLabelColour(cells, SummaryCell::ChangePercent, changeColour);
    SetLabelColour(cells, SummaryCell::Change, changeColour);
    SetLabel(cells, SummaryCell::ChangePercent,
             FormatPercent(CheckedDiv(static_cast<double>(priceChange), prevClose)));
    SetLabel(cells, SummaryCell::Change, SingleToText(priceChange));

    // Limit prices by the stock's board, name and close, exact to the tick; "—" where the day
    // has none or none is known (an index, a new listing, an unknown board).
    const std::optional<int64_t> close = ReadThousandths(fields[Field::PrevClose]);
    const std::optional<PriceLimits> limits =
        close ? LimitsForSymbol(symbol, fields[Field::Name], *close) : std::nullopt;
    SetLabel(cells, SummaryCell::LimitUp,
             limits ? FormatThousandths(limits->up, limits->decimals) : std::string(kNoLimit));
    SetLabel(cells, SummaryCell::LimitDown,
             limits ? FormatThousandths(limits->down, limits->decimals) : std::string(kNoLimit));

    // Average price (only when something traded; a fund's to its tick of 0.001), volume in
    // lots, turnover in 10,000 yuan, then one colour for all three: red when the trade price is
    // above the previous close.
    if (volume > 0) {
        const double average = CheckedDiv(V(fields, Field::Turnover), volume);
        SetLabel(cells, SummaryCell::AveragePrice,
                 PriceDecimalsOfSymbol(symbol) == 3 ? Format000(average) : Format00(average));
    }
    SetLabel(cells, SummaryCell::Volume, Format0(CheckedDiv(volume, 100)));
    SetLabel(cells, SummaryCell::Turnover, Format00(CheckedDiv(V(fields, Field::Turnover), 10000)));
    const OleColour volumeColour = UpOrDown(trade > prevClose);
    SetLabelColour(cells, SummaryCell::AveragePrice, volumeColour);
    SetLabelColour(cells, SummaryCell::Volume, volumeColour);
    SetLabelColour(cells, SummaryCell::Turnover, volumeColour);

    // Open, previous close, high, low: verbatim; each coloured against the previous close.
    SetLabelColour(cells, SummaryCell::Open, UpOrDown(V(fields, Field::Open) > prevClose));
    SetLabel(cells, SummaryCell::Open, fields[Field::Open]);
    SetLabel(cells, SummaryCell::PrevClose, fields[Field::PrevClose]);
    SetLabelColour(cells, SummaryCell::High, UpOrDown(V(fields, Field::High) > prevClose));
    SetLabel(cells, SummaryCell::High, fields[Field::High]);
    SetLabelColour(cells, SummaryCell::Low, UpOrDown(V(fields, Field::Low) > prevClose));
    SetLabel(cells, SummaryCell::Low, fields[Field::Low]);

    // The book in field order 10..29, stored as it goes so that a fault leaves what was read.
    for (int k = 1; k <= kLevels; ++k) {
        book.BidVolume[k] = S(fields, Field::BidVolume(k));
        book.BidPrice[k] = S(fields, Field::BidPrice(k));
    }
    for (int k = 1; k <= kLevels; ++k) {
        book.AskVolume[k] = S(fields, Field::AskVolume(k));
        book.AskPrice[k] = S(fields, Field::AskPrice(k));
    }

    const float prevCloseSingle = S(fields, Field::PrevClose);
    ShowSideLevels(book.BidPrice, book.BidVolume, prevCloseSingle, BookSide::Bid, cells);
    ShowSideLevels(book.AskPrice, book.AskVolume, prevCloseSingle, BookSide::Ask, cells);

    // Side totals in element 0, each partial sum stored in single precision.
    book.BidVolume[0] = 0;
    book.AskVolume[0] = 0;
    for (int k = 1; k <= kLevels; ++k) {
        book.BidVolume[0] = ToSingleChecked(CheckedAdd(book.BidVolume[0], book.BidVolume[k]));
        book.AskVolume[0] = ToSingleChecked(CheckedAdd(book.AskVolume[0], book.AskVolume[k]));
    }

    // In shares. The difference and sum of two singles are exact in double, so the only
    // rounding is the halves-to-even one of the integer conversion.
    const int32_t imbalance = ToInt32(CheckedSub(book.BidVolume[0], book.AskVolume[0]));
    const int32_t bookTotal = ToInt32(CheckedAdd(book.AskVolume[0], book.BidVolume[0]));

    SetLabel(cells, SummaryCell::BidTotal,
             Format0(ToSingleChecked(CheckedDiv(book.BidVolume[0], 100))));
    SetLabel(cells, SummaryCell::AskTotal,
             Format0(ToSingleChecked(CheckedDiv(book.AskVolume[0], 100))));
    SetLabel(cells, SummaryCell::Imbalance, Format0(CheckedDiv(imbalance, 100)));
    if (bookTotal > 0) {
        SetLabel(cells, SummaryCell::ImbalanceRatio,
                 FormatPercent(CheckedDiv(imbalance, bookTotal)));
    }
    const OleColour imbalanceColour = UpOrDown(imbalance >= 0);
    SetLabelColour(cells, SummaryCell::Imbalance, imbalanceColour);
    SetLabelColour(cells, SummaryCell::ImbalanceRatio, imbalanceColour);
}

void ShowNoStock(CellSink& cells) {
    cells.setWindowCaption(kFirstWindowCaption);
    const auto restore = [&cells](CellArray array, int index) {
        const layout::Cell* design = layout::FindCell(array, index);
        if (!design) return;
        if (IsTextBox(array)) {
            cells.setText(array, index, design->caption);
        } else {
            cells.setCaption(array, index, design->caption);
        }
    };
    for (const int index :
         {SummaryCell::CurrentHand, SummaryCell::BidTotal, SummaryCell::AskTotal,
          SummaryCell::LimitUp, SummaryCell::LimitDown, SummaryCell::Imbalance,
          SummaryCell::ImbalanceRatio, SummaryCell::ChangePercent, SummaryCell::Change,
          SummaryCell::Open, SummaryCell::PrevClose, SummaryCell::High, SummaryCell::Low,
          SummaryCell::AveragePrice, SummaryCell::Volume, SummaryCell::Turnover,
          SummaryCell::TradePrice}) {
        restore(CellArray::Label1, index);
    }
    for (int index = QueueCountCell::First; index <= QueueCountCell::Last; ++index) {
        restore(CellArray::Label1, index);
    }
    for (const CellArray array :
         {CellArray::lblJIA, CellArray::lblSHOU, CellArray::lblzjSHOU, CellArray::lblBSHOU,
          CellArray::Text7, CellArray::Text8, CellArray::Text9, CellArray::Text10,
          CellArray::Text11, CellArray::Text12, CellArray::Text13, CellArray::Text14,
          CellArray::Text15, CellArray::Label2, CellArray::Label3, CellArray::Label4,
          CellArray::Label5}) {
        for (int index = 0; index < 2 * kLevels; ++index) restore(array, index);
    }
}

}  // namespace duvanto
