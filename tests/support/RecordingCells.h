#pragma once

// A CellSink that records every operation, in order, as one line of text, and remembers the
// captions it was given so that caption() reads them back like the real window does.

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "panels/Cells.h"

namespace duvanto::testing {

class RecordingCells final : public CellSink {
public:
    // Lines look like: "caption Label1(55) 10.50", "text Text7(0) 5",
    // "colour lblJIA(0) 0x0000FF", "font lblSHOU(3) 11", "visible Text8(2) 1",
    // "window <caption>". caption() reads are not recorded.
    std::vector<std::string> ops;

    // Captions as they stand; a cell never written reads as its preset caption, else "".
    std::map<std::pair<CellArray, int>, std::string> captions;
    std::map<std::pair<CellArray, int>, OleColour> colours;
    std::map<std::pair<CellArray, int>, bool> visible;
    std::string windowCaption;

    void preset(CellArray array, int index, std::string text) {
        captions[{array, index}] = std::move(text);
    }

    void setCaption(CellArray array, int index, std::string_view text) override {
        ops.push_back("caption " + name(array, index) + " " + std::string(text));
        captions[{array, index}] = std::string(text);
    }
    void setText(CellArray array, int index, std::string_view text) override {
        ops.push_back("text " + name(array, index) + " " + std::string(text));
        captions[{array, index}] = std::string(text);
    }
    void setForeColour(CellArray array, int index, OleColour colour) override {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%06X", static_cast<unsigned>(colour));
        ops.push_back("colour " + name(array, index) + " " + hex);
        colours[{array, index}] = colour;
    }
    void setFontSize(CellArray array, int index, double points) override {
        char size[32];
        std::snprintf(size, sizeof size, "%g", points);
        ops.push_back("font " + name(array, index) + " " + size);
    }
    void setVisible(CellArray array, int index, bool shown) override {
        ops.push_back("visible " + name(array, index) + (shown ? " 1" : " 0"));
        visible[{array, index}] = shown;
    }
    std::string caption(CellArray array, int index) const override {
        auto it = captions.find({array, index});
        return it == captions.end() ? std::string() : it->second;
    }
    void setWindowCaption(std::string_view text) override {
        ops.push_back("window " + std::string(text));
        windowCaption = std::string(text);
    }

    static std::string name(CellArray array, int index) {
        return std::string(ArrayName(array)) + "(" + std::to_string(index) + ")";
    }
};

}  // namespace duvanto::testing
