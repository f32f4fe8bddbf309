import QtQuick
import QtQuick.Controls.Fusion

// Asked to close during an update: the engine run cannot be interrupted, and a
// half-written instrument has no working firmware.
MessageDialog {
    title: qsTr("Update in progress")
    text: qsTr("Closing now would leave the instrument half-written. Please wait until the update has ended.")
    DialogButton {
        objectName: "closeRefusalButton"
        text: qsTr("OK")
        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
    }
}
