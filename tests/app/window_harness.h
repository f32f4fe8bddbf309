#pragma once

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QString>
#include <QVariant>

#include "dfu_updater.h"
#include "driver_installer_launcher.h"

// The window as the process entry builds it, with handles on its named items.
class Window {
public:
    Window();
    ~Window();

    QObject* item(const char* name) const { return root->findChild<QObject*>(name); }
    QVariant state(const char* name) const { return root->property(name); }
    QString status() const { return item("deviceStatus")->property("text").toString(); }
    QString button() const { return item("updateButton")->property("text").toString(); }
    bool buttonVisible() const { return item("updateButton")->property("visible").toBool(); }
    QString progressText() const { return item("progressLabel")->property("text").toString(); }
    double progressOpacity() const { return item("progressLabel")->property("opacity").toDouble(); }

    // The file dialog accepted with this file, the erase switch toggled, the main
    // button clicked: what the user's hand would set off.
    void chooseFile(const QString& path);
    void setEraseSwitch(bool on);
    void clickButton();

    DFUUpdater updater;
    DriverInstallerLauncher launcher;
    QQmlApplicationEngine engine;
    QQuickWindow* root = nullptr;
};

