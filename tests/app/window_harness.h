#pragma once

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariant>

#include "application.h"
#include "dfu_updater.h"
#include "driver_installer_launcher.h"

// The window as the process entry builds it, shown, with handles on its named items and
// a user's hand: mouse clicks and key presses on the window, typing into the file dialog.
class Window {
public:
    // With the Hardware menu where the platform shows it, or as asked.
    explicit Window(bool hardwareMenu = hardware_menu_by_default);

    QQuickItem* item(const char* name) const;
    QString text(const char* name) const { return item(name)->property("text").toString(); }
    bool shown(const char* name) const { return item(name)->isVisible(); }
    bool popupShown(const char* name) const { return root->findChild<QObject*>(name)->property("visible").toBool(); }
    QString status() const { return text("deviceStatus"); }
    QString button() const { return text("updateButton"); }
    bool buttonVisible() const { return shown("updateButton"); }
    QString progressText() const { return text("progressLabel"); }

    // A left click in the middle of the named item; false when it is not visible.
    bool click(const char* name);
    // A left click where the named item is, visible or not.
    void clickAt(const char* name);
    void pressKey(Qt::Key key);
    // Presses Tab until the named item has the focus; false when it never gets it.
    bool tabTo(const char* name);
    // Clicks the menu's title in the menu bar, then the item in the open menu; false when
    // either cannot be clicked.
    bool chooseMenuItem(const char* menu, const char* menuItem);
    // Opens the file dialog with the window's own button, types the path, presses Return.
    bool chooseFile(const QString& path);
    // In the file dialog that a click has opened: types the path, presses Return.
    bool fillFileDialog(const QString& path);
    DFUUpdater::Phase phase() const { return updater.phase(); }
    bool updateEnded() const { return phase() == DFUUpdater::Complete || phase() == DFUUpdater::Failed; }
    bool enabled(const char* name) const { return item(name)->isEnabled(); }
    // What a screen reader says the item is.
    QString accessibleName(const char* name) const;
    QString accessibleName(QQuickItem* target) const;

    DFUUpdater updater;
    DriverInstallerLauncher launcher;
    QQmlApplicationEngine engine;
    QQuickWindow* root = nullptr;
};
