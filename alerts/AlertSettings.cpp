#include "alerts/AlertSettings.h"

#include <QCoreApplication>

#include "core/AlertFile.h"
#include "qtsupport/ProgramSettings.h"

namespace duvanto::alerts {

QString AlertsKey(const QString& symbol) {
    return QStringLiteral("alerts/") + symbol;
}

QString ReplayAlertsKey() {
    return QStringLiteral("alertsOptions/replay");
}

StoredAlerts ReadAlerts(QSettings& settings, const QString& symbol) {
    StoredAlerts stored;
    if (!IsSymbol(symbol.toStdString()))
        return stored;
    const QVariant value = settings.value(AlertsKey(symbol));
    if (!value.isValid())
        return stored;
    if (value.typeId() != QMetaType::QString) {
        stored.error = QStringLiteral("设置中的提醒不是文本");
        return stored;
    }
    const QByteArray text = value.toString().toUtf8();
    const Parsed<AlertSet> parsed = ImportJson(std::string_view(text.constData(),
                                                                static_cast<std::size_t>(text.size())));
    if (!parsed) {
        stored.error = QString::fromStdString(parsed.error.zh);
        return stored;
    }
    if (QString::fromStdString(parsed.value->symbol) != symbol) {
        stored.error = QStringLiteral("设置中的提醒属于另一只股票 %1")
                           .arg(QString::fromStdString(parsed.value->symbol));
        return stored;
    }
    stored.conditions = parsed.value->conditions;
    return stored;
}

void WriteAlerts(QSettings& settings, const QString& symbol,
                 const std::vector<Condition>& conditions) {
    if (!IsSymbol(symbol.toStdString()))
        return;
    if (conditions.empty()) {
        settings.remove(AlertsKey(symbol));
        return;
    }
    settings.setValue(AlertsKey(symbol),
                      QString::fromStdString(ExportJson({symbol.toStdString(), conditions})));
}

}  // namespace duvanto::alerts
