#include "feed/QuoteFeed.h"

namespace duvanto {

QuoteFeed::QuoteFeed(CellSink& cells, InputControls& controls, BrowserOpener& opener,
                     RefreshSettings settings, QObject* parent)
    : QObject(parent), controller_(cells, controls, opener, std::move(settings)) {
    setObjectName(QStringLiteral("quoteFeed"));
    controller_.Load();
}

QuoteFeed::~QuoteFeed() {
    close();
}

void QuoteFeed::close() {
    if (closed_)
        return;
    closed_ = true;
    controller_.Unload();
}

}  // namespace duvanto
