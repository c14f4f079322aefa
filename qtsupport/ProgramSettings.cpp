#include "qtsupport/ProgramSettings.h"

#include <QCoreApplication>

namespace duvanto {

QSettings ProgramSettings() {
    const QString application = QCoreApplication::applicationName().isEmpty()
                                    ? QStringLiteral("duvanto")
                                    : QCoreApplication::applicationName();
    const QString organisation = QCoreApplication::organizationName().isEmpty()
                                     ? application
                                     : QCoreApplication::organizationName();
    return QSettings(QSettings::UserScope, organisation, application);
}

}  // namespace duvanto
