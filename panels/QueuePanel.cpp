#include <optional>

#include "core/Convert.h"
#include "core/FIFOStack.h"
#include "core/Value.h"
#include "panels/Panels.h"

namespace duvanto {
namespace {

constexpr int kShownEntries = 10;
constexpr double kSharesPerLot = 100.0;

struct QueueRow {
    CellArray entries;
    std::optional<CellArray> times;  // levels 1 and 2 only
    int countLabel;                  // index in Label1
};

// Levels 1..5 of each side, element 0 unused.
constexpr QueueRow kBidRows[kLevels + 1] = {
    {CellArray::lblBSHOU, std::nullopt, 0},  // unused
    {CellArray::lblBSHOU, CellArray::Label3, QueueCountCell::Of(BookSide::Bid, 1)},
    {CellArray::Text7, CellArray::Label4, QueueCountCell::Of(BookSide::Bid, 2)},
    {CellArray::Text8, std::nullopt, QueueCountCell::Of(BookSide::Bid, 3)},
    {CellArray::Text9, std::nullopt, QueueCountCell::Of(BookSide::Bid, 4)},
    {CellArray::Text10, std::nullopt, QueueCountCell::Of(BookSide::Bid, 5)},
};
constexpr QueueRow kAskRows[kLevels + 1] = {
    {CellArray::Text15, std::nullopt, 0},  // unused
    {CellArray::Text15, CellArray::Label2, QueueCountCell::Of(BookSide::Ask, 1)},
    {CellArray::Text11, CellArray::Label5, QueueCountCell::Of(BookSide::Ask, 2)},
    {CellArray::Text12, std::nullopt, QueueCountCell::Of(BookSide::Ask, 3)},
    {CellArray::Text13, std::nullopt, QueueCountCell::Of(BookSide::Ask, 4)},
    {CellArray::Text14, std::nullopt, QueueCountCell::Of(BookSide::Ask, 5)},
};

// lblBSHOU is a label, the other entry arrays are text boxes; on screen the effect is the same.
void WriteEntry(CellSink& cells, CellArray array, int index, std::string_view text) {
    if (IsTextBox(array)) {
        cells.setText(array, index, text);
    } else {
        cells.setCaption(array, index, text);
    }
}

}  // namespace

// Reads the queues only. A level whose price no slot tracks keeps what its row showed. Sizes
// are shown in lots with the "0" pattern (halves away from zero), times as "h:m"; a fault
// while formatting raises and leaves the cells already written as they are.
void ShowQueuePanel(BookSide side, const LevelArray& price, const SideQueues& queues, CellSink& cells) {
    const QueueRow* rows = side == BookSide::Bid ? kBidRows : kAskRows;
    for (int level = 1; level <= kLevels; ++level) {
        const int slot = TrackingSlot(queues, price[level]);
        if (slot == 0) {
            continue;
        }
        const QueueRow& row = rows[level];
        const FIFOStack& sizes = *queues.Queues[slot];
        const FIFOStack& times = *queues.Queues[slot + 5];

        for (int k = 0; k < kShownEntries; ++k) {
            WriteEntry(cells, row.entries, k, "");
            if (row.times) {
                cells.setCaption(*row.times, k, "");
            }
        }

        const int16_t count = sizes.Count();
        cells.setCaption(CellArray::Label1, row.countLabel, Int16ToText(count));

        const int16_t shown = count > kShownEntries ? int16_t{kShownEntries} : count;
        for (int16_t k = 1; k <= shown; ++k) {
            const double lots = CheckedDiv(ValueToDouble(sizes.Pop1(k)), kSharesPerLot);
            WriteEntry(cells, row.entries, k - 1, Format0(lots));
            if (row.times) {
                cells.setCaption(*row.times, k - 1, FormatHM(ValueToText(times.Pop1(k))));
            }
        }
    }
}

}  // namespace duvanto
