#pragma once

#include "panels/Cells.h"

namespace duvanto::colours {

inline constexpr OleColour kRed = 0x0000FF;          // up, or volume added
inline constexpr OleColour kGreen = 0x008000;        // down, or volume removed
inline constexpr OleColour kBrightGreen = 0x00C000;  // the trade price alone
inline constexpr OleColour kYellow = 0x00FFFF;       // separator lines
inline constexpr OleColour kButtonFace = 0x8000000F;   // system colour 15; also the background
inline constexpr OleColour kTooltipText = 0x80000017;  // system colour 23

}  // namespace duvanto::colours
