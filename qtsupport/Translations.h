#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace duvanto {

// Qt's own words (the buttons of message boxes and file dialogs, the standard context menus)
// in the user's language: Qt's translations for the locale, and where Qt has none for it (an
// English or C locale among them), Chinese, the language of the rest of the window. Debian
// installs them with qt6-translations-l10n, in QLibraryInfo's translations folder. Returns the
// language loaded ("zh_CN"), or "" when no file was found, in which case Qt speaks English.
QString InstallQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

}  // namespace duvanto
