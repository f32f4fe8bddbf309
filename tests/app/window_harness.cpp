#include "window_harness.h"

#include <QAccessible>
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
    clickItem(item(name));
}

void Window::clickItem(QQuickItem* target, QPointF fraction)
{
    const QPointF at = target->mapToScene(QPointF(target->width() * fraction.x(), target->height() * fraction.y()));
    QTest::mouseClick(root, Qt::LeftButton, Qt::NoModifier, at.toPoint());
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

QQuickItem* Window::fileDialogPopup() const
{
    // The dialog drawn in the window when the platform has none of its own: a popup
    // whose items are the window's.
    for (QObject* candidate : root->findChildren<QObject*>())
        if (candidate->inherits("QQuickFileDialogImpl") && candidate->property("visible").toBool())
            return candidate->property("contentItem").value<QQuickItem*>();
    return nullptr;
}

namespace {

// The visible buttons under the item, each with whether it is in a button box.
void collectButtons(QQuickItem* item, bool inButtonBox, QList<QPair<QQuickItem*, bool>>& buttons)
{
    if (!item->isVisible())
        return;
    inButtonBox = inButtonBox || item->inherits("QQuickDialogButtonBox");
    if (item->inherits("QQuickAbstractButton"))
        buttons.append({item, inButtonBox});
    for (QQuickItem* child : item->childItems())
        collectButtons(child, inButtonBox, buttons);
}

QList<QPair<QQuickItem*, bool>> fileDialogButtons(const Window& window)
{
    QList<QPair<QQuickItem*, bool>> buttons;
    if (QQuickItem* popup = window.fileDialogPopup())
        collectButtons(popup->parentItem(), false, buttons);
    return buttons;
}

}  // namespace

QQuickItem* Window::fileDialogButton(const QString& text) const
{
    for (const auto& [button, answer] : fileDialogButtons(*this)) {
        const QVariant fileName = button->property("fileName");
        if ((fileName.isValid() ? fileName : button->property("text")).toString() == text)
            return button;
    }
    return nullptr;
}

QStringList Window::fileDialogAnswers() const
{
    QStringList texts;
    for (const auto& [button, answer] : fileDialogButtons(*this))
        if (answer)
            texts << button->property("text").toString();
    return texts;
}

bool Window::chooseFile(const QString& path)
{
    return click(!updater.firmware().chosen ? "updateButton" : "chooseAnotherButton") && fillFileDialog(path);
}

bool Window::fillFileDialog(const QString& path)
{
    if (!QTest::qWaitFor([this] { return fileDialogPopup() != nullptr; }, 5000))
        return false;
    // Ctrl+L turns the folder bar into a field for a path, as in the desktops' dialogs: a
    // shortcut, which only the active window receives (on an X screen without a window
    // manager nothing activates it).
    root->requestActivate();
    if (!QTest::qWaitForWindowActive(root))
        return false;
    QTest::keyClick(root, Qt::Key_L, Qt::ControlModifier);
    const auto fieldFocused = [this] {
        QQuickItem* focused = root->activeFocusItem();
        return focused && focused->inherits("QQuickTextField");
    };
    if (!QTest::qWaitFor(fieldFocused, 5000))
        return false;
    // Key by key, with each character as the key's text: the names hold non-ASCII.
    for (const QChar character : path)
        QTest::sendKeyEvent(QTest::Click, root, Qt::Key_unknown, QString(character), Qt::NoModifier);
    QTest::keyClick(root, Qt::Key_Return);
    return QTest::qWaitFor([this] { return fileDialogPopup() == nullptr; }, 5000);
}
