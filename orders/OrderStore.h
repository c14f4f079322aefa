#pragma once

// The user's resting orders (我的委托) kept in the settings with their estimates, so that a
// restart on the same day goes on from where they stood. Ended orders are not kept. The
// settings file is the user's to edit: every kept order is read back with each field checked.

#include <QSet>
#include <QString>

#include "core/MyOrders.h"
#include "core/QuoteSnapshot.h"

namespace duvanto::orders {

// The settings key of the kept orders.
QString OrdersKey();

// Which kept orders a session has held (stock, day and id of each): a save writes these as they
// stand and leaves every other kept entry exactly as it found it.
using TakenOrders = QSet<QString>;

// Keeps the resting orders of `orders`, merged into what the settings keep: an entry the session
// never held (another stock's, another day's, or this stock's before its first quote brought
// them back) stays as it was; the session's are written as they stand, or dropped when they
// ended (the key is removed when nothing is left). Every order of `orders` joins `taken`.
// `setAside` gets a message for the user when a kept value that is no list had to be moved to
// the .rejected file first.
void SaveOrders(const MyOrders& orders, TakenOrders& taken, QString* setAside = nullptr);

// Takes into `orders` the kept orders of `quote`'s stock and day that it does not hold yet, and
// notes them in `taken`. Another stock's or another day's orders stay kept for it. A kept entry
// that does not read (or a kept value that is no list) is moved to the .rejected file beside the
// settings, and `setAside` gets the message that tells the user, once. False when no list of
// kept orders was there to read (none kept, or refused whole).
bool RestoreOrders(MyOrders& orders, const QuoteSnapshot& quote, TakenOrders& taken,
                   QString* setAside = nullptr);

}  // namespace duvanto::orders
