import QtQuick
import QtQuick.Controls.Fusion

// The engine's own words of the last update, after a success as after a failure, to
// read and to copy.
Dialog {
    id: dialog
    property string summary: ""
    property string reason: ""
    property string output: ""

    modal: true
    //: Title of the dialog that shows the log of the last update's programming run.
    title: qsTr("Engine output of the last update")

    Column {
        id: summaryColumn
        width: parent.width
        spacing: 4
        Label {
            text: dialog.summary
            width: parent.width
            wrapMode: Text.Wrap
            font.bold: true
        }
        Label {
            visible: dialog.reason !== ""
            text: dialog.reason
            width: parent.width
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
    }

    ScrollView {
        anchors.fill: parent
        anchors.topMargin: summaryColumn.height + 8
        TextArea {
            id: detailsText
            objectName: "detailsText"
            text: dialog.output
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            wrapMode: TextEdit.Wrap
            font.family: "monospace"
            font.pointSize: Theme.smallSize
            Accessible.name: dialog.title
        }
    }

    footer: DialogButtonBox {
        DialogButton {
            objectName: "copyDetailsButton"
            //: Button: copies the log to the clipboard.
            text: qsTr("Copy")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: {
                detailsText.selectAll()
                detailsText.copy()
            }
        }
        DialogButton {
            objectName: "closeDetailsButton"
            //: Button: closes the log dialog.
            text: qsTr("Close")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
