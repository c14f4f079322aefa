#include "core/QuotePlausibility.h"

#include "core/QuoteSnapshot.h"

namespace duvanto {

namespace {

// Thousandths as the record writes a price: three decimals.
std::string Price(int64_t thousandths) {
    const bool negative = thousandths < 0;
    const uint64_t v = negative ? 0 - static_cast<uint64_t>(thousandths) : static_cast<uint64_t>(thousandths);
    std::string decimals = std::to_string(v % 1000);
    decimals.insert(0, 3 - decimals.size(), '0');
    return (negative ? "-" : "") + std::to_string(v / 1000) + "." + decimals;
}

constexpr int64_t kFactor = 10;

}  // namespace

std::optional<QuoteDoubt> ImplausibleQuote(const QuoteSnapshot& q) {
    static const char* const kBidNames[] = {"买一价", "买二价", "买三价", "买四价", "买五价"};
    static const char* const kAskNames[] = {"卖一价", "卖二价", "卖三价", "卖四价", "卖五价"};
    std::optional<QuoteDoubt> doubt;
    auto check = [&](const char* name, int64_t price) {
        if (doubt || price == 0)
            return;
        const bool beyond = q.prevClose <= 0 || price < 0 ||
                            // Compared by division: a price near the top of int64 must not overflow.
                            price / kFactor > q.prevClose ||
                            (price / kFactor == q.prevClose && price % kFactor != 0) ||
                            price < q.prevClose / kFactor + (q.prevClose % kFactor != 0 ? 1 : 0);
        if (beyond)
            doubt = QuoteDoubt{name, price, q.prevClose};
    };
    check("最新价", q.last);
    check("今开", q.open);
    check("最高", q.high);
    check("最低", q.low);
    for (int i = 0; i < QuoteSnapshot::kLevels; ++i) {
        check(kBidNames[i], q.bid[static_cast<std::size_t>(i)].price);
        check(kAskNames[i], q.ask[static_cast<std::size_t>(i)].price);
    }
    return doubt;
}

std::string QuoteDoubtText(const QuoteDoubt& d) {
    if (d.prevClose <= 0)
        return d.field + " " + Price(d.value) + "，而昨收为 " + Price(d.prevClose);
    if (d.value < 0)
        return d.field + " " + Price(d.value) + " 为负数";
    if (d.value > d.prevClose)
        return d.field + " " + Price(d.value) + " 超出昨收 " + Price(d.prevClose) + " 的十倍";
    return d.field + " " + Price(d.value) + " 不到昨收 " + Price(d.prevClose) + " 的十分之一";
}

}  // namespace duvanto
