#pragma once

// What the refresh controller reads and sets on the window's input controls.

#include <string>

namespace duvanto {

class InputControls {
public:
    virtual ~InputControls() = default;

    // Text3(0), as typed (untrimmed).
    virtual std::string stockCode() const = 0;
    // Option1(0) "SH" selected; otherwise Option1(1) "SZ" is.
    virtual bool shanghaiSelected() const = 0;
    // Check1 "十档数据" ticked.
    virtual bool tenLevelsTicked() const = 0;
    // Command1 "获取数据".
    virtual void setStartEnabled(bool enabled) = 0;
};

}  // namespace duvanto
