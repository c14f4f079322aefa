/*
 * Builds the vendor's page addresses and label captions from two build-time macros, and draws
 * random numbers in the index range of the promo pages. The strings are function-local statics,
 * built on first use and then shared by reference.
 */
#include "links/VendorLinks.h"

#include <algorithm>
#include <chrono>

#ifndef DUVANTO_VENDOR_HOME_PAGE
#error "DUVANTO_VENDOR_HOME_PAGE must be set by the build"
#endif
#ifndef DUVANTO_VENDOR_PHONE
#error "DUVANTO_VENDOR_PHONE must be set by the build"
#endif

namespace duvanto {

namespace {

// Each path starts with a slash because it is appended directly to the home page.
constexpr std::array<std::string_view, 9> kPromoPaths = {
    "/info.asp?id=1681",
    "/info.asp?id=1682",
    "/info.asp?id=1683",
    "/info.asp?id=1680",
    "/info.asp?id=1698",
    "/info.asp?id=1695",
    "/qelmo/main/News.asp?id=3072",
    "/qelmo/main/News.asp?id=3067",
    "/qelmo/main/News.asp?id=3047",
};

}  // namespace

const std::string& VendorHomePage() {
    static const std::string page = DUVANTO_VENDOR_HOME_PAGE;
    return page;
}

const std::array<std::string, 9>& PromoPages() {
    // Calling VendorHomePage here ensures that its string exists before the pages are joined,
    // whatever the order of first use.
    static const std::array<std::string, 9> pages = [] {
        std::array<std::string, 9> result;
        for (std::size_t i = 0; i < result.size(); ++i) {
            result[i] = VendorHomePage() + std::string(kPromoPaths[i]);
        }
        return result;
    }();
    return pages;
}

const std::string& VendorPhone() {
    static const std::string phone = DUVANTO_VENDOR_PHONE;
    return phone;
}

std::string UpdateLabelCaption() {
    return "版本更新请到：" + AsciiUpper(HostOf(VendorHomePage()));
}

std::string PhoneLabelCaption() {
    return "深度定制电话：" + VendorPhone();
}

std::string HostOf(std::string_view address) {
    const auto schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos) {
        return {};
    }
    std::string_view authority = address.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[')) {
        // An IPv6 literal keeps its brackets; a port may follow the closing one.
        const auto close = authority.find(']');
        // Without a closing bracket, npos as the count keeps the whole remainder.
        return std::string(
            authority.substr(0, close == std::string_view::npos ? close : close + 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

// Bytes outside a to z stay as they are, so UTF-8 multi-byte characters survive, independent of
// locale.
std::string AsciiUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

// The same seed repeats the same sequence of draws.
void PromoDraw::Seed(uint64_t seed) {
    generator_.seed(seed);
}

void PromoDraw::SeedFromClock() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    Seed(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

int PromoDraw::Draw() {
    // 53 random bits scaled by 2^-53 give a double strictly below 1, which
    // std::uniform_real_distribution does not promise on every library.
    const double r = static_cast<double>(generator_() >> 11) * 0x1.0p-53;
    // Truncation splits the range into nine equal parts: r = 0.5 gives 4.5 and so 4. The cap holds
    // the result to the last index, 8.
    return std::min(static_cast<int>(r * 9.0), 8);
}

}  // namespace duvanto
