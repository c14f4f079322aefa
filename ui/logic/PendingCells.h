#pragma once

// A CellSink that holds a refresh's writes until the refresh has run to its end. A refresh that
// fails part-way must leave the screen as it was, not half of one moment and half of the next;
// one that completes must reach the window with exactly the writes, in exactly the order, that
// it would have made directly.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/logic/Cells.h"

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
    struct Op {
        Kind kind;
        CellArray array;
        int16_t index;
        // Texts live end to end in texts_, so a warm batch allocates nothing.
        std::size_t textAt;
        std::size_t textSize;
        OleColour colour;
        double points;
        bool visible;
    };

    void addText(Kind kind, CellArray array, int index, std::string_view text);
    std::string_view textOf(const Op& op) const {
        return std::string_view(texts_).substr(op.textAt, op.textSize);
    }

    const CellSink* target_ = nullptr;
    std::vector<Op> ops_;
    std::string texts_;
};

}  // namespace duvanto
