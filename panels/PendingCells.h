#pragma once

// A CellSink that holds a refresh's writes until the refresh has run to its end. A refresh that
// fails part-way must leave the screen as it was, not half of one moment and half of the next;
// one that completes must reach the window with exactly the writes, in exactly the order, that
// it would have made directly.

#include <cstdint>
#include <string>
#include <vector>

#include "panels/Cells.h"

namespace duvanto {

class PendingCells final : public CellSink {
public:
    // Starts a new batch in front of `target`, dropping whatever an unfinished batch held.
    // Reads go to the batch first, then to `target`.
    void begin(const CellSink& target);
    // Applies the batch to `target` in the order it was written, and empties it.
    void commitTo(CellSink& target);
    // Forgets the batch.
    void discard();

    void setCaption(CellArray array, int index, std::string_view text) override;
    void setText(CellArray array, int index, std::string_view text) override;
    void setForeColour(CellArray array, int index, OleColour colour) override;
    void setFontSize(CellArray array, int index, double points) override;
    void setVisible(CellArray array, int index, bool visible) override;
    // The caption the batch last gave this cell, else what `target` shows.
    std::string caption(CellArray array, int index) const override;
    void setWindowCaption(std::string_view text) override;

private:
    enum class Kind : uint8_t { Caption, Text, Colour, Font, Visible, Window };
    // Sixteen bytes: a refresh holds a few hundred of these, and it runs with its data pushed
    // out of the caches by the repaint before it.
    struct Op {
        Kind kind;
        CellArray array;
        int16_t index;
        uint32_t size;   // a text's size; or the colour, or the visibility
        uint64_t value;  // where a text starts in texts_; or the bits of the point size
    };
    static_assert(sizeof(Op) == 16);

    void add(Kind kind, CellArray array, int index, uint32_t size, uint64_t value) {
        ops_.push_back(Op{kind, array, static_cast<int16_t>(index), size, value});
    }
    void addText(Kind kind, CellArray array, int index, std::string_view text);
    // Texts live end to end in texts_, so a warm batch allocates nothing.
    std::string_view textOf(const Op& op) const {
        return std::string_view(texts_).substr(static_cast<std::size_t>(op.value), op.size);
    }

    const CellSink* target_ = nullptr;
    std::vector<Op> ops_;
    std::string texts_;
};

}  // namespace duvanto
