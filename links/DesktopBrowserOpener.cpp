/*
 * Filters an address down to an absolute web URL and hands it to a replaceable launcher, which by
 * default is the desktop's URL handler.
 */
#include "links/DesktopBrowserOpener.h"

#include <QDesktopServices>
#include <QString>

#include <utility>

namespace duvanto {

std::optional<QUrl> BrowserUrl(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    // A string without a scheme parses as a relative URL, so a bare host name is refused here.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return std::nullopt;
    }
    // QUrl keeps schemes in lower case, so "HTTP://" compares equal here.
    const QString scheme = url.scheme();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
        return std::nullopt;
    }
    return url;
}

DesktopBrowserOpener::DesktopBrowserOpener()
    : launcher_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {}

DesktopBrowserOpener::DesktopBrowserOpener(Launcher launcher) : launcher_(std::move(launcher)) {}

void DesktopBrowserOpener::OpenInBrowser(const std::string& address) {
    // Calling an empty std::function would throw, so an empty launcher makes this do nothing.
    if (const auto url = BrowserUrl(address); url && launcher_) {
        launcher_(*url);
    }
}

}  // namespace duvanto
