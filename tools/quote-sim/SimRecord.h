#pragma once

// The quote service's text for a simulated snapshot, and the truth behind it as JSON.

#include <string>

#include "tools/quote-sim/Market.h"

namespace duvanto::sim {

// `var hq_str_<symbol>="<fields>";` and a line break, UTF-8: 33 fields for Shenzhen, and for
// Shanghai a trailing "," (34 pieces). Absent levels read "0" shares at "0.000".
std::string RecordStatement(const Snapshot& s);

// {"symbol":..,"name":..,"date":..,"time":..,"bid":[level..],"ask":[level..],"taker":..,
// "tracked":..} where a level is {"level":1,"price":"10.090","volume":12300,"count":3,
// "orders":[{"size":500,"arrival":"09:31:02.350"},..]}; sizes in shares, orders front first.
// "taker" is who took liquidity: {"bought":B,"sold":S,"auction":A,"interval_bought":b,
// "interval_sold":s}, the day's shares bought by takers at the asks, sold by takers at the bids
// and traded in the opening call auction, and the shares bought and sold since `previous` (the
// snapshot served before this one; the whole day's when there is none or it is of another day).
// "tracked" is null, or the tracked order's {"side":"bid","price":"10.050","shares":N,
// "ahead":A,"filled":F} (shares in front of it in its queue, and of its own shares filled).
std::string TruthJson(const Snapshot& s, const Snapshot* previous = nullptr);

}  // namespace duvanto::sim
