#pragma once

#include <string>

#include "links/BrowserOpener.h"

namespace duvanto::testing {

// A browser opener for window tests that must never launch anything.
class NoBrowser final : public BrowserOpener {
public:
    void OpenInBrowser(const std::string&) override {}
};

}  // namespace duvanto::testing
