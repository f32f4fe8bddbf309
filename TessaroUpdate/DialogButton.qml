import QtQuick
import QtQuick.Controls.Fusion

// A dialog's button: Return and Enter press it as Space does.
Button {
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
