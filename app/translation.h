#pragma once

#include <QStringList>
#include <QTranslator>

class QCoreApplication;

// The window's own catalogue, and Qt's catalogues of the same language for the texts Qt
// draws itself (the file dialog's labels and buttons where Qt draws the dialog).
struct Translators {
    QTranslator window;
    QTranslator qt;
};

// Walks the user's interface languages in order and installs the first catalogue of
// the resources that loads; a regional variant loads its language's catalogue, so any
// English ends the walk with the empty en one. Qt's catalogues of that language follow
// from Qt's translations folder where they are installed. Returns whether the window's
// catalogue was installed.
bool installTranslation(QCoreApplication& application, Translators& translators, const QStringList& languages);
