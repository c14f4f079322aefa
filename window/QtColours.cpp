#include "window/QtColours.h"

#include <array>
#include <utility>

namespace duvanto {
namespace {

// Windows system colour indices (the low byte of a system colour value) and the palette
// roles that play their part on this desktop.
constexpr std::array<std::pair<unsigned, QPalette::ColorRole>, 22> kSystemRoles{{
    {0, QPalette::Button},            // scroll bar
    {2, QPalette::Highlight},         // active title bar
    {4, QPalette::Window},            // menu background
    {5, QPalette::Base},              // window (text box) background
    {6, QPalette::Shadow},            // window frame
    {7, QPalette::WindowText},        // menu text
    {8, QPalette::Text},              // window (text box) text
    {9, QPalette::HighlightedText},   // title bar text
    {10, QPalette::Button},           // active border
    {11, QPalette::Button},           // inactive border
    {12, QPalette::Mid},              // application workspace
    {13, QPalette::Highlight},        // selected item
    {14, QPalette::HighlightedText},  // selected item text
    {15, QPalette::Button},           // button face, also the window background
    {16, QPalette::Dark},             // button shadow
    {17, QPalette::PlaceholderText},  // grey (disabled) text
    {18, QPalette::ButtonText},       // button text
    {20, QPalette::Light},            // button highlight
    {21, QPalette::Shadow},           // dark 3-D shadow
    {22, QPalette::Midlight},         // 3-D light
    {23, QPalette::ToolTipText},      // tooltip text
    {24, QPalette::ToolTipBase},      // tooltip background
}};

}  // namespace

std::optional<QPalette::ColorRole> SystemColourRole(OleColour colour) {
    if (!IsSystemColour(colour))
        return std::nullopt;
    const unsigned index = colour & 0x00FFFFFFu;
    for (const auto& [systemIndex, role] : kSystemRoles) {
        if (systemIndex == index)
            return role;
    }
    return std::nullopt;
}

QColor ToQColor(OleColour colour, const QPalette& palette) {
    if (IsSystemColour(colour)) {
        return palette.color(SystemColourRole(colour).value_or(QPalette::WindowText));
    }
    return QColor(static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
                  static_cast<int>((colour >> 16) & 0xFFu));
}

}  // namespace duvanto
