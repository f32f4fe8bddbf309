import QtQuick
import QtQuick.Dialogs as Dialogs
import TessaroUpdate.Controller

// Qt Quick's dialog: the system's own where the platform has one (Windows, desktops
// with a dialog service), else one drawn in this window, which leaves nothing of
// itself on screen once closed. It keeps its folder for the session (it lives as long
// as the window), so that it reopens where the last file was taken from.
Dialogs.FileDialog {
    // A file was chosen and handed to the controller.
    signal firmwareChosen()
    title: qsTr("Choose a firmware file")
    nameFilters: [qsTr("Firmware Files (*.bin)")]
    fileMode: Dialogs.FileDialog.OpenFile
    onAccepted: {
        const chosen = selectedFile.toString()
        if (chosen !== "") {
            dfuUpdater.chooseFirmware(chosen)
            console.log("Firmware selected: " + chosen)
            firmwareChosen()
        }
    }
}
