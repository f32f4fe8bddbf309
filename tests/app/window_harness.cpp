#include "window_harness.h"

#include <QQmlContext>
#include <QUrl>

#include "application.h"
#include "engine_progress_bridge.h"

Window::Window()
{
    updaterInstance = &updater;
    engine.rootContext()->setContextProperty("dfuUpdater", &updater);
    engine.rootContext()->setContextProperty("driverInstallerLauncher", &launcher);
    engine.load(mainWindowUrl);
    root = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
}

Window::~Window()
{
    updaterInstance = nullptr;
}

void Window::chooseFile(const QString& path)
{
    QObject* dialog = item("fileDialog");
    dialog->setProperty("file", QUrl::fromLocalFile(path));
    QMetaObject::invokeMethod(dialog, "accepted");
}

void Window::setEraseSwitch(bool on)
{
    QObject* eraseSwitch = item("eraseSwitch");
    eraseSwitch->setProperty("checked", on);
    QMetaObject::invokeMethod(eraseSwitch, "toggled");
}

void Window::clickButton()
{
    QMetaObject::invokeMethod(item("updateButton"), "clicked");
}
