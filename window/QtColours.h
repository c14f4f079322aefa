#pragma once

// The one place where Windows colour values become Qt colours.

#include <QColor>
#include <QPalette>

#include <optional>

#include "panels/Cells.h"

namespace duvanto {

// True when the value names a system colour (top bit set) rather than an RGB value.
constexpr bool IsSystemColour(OleColour colour) {
    return (colour & 0x80000000u) != 0;
}

// The palette role standing for a system colour value (0x8000000F button face ->
// QPalette::Button, 0x80000017 tooltip text -> QPalette::ToolTipText, ...). Empty for an
// RGB value and for a system index with no counterpart.
std::optional<QPalette::ColorRole> SystemColourRole(OleColour colour);

// 0x00BBGGRR as an opaque RGB colour; a system colour as its role in `palette` (the group
// in force). A system index with no counterpart gives the palette's window text colour.
QColor ToQColor(OleColour colour, const QPalette& palette);

}  // namespace duvanto
