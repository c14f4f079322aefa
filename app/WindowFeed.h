#pragma once

// The designed window and the feed of its stock, wired: the window is the feed's cells and
// controls, its buttons and vendor captions drive the feed, its status cell hears the feed's
// outcomes. The window holds no engine and the feed knows no window; this is where the two
// meet. The program makes one; tests and tools that drive the window as the program does make
// one too.

#include <memory>

#include "feed/QuoteFeed.h"
#include "links/BrowserOpener.h"
#include "window/gkMain.h"

namespace duvanto {

class WindowFeed final {
public:
    // `opener` null: the desktop's own browser opener.
    explicit WindowFeed(RefreshSettings settings = {}, BrowserOpener* opener = nullptr);
    ~WindowFeed();
    WindowFeed(const WindowFeed&) = delete;
    WindowFeed& operator=(const WindowFeed&) = delete;

    gkMain& window() { return window_; }
    QuoteFeed& feed() { return feed_; }
    RefreshController& controller() { return feed_.controller(); }

private:
    std::unique_ptr<BrowserOpener> ownOpener_;  // the desktop opener when none was given
    gkMain window_;
    QuoteFeed feed_;  // after the window: its cells and controls
};

}  // namespace duvanto
