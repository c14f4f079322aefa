#pragma once

// The queue view's picture of the book: for each of the ten levels, its price, its volume and
// the estimated orders queued at it, oldest first. Built by an estimator adapter, so the view
// does not care which estimate it shows.

#include <array>
#include <string>
#include <vector>

#include "panels/QuoteSession.h"

namespace duvanto::review {

struct QueuedOrder {
    double shares = 0;
    std::string joined;   // quote time at which it joined, as the record gave it
    bool madeUp = false;  // not seen to join: part of a queue made up from a volume
};

// One of the user's own orders (我的委托) in its price's queue: drawn where its place is.
struct MyOrderMark {
    int id = 0;
    double ahead = 0;  // shares estimated before it
    bool aheadKnown = false;
    double remaining = 0;  // its own shares still resting
    std::string text;      // 前方 N 手 · 已成交 M 手 · 约 … 后排到最前
};

struct QueueLevel {
    double price = 0;
    double volume = 0;                // shares resting at the price, as quoted
    bool estimated = false;           // an estimate tracks this price
    std::vector<QueuedOrder> orders;  // front (oldest) first; at most kMaxShownOrders
    int orderCount = 0;               // all the orders the estimate holds at the price
    bool panelEstimated = false;      // the queue panel tracks this price
    int panelCount = 0;               // the queue panel's order count, for comparison
    std::vector<MyOrderMark> mine{};  // the user's orders resting at the price
};

// More bars than a row can hold are never drawn; the count tells the rest.
inline constexpr int kMaxShownOrders = 200;

struct QueueEstimate {
    std::array<QueueLevel, 5> bid;  // level 1 (best) first
    std::array<QueueLevel, 5> ask;
};

// The estimate the window's queue panel shows: each level's slot found as the panel
// finds it (the first slot tracking the level's price), its size and time queues read front
// to back. Reads the queues without changing them.
QueueEstimate PanelQueueEstimate(const QuoteSession& session);

// The trade-aware estimate of the session (which reads the trades between two quotes as well
// as the volume changes), with the queue panel's count beside each level. It does not know
// when an order joined: its orders carry no time.
QueueEstimate TradeAwareQueueEstimate(const QuoteSession& session);

// The estimate the queue view shows. One place to change when another estimator serves.
inline QueueEstimate ShownQueueEstimate(const QuoteSession& session) {
    return TradeAwareQueueEstimate(session);
}

}  // namespace duvanto::review
