#pragma once

#include <string>
#include <string_view>

#include "panels/Cells.h"

namespace duvanto::testing {

// A CellSink that drops everything: for measuring the refresh logic without a window.
class NullCells final : public CellSink {
public:
    void setCaption(CellArray, int, std::string_view) override {}
    void setText(CellArray, int, std::string_view) override {}
    void setForeColour(CellArray, int, OleColour) override {}
    void setFontSize(CellArray, int, double) override {}
    void setVisible(CellArray, int, bool) override {}
    std::string caption(CellArray, int) const override { return {}; }
    void setWindowCaption(std::string_view) override {}
};

}  // namespace duvanto::testing
