#pragma once

#include <QStringList>

class QCoreApplication;
class QTranslator;

// Walks the user's interface languages in order and installs the first catalogue of
// the resources that loads; a regional variant loads its language's catalogue, so any
// English ends the walk with the empty en one. Returns whether one was installed.
bool installTranslation(QCoreApplication& application, QTranslator& translator, const QStringList& languages);
