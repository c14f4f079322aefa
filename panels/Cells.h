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
    Label1,     // 0..59: captions and the summary figures (panels/CellNames.h)
    lblJIA,     // 0..10: level prices, and the header of their column in 10
    lblSHOU,    // 0..9: level volumes in lots
    lblzjSHOU,  // 0..9: change of each level's volume since the previous poll, lots
    // Estimated queues, 0..9 each: the order sizes in lots, oldest first, one row per level.
    lblBSHOU,  // bid level 1 (labels)
    Text7,     // bid level 2 (text boxes, like the rest of the rows)
    Text8,     // bid level 3
    Text9,     // bid level 4
    Text10,    // bid level 5
    Text11,    // ask level 2
    Text12,    // ask level 3
    Text13,    // ask level 4
    Text14,    // ask level 5
    Text15,    // ask level 1
    // The times at which the shown orders joined, 0..9 each, for the two best levels per side.
    Label2,  // ask level 1
    Label3,  // bid level 1
    Label4,  // bid level 2
    Label5,  // ask level 2
    Label6,  // 0 only: the version label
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
