#pragma once

#include <cstdint>

namespace duvanto {

// A board lot (一手) on the Shanghai and Shenzhen exchanges: 100 shares. Orders to buy are in
// whole lots, so a queue's and an interval's volumes are whole lots whenever no odd shares of a
// sale are among them.
inline constexpr int64_t kLot = 100;

}  // namespace duvanto
