#pragma once

// duvanto-estimate: both order queue estimates over a recorded session. Each answer goes
// through the program's own refresh logic, as the window would run it, and comes out as one
// JSON line with each shown level's price, volume, the queue that the queue panel shows for
// that price and the trade-aware queue.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace duvanto::estimate {

// The answers of a file, as the program would hand them to the refresh: a recording of
// duvanto-quote-record (bodies decoded by their content type, as the fetcher does), or a UTF-8
// text of one answer per line (empty lines and lines starting with # skipped). nullopt, with
// the reason in `error`, for a file that is missing, malformed, not UTF-8 or holds no answer.
std::optional<std::vector<std::string>> LoadAnswers(const std::string& path, std::string& error);

// Runs the answers through one session, in order, writing one JSON line per answer.
void WriteEstimates(const std::vector<std::string>& answers, std::ostream& out);

}  // namespace duvanto::estimate
