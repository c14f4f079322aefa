#include "core/FIFOStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "core/RuntimeError.h"

namespace duvanto {
namespace {

// The error number an operation raised, 0 when it returned.
template <typename F>
int ErrorOf(F&& operation) {
    try {
        operation();
    } catch (const RuntimeError& e) {
        return e.code();
    }
    return 0;
}

enum class Op { Push, Pop, Pop1, Item, Push1, Push2, Cls, SetSize, Check };

// One scripted operation. `returns` is checked for Pop, Pop1 and Item when there is no error;
// count, state, head and tail are checked after the operation unless they are -1.
struct Step {
    Op op;
    int arg = 0;
    std::optional<Value> returns = std::nullopt;
    int error = 0;
    int count = -1;
    int state = -1;
    int head = -1;
    int tail = -1;
};

std::vector<Step> Pushes(int from, int to) {
    std::vector<Step> steps;
    for (int v = from; v <= to; ++v) {
        steps.push_back({Op::Push, v});
    }
    return steps;
}

std::vector<Step> Pops(int from, int to) {
    std::vector<Step> steps;
    for (int v = from; v <= to; ++v) {
        steps.push_back({Op::Pop, 0, Value(v)});
    }
    return steps;
}

void RunStep(FIFOStack& q, const Step& s, std::size_t row) {
    SCOPED_TRACE("script row " + std::to_string(row));
    const auto index = static_cast<int16_t>(s.arg);
    std::optional<Value> got;
    const int error = ErrorOf([&] {
        switch (s.op) {
            case Op::Push:
                q.Push(Value(s.arg));
                break;
            case Op::Pop:
                got = q.Pop();
                break;
            case Op::Pop1:
                got = q.Pop1(index);
                break;
            case Op::Item:
                got = q.Item(index);
                break;
            case Op::Push1:
                q.Push1(Value(s.arg));
                break;
            case Op::Push2:
                q.Push2(Value(s.arg));
                break;
            case Op::Cls:
                q.cls();
                break;
            case Op::SetSize:
                q.Size(index);
                break;
            case Op::Check:
                break;
        }
    });
    EXPECT_EQ(error, s.error);
    if (s.returns && error == 0) {
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, *s.returns);
    }
    if (s.count >= 0) {
        EXPECT_EQ(q.Count(), s.count);
    }
    if (s.state >= 0) {
        EXPECT_EQ(q.State(), s.state);
    }
    if (s.head >= 0) {
        EXPECT_EQ(q.Head(), s.head);
    }
    if (s.tail >= 0) {
        EXPECT_EQ(q.Tail(), s.tail);
    }
}

TEST(FIFOStack, ScriptedLifeOfOneQueue) {
    const Value null = Value::Null();
    const Value zero = Value(int16_t{0});
    std::vector<Step> script = {
        // A new queue.
        {Op::Check, 0, {}, 0, 0, 0, 1, 1},
        {Op::Pop, 0, null, 0, 0, 0, 1, 1},
        {Op::Pop1, 1, null},
        {Op::Pop1, 0, null},  // empty: null before any position is computed
        {Op::Item, 1, {}, 9},
    };
    auto append = [&](std::vector<Step> more) {
        script.insert(script.end(), more.begin(), more.end());
    };
    append(Pushes(1, 20));
    append({
        {Op::Check, 0, {}, 0, 20, 2, 1, 1},
        {Op::Push, 21, {}, 0, 20, 2, 1, 1},  // full: dropped silently
        {Op::Item, 20, Value(20)},
    });
    append(Pops(1, 15));
    append({
        {Op::Check, 0, {}, 0, 5, 1, 16, 1},
        {Op::Push, 21},
        {Op::Push, 22},
        {Op::Push, 23, {}, 0, 8, 1, 16, 4},  // wrapped to positions 1..3
        {Op::Pop1, 1, Value(16)},
        {Op::Item, 1, Value(16)},
        {Op::Pop1, 5, Value(20)},
        {Op::Item, 5, Value(20)},
        {Op::Pop1, 6, Value(21)},
        {Op::Item, 6, Value(21)},
        {Op::Pop1, 8, Value(23)},
        {Op::Item, 8, Value(23)},
        {Op::Pop1, 9, Value(4)},  // stale value behind the newest entry
        {Op::Item, 9, {}, 9},
        {Op::Item, 0, {}, 9},
        {Op::Item, -1, {}, 9},
        {Op::Pop1, 0, Value(15)},   // position 15, left behind by a Pop
        {Op::Pop1, 21, Value(16)},  // 36 wraps once to 16
        {Op::Pop1, 25, Value(20)},  // 40 wraps to 20
        {Op::Pop1, 26, {}, 9},      // 41 - 20 is still past Size
        {Op::Pop1, -15, {}, 9},     // position 0
        {Op::Pop1, 32767, {}, 9},
        // Size 0 is refused and the content stays; Size 3 starts anew.
        {Op::SetSize, 0, {}, 5, 8, 1, 16, 4},
        {Op::SetSize, -4, {}, 5, 8, 1, 16, 4},
        {Op::Item, 8, Value(23)},
        {Op::SetSize, 3, {}, 0, 0, 0, 1, 1},
        {Op::Pop1, 1, null},
        // Capacity 3: fill, overwrite the front in place, overwrite through Tail when full.
        {Op::Push, 5},
        {Op::Push, 6},
        {Op::Pop1, 3, Value()},              // never written since Size was set
        {Op::Push2, 77, {}, 0, 2, 1, 1, 3},  // behind the newest entry, outside the content
        {Op::Pop1, 3, Value(77)},
        {Op::Push, 7, {}, 0, 3, 2, 1, 1},
        {Op::Push1, 99, {}, 0, 3, 2, 1, 1},
        {Op::Item, 1, Value(99)},
        {Op::Item, 2, Value(6)},
        {Op::Item, 3, Value(7)},
        {Op::Push2, 88, {}, 0, 3, 2, 1, 1},
        {Op::Pop1, 1, Value(88)},
        // Pop to empty, then once more.
        {Op::Pop, 0, Value(88), 0, 2, 1, 2, 1},
        {Op::Pop, 0, Value(6), 0, 1, 1, 3, 1},
        {Op::Pop, 0, Value(7), 0, 0, 0, 1, 1},
        {Op::Pop, 0, null, 0, 0, 0, 1, 1},
        {Op::Push1, 42, {}, 0, 0, 0, 1, 1},  // empty: writes outside the content
        {Op::Push, 8},
        {Op::Push, 9},
        {Op::Pop1, 3, Value(7)},  // stale
        // cls writes the 16-bit 0 into every position.
        {Op::Cls, 0, {}, 0, 0, 0, 1, 1},
        {Op::Push, 1},
        {Op::Pop1, 2, zero},
        {Op::Pop1, 3, zero},
        // Capacity 1.
        {Op::SetSize, 1, {}, 0, 0, 0, 1, 1},
        {Op::Push, 5, {}, 0, 1, 2, 1, 1},
        {Op::Push, 6, {}, 0, 1, 2, 1, 1},
        {Op::Pop1, 1, Value(5)},
        {Op::Pop1, 2, Value(5)},  // 1 + 2 - 1 = 2 wraps to 1
        {Op::Pop1, 3, {}, 9},
        {Op::Pop, 0, Value(5), 0, 0, 0, 1, 1},
    });

    FIFOStack q;
    EXPECT_EQ(q.Size(), 20);
    for (std::size_t row = 0; row < script.size(); ++row) {
        RunStep(q, script[row], row);
    }
}

TEST(FIFOStack, StoresEveryKindByCopy) {
    FIFOStack q;
    std::string now = "14:03:12";
    q.Push(Value(now));
    q.Push(Value(600.0f));
    q.Push(Value(int32_t{500}));
    q.Push(Value(int16_t{3}));
    q.Push(Value::Null());
    now = "changed";
    EXPECT_EQ(q.Item(1), Value("14:03:12"));
    EXPECT_EQ(q.Item(2), Value(600.0f));
    EXPECT_EQ(q.Item(3), Value(int32_t{500}));
    EXPECT_EQ(q.Item(4), Value(int16_t{3}));
    EXPECT_EQ(q.Item(5), Value::Null());
    EXPECT_EQ(q.Count(), 5);  // a stored null is an entry like any other
}

// A plain model of the same queue: a 0-based front and a count instead of Head, Tail and State.
class ModelQueue {
public:
    explicit ModelQueue(int size) : slots_(static_cast<std::size_t>(size)) {}

    int size() const { return static_cast<int>(slots_.size()); }
    int count() const { return count_; }
    int state() const { return count_ == 0 ? 0 : count_ == size() ? 2 : 1; }
    int head() const { return front_ + 1; }
    int tail() const { return (front_ + count_) % size() + 1; }

    void push(const Value& v) {
        if (count_ == size())
            return;
        slots_[static_cast<std::size_t>((front_ + count_) % size())] = v;
        ++count_;
    }
    Value pop() {
        if (count_ == 0)
            return Value::Null();
        Value v = slots_[static_cast<std::size_t>(front_)];
        front_ = (front_ + 1) % size();
        --count_;
        return v;
    }
    void push1(const Value& v) { slots_[static_cast<std::size_t>(front_)] = v; }
    void push2(const Value& v) { slots_[static_cast<std::size_t>((front_ + count_) % size())] = v; }
    void cls() {
        for (auto& s : slots_) s = Value(int16_t{0});
        front_ = 0;
        count_ = 0;
    }
    // Returns the value or the error number.
    std::variant<Value, int> pop1(int index) const {
        if (count_ == 0)
            return Value::Null();
        int p = front_ + index - 1;
        if (p >= size())
            p -= size();
        if (p < 0 || p >= size())
            return 9;
        return slots_[static_cast<std::size_t>(p)];
    }
    std::variant<Value, int> item(int index) const {
        if (index < 1 || index > count_)
            return 9;
        return slots_[static_cast<std::size_t>((front_ + index - 1) % size())];
    }

private:
    std::vector<Value> slots_;
    int front_ = 0;
    int count_ = 0;
};

template <typename F>
std::variant<Value, int> Outcome(F&& read) {
    try {
        return read();
    } catch (const RuntimeError& e) {
        return e.code();
    }
}

void ExpectSame(const FIFOStack& q, const ModelQueue& m) {
    ASSERT_EQ(q.Size(), m.size());
    ASSERT_EQ(q.Count(), m.count());
    ASSERT_EQ(q.State(), m.state());
    ASSERT_EQ(q.Head(), m.head());
    ASSERT_EQ(q.Tail(), m.tail());
    for (int i = -2; i <= m.size() + 2; ++i) {
        const auto index = static_cast<int16_t>(i);
        ASSERT_EQ(Outcome([&] { return q.Pop1(index); }), m.pop1(i)) << "Pop1(" << i << ")";
        ASSERT_EQ(Outcome([&] { return q.Item(index); }), m.item(i)) << "Item(" << i << ")";
    }
}

TEST(FIFOStack, MatchesAPlainModelOverRandomOperations) {
    std::mt19937 random(20240611);  // fixed seed; raw draws so every library gives the same run
    auto draw = [&](unsigned n) { return static_cast<int>(random() % n); };
    auto anyValue = [&]() -> Value {
        switch (draw(4)) {
            case 0:
                return Value(draw(1000));
            case 1:
                return Value(static_cast<float>(draw(1000)) / 4.0f);
            case 2:
                return Value("t" + std::to_string(draw(100)));
            default:
                return Value(static_cast<int16_t>(draw(100)));
        }
    };

    FIFOStack q;
    ModelQueue m(20);
    // Kept as the refresh keeps its copy: taken from q only when the stamps differ. A change
    // that left the stamp alone would leave the copy stale.
    FIFOStack copy;
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int op = draw(100);
        if (op < 35) {
            const Value v = anyValue();
            q.Push(v);
            m.push(v);
        } else if (op < 65) {
            ASSERT_EQ(q.Pop(), m.pop());
        } else if (op < 75) {
            const Value v = anyValue();
            q.Push1(v);
            m.push1(v);
        } else if (op < 85) {
            const Value v = anyValue();
            q.Push2(v);
            m.push2(v);
        } else if (op < 90) {
            q.cls();
            m.cls();
        } else {
            // Small capacities make wrapping and full queues frequent; 0 and below are refused.
            const int size = draw(7) - 1;
            const int error = ErrorOf([&] { q.Size(static_cast<int16_t>(size)); });
            if (size <= 0) {
                ASSERT_EQ(error, 5);
            } else {
                ASSERT_EQ(error, 0);
                m = ModelQueue(size);
            }
        }
        ExpectSame(q, m);
        if (draw(3) == 0) {
            if (copy.Stamp() != q.Stamp())
                copy = q;
            ExpectSame(copy, m);
        }
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

}  // namespace
}  // namespace duvanto
