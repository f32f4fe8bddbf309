/*
 * Stops at the first language whose window catalogue loads; Qt's own catalogue is optional and
 * does not change the result.
 */
#include "translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

bool installTranslation(QCoreApplication& application, Translators& translators, const QStringList& languages)
{
    for (const QString& language : languages) {
        // The locale name uses an underscore: de-AT gives TessaroUpdate_de_AT.
        const QString baseName = QStringLiteral("TessaroUpdate_") + QLocale(language).name();
        if (!translators.window.load(QStringLiteral(":/i18n/") + baseName))
            continue;
        // The application keeps a pointer, so translators must outlive its use.
        application.installTranslator(&translators.window);
        // qt_xx names the catalogues of every Qt module that has one in that language.
        if (translators.qt.load(QLocale(translators.window.language()), QStringLiteral("qt"), QStringLiteral("_"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            application.installTranslator(&translators.qt);
        return true;
    }
    return false;
}
