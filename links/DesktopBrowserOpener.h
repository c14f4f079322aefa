#pragma once

#include <QUrl>

#include <functional>
#include <optional>
#include <string>

#include "links/BrowserOpener.h"

namespace duvanto {

// The address as a URL the desktop may open: parsed in strict mode, valid, scheme http or
// https, with a host. Anything else gives nothing.
std::optional<QUrl> BrowserUrl(const std::string& address);

// Opens http and https addresses with the desktop's own URL handler; never through a shell.
// Does not wait and ignores the outcome; any other address is dropped silently.
class DesktopBrowserOpener final : public BrowserOpener {
public:
    using Launcher = std::function<void(const QUrl&)>;

    // Launches with QDesktopServices::openUrl.
    DesktopBrowserOpener();
    // Tests pass a launcher that records instead of starting a browser.
    explicit DesktopBrowserOpener(Launcher launcher);

    void OpenInBrowser(const std::string& address) override;

private:
    Launcher launcher_;
};

}  // namespace duvanto
