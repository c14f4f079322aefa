#pragma once

// Where things go on the intraday chart. Plain functions of plain numbers, so the placing can be
// checked by tables without a widget. The trading day is 240 minutes, 09:30-11:30 and
// 13:00-15:00, the lunch break taken out: minute 119 (11:29) is followed by minute 120 (13:00).

#include <string>

#include "core/QuoteSnapshot.h"
#include "core/TradingDay.h"

namespace duvanto::review {

// The minutes of the session (core/TradingDay places a quote time in them).
inline constexpr int kSessionMinutes = TradingDay::kSessionMinutes;

// The clock time that starts session minute `minute` ("09:30" for 0, "13:00" for 120), and the
// label of a tick on the time axis at boundary `minute` (0..240): "11:30/13:00" at 120.
std::string MinuteClock(int minute);
std::string AxisTimeLabel(int boundary);

// Horizontal placing: minute m owns the slice [left + m*w/240, left + (m+1)*w/240) and its price
// point sits in the middle of that slice.
double MinuteCentreX(int minute, double left, double width);
double MinuteLeftX(int minute, double left, double width);
// The minute whose slice holds x, clamped to 0..239.
int MinuteAtX(double x, double left, double width);

// A price scale symmetric about the previous close: the previous close is on the middle line
// and the top and bottom are prevClose +/- halfRange.
struct PriceScale {
    double prevClose = 0;
    double halfRange = 0;
};

// The smallest symmetric scale that holds [low, high], never narrower than 1% of the previous
// close either way (a quiet morning is not drawn as a storm), nor than one cent.
PriceScale MakePriceScale(double prevClose, double low, double high);

double PriceToY(double price, const PriceScale& scale, double top, double height);
double YToPrice(double y, const PriceScale& scale, double top, double height);

// The daily price limits as the window's summary shows them (core/Board.h: by the stock's
// board, name and previous close, to its tick), in yuan. Zero where the day has none or none is
// known: no line is drawn then.
struct LimitPrices {
    double up = 0;
    double down = 0;
};
LimitPrices LimitPricesOf(const QuoteSnapshot& quote);
// Whether a price falls within the scale's range (its lines are drawn only then).
bool InsideScale(double price, const PriceScale& scale);

// The volume pane's scale: its top in shares, a round number of lots (1, 1.5, 2, 3, 4, 5, 6 or
// 8 times a power of ten) at or above the largest minute, so that the labels read at a glance
// and the top moves only when a minute passes the next round number. 100 lots at least.
double VolumeScaleTop(double maxMinuteShares);
// Shares as the volume scale labels them, in lots: "800", "45000", "15万" from 100,000 lots.
std::string VolumeScaleLabel(double shares);

// Percent change against the previous close: "+1.23%", "-0.50%", "0.00%"; "" without a close.
std::string PercentText(double price, double prevClose);
// A price with two decimals, "10.50".
std::string PriceText(double price);
// Shares as whole lots of 100, rounded: "123" for 12345.
std::string LotsText(double shares);

// The Chinese convention for the colour of a figure: above the reference red, below green,
// equal neither.
enum class Tone { Up, Down, Flat };
Tone ToneOf(double value, double reference);

// A minute's volume bar is red when the minute closed at or above the close of the minute
// before (the previous close for the first minute), green otherwise.
bool VolumeBarIsUp(double minuteClose, double previousClose);

}  // namespace duvanto::review
