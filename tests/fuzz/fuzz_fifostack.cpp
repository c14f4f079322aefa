// FIFOStack driven by an operation sequence and compared, after every operation, with a model
// that keeps the entries as a plain list (front first) beside the ring positions that the
// in-place writes and the stale reads see.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/FIFOStack.h"
#include "core/RuntimeError.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using duvanto::FIFOStack;
using duvanto::RuntimeError;
using duvanto::Value;
using duvanto::fuzz::Check;

// Positions are 1-based, as in the class under test. The capacity is at least 1, head_ stays
// within 1 to size, and count never exceeds size. For positions inside the content, ring_ and
// entries_ hold equal values; the other positions keep what was last written there.
class Model final {
public:
    // Must equal the capacity of a newly built FIFOStack, because Size is compared after the first
    // operation.
    Model() { resize(20); }

    void resize(int size) {
        // Every position becomes Empty, whereas cls fills with an Int16 0. The difference shows
        // when pop1 reads beyond the content.
        ring_.assign(static_cast<std::size_t>(size), Value());
        entries_.clear();
        head_ = 1;
    }
    int size() const { return static_cast<int>(ring_.size()); }
    int count() const { return static_cast<int>(entries_.size()); }
    int head() const { return head_; }
    // The position the next push writes to. With size 20, head 19 and 3 entries, 22 wraps to 2.
    // When full, the tail coincides with the head.
    int tail() const { return wrap(head_ + count()); }
    // 0 is empty, 2 is full and 1 is anything between.
    int state() const { return count() == 0 ? 0 : count() == size() ? 2 : 1; }

    void push(const Value& v) {
        // A push onto a full queue is dropped silently; nothing is overwritten.
        if (count() == size()) {
            return;
        }
        // Has to come before push_back, since tail() depends on the count.
        at(tail()) = v;
        entries_.push_back(v);
    }
    Value pop() {
        if (entries_.empty()) {
            // Null is also a value that can be stored, so the result alone does not prove that the
            // queue was empty.
            return Value::Null();
        }
        Value front = entries_.front();
        entries_.pop_front();
        // Only the head moves. The popped value stays in ring_, where pop1 can still read it.
        head_ = wrap(head_ + 1);
        return front;
    }
    void push1(const Value& v) {
        // Overwrites in place without changing the count. On an empty queue only the ring position
        // changes and no entry appears.
        at(head_) = v;
        if (!entries_.empty()) {
            entries_.front() = v;
        }
    }
    void push2(const Value& v) {
        // The count stays the same, so below capacity the value is not an entry: pop1(count + 1)
        // sees it until the next push overwrites it.
        at(tail()) = v;
        if (count() == size()) {
            entries_.front() = v;  // full: the tail position is the front
        }
    }
    void cls() {
        // Keeps the capacity and puts a numeric zero, not Empty, in each position.
        ring_.assign(ring_.size(), Value(int16_t{0}));
        entries_.clear();
        head_ = 1;
    }
    // Pop1: within the content, the entry; beyond it, whatever the position holds; outside the
    // ring, error 9 (nullopt here).
    bool pop1(int index, Value& out) const {
        // Tested before the range, so on an empty queue any index gives Null and none raises.
        if (entries_.empty()) {
            out = Value::Null();
            return true;
        }
        // Wraps at most once. With size 20 and head 19, index 4 gives 22 and then 2, while index
        // 42 gives 60 and then 40, which is outside the ring. An index below 1 can still be valid:
        // with head 5, index 0 reads position 4.
        int position = head_ + index - 1;
        if (position > size()) {
            position -= size();
        }
        if (position < 1 || position > size()) {
            return false;
        }
        out = index >= 1 && index <= count() ? entries_[static_cast<std::size_t>(index - 1)]
                                             : ring_[static_cast<std::size_t>(position - 1)];
        return true;
    }
    bool item(int index, Value& out) const {
        // Stricter than pop1: an index outside the content fails, even when the queue is empty.
        if (index < 1 || index > count()) {
            return false;
        }
        out = entries_[static_cast<std::size_t>(index - 1)];
        return true;
    }

private:
    // One subtraction is enough, because head plus count is at most twice the size.
    int wrap(int position) const { return position > size() ? position - size() : position; }
    Value& at(int position) { return ring_[static_cast<std::size_t>(position - 1)]; }

    std::vector<Value> ring_;
    std::deque<Value> entries_;
    int head_ = 1;
};

Value AnyValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
            return Value();
        case 1:
            return Value::Null();
        case 2:
            return Value(in.ConsumeIntegral<int16_t>());
        case 3:
            return Value(in.ConsumeIntegral<int32_t>());
        case 4:
            // Quarters in this range are exact in a float, and no NaN can arise, which would not
            // equal itself in the comparisons.
            return Value(static_cast<float>(in.ConsumeIntegralInRange<int>(-100000, 100000)) /
                         4.0F);
        default:
            return Value(in.ConsumeRandomLengthString(12));
    }
}

// Mostly indexes near the content, now and then any 16-bit value.
int16_t AnyIndex(FuzzedDataProvider& in) {
    // -2 to 42 reaches just past both ends of the largest ring, whose capacity is 40.
    return in.ConsumeBool() ? in.ConsumeIntegral<int16_t>()
                            : static_cast<int16_t>(in.ConsumeIntegralInRange<int>(-2, 42));
}

void CheckSame(const FIFOStack& q, const Model& m) {
    Check(q.Size() == m.size(), "Size");
    Check(q.Count() == m.count(), "Count");
    Check(q.State() == m.state(), "State");
    Check(q.Head() == m.head(), "Head");
    Check(q.Tail() == m.tail(), "Tail");
    // Reading each entry through Item after every operation reveals damage at once, not when the
    // entry is popped. The counts already agree here, so an error raised by Item escapes and ends
    // the run as a crash.
    for (int16_t k = 1; k <= q.Count(); ++k) {
        Value expected;
        Check(m.item(k, expected) && q.Item(k) == expected, "an entry differs from the model");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    FIFOStack q;
    Model m;
    // Each round consumes at least the byte that picks the operation, so the loop ends with the
    // input.
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 8)) {
            case 0: {
                // Drawn once and given to both sides; a second draw would consume other bytes and
                // give the model a different value.
                const Value v = AnyValue(in);
                q.Push(v);
                m.push(v);
                break;
            }
            case 1:
                Check(q.Pop() == m.pop(), "Pop returned another value");
                break;
            case 2: {
                const Value v = AnyValue(in);
                q.Push1(v);
                m.push1(v);
                break;
            }
            case 3: {
                const Value v = AnyValue(in);
                q.Push2(v);
                m.push2(v);
                break;
            }
            case 4:
                q.cls();
                m.cls();
                break;
            case 5: {
                const int16_t index = AnyIndex(in);
                Value expected;
                // The model answers first, so both the normal path and the handler know whether an
                // error is due.
                const bool ok = m.pop1(index, expected);
                try {
                    const Value got = q.Pop1(index);
                    // A failed Check aborts rather than throws, so the handler below cannot
                    // swallow it.
                    Check(ok && got == expected,
                          "Pop1 read where it should raise, or another value");
                } catch (const RuntimeError& e) {
                    Check(!ok && e.code() == 9, "Pop1 raised where it should read, or not error 9");
                }
                break;
            }
            case 6: {
                const int16_t index = AnyIndex(in);
                Value expected;
                const bool ok = m.item(index, expected);
                try {
                    const Value got = q.Item(index);
                    Check(ok && got == expected,
                          "Item read where it should raise, or another value");
                } catch (const RuntimeError& e) {
                    Check(!ok && e.code() == 9, "Item raised where it should read, or not error 9");
                }
                break;
            }
            case 7: {
                // Capacities from 0 (refused) to a few dozen, now and then a negative one.
                const auto newSize = static_cast<int16_t>(in.ConsumeIntegralInRange<int>(-3, 40));
                try {
                    q.Size(newSize);
                    Check(newSize > 0, "Size accepted a capacity below 1");
                    // Reached only once the queue has accepted the capacity. After a refusal the
                    // model keeps its state, and the comparison at the end of the round then
                    // requires the queue to be unchanged too.
                    m.resize(newSize);
                } catch (const RuntimeError& e) {
                    Check(newSize <= 0 && e.code() == 5,
                          "Size refused a capacity of 1 or more, or not error 5");
                }
                break;
            }
            default:
                break;  // reads only, checked below
        }
        CheckSame(q, m);
    }
    return 0;
}
