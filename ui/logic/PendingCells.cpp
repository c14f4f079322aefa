#include "ui/logic/PendingCells.h"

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
            target.setForeColour(op.array, op.index, op.colour);
            break;
        case Kind::Font:
            target.setFontSize(op.array, op.index, op.points);
            break;
        case Kind::Visible:
            target.setVisible(op.array, op.index, op.visible);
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
    ops_.push_back(Op{kind, array, static_cast<int16_t>(index), texts_.size(), text.size(), 0, 0,
                      false});
    texts_.append(text);
}

void PendingCells::setCaption(CellArray array, int index, std::string_view text) {
    addText(Kind::Caption, array, index, text);
}

void PendingCells::setText(CellArray array, int index, std::string_view text) {
    addText(Kind::Text, array, index, text);
}

void PendingCells::setForeColour(CellArray array, int index, OleColour colour) {
    ops_.push_back(Op{Kind::Colour, array, static_cast<int16_t>(index), 0, 0, colour, 0, false});
}

void PendingCells::setFontSize(CellArray array, int index, double points) {
    ops_.push_back(Op{Kind::Font, array, static_cast<int16_t>(index), 0, 0, 0, points, false});
}

void PendingCells::setVisible(CellArray array, int index, bool visible) {
    ops_.push_back(Op{Kind::Visible, array, static_cast<int16_t>(index), 0, 0, 0, 0, visible});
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
