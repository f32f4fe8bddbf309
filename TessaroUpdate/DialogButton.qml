import QtQuick
import QtQuick.Controls.Fusion

// A dialog's button: Return and Enter press it as Space does, and a ring around it
// shows where the keyboard is.
Button {
    id: control
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: 3
        color: "transparent"
        border.color: Theme.focus
        border.width: 2
        visible: control.activeFocus
    }
}
