#pragma once

#include <QUrl>

class QApplication;

const QUrl mainWindowUrl{QStringLiteral("qrc:/TessaroUpdate/main.qml")};

// Everything after the application object: translation, the controller and the
// launcher, the window, the event loop. Returns the loop's result: 0 once the window
// was closed, -1 when the window document could not be loaded.
int runApplication(QApplication& application, const QUrl& windowUrl = mainWindowUrl);
