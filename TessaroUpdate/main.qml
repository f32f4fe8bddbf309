import QtQuick
import QtQuick.Window
// The controls' backgrounds and indicators are our own, which a native style (Windows,
// macOS) does not allow; Fusion on every platform, whatever the environment asks for.
import QtQuick.Controls.Fusion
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
        recorder.record("status", statusLines.statusText)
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
            : phase === Updater.Complete ? [dfuUpdater.resultText, statusLines.pageCountText].join(" ").trim()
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

            StatusLines {
                id: statusLines
                width: parent.width
                recorder: recorder
                words: words
                phase: window.phase
            }

            ChosenFileLines {
                width: parent.width
                recorder: recorder
            }

            RunningUpdate {
                width: parent.width
                words: words
                updating: window.updating
                failed: phase === Updater.Failed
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
                onRestoreAgainClicked: restoreEntry.openRestoreDialog()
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

            RestoreEntry {
                id: restoreEntry
                width: parent.width
                recorder: recorder
                dialogParent: window.contentItem
                ended: phase === Updater.Complete || phase === Updater.Failed
            }
        }
    }

    FirmwareFileDialog {
        id: fileDialog
        objectName: "fileDialog"
        onVisibleChanged: recorder.record("file dialog", visible ? title : "closed")
        // The next step is Start, once the dialog has given the focus back.
        onFirmwareChosen: if (fileAccepted) Qt.callLater(buttons.focusStart)
    }
}
