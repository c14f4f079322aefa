#pragma once

// The user's resting orders (我的委托) kept in the settings with their estimates, so that a
// restart on the same day goes on from where they stood. Ended orders are not kept. The
// settings file is the user's to edit: every kept order is read back with each field checked.

#include <QString>

#include "core/MyOrders.h"
#include "core/QuoteSnapshot.h"

namespace duvanto::orders {

// The settings key of the kept orders.
QString OrdersKey();

// Keeps the resting orders of `orders` (the key is removed when none rests).
void SaveOrders(const MyOrders& orders);

// Takes into `orders` the kept orders of `quote`'s stock and day that it does not hold yet.
// Another stock's or another day's orders stay kept for it. False when no list of kept orders
// was there to read (none kept, or refused whole).
bool RestoreOrders(MyOrders& orders, const QuoteSnapshot& quote);

}  // namespace duvanto::orders
