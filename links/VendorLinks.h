#pragma once

// The vendor's built-in addresses, the captions of the two vendor labels and the draw of a
// promotional page. The two settings are fixed when the program is built
// (DUVANTO_VENDOR_HOME_PAGE, DUVANTO_VENDOR_PHONE); nothing reads them at run time.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace duvanto {

// The vendor's home page, http or https, with no trailing "/".
const std::string& VendorHomePage();

// The nine promotional pages: the home page followed by a fixed path and query each.
const std::array<std::string, 9>& PromoPages();

// The contact number shown on Label1(1).
const std::string& VendorPhone();

// Caption of Label1(59): "版本更新请到：" followed by the host of the home page in capitals.
std::string UpdateLabelCaption();

// Caption of Label1(1): "深度定制电话：" followed by the contact number.
std::string PhoneLabelCaption();

// The host part of an absolute address: what follows "scheme://" up to the first "/", "?"
// or "#", without user information and port. An address without "://" gives "".
std::string HostOf(std::string_view address);

// ASCII letters upper-cased; every other byte (UTF-8 sequences included) kept as it is.
std::string AsciiUpper(std::string_view text);

// Picks the index of a promotional page: r is drawn uniformly from [0, 1) and the index is
// the integer part of r * 9, so 0..8 are equally likely.
class PromoDraw final {
public:
    void Seed(uint64_t seed);
    // Seeds from the system clock, as Start does every time.
    void SeedFromClock();
    int Draw();

private:
    std::mt19937_64 generator_{};
};

}  // namespace duvanto
