#include <cstdint>

#include "core/Convert.h"
#include "ui/logic/Colours.h"
#include "ui/logic/Panels.h"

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
// lblJIA / lblSHOU (first .. first + 4). Prices compare with the previous close in single
// precision; volumes show in lots.
void ShowSideLevels(const LevelArray& price, const LevelArray& volume, float prevClose, int first,
                    CellSink& cells) {
    for (int k = 1; k <= 5; ++k) {
        const int index = first + k - 1;
        cells.setForeColour(CellArray::lblJIA, index, UpOrDown(price[k] > prevClose));
        cells.setCaption(CellArray::lblJIA, index, SingleToText(price[k]));
        const float lots = ToSingleChecked(CheckedDiv(volume[k], 100));
        cells.setCaption(CellArray::lblSHOU, index, Format0(lots));
    }
}

}  // namespace

float PriceChangeStep(const QuoteFields& fields) {
    const float change = ToSingleChecked(CheckedSub(V(fields, 3), V(fields, 2)));
    // Before the first trade of the day the service sends a last price of 0.000; the difference
    // would show the whole previous close as a fall of 100 %.
    if (V(fields, 3) == 0 && V(fields, 2) > 0) {
        return 0;
    }
    return change;
}

void ShowQuotePanel(const QuoteFields& fields, float priceChange, MarketBook& book,
                    CellSink& cells, bool sameStock) {
    // The price change step has already read fields 2 and 3; the other fields are converted
    // where they are first used, so a bad one ends the panel at that point.
    const double prevClose = V(fields, 2);
    const double trade = V(fields, 3);

    // Trade price, verbatim; then only the colour of the current hand.
    SetLabelColour(cells, 55, UpOrDown(trade > prevClose, colours::kBrightGreen));
    SetLabel(cells, 55, fields[3]);
    SetLabelColour(cells, 28, UpOrDown(trade > V(fields, 6)));

    // Current hand: today's lots less the lots Label1(53) still shows from the previous
    // refresh (its placeholder reads as 0). Written only when something traded.
    const double shownLots = sameStock ? Val(cells.caption(CellArray::Label1, 53)) : 0;
    const double volume = V(fields, 8);
    const int32_t currentHand = ToInt32(CheckedSub(CheckedDiv(volume, 100), shownLots));
    if (currentHand > 0) {
        SetLabel(cells, 28, Format0(currentHand));
    }

    // Change and change percent. A previous close of 0 raises 11 here, after the colours.
    const OleColour changeColour = UpOrDown(priceChange >= 0);
    SetLabelColour(cells, 46, changeColour);
    SetLabelColour(cells, 47, changeColour);
    SetLabel(cells, 46, FormatPercent(CheckedDiv(static_cast<double>(priceChange), prevClose)));
    SetLabel(cells, 47, SingleToText(priceChange));

    // Limit prices, products in double precision.
    SetLabel(cells, 31, Format00(CheckedMul(prevClose, 1.1)));
    SetLabel(cells, 32, Format00(CheckedMul(prevClose, 0.9)));

    // Average price (only when something traded), volume in lots, turnover in 10,000 yuan,
    // then one colour for all three: red when the trade price is above the previous close.
    if (volume > 0) {
        SetLabel(cells, 52, Format00(CheckedDiv(V(fields, 9), volume)));
    }
    SetLabel(cells, 53, Format0(CheckedDiv(volume, 100)));
    SetLabel(cells, 54, Format00(CheckedDiv(V(fields, 9), 10000)));
    const OleColour volumeColour = UpOrDown(trade > prevClose);
    SetLabelColour(cells, 52, volumeColour);
    SetLabelColour(cells, 53, volumeColour);
    SetLabelColour(cells, 54, volumeColour);

    // Open, previous close, high, low: verbatim; each coloured against the previous close.
    SetLabelColour(cells, 48, UpOrDown(V(fields, 1) > prevClose));
    SetLabel(cells, 48, fields[1]);
    SetLabel(cells, 49, fields[2]);
    SetLabelColour(cells, 50, UpOrDown(V(fields, 4) > prevClose));
    SetLabel(cells, 50, fields[4]);
    SetLabelColour(cells, 51, UpOrDown(V(fields, 5) > prevClose));
    SetLabel(cells, 51, fields[5]);

    // The book in field order 10..29, stored as it goes so that a fault leaves what was read.
    for (int k = 1; k <= 5; ++k) {
        book.BidVolume[k] = S(fields, 8 + 2 * k);
        book.BidPrice[k] = S(fields, 9 + 2 * k);
    }
    for (int k = 1; k <= 5; ++k) {
        book.AskVolume[k] = S(fields, 18 + 2 * k);
        book.AskPrice[k] = S(fields, 19 + 2 * k);
    }

    const float prevCloseSingle = S(fields, 2);
    ShowSideLevels(book.BidPrice, book.BidVolume, prevCloseSingle, 0, cells);
    ShowSideLevels(book.AskPrice, book.AskVolume, prevCloseSingle, 5, cells);

    // Side totals in element 0, each partial sum stored in single precision.
    book.BidVolume[0] = 0;
    book.AskVolume[0] = 0;
    for (int k = 1; k <= 5; ++k) {
        book.BidVolume[0] = ToSingleChecked(CheckedAdd(book.BidVolume[0], book.BidVolume[k]));
        book.AskVolume[0] = ToSingleChecked(CheckedAdd(book.AskVolume[0], book.AskVolume[k]));
    }

    // In shares. The difference and sum of two singles are exact in double, so the only
    // rounding is the halves-to-even one of the integer conversion.
    const int32_t imbalance = ToInt32(CheckedSub(book.BidVolume[0], book.AskVolume[0]));
    const int32_t bookTotal = ToInt32(CheckedAdd(book.AskVolume[0], book.BidVolume[0]));

    SetLabel(cells, 29, Format0(ToSingleChecked(CheckedDiv(book.BidVolume[0], 100))));
    SetLabel(cells, 30, Format0(ToSingleChecked(CheckedDiv(book.AskVolume[0], 100))));
    SetLabel(cells, 34, Format0(CheckedDiv(imbalance, 100)));
    if (bookTotal > 0) {
        SetLabel(cells, 35, FormatPercent(CheckedDiv(imbalance, bookTotal)));
    }
    const OleColour imbalanceColour = UpOrDown(imbalance >= 0);
    SetLabelColour(cells, 34, imbalanceColour);
    SetLabelColour(cells, 35, imbalanceColour);
}

}  // namespace duvanto
