/*
 * Places moments given in seconds since midnight within the trading day by comparing them with the
 * hour constants in ascending order, so each test relies on the earlier ones having failed.
 */
#include "core/TradingDay.h"

#include <algorithm>

namespace duvanto::TradingDay {

Phase PhaseAt(int seconds) {
    // Negative seconds also land here, so a caller that treats them as unknown has to test the
    // sign itself.
    if (seconds < kOpeningAuction) return Phase::BeforeOpen;
    if (seconds < kMorningOpen) return Phase::OpeningAuction;
    if (seconds < kMorningClose) return Phase::Morning;
    if (seconds < kAfternoonOpen) return Phase::Lunch;
    if (seconds < kClosingAuction) return Phase::Afternoon;
    if (seconds < kClose) return Phase::ClosingAuction;
    return Phase::Closed;
}

int SessionMinute(int seconds) {
    const int clock = seconds / 60;
    if (clock < kMorningOpen / 60) return 0;
    if (clock < kMorningClose / 60) return clock - kMorningOpen / 60;
    if (clock < kAfternoonOpen / 60) return kMorningMinutes - 1;
    return std::min(kMorningMinutes + clock - kAfternoonOpen / 60, kSessionMinutes - 1);
}

int MinuteStart(int minute) {
    if (minute < kMorningMinutes) return kMorningOpen + 60 * minute;
    return kAfternoonOpen + 60 * (minute - kMorningMinutes);
}

bool PassesReopening(int before, int after) {
    const auto passes = [&](int moment) {
        return before >= 0 && after >= 0 && before < moment && after >= moment;
    };
    return passes(kMorningOpen) || passes(kAfternoonOpen);
}

int TradingSecondsBetween(int before, int after) {
    if (before < 0 || after < before)
        return 0;
    // The overlap with the break, negative when there is none and so clamped to 0. From 11:29:00
    // to 13:01:00 it is 46800 - 41400 = 5400, leaving 5520 - 5400 = 120 seconds.
    const int lunch =
        std::max(0, std::min(after, kAfternoonOpen) - std::max(before, kMorningClose));
    return after - before - lunch;
}

}  // namespace duvanto::TradingDay
