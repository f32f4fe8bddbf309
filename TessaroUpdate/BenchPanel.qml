import QtQuick
import QtQuick.Controls.Fusion
import Qt.labs.platform as Platform
import TessaroUpdate.Controller

// The bench for technicians: its switch, what to do next, the tally and the list of the
// instruments it updated, and the service record.
Column {
    id: root
    // The bench never erases the whole flash: with that chosen it cannot be switched on.
    property bool eraseAllChosen: false
    property bool updating: false
    readonly property bool on: benchMode.on
    spacing: 6

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10

        Label {
            text: benchSwitch.text
            font.pointSize: Theme.textSize
            color: Theme.foreground
            opacity: benchSwitch.enabled ? 1.0 : 0.5
            anchors.verticalCenter: parent.verticalCenter
        }

        Switch {
            id: benchSwitch
            objectName: "benchSwitch"
            //: Switch for technicians: every instrument that is plugged in is updated with the chosen file, one after another.
            text: qsTr("Update each instrument as it is connected")
            Accessible.name: text
            checked: benchMode.on
            enabled: !root.eraseAllChosen && !root.updating
            onToggled: benchMode.setOn(checked)
            contentItem: Item {}
        }
    }

    InfoLabel {
        objectName: "benchUnavailable"
        visible: root.eraseAllChosen
        text: qsTr("Not available with Erase all memory.")
        font.pointSize: Theme.smallSize
        color: Theme.muted
    }

    InfoLabel {
        objectName: "benchInstruction"
        visible: root.on
        text: benchMode.instruction
        font.bold: true
        color: benchMode.state === Bench.Stopped ? Theme.failure : Theme.warning
    }

    InfoLabel {
        objectName: "benchTally"
        visible: root.on
        text: benchMode.tally
    }

    ListView {
        id: list
        objectName: "benchList"
        visible: root.on && count > 0
        width: parent.width
        height: Math.min(contentHeight, 3 * 22)
        clip: true
        model: benchMode.instruments
        delegate: Label {
            required property var modelData
            width: list.width
            elide: Text.ElideRight
            font.pointSize: Theme.smallSize
            color: modelData.failed ? Theme.failure : Theme.muted
            //: A line of the bench's list: time, serial number, result and, when known, the pages rewritten.
            text: [modelData.time, modelData.serial, modelData.result, modelData.pages].filter(part => part !== "").join(" · ")
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12

        DarkButton {
            objectName: "benchContinueButton"
            //: Button: the technician has seen the failure; the bench goes on with the next instrument.
            text: qsTr("Continue")
            visible: benchMode.state === Bench.Stopped
            onClicked: benchMode.continueBench()
        }

        DarkButton {
            objectName: "saveRecordButton"
            //: Button: copies the service record (a CSV file of every update) to a file the user chooses.
            text: qsTr("Save record…")
            visible: root.on
            onClicked: saveDialog.open()
        }
    }

    InfoLabel {
        objectName: "recordError"
        visible: text !== ""
        text: benchMode.recordError
        font.pointSize: Theme.smallSize
        color: Theme.failure
    }

    InfoLabel {
        objectName: "saveMessage"
        visible: root.on && text !== ""
        text: benchMode.saveMessage
        font.pointSize: Theme.smallSize
        color: Theme.muted
    }

    Platform.FileDialog {
        id: saveDialog
        objectName: "saveRecordDialog"
        fileMode: Platform.FileDialog.SaveFile
        //: Title of the dialog that saves a copy of the service record.
        title: qsTr("Save the service record")
        defaultSuffix: "csv"
        nameFilters: [qsTr("CSV files (*.csv)")]
        onAccepted: benchMode.saveRecord(file.toString())
    }
}
