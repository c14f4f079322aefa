#pragma once

// A text of the core's (UTF-8 in a std::string) as Qt's.

#include <QString>

#include <string>

namespace duvanto {

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace duvanto
