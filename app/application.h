#pragma once

#include <QUrl>

class DFUUpdater;
class DriverInstallerLauncher;
class QApplication;
class QQmlApplicationEngine;

const QUrl mainWindowUrl{QStringLiteral("qrc:/TessaroUpdate/main.qml")};

// What the window finds in the engine it is loaded into: the controller and the
// launcher, and the build's version (Qt.application.version) for its title.
void prepareWindowEngine(QQmlApplicationEngine& engine, DFUUpdater& updater, DriverInstallerLauncher& launcher);

// Everything after the application object: translation, the controller and the
// launcher, the window, the event loop. Returns the loop's result: 0 once the window
// was closed, -1 when the window document could not be loaded.
int runApplication(QApplication& application, const QUrl& windowUrl = mainWindowUrl);
