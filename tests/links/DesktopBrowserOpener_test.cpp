#include "links/DesktopBrowserOpener.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include "links/VendorLinks.h"

namespace duvanto {
namespace {

TEST(BrowserUrl, AcceptsHttpAndHttpsAddresses) {
    const char* accepted[] = {
        "http://www.duvanto.example",
        "https://www.duvanto.example/info.asp?id=1681",
        "HTTP://WWW.DUVANTO.EXAMPLE/qelmo/main/News.asp?id=3072",
        "http://127.0.0.1:8080/x?a=1&b=2",
    };
    for (const char* address : accepted) {
        SCOPED_TRACE(address);
        const auto url = BrowserUrl(address);
        ASSERT_TRUE(url.has_value());
        EXPECT_TRUE(url->scheme() == QStringLiteral("http") ||
                    url->scheme() == QStringLiteral("https"));
    }
}

TEST(BrowserUrl, KeepsTheQueryOfAnAddressWhole) {
    // An "&" in an address is part of its query, never a second command.
    const auto url = BrowserUrl("http://www.duvanto.example/info.asp?id=1&calc");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->host(), QStringLiteral("www.duvanto.example"));
    EXPECT_EQ(url->query(), QStringLiteral("id=1&calc"));
}

TEST(BrowserUrl, RejectsOtherSchemesAndMalformedAddresses) {
    const char* rejected[] = {
        "",
        "www.duvanto.example",
        "/info.asp?id=1681",
        "file:///etc/passwd",
        "ftp://www.duvanto.example/",
        "javascript:alert(1)",
        "mailto:sales@duvanto.example",
        "cmd.exe /c start http://www.duvanto.example",
        "http:info.asp",
        "http://",
        "http:///path-without-host",
        "http://www.duvanto.example/a b",
        "http://www.duvanto.example/%zz",
        "http://www.duvanto.example:99999/",
        "http://exa mple.com/",
    };
    for (const char* address : rejected) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(BrowserUrl(address).has_value());
    }
}

TEST(DesktopBrowserOpener, LaunchesOnlyValidAddressesOnce) {
    std::vector<QUrl> launched;
    DesktopBrowserOpener opener([&](const QUrl& url) { launched.push_back(url); });
    BrowserOpener& asInterface = opener;

    asInterface.OpenInBrowser("ftp://www.duvanto.example/");
    asInterface.OpenInBrowser("not an address");
    EXPECT_TRUE(launched.empty());

    asInterface.OpenInBrowser(PromoPages()[6]);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].toString().toStdString(), PromoPages()[6]);
}

TEST(DesktopBrowserOpener, VendorAddressesAreOpenable) {
    EXPECT_TRUE(BrowserUrl(VendorHomePage()).has_value());
    for (const auto& page : PromoPages()) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(BrowserUrl(page).has_value());
    }
}

}  // namespace
}  // namespace duvanto
