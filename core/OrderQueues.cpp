#include "core/OrderQueues.h"

#include "core/Convert.h"
#include "core/Value.h"

namespace duvanto {
namespace {

constexpr int16_t kSet = -1;
constexpr int16_t kClear = 0;

// The time queue of slot j sits five elements after its size queue.
constexpr int kTimeOffset = 5;

// c + f taken in double precision, rounded to the nearest 32-bit integer, halves to even.
int32_t AddRounded(float change, int32_t front) {
    return ToInt32(CheckedAdd(static_cast<double>(change), static_cast<double>(front)));
}

// Volume left the front of the slot's queue, oldest first, across as many orders as it takes.
// Two choices of ours on top of that: the size and time queues are always popped together,
// before the next front is read, so whatever error ends the refresh the k-th time still
// belongs to the k-th size; and a decrease larger than everything the size queue holds (an
// empty size queue included) leaves both queues empty and the refresh goes on, instead of
// failing on the missing front and applying the same changes again next time.
void TakeFromFront(FIFOStack& sizes, FIFOStack& times, float change) {
    if (sizes.Count() == 0) {
        if (times.Count() != 0) {
            times.cls();
        }
        return;
    }
    int32_t rest = AddRounded(change, ValueToInt32(sizes.Pop1(1)));
    Value time = times.Pop1(1);
    while (rest < 0) {
        sizes.Pop();
        times.Pop();
        if (sizes.Count() == 0) {
            return;
        }
        const int32_t front = ValueToInt32(sizes.Pop1(1));
        time = times.Pop1(1);
        rest = CheckedAdd32(rest, front);
    }
    if (rest > 0) {
        // The front order shrinks; its time stays.
        sizes.Push1(Value(rest));
        times.Push1(time);
    } else {
        sizes.Pop();
        times.Pop();
    }
}

// An order joined. A full queue merges it into its oldest order, which takes the new time.
void AddAtBack(FIFOStack& sizes, FIFOStack& times, float change, const Value& now) {
    if (sizes.Count() < sizes.Size()) {
        sizes.Push(Value(change));
        times.Push(now);
        return;
    }
    const int32_t merged = AddRounded(change, ValueToInt32(sizes.Pop1(1)));
    // On a full queue Tail = Head, so Push2 overwrites the front entry.
    sizes.Push2(Value(merged));
    times.Push2(now);
}

}  // namespace

void LoadSide(SideQueues& side) {
    for (auto& queue : side.Queues) {
        queue = std::make_unique<FIFOStack>();
    }
    side.LevelMatched.fill(kClear);
    side.SlotMatched.fill(kClear);
}

void UnloadSide(SideQueues& side) {
    for (auto& queue : side.Queues) {
        queue.reset();
    }
}

// Prices are compared for exact single-precision equality. Flags still set from a refresh
// that failed are honoured as they stand: a marked level counts as matched, a marked slot
// cannot be claimed.
void UpdateOrderQueues(SideQueues& side, const LevelArray& price, const LevelArray& change,
                       const std::string& now) {
    // Matching: a level claims every still unclaimed slot that tracks its price (so the price 0
    // of empty levels can claim several).
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) {
            if (side.SlotMatched[j] == kClear && price[i] == side.SlotPrice[j]) {
                side.SlotMatched[j] = kSet;
                side.LevelMatched[i] = kSet;
            }
        }
    }

    const Value stamp(now);
    for (int i = 1; i <= 5; ++i) {
        const float c = change[i];
        if (side.LevelMatched[i] == kClear) {
            // A new price takes the first unclaimed slot and starts it afresh with the whole
            // change, whatever its sign; with no unclaimed slot its change is not recorded.
            side.LevelMatched[i] = kSet;
            int j = 1;
            while (j <= 5 && side.SlotMatched[j] != kClear) {
                ++j;
            }
            if (j > 5) {
                continue;
            }
            side.SlotMatched[j] = kSet;
            side.SlotPrice[j] = price[i];
            FIFOStack& sizes = *side.Queues[j];
            FIFOStack& times = *side.Queues[j + kTimeOffset];
            sizes.cls();
            sizes.Push(Value(c));
            times.cls();
            times.Push(stamp);
            continue;
        }

        // Matched: the first slot tracking the price, claimed or not.
        const int j = TrackingSlot(side, price[i]);
        if (j == 0) {
            continue;
        }
        FIFOStack& sizes = *side.Queues[j];
        FIFOStack& times = *side.Queues[j + kTimeOffset];
        if (c > 0) {
            AddAtBack(sizes, times, c, stamp);
        } else if (c < 0) {
            TakeFromFront(sizes, times, c);
        }
    }
}

int TrackingSlot(const SideQueues& side, float price) {
    for (int j = 1; j <= 5; ++j) {
        if (side.SlotPrice[static_cast<std::size_t>(j)] == price) {
            return j;
        }
    }
    return 0;
}

void ClearMatchFlags(SideQueues& bid, SideQueues& ask) {
    for (int i = 1; i <= 5; ++i) {
        ask.LevelMatched[i] = kClear;
        ask.SlotMatched[i] = kClear;
        bid.LevelMatched[i] = kClear;
        bid.SlotMatched[i] = kClear;
    }
}

}  // namespace duvanto
