#pragma once

namespace duvanto {

// The two sides of an order book: the bids (buy orders, 买盘) and the asks (sell orders, 卖盘).
// Everything that names a side of the book, a level or an order, uses this one type.
enum class BookSide { Bid, Ask };

}  // namespace duvanto
