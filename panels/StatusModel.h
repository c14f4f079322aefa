#pragma once

// Whether the figures on screen are live, and why not: the status cell's text, colour and
// tooltip, and the log lines of the polling, worked out from the refresh outcomes and a clock.
// Plain C++ with the clock passed in, so tests run minutes in microseconds.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "panels/RefreshOutcome.h"

namespace duvanto {

// Grey idle, green live, amber stale, red failing.
enum class StatusTone : uint8_t { Idle, Live, Stale, Failing };

enum class StatusKind : uint8_t {
    Stopped,    // before the first Start and after Stop
    Waiting,    // polling, no refresh ended yet
    Live,       // the last refresh showed a quote whose time moved within the still time
    OtherDay,   // as Live, but the quote's date is not today's
    NotMoving,  // quotes arrive, their date and time unchanged for the still time
    Failing,    // the last refresh showed nothing
    Override,   // another source of figures speaks (a replay)
};

struct StatusView {
    StatusKind kind = StatusKind::Stopped;
    StatusTone tone = StatusTone::Idle;
    std::string text;     // one or two short lines, each within the cell's width
    std::string toolTip;  // the details
};

// Text and tone that replace the polling state's while set: a replay shows its position.
struct StatusOverride {
    std::string text;
    StatusTone tone = StatusTone::Live;
    std::string toolTip;  // put before the polling details
};

// One log line: a warning when polling starts to fail (or fails anew in another way), an
// info line when it recovers.
struct StatusLogLine {
    enum class Level : uint8_t { Info, Warning };
    Level level = Level::Warning;
    bool network = false;  // duvanto.net, else duvanto.refresh
    std::string message;
};

class StatusModel final {
public:
    using Clock = std::chrono::steady_clock;

    // A quote time unchanged for `stillAfter` means the market is not moving.
    explicit StatusModel(std::chrono::milliseconds stillAfter = std::chrono::minutes(1))
        : stillAfter_(stillAfter) {}

    void started(Clock::time_point now);
    void stopped();
    // `wallClock` is the local time of day the refresh ended, as the tooltip shows it. Returns
    // the log line the outcome calls for, if any.
    std::optional<StatusLogLine> record(const RefreshOutcome& outcome, Clock::time_point now,
                                        const std::string& wallClock);

    // Today's date as the quotes write it ("2026-12-22"): by default the date in China (UTC+8,
    // the exchanges' time), whatever the machine's time zone. Tests set their own.
    void setToday(std::function<std::string()> today) { today_ = std::move(today); }
    static std::string ChinaToday();

    void setOverride(std::optional<StatusOverride> override) { override_ = std::move(override); }
    // A short notice (a recording that failed, at most a dozen characters) at the end of the
    // first line, whatever the state; "" removes it.
    void setNotice(std::string notice) { notice_ = std::move(notice); }
    // The latest alert (提醒), a dozen characters: the second line of a state that has only one,
    // so that the states' own two lines stay as they are; first in the tooltip in every state.
    // "" removes it.
    void setAlertLine(std::string line) { alertLine_ = std::move(line); }

    StatusView view(Clock::time_point now) const;

    // The cause as the cell names it ("无法连接服务器"; a refusal with its status code).
    static std::string CauseText(const RefreshOutcome& outcome);
    // Elapsed time as the cell writes it: "35秒", "2分05秒", "1小时02分".
    static std::string AgeText(Clock::duration age);

private:
    std::string toolTip() const;
    static bool SameFailure(const RefreshOutcome& a, const RefreshOutcome& b);

    std::chrono::milliseconds stillAfter_;
    std::function<std::string()> today_ = &StatusModel::ChinaToday;
    bool polling_ = false;
    bool anyOutcome_ = false;  // since the last Start
    RefreshOutcome last_;      // the last outcome

    // The figures on screen: the last refresh that showed a quote.
    bool haveQuote_ = false;
    Clock::time_point quoteShownAt_{};
    std::string quoteShownWallClock_;
    // Its symbol, date and time, and when that stamp first came.
    std::string quoteSymbol_;
    std::string quoteDate_;
    std::string quoteTime_;
    Clock::time_point stampSeenAt_{};

    // The outage under way, if any.
    int failedPolls_ = 0;
    Clock::time_point failingSince_{};
    bool outageNetwork_ = false;  // its first failure was the network's
    RefreshOutcome lastFailure_;
    bool anyFailure_ = false;
    std::string lastFailureWallClock_;
    RefreshOutcome warnedFailure_;  // the failure the last warning named
    Clock::time_point warnedAt_{};

    std::optional<StatusOverride> override_;
    std::string notice_;
    std::string alertLine_;
};

}  // namespace duvanto
