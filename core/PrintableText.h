#pragma once

// Text that came from a file or an answer, made safe to show or to write to a terminal. A
// crafted recording can carry escape sequences (that move a terminal's cursor, retitle its
// window or rewrite what was printed), bare carriage returns, direction overrides that make a
// dialog read backwards, or bytes that are no UTF-8 at all. Each of those is replaced by a
// visible escape ("\x1b", "\u202e"); every other character, Chinese included, stays as it is.

#include <string>
#include <string_view>

namespace duvanto {

std::string PrintableText(std::string_view text);

}  // namespace duvanto
