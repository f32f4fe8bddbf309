#include "window_harness.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "application.h"

Window::Window(bool hardwareMenu)
{
    prepareWindowEngine(engine, updater, launcher, hardwareMenu);
    engine.load(mainWindowUrl);
    root = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (root && !QTest::qWaitForWindowExposed(root))
        qWarning("The window was not exposed");
}

namespace {

QQuickItem* visualChild(QQuickItem* item, const QString& name)
{
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = visualChild(child, name))
            return found;
    }
    return nullptr;
}

}  // namespace

QQuickItem* Window::item(const char* name) const
{
    // A view's delegates are the view's visual children only.
    if (auto* found = root->findChild<QQuickItem*>(name))
        return found;
    return visualChild(root->contentItem(), QString::fromLatin1(name));
}

void Window::clickAt(const char* name)
{
    // Positioners place their children when the next frame is made: a button that a
    // state change just moved is where that frame draws it.
    QSignalSpy frame(root, &QQuickWindow::frameSwapped);
    root->update();
    frame.wait(2000);
    QQuickItem* target = item(name);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(root, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

bool Window::click(const char* name)
{
    QQuickItem* target = item(name);
    if (!target || !target->isVisible())
        return false;
    clickAt(name);
    return true;
}

bool Window::chooseMenuItem(const char* menu, const char* menuItem)
{
    QObject* wanted = root->findChild<QObject*>(menu);
    auto* bar = root->property("menuBar").value<QQuickItem*>();
    if (!wanted || !bar)
        return false;
    // The menu bar draws each menu's title as an item of its own that names the menu.
    QQuickItem* title = nullptr;
    for (QQuickItem* candidate : bar->findChildren<QQuickItem*>())
        if (candidate->inherits("QQuickMenuBarItem") && candidate->property("menu").value<QObject*>() == wanted)
            title = candidate;
    if (!title || !title->isVisible())
        return false;
    const QPointF centre = title->mapToScene(QPointF(title->width() / 2, title->height() / 2));
    QTest::mouseClick(root, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    if (!QTest::qWaitFor([wanted] { return wanted->property("opened").toBool(); }, 2000))
        return false;
    return click(menuItem);
}

void Window::pressKey(Qt::Key key)
{
    QTest::keyClick(root, key);
}

bool Window::tabTo(const char* name)
{
    QQuickItem* target = item(name);
    for (int press = 0; target && press < 20 && !target->hasActiveFocus(); ++press)
        pressKey(Qt::Key_Tab);
    return target && target->hasActiveFocus();
}

QString Window::accessibleName(const char* name) const
{
    return accessibleName(item(name));
}

QString Window::accessibleName(QQuickItem* target) const
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(target);
    return face ? face->text(QAccessible::Name) : QString();
}

bool Window::chooseFile(const QString& path)
{
    return click(!updater.firmware().chosen ? "updateButton" : "chooseAnotherButton") && fillFileDialog(path);
}

bool Window::fillFileDialog(const QString& path)
{
    QFileDialog* dialog = nullptr;
    const auto dialogShown = [&dialog] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QFileDialog*>(widget); candidate && candidate->isVisible())
                dialog = candidate;
        }
        return dialog != nullptr;
    };
    if (!QTest::qWaitFor(dialogShown, 5000))
        return false;
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!name)
        return false;
    name->clear();
    // Its completion list would outlive the dialog on the X screen of the screenshots.
    name->setCompleter(nullptr);
    // Key by key, with each character as the key's text: the names hold non-ASCII.
    for (const QChar character : path)
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(character), Qt::NoModifier);
    QTest::keyClick(name, Qt::Key_Return);
    if (!QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 5000))
        return false;
    // The user's next click goes to the window again.
    root->requestActivate();
    return QTest::qWaitForWindowActive(root);
}
