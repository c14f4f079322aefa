#pragma once

// What the main window offers the features built beside it (the context menu, recording,
// replay, the companion, the command line) and the feed that fills it: the stock it asks for,
// its Start and Stop, its status cell, and the moments they follow. They reach the window
// through this alone, never a designed widget by name; the window knows none of them, nor the
// feed (the program wires them).
//
// A right click anywhere on the window but in the code box (which keeps its editing menu),
// disabled buttons included, comes as QWidget::customContextMenuRequested in window coordinates.

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class QCompleter;

namespace duvanto {

class StatusCell;

class QuoteWindow : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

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
    // Completion for the code box: the window installs `completer` on it (null removes it).
    // The completer's popup and what a choice does are the caller's; the box stays the
    // designed box.
    virtual void setCodeCompleter(QCompleter* completer) = 0;

    // A refresh has ended: the cells it emptied show empty now (they are held back while it
    // runs).
    virtual void showHeldClears() = 0;

Q_SIGNALS:
    // 获取数据 was clicked: polling is to start.
    void startPressed();
    // 停止 was clicked: polling is to stop (connected first, the feed has stopped when the
    // others hear it).
    void stopPressed();
    // A Label1 cell (a vendor's caption) was clicked.
    void label1Clicked(int index);
    // The window is closing: the session ends with it.
    void closing();
    // The user changed the code box's text by typing (not by setStock).
    void codeEdited(const QString& text);
    // After closing(): the window is gone; its feed ends.
    void closed();
};

}  // namespace duvanto
