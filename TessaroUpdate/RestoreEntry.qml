import QtQuick
import TessaroUpdate.Controller

// The way back to a backup: the notice of the one just taken, the button that lists the
// instrument's backups, and the dialog that writes one back.
Column {
    required property ShownRecorder recorder
    // The dialog's place: the window's content, which it is centred in.
    required property Item dialogParent
    property bool ended: false
    readonly property bool noticeShown: ended && dfuUpdater.backupNotice !== ""
    // Out of the page's column when it shows nothing, so as to add no spacing there.
    visible: noticeShown || dfuUpdater.canRestore
    spacing: 12

    function openRestoreDialog() {
        restoreDialog.backups = dfuUpdater.backups()
        restoreDialog.instrumentSerial = dfuUpdater.instrumentSerial()
        restoreDialog.open()
    }

    InfoLabel {
        objectName: "backupNotice"
        visible: noticeShown
        text: dfuUpdater.backupNotice
        color: Theme.warning
    }

    DarkButton {
        objectName: "openRestoreButton"
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.6
        //: Button: lists the attached instrument's backups to write one back.
        text: qsTr("Restore a backup…")
        visible: dfuUpdater.canRestore
        onClicked: openRestoreDialog()
    }

    RestoreDialog {
        id: restoreDialog
        objectName: "restoreDialog"
        parent: dialogParent
        onOpened: recorder.record("dialog", title)
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        width: parent.width * 0.94
        height: parent.height * 0.7
        onRestoreRequested: (imagePath, otherInstrumentConfirmed) => dfuUpdater.restoreBackup(imagePath, otherInstrumentConfirmed)
    }
}
