// Whole refreshes against the recording window: parse, quote panel, level changes, both sides of
// the estimator and the queue panel, on a sequence of responses taken from the input, so that the
// book, the slots, their queues and the Label1(53) volume carry over as they do in use.
//
// Input: lines. A line is either a response as sent, or "@" followed by edit bytes that derive
// the next record from the last record that had every field: pairs (what, by) move a book
// volume or price, the trade price, the volume, the previous close or the time, swap two bid
// levels or empty a level. Long evolving books (full queues, prices coming and going) are then
// a few bytes per refresh.
//
// Properties: only our runtime error ends a refresh; after every refresh, failed or not, the size
// and time queues of each slot hold the same number of entries, sizes are numbers and times are
// quote times seen so far; after a refresh that completes, the flags are clear, the book is the
// previous book, each queue row's count shows its slot's count, and a side with five different
// nonzero prices, started from distinct slots and clear flags, tracks exactly those prices.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Convert.h"
#include "core/QuoteParser.h"
#include "core/RuntimeError.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/RecordingCells.h"
#include "panels/QuoteSession.h"

namespace {

using duvanto::CellArray;
using duvanto::FIFOStack;
using duvanto::SideQueues;
using duvanto::Value;
using duvanto::fuzz::Check;

constexpr std::size_t kMaxRefreshes = 600;

const std::vector<std::string> kFirstRecord = {
    "瑞泰科技",    "10.20", "10.15", "10.31",      "10.40",    "10.10", "10.30", "10.31", "1234500",
    "12734567.89", "1000",  "10.30", "2000",       "10.29",    "3000",  "10.28", "4000",  "10.27",
    "5000",        "10.26", "1500",  "10.31",      "2500",     "10.32", "3500",  "10.33", "4500",
    "10.34",       "5500",  "10.35", "2026-12-22", "14:03:12", "00"};

// Derives records from the last one that had every field.
class RecordGenerator final {
public:
    void adopt(const std::vector<std::string>& fields) {
        if (fields.size() >= 32) {
            fields_ = fields;
        }
    }

    std::string next(std::string_view edits) {
        for (std::size_t i = 0; i + 1 < edits.size(); i += 2) {
            apply(static_cast<unsigned char>(edits[i]), static_cast<unsigned char>(edits[i + 1]));
        }
        shiftTime(3);
        std::string body = "var hq_str_sz002066=\"";
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            body += (i ? "," : "") + fields_[i];
        }
        return body + "\";";
    }

private:
    // A field's number as the generator reads it: whatever a literal line put there, clamped
    // to a range where the edits below cannot overflow (not a number reads as 0).
    static double Number(const std::string& text) {
        const double v = std::strtod(text.c_str(), nullptr);
        return std::isfinite(v) ? std::clamp(v, -1e12, 1e12) : 0.0;
    }
    static long long Cents(const std::string& text) { return std::llround(Number(text) * 100.0); }
    static std::string Price(long long cents) {
        char out[32];
        std::snprintf(out, sizeof out, "%s%lld.%02lld", cents < 0 ? "-" : "",
                      std::llabs(cents) / 100, std::llabs(cents) % 100);
        return out;
    }
    void addCents(std::size_t field, int delta) {
        fields_[field] = Price(Cents(fields_[field]) + delta);
    }
    void addShares(std::size_t field, long long delta) {
        fields_[field] = std::to_string(std::llround(Number(fields_[field])) + delta);
    }
    void shiftTime(int seconds) {
        second_ = (second_ + seconds) % 86400;
        char out[16];
        std::snprintf(out, sizeof out, "%02d:%02d:%02d", second_ / 3600, second_ / 60 % 60,
                      second_ % 60);
        fields_[31] = out;
    }
    void apply(unsigned what, unsigned by) {
        const int signedBy = static_cast<int8_t>(by);
        const unsigned op = what % 26;
        if (op < 20) {
            const std::size_t field = 10 + op;
            if (field % 2 == 0) {
                addShares(field, signedBy * 100LL);  // a level's volume, in lots
            } else {
                addCents(field, signedBy);  // a level's price, in ticks
            }
            return;
        }
        switch (op) {
            case 20:
                addCents(3, signedBy);
                break;
            case 21:
                addShares(8, signedBy * 100LL);
                break;
            case 22:
                shiftTime(static_cast<int>(by));
                break;
            case 23:
                addCents(2, signedBy);
                break;
            case 24: {
                // Bid level k and k + 1 trade places: a price moves to another level.
                const std::size_t k = 10 + 2 * (by % 4);
                std::swap(fields_[k], fields_[k + 2]);
                std::swap(fields_[k + 1], fields_[k + 3]);
                break;
            }
            default: {
                // An empty level of a thin book: price and volume 0.
                const std::size_t k = 10 + 2 * (by % 10);
                fields_[k] = "0";
                fields_[k + 1] = "0.000";
                break;
            }
        }
    }

    std::vector<std::string> fields_ = kFirstRecord;
    int second_ = 14 * 3600 + 3 * 60 + 12;
};

bool FlagsClear(const SideQueues& side) {
    for (int i = 1; i <= 5; ++i) {
        if (side.LevelMatched[i] != 0 || side.SlotMatched[i] != 0) {
            return false;
        }
    }
    return true;
}

bool SlotPricesDistinct(const SideQueues& side) {
    std::set<float> prices(side.SlotPrice.begin() + 1, side.SlotPrice.begin() + 6);
    return prices.size() == 5;
}

void CheckQueuesInStep(const SideQueues& side, const std::set<std::string>& times) {
    for (int j = 1; j <= 5; ++j) {
        const FIFOStack& s = *side.Queues[j];
        const FIFOStack& t = *side.Queues[j + 5];
        Check(s.Count() == t.Count(), "size and time queues of a slot out of step");
        Check(s.Count() <= s.Size() && s.Size() == 20, "a size queue beyond its capacity of 20");
        for (int16_t k = 1; k <= s.Count(); ++k) {
            const Value size = s.Item(k);
            Check(size.kind() == Value::Kind::Single || size.kind() == Value::Kind::Int32,
                  "a size entry that is not a number of shares");
            const Value time = t.Item(k);
            Check(time.kind() == Value::Kind::Text && times.count(duvanto::ValueToText(time)) == 1,
                  "a time entry that is no quote time of this run");
        }
    }
}

void CheckCompleted(const duvanto::QuoteSession& session,
                    const duvanto::testing::RecordingCells& cells,
                    const std::array<bool, 2>& normalStart) {
    Check(FlagsClear(session.bid) && FlagsClear(session.ask),
          "flags left set by a complete refresh");
    for (int k = 1; k <= 5; ++k) {
        Check(session.previous.PrevBidPrice[k] == session.book.BidPrice[k] &&
                  session.previous.PrevBidVolume[k] == session.book.BidVolume[k] &&
                  session.previous.PrevAskPrice[k] == session.book.AskPrice[k] &&
                  session.previous.PrevAskVolume[k] == session.book.AskVolume[k],
              "a complete refresh did not save its book");
    }
    const SideQueues* sides[2] = {&session.bid, &session.ask};
    const duvanto::LevelArray* prices[2] = {&session.book.BidPrice, &session.book.AskPrice};
    const int firstCountLabel[2] = {36, 41};
    for (int s = 0; s < 2; ++s) {
        const SideQueues& side = *sides[s];
        const duvanto::LevelArray& price = *prices[s];
        for (int level = 1; level <= 5; ++level) {
            int j = 1;
            while (j <= 5 && side.SlotPrice[j] != price[level]) {
                ++j;
            }
            if (j <= 5) {
                Check(cells.caption(CellArray::Label1, firstCountLabel[s] + level - 1) ==
                          std::to_string(side.Queues[j]->Count()),
                      "a queue row's count is not its slot's count");
            }
        }
        std::set<float> book(price.begin() + 1, price.begin() + 6);
        if (normalStart[s] && book.size() == 5 && book.count(0.0F) == 0) {
            const std::set<float> tracked(side.SlotPrice.begin() + 1, side.SlotPrice.begin() + 6);
            Check(tracked == book, "the slots do not track the five prices of the book");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    duvanto::testing::RecordingCells cells;
    cells.preset(CellArray::Label1, 53, "跌停价");
    duvanto::QuoteSession session;
    session.Load(cells);
    RecordGenerator generator;
    std::set<std::string> times;

    std::size_t refreshes = 0;
    std::size_t start = 0;
    while (start <= input.size() && refreshes < kMaxRefreshes) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        ++refreshes;

        const std::string response = !line.empty() && line.front() == '@'
                                         ? generator.next(line.substr(1))
                                         : std::string(line);
        try {
            if (const auto fields = duvanto::ParseQuote(response); fields && fields->size() >= 32) {
                times.emplace((*fields)[31]);
                generator.adopt(fields->all());
            }
        } catch (const duvanto::RuntimeError&) {
            // The refresh below meets the same fault.
        }

        const std::array<bool, 2> normalStart = {
            FlagsClear(session.bid) && SlotPricesDistinct(session.bid),
            FlagsClear(session.ask) && SlotPricesDistinct(session.ask)};
        cells.ops.clear();
        bool completed = false;
        bool emptyRecord = false;
        try {
            emptyRecord = !session.processResponse(response, cells);
            completed = true;
        } catch (const duvanto::RuntimeError& e) {
            duvanto::fuzz::CheckErrorNumber(e);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "refresh %zu threw %s\n", refreshes, e.what());
            duvanto::fuzz::Fail("an exception other than our runtime error left a refresh");
        }

        CheckQueuesInStep(session.bid, times);
        CheckQueuesInStep(session.ask, times);
        if (completed && emptyRecord) {
            Check(FlagsClear(session.bid) && FlagsClear(session.ask),
                  "flags left set by an empty record");
        } else if (completed) {
            CheckCompleted(session, cells, normalStart);
        }
    }
    session.Unload();
    return 0;
}
