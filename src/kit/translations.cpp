/*
 * Loads Qt's own Chinese catalogue once per process and installs it on the application, while
 * setting the China Chinese locale as the default on every call.
 */
#include "kit/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kit {

bool installChineseTranslations(QCoreApplication& app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Static, so only the first successful call installs a translator; later calls return early
    // after resetting the locale. After a failed load it stays null, so the next call tries again.
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* t = new QTranslator(&app);
    if (!t->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

} // namespace kit
