import QtQuick
import QtQuick.Controls.Fusion

// A modal message: its title, its text, and the buttons given as its children. The
// default button has the focus once it is open, so that Return presses it.
Dialog {
    id: dialog
    property Item defaultButton
    property alias text: message.text
    property alias textName: message.objectName
    property real textWidth: parent ? parent.width * 0.7 : message.implicitWidth
    default property alias buttons: buttonBox.contentData

    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    modal: true
    onOpened: if (defaultButton) defaultButton.forceActiveFocus()
    footer: DialogButtonBox {
        id: buttonBox
    }
    Label {
        id: message
        width: dialog.textWidth
        wrapMode: Text.Wrap
    }
}
