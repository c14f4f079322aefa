#pragma once

// The designed window: the input controls and every display cell, built from the layout tables,
// and the status cell. The window holds no logic of its own: it places widgets, tells of clicks
// and carries out the cell operations the feed that fills it asks for (it is that feed's cell
// sink and input controls; the program wires the two).

#include <QFont>
#include <QHash>
#include <QPalette>
#include <QSize>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window/QuoteWindow.h"
#include "panels/Cells.h"
#include "panels/Controls.h"
#include "panels/Layout.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace duvanto {

class StatusCell;
class CellLabel;  // a display cell's label

class gkMain final : public QuoteWindow, public CellSink, public InputControls {
    Q_OBJECT

public:
    // Quotes whose date and time stay the same `quoteStillAfter` show as still in the status
    // cell.
    explicit gkMain(std::chrono::milliseconds quoteStillAfter, QWidget* parent = nullptr);
    ~gkMain() override;

    // QuoteWindow.
    StatusCell& statusCell() override { return *status_; }
    std::string askedSymbol() const override;
    void setStock(std::optional<bool> shanghai, const std::optional<QString>& code) override;
    void pressStart() override;
    void setCodeCompleter(QCompleter* completer) override;
    void showHeldClears() override;

    // CellSink. An element the window does not have raises error 9 (subscript out of range).
    void setCaption(CellArray array, int index, std::string_view text) override;
    void setText(CellArray array, int index, std::string_view text) override;
    void setForeColour(CellArray array, int index, OleColour colour) override;
    void setFontSize(CellArray array, int index, double points) override;
    void setVisible(CellArray array, int index, bool visible) override;
    std::string caption(CellArray array, int index) const override;
    void setWindowCaption(std::string_view text) override;

    // InputControls.
    std::string stockCode() const override;
    bool shanghaiSelected() const override;
    bool tenLevelsTicked() const override;
    void setStartEnabled(bool enabled) override;

    // QWidget::setVisible is hidden by the cell operation of the same name.
    using QWidget::setVisible;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCells();
    void buildInputControls();
    void buildLines();
    void unload();

    // One display cell: its widget, which is one of a label or a text box, and what the window
    // knows it shows, so that a write that changes nothing costs no work in Qt.
    struct CellSlot {
        QWidget* widget = nullptr;
        CellLabel* label = nullptr;  // null for a text box
        QLineEdit* box = nullptr;    // null for a label
        // The text the cell shows, whole: a label shows only the start of a long one (see
        // showText). Kept as the window writes it, and as the user edits a box.
        QString shown;
        OleColour colour = 0;        // the RGB colour last applied, when colourKnown
        bool colourKnown = false;
        bool held = false;  // asked to show "" and not yet cleared on screen (see setCaption)
    };
    // An element the window does not have raises error 9.
    CellSlot& slot(CellArray array, int index);
    const CellSlot& slot(CellArray array, int index) const;
    const QPalette& textPalette(QPalette::ColorRole role, const QColor& colour);
    // Writes what the cell shows; a label then takes the size of its text.
    void showText(CellSlot& cell, const QString& value);
    // Sizes a label to its text, as adjustSize() does, measuring each font and text once.
    void fitLabel(CellLabel& label);
    QSize labelSize(CellLabel& label);

    std::array<std::vector<CellSlot>, layout::kCellArrayCount> cells_{};
    // The cells held back, in the order they were cleared.
    std::vector<std::pair<CellArray, int>> heldCells_;
    // Label sizes by font and text: sizing a label lays its text out, and the same texts come
    // back refresh after refresh. A label remembers which table its font uses.
    struct LabelSizes {
        QFont font;
        QHash<QString, QSize> sizes;  // by text, or by pattern for a figure (see labelSize)
        qsizetype units = 0;          // UTF-16 units of the keys held
        // Whether this font sizes every figure as its pattern; checked once figures keep coming.
        enum class Figures : uint8_t { Unknown, Alike, Differ } figures = Figures::Unknown;
        int figureMisses = 0;  // figures measured while unknown
    };
    static constexpr int kFiguresBeforeCheck = 32;
    std::vector<LabelSizes> labelSizes_;
    QString patternBuffer_;  // the pattern of the figure being sized, reused
    // The palettes of the text colours in use (see setForeColour).
    struct TextPalette {
        QPalette::ColorRole role;
        QColor colour;
        QPalette palette;
    };
    static constexpr std::size_t kMaxTextPalettes = 32;
    std::vector<TextPalette> textPalettes_;
    QPushButton* Command1 = nullptr;  // 获取数据: start polling
    QPushButton* Command2 = nullptr;  // 停止: stop polling
    QCheckBox* Check1 = nullptr;      // 十档数据: ten queue columns instead of five
    QLineEdit* Text3_0 = nullptr;     // the stock code box
    QRadioButton* Option1_0 = nullptr;  // SH
    QRadioButton* Option1_1 = nullptr;  // SZ
    StatusCell* status_ = nullptr;
    bool unloaded_ = false;
};

}  // namespace duvanto
