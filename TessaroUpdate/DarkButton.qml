import QtQuick
import QtQuick.Controls.Fusion

// The window's button: dark, with a visible focus frame; Return and Enter press it as
// Space does.
Button {
    id: control
    height: implicitHeight + 20
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    background: Rectangle {
        color: Theme.button
        opacity: control.enabled ? 1.0 : 0.4
        border.color: control.activeFocus ? Theme.focus : "transparent"
        border.width: 2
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
