#pragma once

#include <QtGlobal>
#include <QUrl>

class DFUUpdater;
class DriverInstallerLauncher;
class QApplication;
class QQmlApplicationEngine;

const QUrl mainWindowUrl{QStringLiteral("qrc:/TessaroUpdate/main.qml")};

// The driver installer is a Windows program: elsewhere the window has no Hardware menu.
#ifdef Q_OS_WIN
constexpr bool hardware_menu_by_default = true;
#else
constexpr bool hardware_menu_by_default = false;
#endif

// What the window finds in the engine it is loaded into: the controller and the
// launcher, whether it shows the Hardware menu, and the build's version
// (Qt.application.version) for its title.
void prepareWindowEngine(QQmlApplicationEngine& engine, DFUUpdater& updater, DriverInstallerLauncher& launcher,
                         bool hardwareMenu = hardware_menu_by_default);

// Everything after the application object: translation, the controller and the
// launcher, the window, the event loop. Returns the loop's result: 0 once the window
// was closed, -1 when the window document could not be loaded.
int runApplication(QApplication& application, const QUrl& windowUrl = mainWindowUrl);
