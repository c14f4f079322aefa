#pragma once

// A feed of quotes: the refresh controller that polls one stock (over the network, or from a
// poll source such as a replay), renders every answer into a cell sink and publishes each
// completed refresh as one typed result (RefreshController::quoteShown). Its session lives as
// long as the feed. A feed needs no window: the cells and the controls it is given are
// interfaces, the designed window's or any other's. The program owns its feeds and wires each
// to what shows it.

#include <QObject>

#include "feed/RefreshController.h"

namespace duvanto {

class QuoteFeed final : public QObject {
    Q_OBJECT

public:
    // `cells`, `controls` and `opener` outlive the feed. The session is loaded at once (the
    // queues made, the level fonts set on `cells`).
    QuoteFeed(CellSink& cells, InputControls& controls, BrowserOpener& opener,
              RefreshSettings settings = {}, QObject* parent = nullptr);
    ~QuoteFeed() override;
    QuoteFeed(const QuoteFeed&) = delete;
    QuoteFeed& operator=(const QuoteFeed&) = delete;

    RefreshController& controller() { return controller_; }
    const RefreshController& controller() const { return controller_; }

    // Polling ends and a request in flight is dropped; the session is unloaded. Once: the feed
    // polls no more.
    void close();

private:
    RefreshController controller_;
    bool closed_ = false;
};

}  // namespace duvanto
