#include "app/WindowFeed.h"

#include "links/DesktopBrowserOpener.h"
#include "window/StatusCell.h"

namespace duvanto {

WindowFeed::WindowFeed(RefreshSettings settings, BrowserOpener* opener)
    : ownOpener_(opener ? nullptr : std::make_unique<DesktopBrowserOpener>()),
      window_(settings.quoteStillAfter),
      feed_(window_, window_, opener ? *opener : *ownOpener_, std::move(settings)) {
    RefreshController& controller = feed_.controller();
    StatusCell& status = window_.statusCell();
    // Before anything else hears of the feed: the status cell tells each outcome first, and a
    // refresh's texts are all on its cells before anyone hears it ended.
    QObject::connect(&controller, &RefreshController::refreshOutcome, &status,
                     &StatusCell::onOutcome);
    QObject::connect(&controller, &RefreshController::pollingChanged, &status,
                     &StatusCell::onPolling);
    QObject::connect(&controller, &RefreshController::refreshEnded, &window_,
                     &QuoteWindow::showHeldClears);
    QObject::connect(&window_, &QuoteWindow::startPressed, &controller,
                     &RefreshController::start);
    // First: whoever hears 停止 after it finds the polling stopped.
    QObject::connect(&window_, &QuoteWindow::stopPressed, &controller, &RefreshController::stop);
    QObject::connect(&window_, &QuoteWindow::label1Clicked, &controller,
                     &RefreshController::label1Click);
    // After everyone who hears the window close: the session ends last.
    QObject::connect(&window_, &QuoteWindow::closed, &feed_, &QuoteFeed::close);
}

WindowFeed::~WindowFeed() = default;

}  // namespace duvanto
