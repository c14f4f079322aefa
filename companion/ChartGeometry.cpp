#include "companion/ChartGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Board.h"
#include "core/Convert.h"

namespace duvanto::review {

std::string MinuteClock(int minute) {
    // 240, the end of the last minute, is 15:00.
    const int clock = TradingDay::MinuteStart(std::clamp(minute, 0, kSessionMinutes)) / 60;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", clock / 60 % 100, clock % 60);
    return text;
}

std::string AxisTimeLabel(int boundary) {
    if (boundary == TradingDay::kMorningMinutes)
        return "11:30/13:00";
    return MinuteClock(boundary);
}

double MinuteLeftX(int minute, double left, double width) {
    return left + minute * width / kSessionMinutes;
}

double MinuteCentreX(int minute, double left, double width) {
    return left + (minute + 0.5) * width / kSessionMinutes;
}

int MinuteAtX(double x, double left, double width) {
    if (width <= 0)
        return 0;
    const int minute = static_cast<int>(std::floor((x - left) * kSessionMinutes / width));
    return std::clamp(minute, 0, kSessionMinutes - 1);
}

PriceScale MakePriceScale(double prevClose, double low, double high) {
    double half = std::max(std::abs(high - prevClose), std::abs(prevClose - low));
    half = std::max({half, prevClose * 0.01, 0.01});
    return {prevClose, half};
}

double PriceToY(double price, const PriceScale& scale, double top, double height) {
    if (scale.halfRange <= 0)
        return top + height / 2;
    return top + height / 2 - (price - scale.prevClose) / scale.halfRange * (height / 2);
}

double YToPrice(double y, const PriceScale& scale, double top, double height) {
    if (height <= 0)
        return scale.prevClose;
    return scale.prevClose + (top + height / 2 - y) / (height / 2) * scale.halfRange;
}

LimitPrices LimitPricesOf(const QuoteSnapshot& quote) {
    const auto limits = LimitsForSymbol(quote.symbol, quote.name, quote.prevClose);
    if (!limits)
        return {};
    return {static_cast<double>(limits->up) / 1000, static_cast<double>(limits->down) / 1000};
}

bool InsideScale(double price, const PriceScale& scale) {
    return price > 0 && scale.halfRange > 0 && price >= scale.prevClose - scale.halfRange &&
           price <= scale.prevClose + scale.halfRange;
}

double VolumeScaleTop(double maxMinuteShares) {
    constexpr double kSteps[] = {1, 1.5, 2, 3, 4, 5, 6, 8, 10};
    const double lots = std::max(maxMinuteShares / 100, 100.0);
    if (!std::isfinite(lots))
        return 100 * 100;
    double power = std::pow(10.0, std::floor(std::log10(lots)));
    for (;;) {
        for (const double step : kSteps) {
            if (step * power >= lots * (1 - 1e-12))
                return step * power * 100;
        }
        power *= 10;
    }
}

std::string VolumeScaleLabel(double shares) {
    const double lots = shares / 100;
    char text[32];
    if (lots >= 100'000) {
        std::snprintf(text, sizeof text, "%.4g万", lots / 10'000);
        return text;
    }
    return std::to_string(std::llround(lots));
}

std::string PercentText(double price, double prevClose) {
    if (!(prevClose > 0))
        return {};
    double percent = (price - prevClose) / prevClose * 100;
    // Rounded to the shown two decimals first, so that -0.001% reads "0.00%", not "-0.00%".
    percent = std::round(percent * 100) / 100;
    char text[32];
    if (percent == 0)
        return "0.00%";
    std::snprintf(text, sizeof text, "%+.2f%%", percent);
    return text;
}

std::string PriceText(double price) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", price);
    return text;
}

std::string LotsText(double shares) {
    return std::to_string(std::llround(shares / 100));
}

Tone ToneOf(double value, double reference) {
    if (value > reference)
        return Tone::Up;
    if (value < reference)
        return Tone::Down;
    return Tone::Flat;
}

bool VolumeBarIsUp(double minuteClose, double previousClose) {
    return minuteClose >= previousClose;
}

}  // namespace duvanto::review
