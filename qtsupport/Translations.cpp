#include "qtsupport/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace duvanto {

QString InstallQtTranslations(QCoreApplication& app, const QLocale& locale) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Tried in turn: the user's languages (as QTranslator orders them: zh_TW before zh), then
    // Simplified Chinese, so that a machine left in English or in the C locale still shows the
    // window's own language in its dialogs.
    for (const QLocale& candidate : {locale, QLocale(QLocale::Chinese, QLocale::China)}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(candidate, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return translator->language();
        }
        delete translator;
    }
    return {};
}

}  // namespace duvanto
