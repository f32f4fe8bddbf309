import QtQuick
import QtQuick.Controls.Fusion

// Without the installer the menu item would do nothing a user can see: say what is
// looked for, where, and what it is for.
MessageDialog {
    id: notice
    property bool installerMissing: true
    property string installerFolder

    textWidth: notice.availableWidth
    textName: "installerNoticeText"
    title: installerMissing
        //: Title of the message shown when Hardware > Install Driver finds no installer beside the program.
        ? qsTr("Driver installer not found")
        //: Title of the message shown when the installer is there but the system would not start it.
        : qsTr("Driver installer could not be started")
    // The identifier goes in as an argument, since lupdate drops a backslash written
    // in the text; the folder goes in last, so no marker in it is replaced.
    text: notice.installerMissing
        //: %1 is the boot loader's device identifier, %2 the folder that holds the program. Keep the file names, the identifier and the menu's path as they are.
        ? qsTr("TessaroUpdate looks for \"KorvelinDfuDriverInstaller.exe\" in %2, but it is not there. That program installs the WinUSB driver for the instrument's boot loader (%1) and for the DFU interface of the running instrument. Place it beside TessaroUpdate.exe and choose Hardware > Install Driver again.").arg("USB\\VID_0483&PID_DF11").arg(notice.installerFolder)
        //: %1 is the folder that holds the program and the installer.
        : qsTr("\"KorvelinDfuDriverInstaller.exe\" is in %1, but the system refused to start it. Check that the file is complete and that programs may be run from that folder, then choose Hardware > Install Driver again.").arg(notice.installerFolder)
    DialogButton {
        objectName: "installerNoticeButton"
        text: qsTr("OK")
        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
    }
}
