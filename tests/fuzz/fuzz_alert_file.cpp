// The alert file and the condition's text form, as an imported file or a typed value gives them:
// whatever the bytes, the reading ends with a value or a refusal, never more than the bounds
// allow, and what it accepts is written back by the export into a text it reads the same way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/AlertFile.h"
#include "core/Alerts.h"
#include "tests/fuzz/FuzzCheck.h"

using duvanto::fuzz::Check;
namespace alerts = duvanto::alerts;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const alerts::Parsed<alerts::AlertSet> file = alerts::ImportJson(text);
    if (file) {
        Check(file.value->conditions.size() <= alerts::kMaxConditions, "at most 32 alerts");
        Check(alerts::IsSymbol(file.value->symbol), "a symbol as the window asks for");
        const alerts::Parsed<alerts::AlertSet> again =
            alerts::ImportJson(alerts::ExportJson(*file.value));
        Check(again && again.value->symbol == file.value->symbol &&
                  again.value->conditions == file.value->conditions,
              "an exported file reads back the same");
    } else {
        Check(!file.error.zh.empty() && !file.error.en.empty(), "a refusal says why");
    }

    const alerts::Parsed<alerts::Condition> condition = alerts::ParseCondition(text);
    if (condition) {
        const std::string canonical = alerts::ConditionText(*condition.value);
        const alerts::Parsed<alerts::Condition> back = alerts::ParseCondition(canonical);
        Check(back && *back.value == *condition.value, "the canonical form reads back");
    } else {
        Check(condition.error.en.find('\n') == std::string::npos, "a refusal is one line");
    }
    return 0;
}
