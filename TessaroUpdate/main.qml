import QtQuick
import QtQuick.Window
// The controls' backgrounds and indicators are our own, which a native style (Windows,
// macOS) does not allow; Fusion on every platform, whatever the environment asks for.
import QtQuick.Controls.Fusion
import QtQuick.Dialogs as Dialogs
import TessaroUpdate.Controller

// Everything this window shows follows the controller's phase, stage and progress; it
// keeps only the erase choice, and its elapsed label the clock of the running update.
ApplicationWindow {
    id: window
    visible: true
    // At most 640 × 640, within the part of the screen left free by panels: at a large
    // scale factor that is less. The least height shows the whole page where the screen
    // allows it; on a smaller screen the page scrolls.
    width: Math.min(640, Screen.desktopAvailableWidth)
    height: Math.min(640, Screen.desktopAvailableHeight)
    minimumWidth: Math.min(480, Screen.desktopAvailableWidth)
    minimumHeight: Math.min(page.contentMinimum, Screen.desktopAvailableHeight)
    //: %1 is the application's version, such as 0.1.3.
    title: qsTr("TessaroStation PRO Firmware Updater v%1").arg(Qt.application.version)
    color: Theme.background

    readonly property int phase: dfuUpdater.phase
    readonly property bool updating: phase === Updater.Updating
    readonly property bool fileChosen: dfuUpdater.firmware.chosen
    readonly property bool fileAccepted: dfuUpdater.firmware.accepted
    readonly property bool offerSwitch: dfuUpdater.runningInstrumentFound && phase === Updater.NoInstrument

    ShownRecorder {
        id: recorder
    }

    UpdateWords {
        id: words
    }

    Component.onCompleted: {
        recorder.recording = true
        recorder.record("window", title)
        recorder.record("status", deviceStatus.text)
        buttons.focusFirst()
    }
    onPhaseChanged: recorder.record("phase", phase)
    // Its reason is gone once the update has ended.
    onUpdatingChanged: if (!updating) closeRefusal.close()

    menuBar: hardwareMenuShown ? hardwareMenuBar.createObject(window) : null

    Component {
        id: hardwareMenuBar
        HardwareMenuBar {
            onInstallDriverChosen: window.installDriver()
        }
    }

    function installDriver() {
        if (driverInstallerLauncher.launch())
            return
        console.log("Failed to launch KorvelinDfuDriverInstaller.exe")
        installerNotice.installerMissing = !driverInstallerLauncher.installerPresent
        installerNotice.open()
    }

    function pageCountText() {
        return words.pageCount(updating, phase === Updater.Complete, dfuUpdater.pagesCompared, dfuUpdater.pagesRewritten)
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

    // At the top, over the picture: the bar and the stage below stay in sight.
    CloseRefusal {
        id: closeRefusal
        objectName: "closeRefusal"
        onOpened: recorder.recordDialog(closeRefusal)
        y: 10
    }

    DriverInstallerNotice {
        id: installerNotice
        objectName: "installerNotice"
        onOpened: recorder.recordDialog(installerNotice)
        // A width of its own: the two titles differ in length, and the text wraps to it.
        width: window.width * 0.8
        installerFolder: driverInstallerLauncher.installerFolder
    }

    EraseConfirmation {
        id: eraseConfirmation
        objectName: "eraseConfirmation"
        onOpened: recorder.recordDialog(eraseConfirmation)
        onAccepted: dfuUpdater.startUpdate(true)
    }

    RestoreDialog {
        id: restoreDialog
        objectName: "restoreDialog"
        onOpened: recorder.record("dialog", title)
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        width: parent.width * 0.94
        height: parent.height * 0.7
        onRestoreRequested: (imagePath, otherInstrumentConfirmed) => dfuUpdater.restoreBackup(imagePath, otherInstrumentConfirmed)
    }

    function openRestoreDialog() {
        restoreDialog.backups = dfuUpdater.backups()
        restoreDialog.instrumentSerial = dfuUpdater.instrumentSerial()
        restoreDialog.open()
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

    // Screen readers hear the stage of a running update and the result: a live region
    // whose name changes (Qt announces nothing itself before 6.8).
    Item {
        objectName: "announcer"
        width: 1
        height: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: updating ? words.shownStage(dfuUpdater.stage, dfuUpdater.massEraseSeconds)
            : phase === Updater.Complete ? [dfuUpdater.resultText, pageCountText()].join(" ").trim()
            : phase === Updater.Failed ? dfuUpdater.resultText + " " + dfuUpdater.failureAdvice
            : ""
    }

    Flickable {
        id: page
        objectName: "page"
        // What the page needs at its width: its column, with a margin above and below.
        readonly property real contentMinimum: content.height + 2 * margin
        readonly property real margin: 20
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.height + 2 * margin)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: page.contentHeight > page.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        // Centred, and no wider than a line reads well in a maximized window.
        Column {
            id: content
            objectName: "pageColumn"
            x: (page.width - width) / 2
            y: (page.contentHeight - height) / 2
            width: Math.min(page.width * 0.8, 720)
            spacing: 12

            // The picture gives way to a failure's explanation in a window of fixed size.
            Image {
                source: "qrc:/Images/tessarostation.jpg"
                visible: phase !== Updater.Failed && !benchMode.on
                width: Math.min(550, parent.width)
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
                text: updating ? (dfuUpdater.restoring ? qsTr("Restoring the backup...") : qsTr("Updating firmware..."))
                    : phase === Updater.Complete ? dfuUpdater.resultText
                    : phase === Updater.Failed ? dfuUpdater.instrumentStatus
                    : dfuUpdater.deviceStatus
                font.pointSize: Theme.statusSize
            }

            // Under the result, its own sentence.
            InfoLabel {
                objectName: "pageCount"
                visible: text !== ""
                text: pageCountText()
            }

            DeviceGuidance {
                objectName: "deviceGuidance"
                text: updating || phase === Updater.Complete ? "" : dfuUpdater.deviceGuidance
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

            // For a file that is not firmware, the technical reason, smaller.
            InfoLabel {
                id: fileReason
                objectName: "fileReason"
                onTextChanged: recorder.record("file reason", fileReason.text)
                visible: fileChosen && !fileAccepted && text !== ""
                text: dfuUpdater.firmware.reason
                font.pointSize: Theme.smallSize
                color: Theme.failure
            }

            // One bar for the whole update; after a failure it keeps where the update stopped.
            UpdateProgressBar {
                id: progressBar
                objectName: "progressBar"
                readonly property bool shown: updating || phase === Updater.Failed
                width: parent.width
                value: dfuUpdater.progress
                opacity: shown ? 1 : 0
                stopped: phase === Updater.Failed
                description: progressLabel.text
            }

            InfoLabel {
                id: progressLabel
                objectName: "progressLabel"
                visible: progressBar.shown
                text: dfuUpdater.massEraseSeconds > 0 ? words.shownStage(dfuUpdater.stage, dfuUpdater.massEraseSeconds)
                    //: %1 is the stage of the update (such as Programming), %2 how much of the whole update is done.
                    : qsTr("%1 · %2% of the update").arg(words.stageName(dfuUpdater.stage)).arg(Math.floor(dfuUpdater.progress * 100))
            }

            UnansweredNotice {
                objectName: "unansweredNotice"
                seconds: updating ? dfuUpdater.unansweredSeconds : 0
            }

            ElapsedLabel {
                objectName: "elapsedLabel"
                running: updating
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
                attempt: dfuUpdater.attemptText
                reason: dfuUpdater.failureReason
                advice: dfuUpdater.failureAdvice
            }

            UpdateButtons {
                id: buttons
                anchors.horizontalCenter: parent.horizontalCenter
                phase: window.phase
                fileChosen: window.fileChosen
                offerSwitch: window.offerSwitch
                canStart: dfuUpdater.canStart
                columnWidth: content.width
                restoring: dfuUpdater.restoring
                benchOn: benchMode.on
                onSwitchClicked: dfuUpdater.switchToUpdateMode()
                onStartClicked: requestStart()
                onUpdateAnotherClicked: dfuUpdater.updateAnotherInstrument()
                onChooseFileClicked: fileDialog.open()
                onDetailsClicked: detailsDialog.open()
                onRestoreAgainClicked: openRestoreDialog()
            }

            BenchPanel {
                width: parent.width
                visible: fileAccepted
                eraseAllChosen: eraseSwitch.checked
                updating: window.updating
            }

            // The bench never erases all; out of the way while it runs.
            EraseSwitch {
                id: eraseSwitch
                width: parent.width
                enabled: !updating
                visible: !benchMode.on
            }

            InfoLabel {
                objectName: "backupNotice"
                visible: text !== "" && (phase === Updater.Complete || phase === Updater.Failed)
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
        }
    }

    // Qt Quick's dialog: the system's own where the platform has one (Windows, desktops
    // with a dialog service), else one drawn in this window, which leaves nothing of
    // itself on screen once closed. It keeps its folder for the session (it lives as long
    // as the window), so that it reopens where the last file was taken from.
    Dialogs.FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        onVisibleChanged: recorder.record("file dialog", visible ? title : "closed")
        title: qsTr("Choose a firmware file")
        nameFilters: [qsTr("Firmware Files (*.bin)")]
        fileMode: Dialogs.FileDialog.OpenFile
        onAccepted: {
            const chosen = selectedFile.toString()
            if (chosen !== "") {
                dfuUpdater.chooseFirmware(chosen)
                console.log("Firmware selected: " + chosen)
                // The next step is Start, once the dialog has given the focus back.
                if (fileAccepted)
                    Qt.callLater(buttons.focusStart)
            }
        }
    }
}
