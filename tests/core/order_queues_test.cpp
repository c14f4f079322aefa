/*
 * Runs UpdateOrderQueues on small hand-worked books and compares the queues it leaves behind,
 * printed as text. On a side, queue j (1 to 5) holds order sizes and queue j + 5 the times those
 * orders joined, so the two must gain and lose entries together. A side needs LoadSide before its
 * first update and ClearMatchFlags after each refresh, because the marks left in LevelMatched and
 * SlotMatched decide how the next update pairs prices with slots. The fixture's Refresh joins
 * update and clearing; tests that look at the state between the two call them separately.
 */
#include "core/OrderQueues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Convert.h"
#include "core/RuntimeError.h"
#include "core/Value.h"

namespace duvanto {
namespace {

// Index 0 is a filler, so that the level numbers 1 to 5 index the array directly.
LevelArray Levels(float l1, float l2, float l3, float l4, float l5) {
    return {0.0f, l1, l2, l3, l4, l5};
}

// "hh:mm:ss" from its three numbers.
std::string Clock(int h, int m, int s) {
    // Holds for 0 to 99: 7 gives "07", but 100 would put the character after '9' in the first
    // place.
    auto two = [](int v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); };
    return two(h) + ":" + two(m) + ":" + two(s);
}

const LevelArray kNoChange = Levels(0, 0, 0, 0, 0);

// "10.5: 600@14:03:12 300@14:03:15": the slot's price, then each size with the time at the same
// place. A size without a time (or the reverse) shows "?", so queues out of step are visible.
std::string Slot(const SideQueues& side, int j) {
    const FIFOStack& sizes = *side.Queues[j];
    const FIFOStack& times = *side.Queues[j + 5];
    std::string text = SingleToText(side.SlotPrice[j]) + ":";
    const int n = std::max(sizes.Count(), times.Count());
    // Items count from 1 at the front, so the text runs from the oldest order, the next one a
    // decrease takes from, to the newest.
    for (int16_t k = 1; k <= n; ++k) {
        text += " " + (k <= sizes.Count() ? ValueToText(sizes.Item(k)) : std::string("?"));
        text += "@" + (k <= times.Count() ? ValueToText(times.Item(k)) : std::string("?"));
    }
    return text;
}

// The result is in slot order, not level order: once prices have moved, the first element may
// belong to level 5. Element 0 is slot 1.
std::vector<std::string> Slots(const SideQueues& side) {
    std::vector<std::string> all;
    for (int j = 1; j <= 5; ++j) {
        all.push_back(Slot(side, j));
    }
    return all;
}

// GoogleTest builds a new fixture object for each test, so both sides start with empty queues and
// slot prices of zero, whatever an earlier test did.
class OrderQueues : public ::testing::Test {
protected:
    void SetUp() override {
        // Slot follows the queue pointers without checking them, so the queues have to exist
        // before a test body runs.
        LoadSide(bid);
        LoadSide(ask);
    }
    void TearDown() override {
        UnloadSide(bid);
        UnloadSide(ask);
    }

    // One complete refresh of one side, flags cleared at the end as the controller does.
    void Refresh(SideQueues& side, const LevelArray& price, const LevelArray& change,
                 const std::string& now) {
        // If this throws, the clearing below is skipped and the marks stay set for the next
        // update.
        UpdateOrderQueues(side, price, change, now);
        ClearMatchFlags(bid, ask);
    }

    SideQueues bid;
    SideQueues ask;
};

// Bid prices fall from level 1 to level 5. When the best price leaves, the other four move up a
// level but keep their slots.
const LevelArray kBook = Levels(10.50f, 10.49f, 10.48f, 10.47f, 10.46f);
// The queues after a first refresh of kBook with changes 600, 800, 500, 400, 900 at 14:03:12.
// Element 0 is slot 1, and prices print without trailing zeros.
const std::vector<std::string> kFirstSlots = {"10.5: 600@14:03:12", "10.49: 800@14:03:12",
                                              "10.48: 500@14:03:12", "10.47: 400@14:03:12",
                                              "10.46: 900@14:03:12"};

// The steps share one bid side, so each expectation builds on the steps before it; moving or
// removing a step changes the later rows.
TEST_F(OrderQueues, WorkedExamplesGrowShrinkFromTheFrontAndFollowPrices) {
    struct Step {
        const char* what;
        LevelArray price;
        LevelArray change;
        const char* now;
        std::vector<std::string> slots;
    };
    // The shrink of 700 meets 500 and 300: 500 goes with its time, the remaining 200 leaves 100 of
    // the second order, which keeps its own time 14:03:15. In the last step 10.45 stands at level
    // 5 yet lands in slot 1, the slot 10.50 gave up, and the 100 still queued there is discarded.
    const std::vector<Step> steps = {
        {"first refresh: levels 1..5 take slots 1..5", kBook, Levels(600, 800, 500, 400, 900),
         "14:03:12", kFirstSlots},
        {"level 1 grows by 300",
         kBook,
         Levels(300, 0, 0, 0, 0),
         "14:03:15",
         {"10.5: 600@14:03:12 300@14:03:15", kFirstSlots[1], kFirstSlots[2], kFirstSlots[3],
          kFirstSlots[4]}},
        {"no change leaves every queue",
         kBook,
         kNoChange,
         "14:03:16",
         {"10.5: 600@14:03:12 300@14:03:15", kFirstSlots[1], kFirstSlots[2], kFirstSlots[3],
          kFirstSlots[4]}},
        {"level 1 shrinks by 100 at the front",
         kBook,
         Levels(-100, 0, 0, 0, 0),
         "14:03:18",
         {"10.5: 500@14:03:12 300@14:03:15", kFirstSlots[1], kFirstSlots[2], kFirstSlots[3],
          kFirstSlots[4]}},
        {"a shrink of 700 uses up the front and takes 200 from the next",
         kBook,
         Levels(-700, 0, 0, 0, 0),
         "14:03:21",
         {"10.5: 100@14:03:15", kFirstSlots[1], kFirstSlots[2], kFirstSlots[3], kFirstSlots[4]}},
        {"10.50 leaves; 10.45 enters and takes the freed slot",
         Levels(10.49f, 10.48f, 10.47f, 10.46f, 10.45f),
         Levels(0, 0, 0, 0, 700),
         "14:03:24",
         {"10.45: 700@14:03:24", kFirstSlots[1], kFirstSlots[2], kFirstSlots[3], kFirstSlots[4]}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Refresh(bid, step.price, step.change, step.now);
        EXPECT_EQ(Slots(bid), step.slots);
    }
    // The ask side's state is its own.
    for (int j = 1; j <= 10; ++j) {
        EXPECT_EQ(ask.Queues[j]->Count(), 0);
    }
}

TEST_F(OrderQueues, DecreasesTakeFromTheFrontAndNeverBreakTheRefresh) {
    struct Case {
        std::vector<float> sizes;      // joined at 09:30:01, 09:30:02, ...
        std::vector<float> decreases;  // one refresh each
        const char* slot;
    };
    // Decreases carry over from order to order. With 500, 300, 200 and a decrease of 900, the
    // first two are used up and the last 100 comes off the third, leaving 100 with the third
    // order's time. A decrease equal to the sum leaves an empty queue, and so does a larger one.
    const std::vector<Case> cases = {
        {{500, 300}, {-100}, "10: 400@09:30:01 300@09:30:02"},
        {{500, 300}, {-500}, "10: 300@09:30:02"},
        {{500, 300}, {-700}, "10: 100@09:30:02"},
        {{500, 300}, {-800}, "10:"},
        {{500, 300, 200}, {-900}, "10: 100@09:30:03"},
        {{500, 300, 200}, {-1000}, "10:"},
        // More than the queue holds: both queues end empty and the refresh goes on.
        {{300}, {-500}, "10:"},
        {{500, 300}, {-900}, "10:"},
        // A decrease at a slot whose size queue is already empty.
        {{300}, {-300, -100}, "10:"},
        {{300}, {-500, -100}, "10:"},
    };
    const LevelArray price = Levels(10.00f, 9.99f, 9.98f, 9.97f, 9.96f);
    for (const Case& c : cases) {
        // A side of its own per case, since the prices are the same in all cases and a shared side
        // would carry queues over.
        SideQueues side;
        LoadSide(side);
        std::string trace = "sizes";
        for (float s : c.sizes) trace += " " + SingleToText(s);
        SCOPED_TRACE(trace);
        int second = 1;
        for (float s : c.sizes) {
            const std::string now = Clock(9, 30, second++);
            // Levels 2 to 5 get a change of 1, so their queues are in use too when the decreases
            // begin.
            UpdateOrderQueues(side, price, Levels(s, 1, 1, 1, 1), now);
            // The function takes two sides; this test has one, so it is passed twice.
            ClearMatchFlags(side, side);
        }
        for (float d : c.decreases) {
            // Level 2 changes in the same refresh: it must still be dealt with.
            const int16_t level2Before = side.Queues[2]->Count();
            ASSERT_NO_THROW(UpdateOrderQueues(side, price, Levels(d, 5, 0, 0, 0), "09:31:00"));
            // Level 2 has seen at most three joins and two of these increases, far below the
            // twenty places of a queue, so its increase has to show up as a new entry and not as a
            // merge.
            EXPECT_EQ(side.Queues[2]->Count(), level2Before + 1);
            ClearMatchFlags(side, side);
        }
        EXPECT_EQ(Slot(side, 1), c.slot);
        UnloadSide(side);
    }
}

// Two ways to an empty queue: bid level 1 holds 300 and loses 500, ask level 2 holds 100 and loses
// exactly 100. Both slots keep their price. No clearing happens between the two updates, so the
// bid's marks must not disturb the ask.
TEST_F(OrderQueues, AskSideIsUpdatedAfterTheBidSideMeetsADecreaseLargerThanItsQueue) {
    const LevelArray askBook = Levels(10.51f, 10.52f, 10.53f, 10.54f, 10.55f);
    Refresh(bid, kBook, Levels(300, 800, 500, 400, 900), "14:03:12");
    Refresh(ask, askBook, Levels(200, 100, 100, 100, 100), "14:03:12");

    // The refresh's order: bid, then ask, then the flags.
    UpdateOrderQueues(bid, kBook, Levels(-500, -100, 0, 0, 0), "14:03:15");
    UpdateOrderQueues(ask, askBook, Levels(50, -100, 0, 0, 0), "14:03:15");
    ClearMatchFlags(bid, ask);

    EXPECT_EQ(Slot(bid, 1), "10.5:");
    EXPECT_EQ(Slot(bid, 2), "10.49: 700@14:03:12");
    EXPECT_EQ(Slot(ask, 1), "10.51: 200@14:03:12 50@14:03:15");
    EXPECT_EQ(Slot(ask, 2), "10.52:");
}

TEST_F(OrderQueues, AFullQueueMergesTheIncreaseIntoItsOldestOrderWithTheTimeOfTheMerge) {
    const LevelArray book = Levels(10.15f, 10.14f, 10.13f, 10.12f, 10.11f);
    // One order of 500 and the nineteen of 100 from the loop fill the twenty places exactly.
    Refresh(bid, book, Levels(500, 1, 1, 1, 1), "10:15:02");
    std::string expected = "10.15: 500@10:15:02";
    for (int k = 2; k <= 20; ++k) {
        const std::string now = Clock(10, 16, k);
        Refresh(bid, book, Levels(100, 0, 0, 0, 0), now);
        expected += " 100@" + now;
    }
    ASSERT_EQ(Slot(bid, 1), expected);
    ASSERT_EQ(bid.Queues[1]->Count(), 20);

    Refresh(bid, book, Levels(300, 0, 0, 0, 0), "10:20:00");
    // The merged order stays at the front: 500 + 300 = 800 with the new time. 12 is the length of
    // "500@10:15:02", which occurs once in the text.
    expected.replace(expected.find("500@10:15:02"), 12, "800@10:20:00");
    EXPECT_EQ(Slot(bid, 1), expected);
    EXPECT_EQ(bid.Queues[1]->Count(), 20);
    EXPECT_EQ(bid.Queues[6]->Count(), 20);
}

TEST_F(OrderQueues, SumsRoundHalvesToEvenAndRewrittenSizesAreIntegers) {
    const LevelArray book = Levels(5.00f, 4.99f, 4.98f, 4.97f, 4.96f);
    // Level 1 starts at 2 and is then filled up to twenty orders, so that a later increase has to
    // merge into its front. Levels 2 and 3 hold a single 500 each for the shrink cases.
    Refresh(bid, book, Levels(2, 500, 500, 1, 1), "10:00:00");
    for (int k = 2; k <= 20; ++k) {
        Refresh(bid, book, Levels(1, 0, 0, 0, 0), "10:00:01");
    }
    const FIFOStack& full = *bid.Queues[1];
    const FIFOStack& level2 = *bid.Queues[2];
    const FIFOStack& level3 = *bid.Queues[3];
    EXPECT_EQ(full.Item(1), Value(2.0f));  // a new price starts with the change itself
    EXPECT_EQ(full.Item(20), Value(1.0f));

    // 2 + 0.5 = 2.5 gives 2, 500 - 0.5 = 499.5 gives 500, and 500 - 1.5 = 498.5 gives 498.
    // Rounding halves up would fail the first and third, rounding them down the second. Comparing
    // with an int32_t Value also pins the stored type, which was a float before the rewrite.
    Refresh(bid, book, Levels(0.5f, -0.5f, -1.5f, 0, 0), "10:00:02");
    EXPECT_EQ(full.Item(1), Value(int32_t{2}));      // 2.5
    EXPECT_EQ(level2.Item(1), Value(int32_t{500}));  // 499.5
    EXPECT_EQ(level3.Item(1), Value(int32_t{498}));  // 498.5
    // The merge starts from the rounded 2, not from 2.5.
    Refresh(bid, book, Levels(1.5f, 0, 0, 0, 0), "10:00:03");
    EXPECT_EQ(full.Item(1), Value(int32_t{4}));  // 3.5
}

TEST_F(OrderQueues, AnEmptyLevelAtPriceZeroClaimsEverySlotWhileSlotPricesAreZero) {
    // Levels 3 to 5 have price 0, which equals the starting price of all slots, so they hold the
    // five slots and 10.50 and 10.49 get none, despite changes of 600 and 800.
    const LevelArray thin = Levels(10.50f, 10.49f, 0, 0, 0);
    for (const char* now : {"09:25:00", "09:25:03"}) {
        SCOPED_TRACE(now);
        Refresh(bid, thin, Levels(600, 800, 0, 0, 0), now);
        EXPECT_EQ(Slots(bid), std::vector<std::string>(5, "0:"));
    }
    // Once the level fills, the real prices find free slots.
    Refresh(bid, Levels(10.50f, 10.49f, 10.48f, 10.47f, 10.46f), Levels(0, 0, 300, 200, 100),
            "09:25:06");
    // A queue opens with the change of the refresh that claims its slot. That change is 0 for
    // 10.50 and 10.49, so each begins with an order of size 0 and the earlier 600 and 800 do not
    // appear.
    EXPECT_EQ(Slots(bid), (std::vector<std::string>{"10.5: 0@09:25:06", "10.49: 0@09:25:06",
                                                    "10.48: 300@09:25:06", "10.47: 200@09:25:06",
                                                    "10.46: 100@09:25:06"}));
}

TEST_F(OrderQueues, SlotsFollowPricesAndAReturningPriceStartsAfresh) {
    Refresh(bid, kBook, Levels(600, 800, 500, 400, 900), "14:03:12");
    Refresh(bid, kBook, Levels(100, 0, 0, 0, 0), "14:03:15");

    // 10.51 enters at the top with a negative change; 10.50 to 10.47 move down a level; 10.46
    // leaves and 10.51 takes its slot.
    Refresh(bid, Levels(10.51f, 10.50f, 10.49f, 10.48f, 10.47f), Levels(-200, 50, 0, 0, 0),
            "14:03:18");
    // The change of 50 arrives at level 2 but joins slot 1, because slots are found by price. A
    // new price takes its change as it is, hence the size of -200.
    EXPECT_EQ(Slots(bid), (std::vector<std::string>{"10.5: 600@14:03:12 100@14:03:15 50@14:03:18",
                                                    kFirstSlots[1], kFirstSlots[2], kFirstSlots[3],
                                                    "10.51: -200@14:03:18"}));

    // 10.46 comes back, 10.51 leaves: 10.46 gets 10.51's slot and only its whole volume.
    Refresh(bid, kBook, Levels(0, 0, 0, 0, 900), "14:03:21");
    // The 900 from 14:03:12 did not wait for the price to return: its queue was given up when
    // 10.51 took the slot.
    EXPECT_EQ(Slot(bid, 5), "10.46: 900@14:03:21");
    EXPECT_EQ(Slot(bid, 1), "10.5: 600@14:03:12 100@14:03:15 50@14:03:18");
}

TEST_F(OrderQueues, FlagsLeftSetByAFailedRefreshShapeTheNextOne) {
    // A front size too large for a 32-bit integer makes the next decrease fail (error 6).
    Refresh(bid, kBook, Levels(3.0e9f, 800, 500, 400, 900), "14:03:12");
    try {
        UpdateOrderQueues(bid, kBook, Levels(-100, 0, 0, 0, 0), "14:03:15");
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), 6);
    }
    // The change failed at level 1, yet all five levels and slots are marked: the matching was
    // complete before the first queue was touched.
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(bid.LevelMatched[i], -1);
        EXPECT_EQ(bid.SlotMatched[i], -1);
    }

    // Without ClearMatchFlags in between: 10.50 leaves, 10.45 enters. No slot can be claimed;
    // the still marked levels update the slot that tracks their price, and 10.45 (its level
    // marked too) gets no queue.
    UpdateOrderQueues(bid, Levels(10.49f, 10.48f, 10.47f, 10.46f, 10.45f),
                      Levels(100, 0, 0, 0, 700), "14:03:18");
    EXPECT_EQ(Slot(bid, 2), "10.49: 800@14:03:12 100@14:03:18");
    // Slot 1 still tracks 10.50 with its one order, although that price has left the book.
    EXPECT_EQ(bid.SlotPrice[1], 10.50f);
    EXPECT_EQ(bid.Queues[1]->Count(), 1);
    ClearMatchFlags(bid, ask);

    Refresh(bid, Levels(10.49f, 10.48f, 10.47f, 10.46f, 10.45f), Levels(0, 0, 0, 0, 700),
            "14:03:21");
    EXPECT_EQ(Slot(bid, 1), "10.45: 700@14:03:21");
}

TEST_F(OrderQueues, AFailureInsideAShrinkLeavesTheTwoQueuesInStep) {
    Refresh(bid, kBook, Levels(500, 1, 1, 1, 1), "14:03:12");
    // The size is stored as the float it came as, so joining works; the trouble begins when a
    // decrease reads it.
    Refresh(bid, kBook, Levels(3.0e9f, 0, 0, 0, 0), "14:03:15");
    // 500 is used up; reading the next front, 3e9, as an integer fails.
    EXPECT_THROW(UpdateOrderQueues(bid, kBook, Levels(-600, 0, 0, 0, 0), "14:03:18"), RuntimeError);
    // The used-up 500 has left both queues. Had the error struck between the two removals, each
    // later size would stand beside the wrong time.
    ASSERT_EQ(bid.Queues[1]->Count(), 1);
    ASSERT_EQ(bid.Queues[6]->Count(), 1);
    EXPECT_EQ(bid.Queues[1]->Item(1), Value(3.0e9f));
    EXPECT_EQ(bid.Queues[6]->Item(1), Value("14:03:15"));
}

TEST_F(OrderQueues, ClearMatchFlagsClearsLevelsOneToFiveOfBothSides) {
    for (SideQueues* side : {&bid, &ask}) {
        // Fills all eleven places, so the check below can tell places 1 to 5, which are cleared,
        // from 0 and 6 to 10, which must keep -1.
        side->LevelMatched.fill(-1);
        side->SlotMatched.fill(-1);
    }
    ClearMatchFlags(bid, ask);
    for (const SideQueues* side : {&bid, &ask}) {
        for (int i = 0; i <= 10; ++i) {
            const int16_t expected = i >= 1 && i <= 5 ? 0 : -1;
            EXPECT_EQ(side->LevelMatched[i], expected) << i;
            EXPECT_EQ(side->SlotMatched[i], expected) << i;
        }
    }
}

TEST(OrderQueuesLifetime, LoadCreatesElevenEmptyQueuesAndClearsTheFlagsUnloadReleasesThem) {
    SideQueues side;
    // Set beforehand, so that the zeros checked below can come from LoadSide alone. It clears all
    // eleven places, unlike ClearMatchFlags.
    side.LevelMatched.fill(-1);
    side.SlotMatched.fill(-1);
    LoadSide(side);
    for (int j = 0; j <= 10; ++j) {
        ASSERT_NE(side.Queues[j], nullptr);
        // Size is the capacity, fixed at twenty, and Count the number of orders held.
        EXPECT_EQ(side.Queues[j]->Size(), 20);
        EXPECT_EQ(side.Queues[j]->Count(), 0);
        EXPECT_EQ(side.LevelMatched[j], 0);
        EXPECT_EQ(side.SlotMatched[j], 0);
    }
    UnloadSide(side);
    for (const auto& queue : side.Queues) {
        EXPECT_EQ(queue, nullptr);
    }
}

}  // namespace
}  // namespace duvanto
