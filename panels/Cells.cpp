#include "panels/Cells.h"

namespace duvanto {

std::string_view ArrayName(CellArray array) {
    switch (array) {
        case CellArray::Label1: return "Label1";
        case CellArray::lblJIA: return "lblJIA";
        case CellArray::lblSHOU: return "lblSHOU";
        case CellArray::lblzjSHOU: return "lblzjSHOU";
        case CellArray::lblBSHOU: return "lblBSHOU";
        case CellArray::Text7: return "Text7";
        case CellArray::Text8: return "Text8";
        case CellArray::Text9: return "Text9";
        case CellArray::Text10: return "Text10";
        case CellArray::Text11: return "Text11";
        case CellArray::Text12: return "Text12";
        case CellArray::Text13: return "Text13";
        case CellArray::Text14: return "Text14";
        case CellArray::Text15: return "Text15";
        case CellArray::Label2: return "Label2";
        case CellArray::Label3: return "Label3";
        case CellArray::Label4: return "Label4";
        case CellArray::Label5: return "Label5";
        case CellArray::Label6: return "Label6";
    }
    return "?";
}

bool IsTextBox(CellArray array) {
    return array >= CellArray::Text7 && array <= CellArray::Text15;
}

}  // namespace duvanto
