#pragma once

#include <QLoggingCategory>

// One category per area, so that QT_LOGGING_RULES can quieten or widen each
// ("duvanto.net.warning=false", "duvanto.*.info=false").
Q_DECLARE_LOGGING_CATEGORY(lcNet)      // "duvanto.net": the exchange with the quote service
Q_DECLARE_LOGGING_CATEGORY(lcRefresh)  // "duvanto.refresh": answers that show no quote
