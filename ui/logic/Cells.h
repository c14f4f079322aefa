#pragma once

// The operations the window offers the logic on its display cells. Panels render only through
// this interface, so the same rendering runs against the real window and a recording fake.

#include <cstdint>
#include <string>
#include <string_view>

namespace duvanto {

// The window's control arrays that hold display cells, named as the window names them: the
// names make the widgets' object names ("Label1_53") and are the vocabulary of the tests.
enum class CellArray : uint8_t {
    Label1,     // 0..59
    lblJIA,     // 0..10
    lblSHOU,    // 0..9
    lblzjSHOU,  // 0..9
    lblBSHOU,   // 0..9, labels
    Text7,      // 0..9 each, text boxes
    Text8,
    Text9,
    Text10,
    Text11,
    Text12,
    Text13,
    Text14,
    Text15,
    Label2,     // 0..9 each, time labels
    Label3,
    Label4,
    Label5,
    Label6,     // 0 only
};

// The name of an array ("Label1", "Text7", ...).
std::string_view ArrayName(CellArray array);
// True for the text-box arrays Text7..Text15.
bool IsTextBox(CellArray array);

// Windows colour values, 0x00BBGGRR; the top bit set names a system colour by its index.
using OleColour = uint32_t;

class CellSink {
public:
    virtual ~CellSink() = default;

    // Label caption.
    virtual void setCaption(CellArray array, int index, std::string_view text) = 0;
    // Text-box text.
    virtual void setText(CellArray array, int index, std::string_view text) = 0;
    virtual void setForeColour(CellArray array, int index, OleColour colour) = 0;
    virtual void setFontSize(CellArray array, int index, double points) = 0;
    virtual void setVisible(CellArray array, int index, bool visible) = 0;
    // A label's caption as it shows now.
    virtual std::string caption(CellArray array, int index) const = 0;
    // The window's title bar.
    virtual void setWindowCaption(std::string_view text) = 0;
};

}  // namespace duvanto
