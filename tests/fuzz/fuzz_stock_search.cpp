// What the suggestion service answers and what the index file holds, as they come from outside:
// whatever the bytes, the reading ends with stocks a cell can show or a refusal, within the
// bounds; an index read back from what it wrote is the same; a search of the bytes as typed
// text lists at most 20, each once.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/Board.h"
#include "core/StockSearch.h"
#include "core/Suggest.h"
#include "tests/fuzz/FuzzCheck.h"

using duvanto::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const duvanto::SuggestAnswer answer = duvanto::ParseSuggestAnswer(text);
    Check(answer.entries.size() <= duvanto::kMaxSuggestRecords, "at most 100 stocks an answer");
    Check(answer.error == duvanto::SuggestError::None || answer.entries.empty(),
          "a refused answer gives no stock");
    std::set<std::string> symbols;
    duvanto::StockIndex fromAnswer;
    for (const duvanto::StockEntry& e : answer.entries) {
        Check(duvanto::CheckedEntry(e.market, e.code, e.name).has_value(), "a showable stock");
        Check(symbols.insert(std::string(duvanto::SymbolPrefix(e.market)) + e.code).second,
              "each stock once");
        Check(fromAnswer.add(e), "an answer's stock joins the index");
    }

    const duvanto::IndexFileRead file = duvanto::ReadIndexFile(text);
    Check(file.error.empty() || file.index.size() == 0, "a refused file gives no stock");
    fromAnswer.merge(file.index);
    const duvanto::IndexFileRead again = duvanto::ReadIndexFile(duvanto::SerializeIndex(fromAnswer));
    Check(again.error.empty() && again.skipped == 0 && again.index.entries() == fromAnswer.entries(),
          "a written index reads back the same");

    const auto matches = fromAnswer.search(text);
    Check(matches.size() <= duvanto::kMaxMatches, "at most 20 matches");
    std::set<std::string> listed;
    for (const duvanto::StockMatch& m : matches) {
        Check(listed.insert(std::string(duvanto::SymbolPrefix(m.entry.market)) + m.entry.code).second,
              "each match once");
    }
    return 0;
}
