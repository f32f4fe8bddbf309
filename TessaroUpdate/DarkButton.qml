import QtQuick
import QtQuick.Controls.Fusion

// The window's button: a dialog's button, dark.
DialogButton {
    id: control
    height: implicitHeight + 20
    background: Rectangle {
        color: Theme.button
        opacity: control.enabled ? 1.0 : 0.4
    }
    contentItem: Text {
        text: control.text
        font.pointSize: Theme.textSize
        color: Theme.buttonText
        opacity: control.enabled ? 1.0 : 0.4
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
