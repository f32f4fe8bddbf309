/*
 * Builds the objects the window works with and runs the event loop around them. The controller and
 * the launcher are made first and handed to the QML engine as context properties before the
 * document loads, so its first bindings already find them. The engine holds only pointers to both,
 * so they must outlive it.
 */
#include "application.h"

#include <QApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml>
#include <QTranslator>

#include "bench_mode.h"
#include "dfu_updater.h"
#include "driver_installer_launcher.h"
#include "translation.h"

void prepareWindowEngine(QQmlApplicationEngine& engine, DFUUpdater& updater, DriverInstallerLauncher& launcher,
                         bool hardwareMenu)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARO_VERSION));
    // The window compares the controller's phase and stage with their names.
    qmlRegisterUncreatableType<DFUUpdater>("TessaroUpdate.Controller", 1, 0, "Updater",
                                           QStringLiteral("The window's controller is given, not made"));
    qmlRegisterUncreatableType<BenchMode>("TessaroUpdate.Controller", 1, 0, "Bench",
                                          QStringLiteral("The window's bench is given, not made"));
    // The engine's child: it goes before the controller whose signals it takes.
    engine.rootContext()->setContextProperty(QStringLiteral("benchMode"), new BenchMode(&updater, BenchMode::defaultRecordPath(), &engine));
    engine.rootContext()->setContextProperty(QStringLiteral("dfuUpdater"), &updater);
    engine.rootContext()->setContextProperty(QStringLiteral("driverInstallerLauncher"), &launcher);
    engine.rootContext()->setContextProperty(QStringLiteral("hardwareMenuShown"), hardwareMenu);
}

int runApplication(QApplication& application, const QUrl& windowUrl)
{
    // Locals are destroyed in reverse order: the engine goes first, then the launcher and the
    // controller it refers to, and the translator last.
    QTranslator translator;
    const QStringList languages = QLocale::system().uiLanguages();
    installTranslation(application, translator, languages);

    DFUUpdater updater;
    DriverInstallerLauncher launcher;

    QQmlApplicationEngine engine;
    prepareWindowEngine(engine, updater, launcher);
    // A failed load can be reported while load() runs, before the event loop exists, when exit()
    // would have no effect; the queued connection holds the call until exec() is running.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &application,
        [windowUrl](QObject* object, const QUrl& url) {
            if (!object && url == windowUrl)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    engine.load(windowUrl);
    return application.exec();
}
