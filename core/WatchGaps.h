#pragma once

// Stretches of the trading day that nobody watched: the program was closed, polling was stopped
// or every answer failed for over a minute while the market traded. What traded then is known
// only as a total (the day's volume grows by it), never minute by minute nor side by side, and
// every feature that builds on the intervals between quotes (the chart, 外盘/内盘) keeps it
// apart as unknown.
//
// Two quotes of one day are a stretch apart when over a minute of trading time lies between
// their quote times (the lunch break taken out, so a lunch without polls is none) and the
// answers were not seen in between: the local times at which they arrived are over a minute
// apart, or either is unknown. Answers that kept coming while the quote stood still (a quiet
// stock, the service slow to publish) are no stretch: the last book seen was the market's.

namespace duvanto {

inline constexpr int kMaxUnwatchedSeconds = 60;

// `beforeSeconds`, `afterSeconds`: the quote times (seconds of the day; a negative one is no
// time of day, and no stretch can be told then). `beforeMs`, `afterMs`: when the answers
// arrived, milliseconds on any one clock; negative where unknown (a replay that does not carry
// them, say), when the quote times alone decide.
bool UnwatchedBetween(int beforeSeconds, long long beforeMs, int afterSeconds,
                      long long afterMs) noexcept;

}  // namespace duvanto
