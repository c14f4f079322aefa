#pragma once

#include <QLabel>
#include <QTimer>

#include <chrono>
#include <functional>

#include "panels/StatusModel.h"

namespace duvanto {

struct RefreshOutcome;

// The window's own label in the band the design leaves empty right of the lower summary rows:
// whether the figures are live and, if not, since when and why. It hears the feed's outcomes
// and polling (the program connects them) and changes nothing the refresh writes. Its text is what screen readers read (no accessible
// name over it); the tooltip has the details. The polling is logged from here, so the log and
// the cell always agree.
class StatusCell final : public QLabel {
    Q_OBJECT

public:
    // Its place, in twips: from left 6600 between the summary rows and the queue rows.
    static constexpr int kLeft = 6600;
    static constexpr int kTop = 600;
    static constexpr int kWidth = 5775;
    static constexpr int kHeight = 540;

    // Quotes whose date and time stay the same `quoteStillAfter` are still.
    StatusCell(std::chrono::milliseconds quoteStillAfter, QWidget* parent);

    StatusModel& model() { return model_; }
    // Tests run time on their own clock; the cell redraws itself when it changes.
    void setClock(std::function<StatusModel::Clock::time_point()> clock);
    // Shows the model's view as of now (a replay or recording calls it after changing the
    // model's override or notice).
    void refresh();

    static QColor ToneColour(StatusTone tone);

    // What each refresh came to, and Start and Stop.
    void onOutcome(const RefreshOutcome& outcome);
    void onPolling(bool polling);

private:
    StatusModel model_;
    std::function<StatusModel::Clock::time_point()> clock_;
    QTimer ticker_;  // ages the text while polling
};

}  // namespace duvanto
