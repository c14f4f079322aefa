#pragma once

// The program's settings file, shared by everything that keeps a setting (the companion's place,
// the user's orders, the alerts). The program names no organisation, and a QSettings without one
// reads and writes nothing: the program's own name stands in for it.

#include <QSettings>

namespace duvanto {

QSettings ProgramSettings();

}  // namespace duvanto
