#include "qtsupport/Logging.h"

Q_LOGGING_CATEGORY(lcNet, "duvanto.net")
Q_LOGGING_CATEGORY(lcRefresh, "duvanto.refresh")
