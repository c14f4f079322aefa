// The watchlist's texts from outside: a stored list, a file of codes, a list answer. Whatever the
// bytes, each reading ends with a value or a refusal within its bounds; a stored list that reads
// is written back into a text that reads the same; every code an import takes is a symbol the
// list keeps; an answer changes only rows of the stocks it names, and every cell then reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Watchlist.h"
#include "core/WatchlistFile.h"
#include "tests/fuzz/FuzzCheck.h"

using duvanto::fuzz::Check;
namespace watch = duvanto::watch;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const watch::StoredRead stored = watch::ReadStored(text);
    if (stored.list) {
        Check(stored.list->stocks.size() <= watch::kMaxStocks, "at most 2000 stocks");
        const watch::StoredRead again = watch::ReadStored(watch::WriteStored(*stored.list));
        Check(again.list && *again.list == *stored.list, "a stored list reads back the same");
        watch::Watchlist list;
        list.restore(*stored.list);
        Check(list.stored() == *stored.list, "a checked list is kept whole");
    } else {
        Check(!stored.zh.empty() && !stored.en.empty(), "a refusal says why");
    }

    const watch::ImportResult imported = watch::ParseImport(text);
    Check(imported.error.empty() || imported.symbols.empty(), "a refused file gives nothing");
    Check(imported.symbols.size() <= watch::kMaxStocks, "at most 2000 stocks");
    for (const std::string& s : imported.symbols)
        Check(watch::Watchlist::Normalise(s) == s, "an imported code is a symbol of the list");

    watch::Watchlist list;
    for (const char* s : {"sh600000", "sz000001", "sz002066"}) list.add(s);
    const std::vector<std::string> asked = list.symbols();
    std::vector<std::size_t> changed;
    const watch::PollOutcome outcome = list.apply(text, asked, 0, changed);
    Check(outcome.quoted + outcome.noSuchCode + outcome.unreadable + outcome.missing == asked.size(),
          "each asked stock is answered once or missing");
    Check(list.size() == asked.size(), "an answer adds no row");
    list.apply(text, asked, 70'000, changed);
    for (std::size_t r = 0; r < list.size(); ++r) {
        for (int c = 0; c < watch::kColumns; ++c) {
            const std::string cell = list.text(r, static_cast<watch::Column>(c));
            Check(cell.size() < 4096, "a cell stays short");
        }
        (void)list.staleText(r);
    }
    (void)list.totalsText();
    return 0;
}
