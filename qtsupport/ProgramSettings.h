#pragma once

// The program's settings file, shared by everything that keeps a setting (the companion's place,
// the user's orders, the alerts). The program names no organisation, and a QSettings without one
// reads and writes nothing: the program's own name stands in for it.

#include <QSettings>

namespace duvanto {

QSettings ProgramSettings();

// A stored value the program refused on reading (a field out of range, a list that is not one):
// never dropped, it is moved to "<settings file>.rejected" beside the settings (an INI file the
// user can read, each entry with the key it came from, the time and the reason) and removed from
// `settings`, so that the next start neither refuses it again nor tells the user again. Returns
// the path of the .rejected file; empty when it could not be written (the value then stays
// where it was).
QString SetAsideSetting(QSettings& settings, const QString& key, const QVariant& value,
                        const QString& why, bool removeKey = true);

}  // namespace duvanto
