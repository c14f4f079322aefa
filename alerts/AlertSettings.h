#pragma once

// A stock's alerts kept in the settings, under "alerts/<symbol>", as the JSON text an export
// writes. What is read back is checked as an imported file is: a value that does not read is
// reported and left as it is (nothing is lost), and the stock starts with no alerts.

#include <QSettings>
#include <QString>

#include <vector>

#include "core/Alerts.h"
#include "qtsupport/ProgramSettings.h"

namespace duvanto::alerts {

// The program's settings file.
using duvanto::ProgramSettings;

QString AlertsKey(const QString& symbol);
// The key of the one setting beside the lists: whether replays alert too.
QString ReplayAlertsKey();

struct StoredAlerts {
    std::vector<Condition> conditions;
    QString error;  // why the stored value was not read; "" when it was, or when there is none
};

StoredAlerts ReadAlerts(QSettings& settings, const QString& symbol);
// An empty list removes the key. Nothing is written for a symbol that is not one.
void WriteAlerts(QSettings& settings, const QString& symbol,
                 const std::vector<Condition>& conditions);

}  // namespace duvanto::alerts
