#pragma once

// The window's design as data: every display cell, input control and line with its place in
// twips and what it shows when the window first opens. The window builds its widgets by
// walking these tables; no cell is placed by hand-written widget code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "panels/Cells.h"

namespace duvanto::layout {

// Client area, in twips.
inline constexpr int kClientWidth = 12435;
inline constexpr int kClientHeight = 6735;
// 15 twips make one pixel at 96 dpi.
inline constexpr int kTwipsPerPixel = 15;

// Nearest pixel to a length in twips, halves away from zero (all designed places are whole
// pixels, so the rounding only matters for values nobody designed).
constexpr int Pixels(int twips) {
    const int half = kTwipsPerPixel / 2;
    return twips >= 0 ? (twips + half) / kTwipsPerPixel : -((-twips + half) / kTwipsPerPixel);
}

// The designed face for the code box and the version label; the window substitutes an
// installed CJK face when it is missing.
inline constexpr std::string_view kSongTi = "宋体";
inline constexpr int kCharsetGB2312 = 134;

struct FontSpec {
    std::string_view face;  // "": the window's default face
    double points = 0;      // 0: the window's default size
    bool bold = false;
    int charset = 0;  // 0: the default character set
};

// Captions that come from the vendor settings rather than from the design; the window asks
// the vendor links for them.
enum class VendorText : uint8_t { None, PhoneLabel, UpdateLabel };

struct Cell {
    int index = 0;
    // Designed place and size in twips. A label sizes itself to its text from left/top, so
    // its width and height are as designed only; a text box keeps them.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::string_view caption;  // a label's caption, or a text box's text
    FontSpec font{};
    std::optional<OleColour> foreColour{};  // unset: the window's text colour
    VendorText vendor = VendorText::None;
};

// Number of display-cell arrays (Label1 .. Label6).
inline constexpr std::size_t kCellArrayCount = static_cast<std::size_t>(CellArray::Label6) + 1;

struct CellTable {
    CellArray array{};
    std::span<const Cell> cells;
};

// One table per display-cell array, in CellArray order, each in index order from 0.
std::span<const CellTable> CellTables();
// The table of one array.
std::span<const Cell> CellsOf(CellArray array);
// One element's design; nullptr when the array has no such element.
const Cell* FindCell(CellArray array, int index);

enum class ControlKind : uint8_t { CommandButton, CheckBox, TextBox, OptionButton };

struct InputControl {
    std::string_view name;  // "Command1", "Text3", "Option1", ...
    int index = -1;         // element of a control array; -1 for a single control
    ControlKind kind = ControlKind::CommandButton;
    int left = 0;  // twips
    int top = 0;
    int width = 0;
    int height = 0;
    std::string_view caption;  // caption, or the text box's text
    FontSpec font{};
    bool enabled = true;
    bool selected = false;  // option button selected, check box ticked
};

// Buttons, the ten-level box, the code box and the market options, in design order.
std::span<const InputControl> InputControlTable();

enum class LineStyle : uint8_t { Solid = 1, Dash = 2, Dot = 3 };

struct Line {
    int index = 0;
    OleColour colour = 0;
    // End points in twips; may lie outside the client area, which clips them.
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    LineStyle style = LineStyle::Dot;
    int borderWidth = 2;  // pixels
};

// Line1(0..4).
std::span<const Line> LineTable();

// Object names of the window's widgets: "Label1_53", "Text7_3", "Label6_0"; a single
// control keeps its bare name ("Command1"), an array element gets "_<index>" ("Text3_0").
std::string CellObjectName(CellArray array, int index);
std::string ControlObjectName(const InputControl& control);

// Designed width of a caption in the window's 9-point default font: 180 twips per
// full-width character, 90 per half-width (ASCII) one. Counts UTF-8 code points.
int DesignedCaptionWidth(std::string_view caption);

}  // namespace duvanto::layout
