#pragma once

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/WindowChild.h"
#include "app/WindowFeed.h"

namespace duvanto::testing {

// One refresh of a window and its feed polled by hand: the first is started by clicking Start, as a user
// does, the later ones by a tick of its controller. `ended` records the controller's
// refreshEnded. Returns whether that refresh completed; false when it did not end in time.
inline bool PollOnce(duvanto::WindowFeed& fed, QSignalSpy& ended, int timeoutMs = 10000) {
    const auto before = ended.count();
    if (before == 0) {
        QTest::mouseClick(child<QPushButton>(fed.window(), "Command1"), Qt::LeftButton);
    } else {
        fed.controller().tick();
    }
    if (!QTest::qWaitFor([&] { return ended.count() == before + 1; }, timeoutMs)) {
        return false;
    }
    return ended.last().at(0).toBool();
}

}  // namespace duvanto::testing
