#pragma once

// The program's icon, for its windows and its tray message.

#include <QIcon>

namespace duvanto {

// The icon at the fixed sizes rendered from its SVG when the program was built: a window shows
// it without Qt's SVG module and icon plugin, which would be loaded at start-up only for it.
// The SVG itself where the build had no renderer for it.
QIcon WindowIcon();

}  // namespace duvanto
