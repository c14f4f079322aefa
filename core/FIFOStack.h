#pragma once

// A first-in-first-out queue of at most Size values kept in a fixed ring of positions 1..Size.
// Besides appending at the back and removing at the front it can overwrite the front position
// (Push1) or the tail position (Push2) in place and read any entry by its place from the front.
// A position outside the content keeps whatever was last written there. Errors: 5 and 9; in
// every error case the queue is left as it was.

#include <cstdint>
#include <vector>

#include "core/Value.h"

namespace duvanto {

class FIFOStack final {
public:
    // Capacity 20, empty, every position holding the empty value.
    FIFOStack();

    // Overwrites position Head; Head, Tail and State stay. On an empty queue this writes a
    // position outside the content.
    void Push1(const Value& data);
    // Overwrites position Tail; nothing else changes. On a full queue Tail = Head, so this
    // replaces the front entry.
    void Push2(const Value& data);
    // Empties the queue; Head = Tail = 1 and every position holds the 16-bit integer 0.
    void cls();
    // Appends at Tail. A full queue drops the value silently.
    void Push(const Value& data);
    // The value at position Head + index - 1 (wrapped once), not compared with Count: past
    // Count it reads the stale value behind the newest entry. Null when empty; error 9 when the
    // position falls outside 1..Size.
    Value Pop1(int16_t index) const;
    // Removes and returns the front entry; null, and no change, when empty. The position left
    // behind is not cleared.
    Value Pop();
    // Makes the queue anew: empty, newValue positions holding the empty value. newValue <= 0
    // raises error 5 and changes nothing.
    void Size(int16_t newValue);
    int16_t Size() const noexcept { return size_; }
    int16_t Count() const noexcept;
    // 0 empty, 1 holds entries and is not full, 2 full.
    int32_t State() const noexcept { return state_; }
    // The index-th entry from the front; error 9 unless 1 <= index <= Count.
    Value Item(int16_t index) const;

    // Ring positions, 1..Size, for tests.
    int16_t Head() const noexcept { return head_; }
    int16_t Tail() const noexcept { return tail_; }

    // Changes with every change of the queue and travels with a copy, never repeating: two
    // queues with the same stamp hold the same, so a copy of one into the other can be skipped.
    uint64_t Stamp() const noexcept { return stamp_; }

private:
    // Position of the index-th entry from the front, before any range check.
    int positionOf(int index) const noexcept;
    void advance(int16_t& position) const noexcept;
    void touch() noexcept;

    std::vector<Value> buffer_;  // buffer_[p - 1] is position p
    int16_t size_ = 0;
    int16_t head_ = 1;
    int16_t tail_ = 1;
    int32_t state_ = 0;
    uint64_t stamp_ = 0;
};

}  // namespace duvanto
