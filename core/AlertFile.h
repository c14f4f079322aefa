#pragma once

// A stock's alerts as a JSON text: what 导出… writes, 导入… and the settings read back.
//
//   {"format": "duvanto-alerts", "version": 1, "symbol": "sz002066",
//    "alerts": [{"condition": "price>=10.05", "enabled": true}, …]}
//
// Each condition is in its text form (ParseCondition), so a file is checked by the same reading
// as the command line. A file comes from outside: its size, depth and number of alerts are
// bounded, and anything amiss refuses the whole file with the reason (nothing half-imported).

#include <string>
#include <string_view>
#include <vector>

#include "core/Alerts.h"

namespace duvanto::alerts {

// The largest file read: a full list of conditions takes about 2 KiB.
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;

struct AlertSet {
    std::string symbol;  // "sz002066"
    std::vector<Condition> conditions;
};

std::string ExportJson(const AlertSet& set);
Parsed<AlertSet> ImportJson(std::string_view text);

// A symbol as the window asks for it: "sh" or "sz" and six digits.
bool IsSymbol(std::string_view symbol);

}  // namespace duvanto::alerts
