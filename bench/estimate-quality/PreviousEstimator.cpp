#include "bench/estimate-quality/PreviousEstimator.h"

#include "core/QuoteFieldNames.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace duvanto::previous {
namespace {

// Facts of the exchange: a board lot is 100 shares; the continuous sessions open at 09:30:00
// and 13:00:00, each after a phase (the opening call auction, the lunch break) whose changes
// to the book no quote shows order by order.
constexpr int64_t kLot = 100;
constexpr int kMorningOpen = 9 * 3600 + 30 * 60;
constexpr int kAfternoonOpen = 13 * 3600;

// Where each side's levels start in the record: bid levels first, then ask levels.
constexpr std::size_t kFirstLevelField[2] = {Field::BidVolume(1), Field::AskVolume(1)};

// A plain decimal ("12.345", "6500", "0.000") in thousandths, rounded half up beyond the third
// decimal. Anything else (signs, exponents, spaces) is not a field this estimator reads.
bool ParseThousandths(std::string_view text, int64_t& out) {
    if (text.empty())
        return false;
    int64_t whole = 0;
    int64_t frac = 0;
    int decimals = -1;
    bool roundUp = false;
    bool digits = false;
    for (const char c : text) {
        if (c == '.') {
            if (decimals >= 0)
                return false;
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        digits = true;
        const int d = c - '0';
        if (decimals < 0) {
            if (whole > 1'000'000'000'000'000LL / 10'000)
                return false;  // beyond any volume or turnover of a day
            whole = whole * 10 + d;
        } else if (decimals < 3) {
            frac = frac * 10 + d;
            ++decimals;
        } else if (decimals == 3) {
            roundUp = d >= 5;
            ++decimals;
        }
    }
    if (!digits)
        return false;
    for (int k = std::max(decimals, 0); k < 3; ++k) frac *= 10;
    out = whole * 1000 + frac + (roundUp ? 1 : 0);
    return true;
}

// "HH:MM:SS" as seconds of the day, -1 for any other form.
int SecondsOfDay(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return -1;
    int parts[3] = {};
    for (int k = 0; k < 3; ++k) {
        const char a = text[static_cast<std::size_t>(k * 3)];
        const char b = text[static_cast<std::size_t>(k * 3 + 1)];
        if (a < '0' || a > '9' || b < '0' || b > '9')
            return -1;
        parts[k] = (a - '0') * 10 + (b - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return -1;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

bool Passes(int before, int after, int moment) {
    return before >= 0 && after >= 0 && before < moment && after >= moment;
}

}  // namespace

// ---- OrderRun ------------------------------------------------------------------------------

OrderRun::OrderRun(int capacity) : ring_(static_cast<std::size_t>(std::max(capacity, 1)), 0) {}

std::vector<int64_t> OrderRun::Sizes() const {
    std::vector<int64_t> out;
    out.reserve(static_cast<std::size_t>(count_));
    for (int k = 0; k < count_; ++k) out.push_back(At(k));
    return out;
}

void OrderRun::Clear() noexcept {
    head_ = 0;
    count_ = 0;
    total_ = 0;
}

void OrderRun::PushBack(int64_t shares) noexcept {
    if (shares <= 0)
        return;
    total_ += shares;
    if (count_ == Capacity()) {
        ring_[index(count_ - 1)] += shares;
        return;
    }
    ring_[index(count_)] = shares;
    ++count_;
}

int64_t OrderRun::TakeFront(int64_t shares) noexcept {
    int64_t taken = 0;
    while (shares > 0 && count_ > 0) {
        int64_t& front = ring_[head_];
        const int64_t part = std::min(shares, front);
        front -= part;
        shares -= part;
        taken += part;
        total_ -= part;
        if (front == 0) {
            head_ = (head_ + 1) % ring_.size();
            --count_;
        }
    }
    if (count_ == 0)
        head_ = 0;
    return taken;
}

void OrderRun::RemoveAt(int k) noexcept {
    if (k < 0 || k >= count_)
        return;
    total_ -= At(k);
    if (k == 0) {
        head_ = (head_ + 1) % ring_.size();
    } else {
        for (int m = k; m + 1 < count_; ++m) ring_[index(m)] = ring_[index(m + 1)];
    }
    --count_;
    if (count_ == 0)
        head_ = 0;
}

void OrderRun::Adjust(int k, int64_t shares) noexcept {
    if (k < 0 || k >= count_)
        return;
    int64_t& size = ring_[index(k)];
    const int64_t next = std::max<int64_t>(size + shares, 0);
    total_ += next - size;
    size = next;
    if (size == 0)
        RemoveAt(k);
}

// ---- TradeAwareEstimator -------------------------------------------------------------------

TradeAwareEstimator::TradeAwareEstimator() = default;

void TradeAwareEstimator::Restart(bool forgetLearnt) {
    for (SideLevels& side : levels_) {
        for (Level& level : side) {
            level.price = 0;
            level.volume = 0;
            level.unsplit = 0;
            level.orders.Clear();
        }
    }
    started_ = false;
    lastFills_ = {};
    if (forgetLearnt) {
        lotHistogram_.fill(0);
        countHistogram_.fill(0);
        watched_ = {};
        grew_ = {};
        sizeSamples_ = 0;
        sizeSumSquares_ = 0;
        logSum_ = 0;
        logSumSquares_ = 0;
        sizeSum_ = 0;
    }
}

const OrderRun* TradeAwareEstimator::QueueAt(QueueSide side, int level) const noexcept {
    if (!started_ || level < 1 || level > 5)
        return nullptr;
    const Level& l = levels_[static_cast<std::size_t>(side)][static_cast<std::size_t>(level - 1)];
    return l.price > 0 ? &l.orders : nullptr;
}

bool TradeAwareEstimator::SeenWhole(QueueSide side, int level) const noexcept {
    if (!started_ || level < 1 || level > 5)
        return false;
    return !levels_[static_cast<std::size_t>(side)][static_cast<std::size_t>(level - 1)].seeded;
}

double TradeAwareEstimator::MeanOrderShares() const noexcept {
    return sizeSamples_ > 0 ? sizeSum_ / static_cast<double>(sizeSamples_) : 0.0;
}

bool TradeAwareEstimator::SizesKnown() const noexcept {
    if (sizeSamples_ < 30)
        return false;
    const double n = static_cast<double>(sizeSamples_);
    const double mean = sizeSum_ / n;
    const double variance = std::max(sizeSumSquares_ / n - mean * mean, 0.0) * n / (n - 1);
    return variance / n <= static_cast<double>(kLot * kLot);
}

int64_t TradeAwareEstimator::MedianOrderShares() const noexcept {
    if (sizeSamples_ == 0)
        return 0;
    const int64_t half = (sizeSamples_ + 1) / 2;
    int64_t seen = 0;
    for (std::size_t lots = 0; lots < lotHistogram_.size(); ++lots) {
        seen += lotHistogram_[lots];
        if (seen >= half)
            return lots == 0 ? kLot : static_cast<int64_t>(lots) * kLot;
    }
    return static_cast<int64_t>(lotHistogram_.size() - 1) * kLot;
}

void TradeAwareEstimator::Learn(int64_t shares) noexcept {
    if (shares <= 0)
        return;
    const int64_t lots = (shares + kLot / 2) / kLot;
    const std::size_t bin = static_cast<std::size_t>(
        std::min<int64_t>(lots, static_cast<int64_t>(lotHistogram_.size()) - 1));
    ++lotHistogram_[bin];
    ++sizeSamples_;
    sizeSumSquares_ += static_cast<double>(shares) * static_cast<double>(shares);
    const double lg = std::log(static_cast<double>(shares));
    logSum_ += lg;
    logSumSquares_ += lg * lg;
    sizeSum_ += static_cast<double>(shares);
}

bool TradeAwareEstimator::ParseRecord(const QuoteFields& fields, Parsed& out) {
    if (fields.size() <= Field::Time)
        return false;
    if (!ParseThousandths(fields[Field::Volume], out.volumeTraded) ||
        !ParseThousandths(fields[Field::Turnover], out.turnover)) {
        return false;
    }
    out.volumeTraded = (out.volumeTraded + 500) / 1000;  // shares
    for (std::size_t side = 0; side < 2; ++side) {
        for (std::size_t i = 0; i < 5; ++i) {
            int64_t volume = 0;
            int64_t price = 0;
            if (!ParseThousandths(fields[kFirstLevelField[side] + 2 * i], volume) ||
                !ParseThousandths(fields[kFirstLevelField[side] + 2 * i + 1], price)) {
                return false;
            }
            out.volume[side][i] = price > 0 ? (volume + 500) / 1000 : 0;
            out.price[side][i] = out.volume[side][i] > 0 ? price : 0;
        }
    }
    out.seconds = SecondsOfDay(fields[Field::Time]);
    return true;
}

// The shares of the interval's trades that hit the previous asks (buys) and bids (sells). The
// exchange fills at the resting order's price, walking the book from the best level, so the
// turnover of x shares bought and v - x sold is a rising function of x; the x whose turnover
// comes nearest the reported one is the split. With a one-tick spread this is exactly
// x = (turnover - v * bid) / (ask - bid).
void TradeAwareEstimator::SplitTrades(const Parsed& now, int64_t& buys, int64_t& sells) const {
    buys = 0;
    sells = 0;
    const int64_t volume = now.volumeTraded - volumeTraded_;
    if (volume <= 0)
        return;
    const double turnover = static_cast<double>(now.turnover - turnover_);  // thousandths
    const SideLevels& bids = levels_[0];
    const SideLevels& asks = levels_[1];
    const bool haveBids = bids[0].price > 0;
    const bool haveAsks = asks[0].price > 0;
    if (!haveBids && !haveAsks)
        return;
    if (!haveAsks) {
        sells = volume;
        return;
    }
    if (!haveBids) {
        buys = volume;
        return;
    }
    // Turnover of `shares` taken from one side's levels, best first; past the fifth level at
    // the last shown price.
    auto cost = [](const SideLevels& side, int64_t shares) {
        double sum = 0;
        int64_t last = side[0].price;
        for (const Level& level : side) {
            if (shares <= 0 || level.price <= 0)
                break;
            const int64_t part = std::min(shares, level.volume);
            sum += static_cast<double>(part) * static_cast<double>(level.price);
            shares -= part;
            last = level.price;
        }
        return sum + static_cast<double>(shares) * static_cast<double>(last);
    };
    // Trades are in whole lots whenever the volume is.
    const int64_t unit = volume % kLot == 0 ? kLot : 1;
    const int64_t steps = volume / unit;
    auto turnoverAt = [&](int64_t n) {
        return cost(asks, n * unit) + cost(bids, volume - n * unit);
    };
    // Largest n whose turnover does not exceed the reported one, then the nearer of n, n + 1.
    int64_t lo = 0, hi = steps;
    if (turnoverAt(0) >= turnover) {
        hi = 0;
    } else if (turnoverAt(steps) <= turnover) {
        lo = steps;
    } else {
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            (turnoverAt(mid) <= turnover ? lo : hi) = mid;
        }
        if (std::fabs(turnoverAt(hi) - turnover) < std::fabs(turnoverAt(lo) - turnover))
            lo = hi;
    }
    const int64_t n = hi == 0 ? 0 : lo;
    buys = n * unit;
    sells = volume - buys;
}

void TradeAwareEstimator::Join(OrderRun& run, int64_t shares, bool learn) {
    if (shares <= 0)
        return;
    if (learn)
        Learn(shares);
    run.PushBack(shares);
}

// A level grew within one interval: one order or more. With arrivals at rate l per interval
// (learnt from how often this level grows: 1 - e^-l of the intervals), a growth holds
// l / (1 - e^-l) orders on average; what that adds above one builds up until it makes a whole
// order, and then the newest growth is split in two.
void TradeAwareEstimator::Grow(Level& level, int side, std::size_t index, int64_t shares) {
    Join(level.orders, shares, true);
    const std::size_t s = static_cast<std::size_t>(side);
    const int64_t grew = ++grew_[s][index];
    const double share = static_cast<double>(grew) / static_cast<double>(watched_[s][index] + 1);
    const double rate = -std::log1p(-share);
    if (!(rate > 0))
        return;
    level.hidden += rate / -std::expm1(-rate) - 1.0;
    OrderRun& run = level.orders;
    if (level.hidden >= 0.5 && shares >= 2 * kLot && run.Count() < run.Capacity()) {
        const int64_t first = shares / 2 / kLot * kLot;
        run.Adjust(run.Count() - 1, -(shares - first));
        run.PushBack(shares - first);
        level.hidden -= 1.0;
    }
}

// Whole orders leave: the one whose size matches exactly (the newest such, so the front keeps
// what fills told us), else two that add up to it.
void TradeAwareEstimator::Cancel(OrderRun& run, int64_t shares) {
    if (shares <= 0)
        return;
    if (shares >= run.Total()) {
        run.Clear();
        return;
    }
    const int n = run.Count();
    for (int k = n - 1; k >= 0; --k) {
        if (run.At(k) == shares) {
            run.RemoveAt(k);
            Learn(shares);
            return;
        }
    }
    // Pairs only over a bounded window of the newest orders: the search stays cheap on a deep
    // queue, and a pair further back is no likelier than a misjudged earlier step.
    constexpr int kPairWindow = 64;
    const int from = std::max(0, n - kPairWindow);
    for (int a = n - 1; a > from; --a) {
        const int64_t rest = shares - run.At(a);
        if (rest <= 0)
            continue;
        for (int b = a - 1; b >= from; --b) {
            if (run.At(b) == rest) {
                run.RemoveAt(a);
                run.RemoveAt(b);
                return;
            }
        }
    }
    // No whole orders add up to it, so some estimated order stands for several real ones: the
    // largest order above the size gives it up; failing that, the largest orders go whole.
    int64_t left = shares;
    while (left > 0 && run.Count() > 0) {
        int largest = run.Count() - 1;
        for (int k = run.Count() - 2; k >= 0; --k) {
            if (run.At(k) > run.At(largest))
                largest = k;
        }
        const int64_t size = run.At(largest);
        if (size > left) {
            run.Adjust(largest, -left);
            return;
        }
        run.RemoveAt(largest);
        left -= size;
    }
}

// How many orders most likely make up `volume`: the median of the count given the volume. Each
// order's size is taken as log-normal with the mean and spread of the log sizes learnt, a sum of
// n of them as log-normal with the sum's mean and variance; beforehand a count is as likely as
// the counts of the queues seen whole say (each count starting from one, so that none is ruled
// out before it has been seen).
int64_t TradeAwareEstimator::LikeliestCount(int64_t volume) const {
    const double n = static_cast<double>(sizeSamples_);
    const double mu = logSum_ / n;
    const double s2 = std::max(logSumSquares_ / n - mu * mu, 1e-9);
    const double v = static_cast<double>(volume);
    const double lv = std::log(v);
    const double guess = v / MeanOrderShares();
    // Bounds the work: counts four times volume / mean size and beyond carry no weight.
    const int64_t last = std::min<int64_t>(kMaxOrdersPerLevel, std::llround(4 * guess) + 4);
    std::array<double, kMaxOrdersPerLevel + 1> weight{};
    double total = 0;
    for (int64_t k = 1; k <= last; ++k) {
        const double kk = static_cast<double>(k);
        const double sk2 = std::log1p(std::expm1(s2) / kk);
        const double muk = std::log(kk) + mu + s2 / 2 - sk2 / 2;
        const double z = lv - muk;
        const double w = std::exp(-z * z / (2 * sk2)) / std::sqrt(sk2) *
                         (1.0 + countHistogram_[static_cast<std::size_t>(k)]);
        weight[static_cast<std::size_t>(k)] = w;
        total += w;
    }
    if (!(total > 0))
        return std::clamp<int64_t>(std::llround(guess), 1, kMaxOrdersPerLevel);
    double seen = 0;
    for (int64_t k = 1; k <= last; ++k) {
        seen += weight[static_cast<std::size_t>(k)];
        if (seen >= total / 2)
            return k;
    }
    return last;
}

// A queue never seen: the likeliest number of orders for its volume, the front one at the
// median size (the likeliest size of any one order), the rest sharing what is left in whole
// lots. Until order sizes are known it is one order.
void TradeAwareEstimator::SeedUnknown(OrderRun& run, int64_t volume) const {
    run.Clear();
    if (volume <= 0)
        return;
    const double mean = SizesKnown() ? MeanOrderShares() : 0.0;
    const int64_t median = MedianOrderShares();
    int64_t count = mean > 0 ? LikeliestCount(volume) : 1;
    count = std::clamp<int64_t>(count, 1, run.Capacity());
    if (count == 1 || median >= volume) {
        run.PushBack(volume);
        return;
    }
    run.PushBack(median);
    int64_t rest = volume - median;
    int64_t others = std::clamp<int64_t>(count - 1, 1, std::max<int64_t>(rest / kLot, 1));
    const int64_t each = std::max<int64_t>(rest / others / kLot * kLot, 1);
    for (int64_t k = 1; k < others; ++k) {
        run.PushBack(each);
        rest -= each;
    }
    run.PushBack(rest);
}

// The front order stood for a whole queue seen before any order size was known: it becomes
// the queue it most likely was, ahead of the orders that joined behind it.
void TradeAwareEstimator::SplitFront(Level& level) {
    OrderRun& run = level.orders;
    const int64_t blob = run.Count() > 0 ? std::min(level.unsplit, run.At(0)) : 0;
    level.unsplit = 0;
    if (blob <= 0 || !SizesKnown())
        return;
    SeedUnknown(rebuilt_, blob);
    run.Adjust(0, -blob);
    for (int k = 0; k < run.Count(); ++k) rebuilt_.PushBack(run.At(k));
    std::swap(run, rebuilt_);
}

namespace {

// The queue and what is known of it move from one level to another; `from` is left with the
// buffer `to` had.
template <typename Level>
void MoveQueue(Level& to, Level& from) {
    std::swap(to.orders, from.orders);
    to.unsplit = from.unsplit;
    to.seeded = from.seeded;
    to.hidden = from.hidden;
}

}  // namespace

void TradeAwareEstimator::UpdateSide(int side, const Parsed& now, int64_t fills) {
    const std::size_t s = static_cast<std::size_t>(side);
    SideLevels& prev = levels_[s];
    SideLevels& next = scratch_[s];
    const auto& prices = now.price[s];
    const auto& volumes = now.volume[s];
    const bool bid = side == 0;
    // Whether price a stands nearer the other side of the book than price b.
    auto better = [bid](int64_t a, int64_t b) { return bid ? a > b : a < b; };

    auto findIn = [](const SideLevels& levels, int64_t price) {
        for (int k = 0; k < 5; ++k) {
            if (levels[static_cast<std::size_t>(k)].price == price)
                return k;
        }
        return -1;
    };
    auto findNow = [&](int64_t price) {
        for (std::size_t i = 0; i < 5; ++i) {
            if (prices[i] == price)
                return true;
        }
        return false;
    };

    // Fills at each previous price: a level gone from the book took its whole volume, the first
    // one still standing took the rest (the levels behind it were not reached).
    std::array<int64_t, 5> fillAt{};
    int64_t rest = fills;
    for (std::size_t k = 0; k < 5 && rest > 0; ++k) {
        const Level& level = prev[k];
        if (level.price <= 0)
            break;
        if (findNow(level.price)) {
            fillAt[k] = std::min(rest, level.volume);
            break;
        }
        rest -= std::min(rest, level.volume);
    }

    // How far a quote showed this side: with fewer than five levels all of it; with five, up to
    // its fifth price. A price inside that range and not shown had no orders.
    int shownBefore = 0;
    while (shownBefore < 5 && prev[static_cast<std::size_t>(shownBefore)].price > 0) ++shownBefore;
    const int64_t edgeBefore =
        shownBefore > 0 ? prev[static_cast<std::size_t>(shownBefore - 1)].price : 0;
    auto shownEmptyBefore = [&](int64_t price) {
        return shownBefore < 5 || better(price, edgeBefore);
    };

    for (std::size_t i = 0; i < 5; ++i) {
        Level& level = next[i];
        level.price = prices[i];
        level.volume = volumes[i];
        if (level.price <= 0) {
            level.unsplit = 0;
            level.orders.Clear();
            continue;
        }
        const int k = started_ ? findIn(prev, level.price) : -1;
        if (k >= 0) {
            Level& before = prev[static_cast<std::size_t>(k)];
            MoveQueue(level, before);
            const int64_t taken = level.orders.TakeFront(fillAt[static_cast<std::size_t>(k)]);
            level.unsplit = std::max<int64_t>(level.unsplit - taken, 0);
            const int64_t other = level.volume - before.volume + taken;
            ++watched_[s][i];
            if (other > 0) {
                Grow(level, side, i, other);
            } else if (other < 0) {
                Cancel(level.orders, -other);
            }
        } else if (started_ && shownEmptyBefore(level.price)) {
            // Nothing stood here a quote ago: all of it joined since.
            level.unsplit = 0;
            level.seeded = false;
            level.hidden = 0;
            level.orders.Clear();
            Join(level.orders, level.volume, true);
        } else {
            SeedUnknown(level.orders, level.volume);
            level.unsplit = SizesKnown() ? 0 : level.volume;
            level.seeded = true;
            level.hidden = 0;
        }
        // The queue holds exactly the level's volume, whatever misjudgement came before.
        const int64_t gap = level.volume - level.orders.Total();
        if (gap > 0) {
            level.orders.PushBack(gap);
        } else if (gap < 0) {
            Cancel(level.orders, -gap);
        }
    }

    std::swap(prev, next);
    for (const Level& level : prev) {
        if (level.price > 0 && !level.seeded)
            ++countHistogram_[static_cast<std::size_t>(level.orders.Count())];
    }
    if (SizesKnown()) {
        for (Level& level : prev) {
            if (level.unsplit > 0)
                SplitFront(level);
        }
    }
}

void TradeAwareEstimator::Update(const QuoteFields& fields) {
    Parsed now;
    if (!ParseRecord(fields, now)) {
        Restart(false);
        ++restarts_;
        return;
    }
    const std::string_view name = fields[Field::Name];
    const std::string_view date = fields[Field::Date];
    const bool otherStock = started_ && name != name_;
    const bool afresh = !started_ || otherStock || date != date_ ||
                        now.volumeTraded < volumeTraded_ ||
                        Passes(seconds_, now.seconds, kMorningOpen) ||
                        Passes(seconds_, now.seconds, kAfternoonOpen);
    int64_t buys = 0, sells = 0;
    if (afresh) {
        Restart(otherStock);
        ++restarts_;
    } else {
        SplitTrades(now, buys, sells);
    }
    UpdateSide(0, now, sells);
    UpdateSide(1, now, buys);
    lastFills_ = {sells, buys};
    started_ = true;
    name_ = name;
    date_ = date;
    volumeTraded_ = now.volumeTraded;
    turnover_ = now.turnover;
    seconds_ = now.seconds;
}

}  // namespace duvanto::previous
