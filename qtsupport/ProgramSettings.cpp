#include "qtsupport/ProgramSettings.h"

#include <QCoreApplication>
#include <QDateTime>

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

QString SetAsideSetting(QSettings& settings, const QString& key, const QVariant& value,
                        const QString& why, bool removeKey) {
    const QString path = settings.fileName() + QStringLiteral(".rejected");
    // QSettings writes its file through a temporary file and a rename: the .rejected copy is
    // never half written either.
    QSettings rejected(path, QSettings::IniFormat);
    const int count = rejected.value(QStringLiteral("count")).toInt();
    const int n = count < 0 ? 0 : count;
    rejected.beginGroup(QStringLiteral("rejected%1").arg(n + 1));
    rejected.setValue(QStringLiteral("key"), key);
    rejected.setValue(QStringLiteral("when"), QDateTime::currentDateTime().toString(Qt::ISODate));
    rejected.setValue(QStringLiteral("why"), why);
    rejected.setValue(QStringLiteral("value"), value);
    rejected.endGroup();
    rejected.setValue(QStringLiteral("count"), n + 1);
    rejected.sync();
    if (rejected.status() != QSettings::NoError)
        return {};
    if (removeKey)
        settings.remove(key);
    return path;
}

}  // namespace duvanto
