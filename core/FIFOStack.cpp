/*
 * Stores values in a circular buffer whose head and tail are 1-based positions, so every buffer
 * access subtracts 1. Equal head and tail can mean empty or full, and state_ alone tells the two
 * apart, so Push and Pop settle it after moving their end. Each change finishes by drawing a fresh
 * stamp from a counter shared by all queues.
 */
#include "core/FIFOStack.h"

#include <atomic>
#include <string>

#include "core/RuntimeError.h"

namespace duvanto {
namespace {

std::atomic<uint64_t> lastStamp{0};

}  // namespace

void FIFOStack::touch() noexcept {
    // Relaxed order is enough: the stamp only has to be unique and publishes no other data.
    stamp_ = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

FIFOStack::FIFOStack() {
    Size(20);
}

void FIFOStack::Push1(const Value& data) {
    buffer_[head_ - 1] = data;
    touch();
}

void FIFOStack::Push2(const Value& data) {
    buffer_[tail_ - 1] = data;
    touch();
}

void FIFOStack::cls() {
    state_ = 0;
    head_ = 1;
    tail_ = 1;
    for (Value& position : buffer_) {
        position = Value(int16_t{0});
    }
    touch();
}

void FIFOStack::Push(const Value& data) {
    if (state_ == 2) {
        return;
    }
    buffer_[tail_ - 1] = data;
    advance(tail_);
    // After an append, tail meeting head means full: with size 3 and head 1, the third push wraps
    // tail from 3 to 1.
    state_ = tail_ == head_ ? 2 : 1;
    touch();
}

Value FIFOStack::Pop1(int16_t index) const {
    if (state_ == 0) {
        return Value::Null();
    }
    // Computed in int: an index near the 16-bit limit is simply out of range (error 9).
    const int position = positionOf(index);
    if (position < 1 || position > size_) {
        Raise(ErrorNumber::SubscriptOutOfRange, "FIFOStack.Pop1", std::to_string(index));
    }
    return buffer_[position - 1];
}

Value FIFOStack::Pop() {
    if (state_ == 0) {
        return Value::Null();
    }
    Value front = buffer_[head_ - 1];
    advance(head_);
    state_ = tail_ != head_ ? 1 : 0;
    touch();
    return front;
}

void FIFOStack::Size(int16_t newValue) {
    if (newValue <= 0) {
        Raise(ErrorNumber::InvalidArgument, "FIFOStack.Size", std::to_string(newValue));
    }
    // Build the new ring first so that a failed allocation leaves the queue as it was.
    std::vector<Value> fresh(static_cast<std::size_t>(newValue));
    buffer_.swap(fresh);
    state_ = 0;
    size_ = newValue;
    head_ = 1;
    tail_ = 1;
    touch();
}

int16_t FIFOStack::Count() const noexcept {
    switch (state_) {
        case 0:
            return 0;
        case 2:
            return size_;
        default:
            // State 1 implies head_ != tail_. A wrapped run adds the size: head 18, tail 3, size
            // 20 gives 5.
            return static_cast<int16_t>(head_ < tail_ ? tail_ - head_ : tail_ - head_ + size_);
    }
}

Value FIFOStack::Item(int16_t index) const {
    if (index <= 0 || index > Count()) {
        Raise(ErrorNumber::SubscriptOutOfRange, "FIFOStack.Item", std::to_string(index));
    }
    return buffer_[positionOf(index) - 1];
}

// Wraps once only: head 18, index 5, size 20 gives 22, then position 2.
int FIFOStack::positionOf(int index) const noexcept {
    int position = head_ + index - 1;
    if (position > size_) {
        position -= size_;
    }
    return position;
}

void FIFOStack::advance(int16_t& position) const noexcept {
    position = static_cast<int16_t>(position + 1 > size_ ? 1 : position + 1);
}

}  // namespace duvanto
