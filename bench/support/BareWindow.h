#pragma once

// The baseline window of the benchmarks: a plain QWidget holding one plain QFrame line per
// designed line (under everything else, as in the window), one plain QLabel or QLineEdit per
// display cell and one plain widget of the same kind per input control, at the designed places
// with the designed texts. No fonts, colours, dotted pens, icon, controller or logic: what Qt
// alone costs to show the same widgets.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

#include "panels/Layout.h"

namespace duvanto::bench {

class BareWindow final : public QWidget {
public:
    BareWindow() {
        using namespace layout;
        setFixedSize(Pixels(kClientWidth), Pixels(kClientHeight));
        for (const Line& line : LineTable()) {
            // Over the line's bounding box widened by its width, as the window places its own.
            const QPoint from(Pixels(line.x1), Pixels(line.y1));
            const QPoint to(Pixels(line.x2), Pixels(line.y2));
            auto* frame = new QFrame(this);
            frame->setFrameShape(from.x() == to.x() ? QFrame::VLine : QFrame::HLine);
            frame->setFrameShadow(QFrame::Plain);
            frame->setLineWidth(line.borderWidth);
            const int pad = line.borderWidth;
            frame->setGeometry(QRect(from, to).normalized().adjusted(-pad, -pad, pad, pad));
        }
        for (const CellTable& table : CellTables()) {
            auto& widgets = cells_[static_cast<std::size_t>(table.array)];
            for (const Cell& cell : table.cells) {
                const QString text = QString::fromUtf8(cell.caption.data(),
                                                       static_cast<qsizetype>(cell.caption.size()));
                QWidget* widget = nullptr;
                if (IsTextBox(table.array)) {
                    widget = new QLineEdit(text, this);
                } else {
                    widget = new QLabel(text, this);
                }
                widget->setGeometry(Pixels(cell.left), Pixels(cell.top), Pixels(cell.width),
                                    Pixels(cell.height));
                widgets.push_back(widget);
            }
        }
        for (const InputControl& control : InputControlTable()) {
            const QString caption = QString::fromUtf8(
                control.caption.data(), static_cast<qsizetype>(control.caption.size()));
            QWidget* widget = nullptr;
            switch (control.kind) {
                case ControlKind::CommandButton:
                    widget = new QPushButton(caption, this);
                    break;
                case ControlKind::CheckBox:
                    widget = new QCheckBox(caption, this);
                    break;
                case ControlKind::TextBox:
                    widget = new QLineEdit(caption, this);
                    break;
                case ControlKind::OptionButton:
                    widget = new QRadioButton(caption, this);
                    break;
            }
            widget->setGeometry(Pixels(control.left), Pixels(control.top), Pixels(control.width),
                                Pixels(control.height));
        }
    }

    // Plain setText on the cell's label or box; an element the window lacks is ignored.
    void setCellText(CellArray array, int index, const QString& text) {
        const auto& widgets = cells_[static_cast<std::size_t>(array)];
        if (index < 0 || static_cast<std::size_t>(index) >= widgets.size()) {
            return;
        }
        QWidget* widget = widgets[static_cast<std::size_t>(index)];
        if (IsTextBox(array)) {
            static_cast<QLineEdit*>(widget)->setText(text);
        } else {
            static_cast<QLabel*>(widget)->setText(text);
        }
    }

    int cellCount() const {
        int n = 0;
        for (const auto& widgets : cells_) {
            n += static_cast<int>(widgets.size());
        }
        return n;
    }

private:
    std::array<std::vector<QWidget*>, layout::kCellArrayCount> cells_{};
};

}  // namespace duvanto::bench
