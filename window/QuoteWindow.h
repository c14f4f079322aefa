#pragma once

// What the main window offers the features built beside it (the context menu, recording,
// replay, the companion, the command line): the stock it asks for, its Start and Stop, its
// controller and status cell, and the moments they follow. They reach the window through this
// alone, never a designed widget by name; the window knows none of them.
//
// A right click anywhere on the window but in the code box (which keeps its editing menu),
// disabled buttons included, comes as QWidget::customContextMenuRequested in window coordinates.

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

namespace duvanto {

class RefreshController;
class StatusCell;

class QuoteWindow : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual RefreshController& controller() = 0;
    // The label that tells whether the figures are live.
    virtual StatusCell& statusCell() = 0;

    // The stock the next poll asks for, as the code box and the market buttons compose it
    // ("sz002066").
    virtual std::string askedSymbol() const = 0;
    // Selects the market (true: SH) and writes the code into the code box, as the user would;
    // what is not given stays as it is.
    virtual void setStock(std::optional<bool> shanghai, const std::optional<QString>& code) = 0;
    // 获取数据 as clicked: nothing while it is disabled (polling already).
    virtual void pressStart() = 0;

Q_SIGNALS:
    // 停止 was clicked; the controller has stopped.
    void stopPressed();
    // The window is closing: the session ends with it.
    void closing();
};

}  // namespace duvanto
