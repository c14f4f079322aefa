#pragma once

// Names for the designed indices that the panels write. The numbers are the window's own: they
// are the element indices of the control arrays and appear in the widgets' object names
// ("Label1_55") that tests and screen readers use, so they never change; the names only say
// what each one shows. panels/Layout.cpp checks each name against the layout tables.

#include "core/BookSide.h"

namespace duvanto {

// Levels are numbered 1 (best) to 5 on each side.
inline constexpr int kLevels = 5;

// Element of lblJIA, lblSHOU and lblzjSHOU that shows a level: bid level i is element i - 1,
// ask level i element i + 4.
constexpr int LevelCell(BookSide side, int level) {
    return side == BookSide::Bid ? level - 1 : level + kLevels - 1;
}

// Label1 elements that show a figure of the quote, each beside its caption.
namespace SummaryCell {
inline constexpr int CurrentHand = 28;  // lots traded since the previous poll (现手)
inline constexpr int BidTotal = 29;     // lots on the five bid levels
inline constexpr int AskTotal = 30;     // lots on the five ask levels
inline constexpr int LimitUp = 31;
inline constexpr int LimitDown = 32;
inline constexpr int Imbalance = 34;       // bid total less ask total, lots (委差)
inline constexpr int ImbalanceRatio = 35;  // the imbalance over both totals (委比)
inline constexpr int ChangePercent = 46;
inline constexpr int Change = 47;
inline constexpr int Open = 48;
inline constexpr int PrevClose = 49;
inline constexpr int High = 50;
inline constexpr int Low = 51;
inline constexpr int AveragePrice = 52;
// Today's volume in lots. The one cell the logic reads back: the current hand is today's volume
// less what this cell still shows from the previous refresh.
inline constexpr int Volume = 53;
inline constexpr int Turnover = 54;  // units of 10,000 yuan
inline constexpr int TradePrice = 55;
}  // namespace SummaryCell

// Label1(36..45): the count of orders queued at each level, bid levels 1..5 then ask levels 1..5.
namespace QueueCountCell {
inline constexpr int First = 36;
inline constexpr int Last = First + 2 * kLevels - 1;
constexpr int Of(BookSide side, int level) {
    return First + LevelCell(side, level);
}
}  // namespace QueueCountCell

}  // namespace duvanto
