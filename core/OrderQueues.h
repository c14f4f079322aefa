#pragma once

// Estimate of the individual orders queued at each price of one side of the book.
// (Declarations fixed for the refresh; the implementation owns the details.)

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Book.h"
#include "core/FIFOStack.h"

namespace duvanto {

// State of one side. Queues[j], j = 1..5, is the size queue of slot j and Queues[j + 5] its time
// queue; Queues[0] is created and never used.
struct SideQueues {
    std::array<std::unique_ptr<FIFOStack>, 11> Queues;
    std::array<float, 11> SlotPrice{};
    std::array<int16_t, 11> LevelMatched{};
    std::array<int16_t, 11> SlotMatched{};
};

// Creates the eleven queues (empty, capacity 20) and clears the flags, elements 0..10.
void LoadSide(SideQueues& side);
// Releases the eleven queues.
void UnloadSide(SideQueues& side);

// Pass 1 and pass 2 for one side. `price` and `change` are elements 1..5 of the side's level
// prices and level changes; `now` is the quote time text of this refresh.
void UpdateOrderQueues(SideQueues& side, const LevelArray& price, const LevelArray& change,
                       const std::string& now);

// The first slot (1..5) whose price is `price`, compared in single precision; 0 when no slot
// tracks it. The queue panel shows that slot's queues for a level at this price.
int TrackingSlot(const SideQueues& side, float price);

// Elements 1..5 of the four flag arrays back to 0.
void ClearMatchFlags(SideQueues& bid, SideQueues& ask);

}  // namespace duvanto
