#pragma once

#include <QLoggingCategory>

// "duvanto.alert": every alert that fires, and alert settings or files that cannot be read.
Q_DECLARE_LOGGING_CATEGORY(lcAlert)
