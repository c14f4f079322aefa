#include "tools/estimate/Estimate.h"

#include <QByteArray>

#include <cmath>
#include <fstream>
#include <iterator>
#include <ostream>

#include <nlohmann/json.hpp>

#include "core/Convert.h"
#include "core/Lot.h"
#include "core/MyOrders.h"
#include "core/OuterInnerVolume.h"
#include "core/QuoteFieldNames.h"
#include "core/QuoteParser.h"
#include "core/QuotePlausibility.h"
#include "core/QuoteSnapshot.h"
#include "core/CheckedFile.h"
#include "core/PrintableText.h"
#include "core/RecordFile.h"
#include "core/RuntimeError.h"
#include "core/Value.h"
#include "tests/support/NullCells.h"
#include "tools/quote-sim/SimRecord.h"
#include "exchange/QuoteBody.h"
#include "panels/QuoteSession.h"

namespace duvanto::estimate {
namespace {

using Json = nlohmann::ordered_json;

// The size queue that the queue panel shows for `price`: the first slot tracking it, compared
// in single precision as the panel does; null when none does.
Json SpecifiedQueue(const SideQueues& side, float price) {
    const int j = TrackingSlot(side, price);
    if (j == 0)
        return nullptr;
    const FIFOStack& sizes = *side.Queues[static_cast<std::size_t>(j)];
    Json out = Json::array();
    for (int16_t k = 1; k <= sizes.Count(); ++k)
        out.push_back(std::llround(ValueToDouble(sizes.Item(k))));
    return out;
}

// One column of the trade-aware queue at a level, order for order, front first; null where no
// queue tracks it. `item` reads one order of the run.
template <typename Item>
Json TradeAwareColumn(const TradeAwareEstimator& estimator, BookSide side, int level, Item item) {
    const OrderRun* run = estimator.queueAt(side, level);
    if (!run)
        return nullptr;
    Json out = Json::array();
    for (int k = 0; k < run->count(); ++k) out.push_back(item(*run, k));
    return out;
}

// Volume text of a level as whole shares, or null when it is not a number.
Json Shares(std::string_view text) {
    try {
        return std::llround(ValueToDouble(Value(text)));
    } catch (const RuntimeError&) {
        return nullptr;
    }
}

// The five levels of one side of `fields` (volume field first, then price), with both queues.
Json Side(const QuoteFields& fields, std::size_t first, const SideQueues& queues,
          const TradeAwareEstimator& estimator, BookSide side) {
    Json out = Json::array();
    for (int level = 1; level <= 5; ++level) {
        const std::size_t v = first + 2 * static_cast<std::size_t>(level - 1);
        const std::string_view priceText = fields[v + 1];
        Json specified = nullptr;
        try {
            specified = SpecifiedQueue(queues, ToSingle(priceText));
        } catch (const RuntimeError&) {
        }
        Json sizes = TradeAwareColumn(estimator, side, level,
                                      [](const OrderRun& run, int k) { return run.at(k); });
        // Whether the estimate made each order up (the queue was never seen joining, and its
        // sizes are the usual ones learnt) rather than saw it.
        Json madeUp = TradeAwareColumn(estimator, side, level,
                                       [](const OrderRun& run, int k) { return run.madeUp(k); });
        out.push_back({{"level", level},
                       {"price", priceText},
                       {"volume", Shares(fields[v])},
                       {"specified", std::move(specified)},
                       {"trade_aware", std::move(sizes)},
                       {"made_up", std::move(madeUp)}});
    }
    return out;
}

// One line in the tool's own spacing: ", " between items and ": " after a key. The library
// writes every string (escaped, a text that is not UTF-8 replaced) and every number.
void WriteSpaced(const Json& value, std::string& out) {
    const auto scalar = [&out](const Json& v) {
        out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    if (value.is_object()) {
        out += '{';
        const char* gap = "";
        for (const auto& [key, item] : value.items()) {
            out += gap;
            scalar(Json(key));
            out += ": ";
            WriteSpaced(item, out);
            gap = ", ";
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        const char* gap = "";
        for (const Json& item : value) {
            out += gap;
            WriteSpaced(item, out);
            gap = ", ";
        }
        out += ']';
    } else {
        scalar(value);
    }
}

// A whole number of plain digits in [1, limit].
std::optional<long long> PositiveWhole(std::string_view text, long long limit) {
    // Twelve digits are at most 999999999999, so the sum below cannot overflow before the limit is
    // checked.
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        // Signs, spaces and decimal points are refused too, so "1.5" and "-1" give no value.
        if (c < '0' || c > '9')
            return std::nullopt;
        // "42" goes 0, 4, then 4 * 10 + 2 = 42. Leading zeros do no harm: "007" gives 7.
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > limit)
        return std::nullopt;
    return value;
}

}  // namespace

// Checks the parts from left to right and stops at the first bad one, so `error` names a single
// fault. On success `error` is left untouched.
std::optional<MyOrderOption> ParseMyOrder(std::string_view text, std::string& error) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t colon = text.find(':', at);
        // After the last colon the length is npos, which takes the rest of the text. Empty parts
        // are kept, so "bid::5:1" still counts as four.
        parts.push_back(text.substr(at, colon == std::string_view::npos ? colon : colon - at));
        if (colon == std::string_view::npos)
            break;
        at = colon + 1;
    }
    const std::string shown = "--my-order " + std::string(text);
    if (parts.size() != 4) {
        error = shown + ": expected SIDE:PRICE:LOTS:POLL";
        return std::nullopt;
    }
    MyOrderOption o;
    if (parts[0] == "bid") {
        o.side = BookSide::Bid;
    } else if (parts[0] == "ask") {
        o.side = BookSide::Ask;
    } else {
        error = shown + ": SIDE must be bid or ask";
        return std::nullopt;
    }
    const std::optional<int64_t> price = ReadThousandths(parts[1]);
    // The bound is in thousandths as well: 100000000 stands for a price of 100000, while 10.00
    // reads as 10000.
    if (!price || *price <= 0 || *price > 100'000'000) {
        error = shown + ": PRICE must be a price above 0 as the record writes it";
        return std::nullopt;
    }
    o.price = *price;
    // Bounds far beyond any order or session: the lots of a whole day's volume, a day of polls
    // many times over.
    const std::optional<long long> lots = PositiveWhole(parts[2], 100'000'000);
    if (!lots) {
        error = shown + ": LOTS must be a whole number of lots from 1 to 100000000";
        return std::nullopt;
    }
    // Still lots, not shares: WriteEstimates multiplies by 100 when it places the order. The
    // largest value allowed gives 10000000000 shares, which fits in int64_t.
    o.lots = *lots;
    const std::optional<long long> poll = PositiveWhole(parts[3], 1'000'000'000);
    if (!poll) {
        error = shown + ": POLL must be the number of an answer, from 1";
        return std::nullopt;
    }
    o.poll = *poll;
    return o;
}

AnswerFile::~AnswerFile() {
    if (text_) std::fclose(text_);
}

int AnswerFile::readLine(std::string& line) {
    line.clear();
    for (int c; (c = std::getc(text_)) != EOF;) {
        if (c == '\n') return 1;
        if (line.size() >= kMaxLineBytes) return -1;
        line.push_back(static_cast<char>(c));
    }
    return line.empty() ? 0 : 1;
}

bool AnswerFile::open(const std::string& path, std::string& error) {
    const std::string shown = PrintableText(path);
    CheckedFile opened = OpenForReading(path);
    if (!opened) {
        error = shown + ": cannot be read (" + OpenFaultText(opened.fault, opened.detail) + ")";
        return false;
    }
    char head[32] = {};
    const std::string_view magic = kRecordMagic;
    const std::size_t got = std::fread(head, 1, magic.size(), opened.file);
    recording_ = got >= magic.size() - 1 &&
                 std::string_view(head, magic.size() - 1) == magic.substr(0, magic.size() - 1);
    if (recording_) {
        std::fclose(opened.file);
        // The first pass reads the header lines alone: a day costs them, whatever its bodies.
        const RecordSummary summary = SummariseRecord(path);
        if (!summary.ok) {
            error = PrintableText(summary.error);
            return false;
        }
        if (!summary.endNote.empty()) {
            error = shown + ": " + summary.endNote;
            return false;
        }
        if (summary.answers == 0) {
            error = shown + ": holds no answers";
            return false;
        }
        if (summary.damaged > 0) {
            note_ = shown + ": passed over " + std::to_string(summary.damaged) +
                    " damaged stretch" + (summary.damaged == 1 ? "" : "es") + " (" +
                    std::to_string(summary.damagedBytes) + " bytes; first: " + summary.damageNote +
                    "), " + std::to_string(summary.answers) + " whole answers read";
        }
        if (!reader_.open(path)) {
            error = PrintableText(reader_.error());
            return false;
        }
        return true;
    }
    text_ = opened.file;
    long long answers = 0;
    long long number = 0;
    std::rewind(text_);
    for (int r; (r = readLine(line_)) != 0;) {
        ++number;
        if (r < 0) {
            error = shown + ": line " + std::to_string(number) + " is longer than " +
                    std::to_string(kMaxLineBytes) + " bytes";
            return false;
        }
        if (!IsUtf8(QByteArray::fromRawData(line_.data(), static_cast<qsizetype>(line_.size())))) {
            error = shown + ": neither a duvanto-record file nor UTF-8 text (line " +
                    std::to_string(number) + ")";
            return false;
        }
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        if (!line_.empty() && line_.front() != '#') ++answers;
    }
    if (std::ferror(text_)) {
        error = shown + ": cannot be read";
        return false;
    }
    if (answers == 0) {
        error = shown + ": holds no answers";
        return false;
    }
    std::rewind(text_);
    return true;
}

bool AnswerFile::next(Answer& out) {
    if (recording_) {
        if (!reader_.next(recorded_)) return false;
        out.oversize = recorded_.oversize;
        const QByteArray body(recorded_.body.data(), static_cast<qsizetype>(recorded_.body.size()));
        out.text = out.oversize ? std::string()
                                : DecodeQuoteBody(body, QByteArray::fromStdString(recorded_.contentType));
        return true;
    }
    if (!text_) return false;
    for (int r; (r = readLine(line_)) > 0;) {
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        if (line_.empty() || line_.front() == '#') continue;
        out.text = line_ + "\n";
        out.oversize = false;
        return true;
    }
    return false;
}

void WriteEstimates(AnswerFile& answers, std::ostream& out,
                    const std::optional<MyOrderOption>& order) {
    OuterInnerVolume volume;
    MyOrders orders;
    QuoteSnapshot snapshot;
    std::optional<int> orderId;
    testing::NullCells cells;
    QuoteSession session;
    session.Load(cells);
    // The record of the last completed refresh: what the levels stand at after a failed one.
    std::optional<QuoteFields> shown;
    long long poll = 0;
    std::string text;  // one line, its storage reused
    AnswerFile::Answer next;
    while (answers.next(next)) {
        const std::string& answer = next.text;
        ++poll;
        bool ok = false;
        Json time = nullptr;
        // An answer over the exchange's bound fails the poll in the window: no refresh runs.
        if (!next.oversize) {
            try {
                const std::optional<QuoteFields> fields = ParseQuote(answer);
                if (fields && fields->size() > Field::Time)
                    time = QuoteTime(*fields);
                ok = session.processResponse(answer, cells);
                if (ok)
                    shown = fields;
                // A quote no market can send is shown but builds nothing, as in the window.
                if (ok && fields && FillSnapshot(*fields, {}, snapshot) &&
                    !ImplausibleQuote(snapshot)) {
                    volume.update(snapshot);
                    orders.update(snapshot);
                }
            } catch (const RuntimeError&) {
                // The refresh's error exit: the state stays as the steps left it.
                ok = false;
            }
        }
        Json line = {{"poll", poll}, {"ok", ok}, {"time", std::move(time)}};
        if (shown && shown->size() > Field::AskPrice(5)) {
            line["bid"] = Side(*shown, Field::BidVolume(1), session.bid, session.tradeAware(),
                               BookSide::Bid);
            line["ask"] = Side(*shown, Field::AskVolume(1), session.ask, session.tradeAware(),
                               BookSide::Ask);
        } else {
            line["bid"] = Json::array();
            line["ask"] = Json::array();
        }
        line["active_buy"] = volume.activeBuy();
        line["active_sell"] = volume.activeSell();
        if (orderId) {
            const MyOrder& o = *orders.find(*orderId);
            const bool known = o.aheadKnown || o.state != OrderState::Resting;
            line["my_order"] = {{"ahead", known ? Json(o.aheadShares()) : Json(nullptr)},
                                {"filled", o.filled}};
        }
        text.clear();
        WriteSpaced(line, text);
        out << text << '\n';
        if (order && poll == order->poll)
            orderId = orders.place({order->side, order->price, order->lots * kLot, true});
    }
    session.Unload();
}

}  // namespace duvanto::estimate
