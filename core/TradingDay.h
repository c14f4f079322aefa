#pragma once

// The hours of the Shanghai and Shenzhen exchanges' trading day, the one place that knows them:
// the opening call auction 09:15-09:25, continuous trading 09:30-11:30 and 13:00-14:57, the
// closing call auction 14:57-15:00. Times are seconds since midnight, exchange time.

namespace duvanto::TradingDay {

inline constexpr int kOpeningAuction = 9 * 3600 + 15 * 60;  // 09:15:00
inline constexpr int kMorningOpen = 9 * 3600 + 30 * 60;     // 09:30:00
inline constexpr int kMorningClose = 11 * 3600 + 30 * 60;   // 11:30:00
inline constexpr int kAfternoonOpen = 13 * 3600;            // 13:00:00
inline constexpr int kClosingAuction = 14 * 3600 + 57 * 60;  // 14:57:00
inline constexpr int kClose = 15 * 3600;                    // 15:00:00

// The continuous session's minutes, the lunch break taken out: minute 119 (11:29) is followed
// by minute 120 (13:00).
inline constexpr int kSessionMinutes = 240;
inline constexpr int kMorningMinutes = (kMorningClose - kMorningOpen) / 60;

enum class Phase {
    BeforeOpen,      // before 09:15
    OpeningAuction,  // 09:15-09:30: orders are taken and matched at 09:25 in one call
    Morning,         // 09:30-11:30, continuous
    Lunch,           // 11:30-13:00
    Afternoon,       // 13:00-14:57, continuous
    ClosingAuction,  // 14:57-15:00: orders are taken and matched at 15:00 in one call
    Closed,          // 15:00 on
};

Phase PhaseAt(int seconds);

// Whether trades at this moment are continuous trades (not an auction's single match).
inline bool Continuous(Phase phase) {
    return phase == Phase::Morning || phase == Phase::Afternoon;
}

// The minute of the session, 0..239, that a moment falls in. Before 09:30 counts as the first
// minute (the opening auction's trades open the day), the lunch break as the last minute of the
// morning, 15:00 and after as the last minute.
int SessionMinute(int seconds);

// The moment that starts session minute `minute` (09:30:00 for 0, 13:00:00 for 120).
int MinuteStart(int minute);

// Whether going from `before` to `after` (both of one day; a negative one is unknown and passes
// nothing) passes a moment at
// which the book is re-formed unseen: the start of continuous trading at 09:30:00 (after the
// opening auction) or at 13:00:00 (after the lunch break).
bool PassesReopening(int before, int after);

// Seconds of trading from one moment of a day to a later one, the lunch break taken out; 0
// when either is unknown (negative) or `after` comes first.
int TradingSecondsBetween(int before, int after);

}  // namespace duvanto::TradingDay
