#include "panels/PendingCells.h"

#include <bit>

namespace duvanto {

void PendingCells::begin(const CellSink& target) {
    target_ = &target;
    ops_.clear();
    texts_.clear();
}

void PendingCells::commitTo(CellSink& target) {
    for (const Op& op : ops_) {
        switch (op.kind) {
        case Kind::Caption:
            target.setCaption(op.array, op.index, textOf(op));
            break;
        case Kind::Text:
            target.setText(op.array, op.index, textOf(op));
            break;
        case Kind::Colour:
            target.setForeColour(op.array, op.index, op.size);
            break;
        case Kind::Font:
            target.setFontSize(op.array, op.index, std::bit_cast<double>(op.value));
            break;
        case Kind::Visible:
            target.setVisible(op.array, op.index, op.size != 0);
            break;
        case Kind::Window:
            target.setWindowCaption(textOf(op));
            break;
        }
    }
    discard();
}

void PendingCells::discard() {
    ops_.clear();
    texts_.clear();
}

void PendingCells::addText(Kind kind, CellArray array, int index, std::string_view text) {
    // A refresh's texts are figures and names of a record no larger than the exchange lets in.
    add(kind, array, index, static_cast<uint32_t>(text.size()), texts_.size());
    texts_.append(text);
}

void PendingCells::setCaption(CellArray array, int index, std::string_view text) {
    addText(Kind::Caption, array, index, text);
}

void PendingCells::setText(CellArray array, int index, std::string_view text) {
    addText(Kind::Text, array, index, text);
}

void PendingCells::setForeColour(CellArray array, int index, OleColour colour) {
    add(Kind::Colour, array, index, colour, 0);
}

void PendingCells::setFontSize(CellArray array, int index, double points) {
    add(Kind::Font, array, index, 0, std::bit_cast<uint64_t>(points));
}

void PendingCells::setVisible(CellArray array, int index, bool visible) {
    add(Kind::Visible, array, index, visible ? 1 : 0, 0);
}

std::string PendingCells::caption(CellArray array, int index) const {
    for (auto op = ops_.rbegin(); op != ops_.rend(); ++op) {
        if ((op->kind == Kind::Caption || op->kind == Kind::Text) && op->array == array &&
            op->index == index) {
            return std::string(textOf(*op));
        }
    }
    return target_ ? target_->caption(array, index) : std::string();
}

void PendingCells::setWindowCaption(std::string_view text) {
    addText(Kind::Window, CellArray::Label1, 0, text);
}

}  // namespace duvanto
