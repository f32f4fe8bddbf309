import QtQuick
import QtQuick.Controls.Fusion

// A modal message: its title, its text, and the buttons given as its children.
Dialog {
    id: dialog
    property alias text: message.text
    property alias textName: message.objectName
    property real textWidth: parent ? parent.width * 0.7 : message.implicitWidth
    default property alias buttons: buttonBox.contentData

    anchors.centerIn: parent
    modal: true
    footer: DialogButtonBox {
        id: buttonBox
    }
    Label {
        id: message
        width: dialog.textWidth
        wrapMode: Text.Wrap
    }
}
