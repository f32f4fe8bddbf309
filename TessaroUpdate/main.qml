import QtQuick
// The controls' backgrounds and indicators are our own, which a native style (Windows,
// macOS) does not allow; Fusion on every platform, whatever the environment asks for.
import QtQuick.Controls.Fusion
import Qt.labs.platform as Platform
import TessaroUpdate.Controller

// Everything this window shows follows the controller's phase, stage and progress; it
// keeps only the erase choice and the clock of the running update.
ApplicationWindow {
    id: window
    visible: true
    width: 640
    height: 640
    //: %1 is the application's version, such as 0.1.3.
    title: qsTr("TessaroStation PRO Firmware Updater v%1").arg(Qt.application.version)
    color: Theme.background

    readonly property int phase: dfuUpdater.phase
    readonly property bool updating: phase === Updater.Updating
    readonly property bool fileChosen: dfuUpdater.firmware.chosen
    readonly property bool fileAccepted: dfuUpdater.firmware.accepted
    readonly property bool offerSwitch: dfuUpdater.runningInstrumentFound && phase === Updater.NoInstrument
    property double updateStartedAt: 0
    property int elapsedSeconds: 0

    // On updating itself, not on phase: in a handler of phase this binding may not have
    // followed yet.
    onUpdatingChanged: {
        if (updating) {
            updateStartedAt = Date.now()
            elapsedSeconds = 0
        }
    }

    ShownRecorder {
        id: recorder
    }

    Component.onCompleted: {
        recorder.recording = true
        recorder.record("window", title)
        recorder.record("status", deviceStatus.text)
    }
    onPhaseChanged: recorder.record("phase", phase)

    menuBar: hardwareMenuShown ? hardwareMenuBar.createObject(window) : null

    Component {
        id: hardwareMenuBar
        MenuBar {
            Menu {
                objectName: "hardwareMenu"
                //: Menu of the instrument's hardware, which holds the driver installation.
                title: qsTr("Hardware")
                MenuItem {
                    objectName: "installDriverItem"
                    text: qsTr("Install Driver")
                    onTriggered: window.installDriver()
                }
            }
        }
    }

    function installDriver() {
        if (driverInstallerLauncher.launch())
            return
        console.log("Failed to launch KorvelinDfuDriverInstaller.exe")
        installerNotice.installerMissing = !driverInstallerLauncher.installerPresent
        installerNotice.open()
    }

    function stageName(stage) {
        switch (stage) {
        case Updater.Erasing:
            //: Stage of an update: the instrument's flash is being erased.
            return qsTr("Erasing")
        case Updater.Programming:
            //: Stage of an update: the firmware is being written to the instrument.
            return qsTr("Programming")
        case Updater.Verifying:
            //: Stage of an update: the written firmware is being read back and compared.
            return qsTr("Verifying")
        case Updater.WritingFlag:
            //: Stage of an update: the mark that tells the boot loader the firmware is complete.
            return qsTr("Writing the success flag")
        case Updater.Reading:
            //: Stage of an update: the instrument's memory is being read.
            return qsTr("Reading")
        case Updater.Comparing:
            //: Stage of an update: what was read is being compared with the file.
            return qsTr("Comparing")
        default:
            //: Stage of an update that is none of the named ones.
            return qsTr("Updating")
        }
    }

    // The running update's stage as the window says it; the erase of all memory, which
    // the instrument does in one go without telling its progress, with its longest time.
    function shownStage() {
        if (dfuUpdater.massEraseSeconds > 0)
            //: While the whole flash is erased in one go: %1 is the longest it may take, in seconds.
            return qsTr("Erasing all memory, up to %1 s").arg(dfuUpdater.massEraseSeconds)
        return stageName(dfuUpdater.stage)
    }

    // What a changed-only update says of the pages it rewrites: while it runs, how many
    // differ; once complete, what was rewritten. Empty before the engine has counted and
    // for an erase-all update, which counts nothing.
    function pageCountText() {
        if (dfuUpdater.pagesCompared === 0)
            return ""
        if (updating)
            //: %1 is how many of the instrument's flash pages differ from the file, %2 how many pages the file covers.
            return qsTr("%1 of %2 pages differ").arg(dfuUpdater.pagesRewritten).arg(dfuUpdater.pagesCompared)
        if (phase !== Updater.Complete)
            return ""
        if (dfuUpdater.pagesRewritten === 0)
            //: After a successful update that found the instrument already holding this firmware and rewrote nothing.
            return qsTr("already up to date")
        //: After a successful update: %1 pages were erased, written and read back, of the %2 pages the file covers.
        return qsTr("Verified: %1 of %2 pages were rewritten").arg(dfuUpdater.pagesRewritten).arg(dfuUpdater.pagesCompared)
    }

    function clockText(seconds) {
        const minutes = Math.floor(seconds / 60)
        const rest = seconds % 60
        return minutes + ":" + (rest < 10 ? "0" : "") + rest
    }

    // An update that wipes the whole flash asks first.
    function requestStart() {
        if (eraseSwitch.checked)
            eraseConfirmation.open()
        else
            dfuUpdater.startUpdate(false)
    }

    // The engine run cannot be interrupted, and a half-written instrument has no
    // working firmware: the window stays until the update has ended.
    onClosing: (close) => {
        if (updating) {
            close.accepted = false
            closeRefusal.open()
        }
    }

    MessageDialog {
        id: closeRefusal
        objectName: "closeRefusal"
        onOpened: recorder.recordDialog(closeRefusal)
        title: qsTr("Update in progress")
        text: qsTr("Closing now would leave the instrument half-written. Please wait until the update has ended.")
        DialogButton {
            objectName: "closeRefusalButton"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    // Without the installer the menu item would do nothing a user can see: say what is
    // looked for, where, and what it is for.
    MessageDialog {
        id: installerNotice
        objectName: "installerNotice"
        onOpened: recorder.recordDialog(installerNotice)
        property bool installerMissing: true
        // A width of its own: the two titles differ in length, and the text wraps to it.
        width: window.width * 0.8
        textWidth: installerNotice.availableWidth
        textName: "installerNoticeText"
        title: installerMissing
            //: Title of the message shown when Hardware > Install Driver finds no installer beside the program.
            ? qsTr("Driver installer not found")
            //: Title of the message shown when the installer is there but the system would not start it.
            : qsTr("Driver installer could not be started")
        // The identifier goes in as an argument, since lupdate drops a backslash written
        // in the text; the folder goes in last, so no marker in it is replaced.
        text: installerNotice.installerMissing
            //: %1 is the boot loader's device identifier, %2 the folder that holds the program. Keep the file names, the identifier and the menu's path as they are.
            ? qsTr("TessaroUpdate looks for \"KorvelinDfuDriverInstaller.exe\" in %2, but it is not there. That program installs the WinUSB driver for the instrument's boot loader (%1) and for the DFU interface of the running instrument. Place it beside TessaroUpdate.exe and choose Hardware > Install Driver again.").arg("USB\\VID_0483&PID_DF11").arg(driverInstallerLauncher.installerFolder)
            //: %1 is the folder that holds the program and the installer.
            : qsTr("\"KorvelinDfuDriverInstaller.exe\" is in %1, but the system refused to start it. Check that the file is complete and that programs may be run from that folder, then choose Hardware > Install Driver again.").arg(driverInstallerLauncher.installerFolder)
        DialogButton {
            objectName: "installerNoticeButton"
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    MessageDialog {
        id: eraseConfirmation
        objectName: "eraseConfirmation"
        onOpened: recorder.recordDialog(eraseConfirmation)
        //: Title of the question asked before an update that erases the whole flash.
        title: qsTr("Erase all memory?")
        text: qsTr("The update will wipe the instrument's whole flash, the settings stored above the firmware included. They cannot be brought back.")
        onAccepted: dfuUpdater.startUpdate(true)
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

    DetailsDialog {
        id: detailsDialog
        objectName: "detailsDialog"
        onOpened: recorder.recordDialog(detailsDialog)
        x: (parent.width - width) / 2
        y: parent.height - height - 10
        width: parent.width * 0.94
        height: parent.height * 0.62
        summary: dfuUpdater.resultText
        reason: phase === Updater.Failed ? dfuUpdater.failureReason : ""
        output: dfuUpdater.engineOutput
    }

    Timer {
        interval: 250
        repeat: true
        running: updating
        onTriggered: elapsedSeconds = Math.floor((Date.now() - updateStartedAt) / 1000)
    }

    // Screen readers hear the stage of a running update and the result: a live region
    // whose name changes (Qt announces nothing itself before 6.8).
    Item {
        objectName: "announcer"
        width: 1
        height: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: updating ? shownStage()
            : phase === Updater.Complete ? [dfuUpdater.resultText, pageCountText()].join(" ").trim()
            : phase === Updater.Failed ? dfuUpdater.resultText + " " + dfuUpdater.failureAdvice
            : ""
    }

    Column {
        id: content
        anchors.centerIn: parent
        width: parent.width * 0.8
        spacing: 12

        // The picture gives way to a failure's explanation in a window of fixed size.
        Image {
            source: "qrc:/Images/tessarostation.jpg"
            visible: phase !== Updater.Failed
            width: 550
            height: 110
            anchors.horizontalCenter: parent.horizontalCenter
            fillMode: Image.PreserveAspectFit
            smooth: true
            Accessible.ignored: true
        }

        InfoLabel {
            id: deviceStatus
            objectName: "deviceStatus"
            onTextChanged: recorder.record("status", deviceStatus.text)
            text: updating ? qsTr("Updating firmware...")
                : phase === Updater.Complete ? dfuUpdater.resultText
                : dfuUpdater.deviceStatus
            font.pointSize: Theme.statusSize
        }

        InfoLabel {
            id: fileInfo
            objectName: "fileInfo"
            onTextChanged: recorder.record("file", fileInfo.text)
            visible: fileChosen
            text: !fileChosen ? ""
                : fileAccepted ? qsTr("%1 · %2 bytes · SHA-256 %3…").arg(dfuUpdater.firmware.fileName).arg(dfuUpdater.firmware.size).arg(dfuUpdater.firmware.sha256.substring(0, 16))
                : qsTr("%1 is refused. %2").arg(dfuUpdater.firmware.fileName).arg(dfuUpdater.firmware.message)
            color: fileAccepted ? Theme.muted : Theme.failure
        }

        // One bar for the whole update; after a failure it keeps where the update stopped.
        UpdateProgressBar {
            id: progressBar
            objectName: "progressBar"
            readonly property bool shown: updating || phase === Updater.Failed
            width: parent.width
            value: dfuUpdater.progress
            opacity: shown ? 1 : 0
            Accessible.name: progressLabel.text
        }

        InfoLabel {
            id: progressLabel
            objectName: "progressLabel"
            visible: progressBar.shown
            text: dfuUpdater.massEraseSeconds > 0 ? shownStage()
                //: %1 is the stage of the update (such as Programming), %2 how much of the whole update is done.
                : qsTr("%1 · %2% of the update").arg(stageName(dfuUpdater.stage)).arg(Math.floor(dfuUpdater.progress * 100))
        }

        InfoLabel {
            objectName: "pageCount"
            visible: text !== ""
            text: pageCountText()
        }

        InfoLabel {
            objectName: "elapsedLabel"
            visible: updating
            //: %1 is the time since the update started, as minutes:seconds.
            text: qsTr("%1 elapsed").arg(clockText(elapsedSeconds))
        }

        InfoLabel {
            objectName: "unplugNotice"
            visible: updating
            text: qsTr("Do not unplug the instrument until the update has ended.")
            font.bold: true
            color: Theme.warning
        }

        FailurePanel {
            objectName: "failurePanel"
            visible: phase === Updater.Failed
            width: parent.width
            headline: dfuUpdater.resultText
            reason: dfuUpdater.failureReason
            advice: dfuUpdater.failureAdvice
        }

        Row {
            id: buttons
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            readonly property int shownCount: (updateButton.visible ? 1 : 0) + (chooseAnotherButton.visible ? 1 : 0)
                + (detailsButton.visible ? 1 : 0) + (switchButton.visible ? 1 : 0)
            readonly property real buttonWidth: shownCount > 1 ? (content.width - spacing * (shownCount - 1)) / shownCount
                : content.width * 0.6

            DarkButton {
                id: switchButton
                objectName: "switchButton"
                //: Button: restarts the instrument that runs its firmware in its boot loader, ready for an update.
                text: qsTr("Switch to update mode")
                visible: offerSwitch
                width: buttons.buttonWidth
                onClicked: dfuUpdater.switchToUpdateMode()
            }

            DarkButton {
                id: updateButton
                objectName: "updateButton"
                text: phase === Updater.Complete
                    //: Button after a successful update: clears the result for the next instrument, keeping the file and the erase choice.
                    ? qsTr("Update another instrument")
                    : phase === Updater.Failed
                    //: Button after a failed update: starts it again with the same file.
                    ? qsTr("Try again")
                    : fileChosen ? qsTr("Start Firmware Update")
                    //: Button: opens the file dialog. firmware.bin is the file's name; keep it as it is.
                    : qsTr("Locate firmware.bin")
                width: buttons.buttonWidth
                // Hidden and disabled during an update, so that neither a click nor a
                // key on the focused button can start a second one.
                visible: !updating && !offerSwitch
                enabled: phase === Updater.Complete || (fileChosen ? dfuUpdater.canStart : !updating)
                onClicked: {
                    if (phase === Updater.Complete)
                        dfuUpdater.updateAnotherInstrument()
                    else if (fileChosen)
                        requestStart()
                    else
                        fileDialog.open()
                }
            }

            DarkButton {
                id: chooseAnotherButton
                objectName: "chooseAnotherButton"
                text: qsTr("Choose another file")
                width: buttons.buttonWidth
                visible: fileChosen && !updating && !offerSwitch && phase !== Updater.Complete
                onClicked: fileDialog.open()
            }

            DarkButton {
                id: detailsButton
                objectName: "detailsButton"
                //: Button: opens the log of the last update.
                text: qsTr("Details")
                width: buttons.buttonWidth
                visible: phase === Updater.Complete || phase === Updater.Failed
                onClicked: detailsDialog.open()
            }
        }

        EraseSwitch {
            id: eraseSwitch
            width: parent.width
            enabled: !updating
        }

        Platform.FileDialog {
            id: fileDialog
            objectName: "fileDialog"
            onVisibleChanged: recorder.record("file dialog", visible ? title : "closed")
            title: qsTr("Choose a firmware file")
            nameFilters: [qsTr("Firmware Files (*.bin)")]
            onAccepted: {
                if (file.toString() !== "") {
                    dfuUpdater.chooseFirmware(file.toString())
                    console.log("Firmware selected: " + file)
                }
            }
        }
    }
}
