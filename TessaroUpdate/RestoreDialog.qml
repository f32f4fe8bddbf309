import QtQuick
import QtQuick.Controls.Fusion

// The backups to choose from, the attached instrument's first: when each was taken, the
// digest of its firmware and whether that firmware was complete. One of another
// instrument is restored only after a question, whose default answer is Cancel.
Dialog {
    id: dialog
    // As the controller's backups() gives them.
    property var backups: []
    property string instrumentSerial: ""
    signal restoreRequested(string imagePath, bool otherInstrumentConfirmed)

    modal: true
    //: Title of the dialog that lists the instrument's backups.
    title: qsTr("Restore a backup")

    function rowText(backup) {
        //: %1 is when the backup was taken, %2 the start of the SHA-256 of the firmware it holds.
        const start = qsTr("%1 · firmware %2…").arg(backup.time).arg(backup.digest)
        const state = backup.complete
            //: A backup whose firmware carries the success flag.
            ? qsTr("complete")
            //: A backup taken while the instrument held no complete firmware (no success flag).
            : qsTr("incomplete firmware")
        const owner = backup.ownInstrument ? ""
            //: %1 is the serial number of the instrument a backup was taken from.
            : backup.serial !== "" ? " · " + qsTr("instrument %1").arg(backup.serial)
            //: A backup of an instrument that reported no serial number.
            : " · " + qsTr("instrument without a serial number")
        return start + " · " + state + owner
    }

    function requestRestore() {
        const backup = backups[list.currentIndex]
        if (!backup)
            return
        if (backup.ownInstrument) {
            dialog.close()
            restoreRequested(backup.imagePath, false)
        } else {
            otherInstrumentQuestion.backup = backup
            otherInstrumentQuestion.open()
        }
    }

    onOpened: {
        list.currentIndex = backups.length > 0 ? 0 : -1
        if (list.currentItem)
            list.currentItem.forceActiveFocus()
    }

    Label {
        objectName: "noBackups"
        visible: dialog.backups.length === 0
        width: parent.width
        wrapMode: Text.Wrap
        text: qsTr("There is no backup yet. Every update saves one before it changes the instrument.")
    }

    ListView {
        id: list
        objectName: "backupList"
        anchors.fill: parent
        clip: true
        model: dialog.backups
        delegate: ItemDelegate {
            objectName: "backupRow" + index
            width: list.width
            text: dialog.rowText(modelData)
            highlighted: ListView.isCurrentItem
            Accessible.name: text
            contentItem: Label {
                text: parent.text
                wrapMode: Text.Wrap
            }
            onClicked: {
                list.currentIndex = index
                forceActiveFocus()
            }
            Keys.onReturnPressed: dialog.requestRestore()
            Keys.onEnterPressed: dialog.requestRestore()
        }
    }

    footer: DialogButtonBox {
        DialogButton {
            objectName: "restoreButton"
            //: Button: writes the chosen backup back to the instrument.
            text: qsTr("Restore")
            enabled: list.currentIndex >= 0
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.requestRestore()
        }
        DialogButton {
            objectName: "closeRestoreButton"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    MessageDialog {
        id: otherInstrumentQuestion
        objectName: "otherInstrumentQuestion"
        parent: dialog.parent
        // A width of its own, which the text wraps to.
        width: dialog.width * 0.9
        textWidth: otherInstrumentQuestion.availableWidth
        property var backup: ({})
        //: Title of the question asked before a backup of another instrument is written.
        title: qsTr("A backup of another instrument")
        textName: "otherInstrumentText"
        text: dialog.instrumentSerial === ""
            //: %1 is the serial number of the instrument the backup was taken from (or a note that it had none).
            ? qsTr("This backup was taken from %1, and the attached instrument reports no serial number, so it cannot be told whether they are the same. Restore it anyway? Its firmware and settings replace the attached instrument's.").arg(serialText(backup.serial))
            //: %1 is the serial number of the instrument the backup was taken from (or a note that it had none), %2 the attached instrument's.
            : qsTr("This backup was taken from %1, but the attached instrument is %2. Restore it anyway? Its firmware and settings replace the attached instrument's.").arg(serialText(backup.serial)).arg(dialog.instrumentSerial)
        function serialText(serial) {
            //: How a backup's instrument is named in a question: %1 is its serial number.
            return serial ? qsTr("instrument %1").arg(serial) : qsTr("an instrument without a serial number")
        }
        onOpened: otherCancelButton.forceActiveFocus()
        onAccepted: {
            dialog.close()
            dialog.restoreRequested(backup.imagePath, true)
        }
        DialogButton {
            objectName: "otherRestoreButton"
            //: Button: restores a backup of another instrument after all.
            text: qsTr("Restore anyway")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        DialogButton {
            id: otherCancelButton
            objectName: "otherCancelButton"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
