#pragma once

#include <string>

namespace duvanto {

// Opens an address in the user's default browser without waiting for it. The real one asks
// the desktop; tests pass a recording fake.
class BrowserOpener {
public:
    virtual ~BrowserOpener() = default;
    virtual void OpenInBrowser(const std::string& address) = 0;
};

}  // namespace duvanto
