/*
 * Turns each language into a resource name and stops at the first catalogue that loads.
 */
#include "translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

bool installTranslation(QCoreApplication& application, QTranslator& translator, const QStringList& languages)
{
    for (const QString& language : languages) {
        // QLocale turns de-DE into de_DE; load() then tries that name and, failing it, the one cut
        // back to de.
        const QString baseName = QStringLiteral("TessaroUpdate_") + QLocale(language).name();
        if (translator.load(QStringLiteral(":/i18n/") + baseName)) {
            application.installTranslator(&translator);
            return true;
        }
    }
    return false;
}
