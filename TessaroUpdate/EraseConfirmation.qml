import QtQuick
import QtQuick.Controls.Fusion

// The question before an update that wipes the whole flash.
MessageDialog {
    //: Title of the question asked before an update that erases the whole flash.
    title: qsTr("Erase all memory?")
    text: qsTr("The update will wipe the instrument's whole flash, the settings stored above the firmware included. They cannot be brought back.")
    DialogButton {
        objectName: "eraseConfirmButton"
        //: Button: confirms the update that erases the whole flash first.
        text: qsTr("Erase and update")
        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
    }
    DialogButton {
        objectName: "eraseCancelButton"
        text: qsTr("Cancel")
        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
    }
}
