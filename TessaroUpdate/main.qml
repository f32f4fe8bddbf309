import QtQuick
// The controls' backgrounds and indicators are our own, which a native style (Windows,
// macOS) does not allow; Fusion on every platform, whatever the environment asks for.
import QtQuick.Controls.Fusion
import Qt.labs.platform as Platform

ApplicationWindow {
    id: window
    visible: true
    width: 640
    height: 640
    //: %1 is the application's version, such as 0.1.3.
    title: qsTr("TessaroStation PRO Firmware Updater v%1").arg(Qt.application.version)
    color: backgroundColor

    property bool isUpdating: false
    property bool eraseAllMemory: false
    // A file has been chosen; firmwareAccepted when it passed the image check.
    property bool firmwareSelected: false
    property bool firmwareAccepted: false
    property bool updateComplete: false
    // The update ended with a failure: its status and the engine's words for it.
    property bool updateFailed: false
    property int failureCode: 0
    property string failureReason: ""
    // The panel names a failure; the status line shows the device again from the
    // first check after it.
    property bool checkedSinceFailure: false

    property url chosenFile: ""
    property var fileCheck: ({})
    property string stage: ""
    property double updateStartedAt: 0
    property int elapsedSeconds: 0

    property color backgroundColor: "#000000"
    property color foregroundColor: "#ffffff"
    property color buttonColor: "#333333"
    property color buttonTextColor: "#ffffff"
    property color failureColor: "#ff6b6b"
    // After a failure the last report stays readable, bar included.
    readonly property bool progressShown: isUpdating || updateFailed
    property color progressBarBackgroundColor: progressShown ? "#444444" : "black"
    property color progressBarColor: progressShown ? "#1e90ff" : "black"
    property color buttonBackgroundColor: isUpdating ? "black" : buttonColor
    property color buttonForegroundColor: isUpdating ? "black" : buttonTextColor

    menuBar: Qt.platform.os === "windows" ? hardwareMenuBar.createObject(window) : null

    Component {
        id: hardwareMenuBar
        MenuBar {
            Menu {
                //: Menu of the instrument's hardware, which holds the driver installation.
                title: qsTr("Hardware")
                Action {
                    text: qsTr("Install Driver")
                    onTriggered: window.installDriver()
                }
            }
        }
    }

    function installDriver() {
        if (!driverInstallerLauncher.launch())
            console.log("Failed to launch KorvelinDfuDriverInstaller.exe")
    }

    // Shows what the chosen file is now.
    function inspectChosenFile() {
        fileCheck = dfuUpdater.inspectFirmware(chosenFile.toString())
        firmwareAccepted = fileCheck.accepted
    }

    // The controller reads the file once more, checks those bytes and writes exactly
    // them; the window shows what it read, or why it refused.
    function startUpdate() {
        if (isUpdating)
            return
        fileCheck = dfuUpdater.updateFirmware(chosenFile.toString(), eraseAllMemory)
        firmwareAccepted = fileCheck.accepted
        if (!firmwareAccepted)
            return
        console.log("Sending firmware file: ", chosenFile)
        updateFailed = false
        updateComplete = false
        progressBar.value = 0
        progressLabel.text = qsTr("0% completed (0 bytes)")
        stage = stages[eraseAllMemory ? 1 : 0]
        updateStartedAt = Date.now()
        elapsedSeconds = 0
        isUpdating = true
    }

    // The stage of the update as its progress reports tell it; reports that name none
    // leave it as it was.
    // The stages come in this order; the flag's own write reports erasing and
    // programming again, which must not send the stage back.
    readonly property var stages: [
        //: Stage of an update, shown as "Starting · 0:03 elapsed".
        qsTr("Starting"),
        //: Stage of an update: the instrument's flash is being erased.
        qsTr("Erasing"),
        //: Stage of an update: the firmware is being written to the instrument.
        qsTr("Programming"),
        //: Stage of an update: the written firmware is being read back and compared.
        qsTr("Verifying"),
        //: Stage of an update: the mark that tells the boot loader the firmware is complete.
        qsTr("Writing the success flag")
    ]

    function stageOf(desc, current) {
        const text = desc.toLowerCase()
        let step = -1
        if (text.indexOf("verif") !== -1)
            step = 3
        else if (text.indexOf("success flag") !== -1)
            step = 4
        else if (text.startsWith("erase") || text.startsWith("skip"))
            step = 1
        else if (text.startsWith("download"))
            step = 2
        return step > stages.indexOf(current) ? stages[step] : current
    }

    function clockText(seconds) {
        const minutes = Math.floor(seconds / 60)
        const rest = seconds % 60
        return minutes + ":" + (rest < 10 ? "0" : "") + rest
    }

    // The engine run cannot be interrupted, and a half-written instrument has no
    // working firmware: the window stays until the update has ended.
    onClosing: (close) => {
        if (isUpdating) {
            close.accepted = false
            closeRefusal.open()
        }
    }

    Dialog {
        id: closeRefusal
        objectName: "closeRefusal"
        anchors.centerIn: parent
        modal: true
        title: qsTr("Update in progress")
        footer: DialogButtonBox {
            Button {
                objectName: "closeRefusalButton"
                text: qsTr("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        Label {
            width: window.width * 0.7
            wrapMode: Text.Wrap
            text: qsTr("Closing now would leave the instrument half-written. Please wait until the update has ended.")
        }
    }

    Dialog {
        id: detailsDialog
        objectName: "detailsDialog"
        // Below the failure panel, which stays readable above it.
        x: (parent.width - width) / 2
        y: parent.height - height - 10
        width: parent.width * 0.94
        height: parent.height * 0.62
        modal: true
        //: Title of the dialog that shows the log of the last update's programming run.
        title: qsTr("Engine output of the last update")

        Column {
            id: detailsSummary
            width: parent.width
            spacing: 4
            Label {
                text: qsTr("Firmware programming failed with error code: %1").arg(failureCode)
                width: parent.width
                wrapMode: Text.Wrap
                font.bold: true
                color: "#b00000"
            }
            Label {
                visible: failureReason !== ""
                text: failureReason
                width: parent.width
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
        }

        ScrollView {
            anchors.fill: parent
            anchors.topMargin: detailsSummary.height + 8
            TextArea {
                id: detailsText
                objectName: "detailsText"
                text: dfuUpdater.engineOutput
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                font.pixelSize: 12
            }
        }

        footer: DialogButtonBox {
            Button {
                objectName: "copyDetailsButton"
                //: Button: copies the log to the clipboard.
                text: qsTr("Copy")
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: {
                    detailsText.selectAll()
                    detailsText.copy()
                }
            }
            Button {
                objectName: "closeDetailsButton"
                //: Button: closes the log dialog.
                text: qsTr("Close")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    Timer {
        interval: 250
        repeat: true
        running: isUpdating
        onTriggered: elapsedSeconds = Math.floor((Date.now() - updateStartedAt) / 1000)
    }

    Column {
        id: content
        anchors.centerIn: parent
        width: parent.width * 0.8
        spacing: 12

        function resetUI() {
            progressBar.value = 0
            progressLabel.text = qsTr("0% completed (0 bytes)")
            isUpdating = false
            eraseSwitch.checked = false
            eraseAllMemory = false
            firmwareSelected = false
            firmwareAccepted = false
            chosenFile = ""
            fileCheck = {}
            updateComplete = false
            updateFailed = false
            console.log("UI reset to initial state")
        }

        // The picture gives way to a failure's explanation in a window of fixed size.
        Image {
            source: "qrc:/Images/tessarostation.jpg"
            visible: !updateFailed
            width: 550
            height: 110
            anchors.horizontalCenter: parent.horizontalCenter
            fillMode: Image.PreserveAspectFit
            smooth: true
        }

        Label {
            id: deviceStatus
            objectName: "deviceStatus"
            text: isUpdating ? qsTr("Updating firmware...")
                : updateComplete ? qsTr("Update complete! Please power cycle your device.")
                : updateFailed && !checkedSinceFailure ? qsTr("Update failed")
                : dfuUpdater.deviceStatus
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 22
            horizontalAlignment: Text.AlignHCenter
            color: foregroundColor
        }

        Label {
            id: fileInfo
            objectName: "fileInfo"
            visible: firmwareSelected
            text: fileCheck.fileName === undefined ? ""
                : fileCheck.accepted ? qsTr("%1 · %2 bytes · SHA-256 %3…").arg(fileCheck.fileName).arg(fileCheck.size).arg(fileCheck.sha256.substring(0, 16))
                : qsTr("%1 is refused. %2").arg(fileCheck.fileName).arg(fileCheck.message)
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            color: firmwareAccepted ? "#bbbbbb" : failureColor
        }

        ProgressBar {
            id: progressBar
            objectName: "progressBar"
            width: parent.width
            height: 15
            from: 0
            to: 1
            value: 0
            background: Rectangle {
                implicitWidth: progressBar.width
                implicitHeight: progressBar.height
                color: progressBarBackgroundColor
                radius: 4
            }
            contentItem: Item {
                Rectangle {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    height: progressBar.height
                    width: progressBar.width * progressBar.value
                    color: progressBarColor
                    radius: 4
                }
            }
        }

        Label {
            id: progressLabel
            objectName: "progressLabel"
            text: qsTr("0% completed (0 bytes)")
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            visible: progressShown
            color: foregroundColor
        }

        Label {
            id: stageLabel
            objectName: "stageLabel"
            visible: isUpdating
            //: %1 is the stage of the update, %2 the time since it started as minutes:seconds.
            text: qsTr("%1 · %2 elapsed").arg(stage).arg(clockText(elapsedSeconds))
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            color: foregroundColor
        }

        Label {
            objectName: "unplugNotice"
            visible: isUpdating
            text: qsTr("Do not unplug the instrument until the update has ended.")
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 16
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            color: "#ffcc00"
        }

        Rectangle {
            id: failurePanel
            objectName: "failurePanel"
            visible: updateFailed
            width: parent.width
            height: failureColumn.implicitHeight + 20
            color: "#2b0000"
            border.color: failureColor
            border.width: 2
            radius: 6

            Column {
                id: failureColumn
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 6

                Label {
                    objectName: "failureHeadline"
                    text: qsTr("Firmware programming failed with error code: %1").arg(failureCode)
                    width: parent.width
                    wrapMode: Text.Wrap
                    font.pixelSize: 17
                    font.bold: true
                    color: failureColor
                }
                Label {
                    objectName: "failureReason"
                    visible: failureReason !== ""
                    text: failureReason
                    width: parent.width
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    font.pixelSize: 15
                    color: foregroundColor
                }
                Label {
                    objectName: "failureAdvice"
                    text: qsTr("The instrument stays in its boot loader until an update completes: check the USB cable and press Try again.")
                    width: parent.width
                    wrapMode: Text.Wrap
                    font.pixelSize: 15
                    color: foregroundColor
                }
                Button {
                    id: detailsButton
                    objectName: "detailsButton"
                    //: Button: opens the log of the failed update.
                    text: qsTr("Details")
                    onClicked: detailsDialog.open()
                }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            Button {
                id: updateButton
                objectName: "updateButton"
                text: updateComplete
                    //: Button after a successful update: clears the window for the next one (it does not reset the instrument).
                    ? qsTr("Reset")
                    : updateFailed
                    //: Button after a failed update: starts it again with the same file.
                    ? qsTr("Try again")
                    : firmwareSelected ? qsTr("Start Firmware Update")
                    //: Button: opens the file dialog. firmware.bin is the file's name; keep it as it is.
                    : qsTr("Locate firmware.bin")
                width: content.width * (chooseAnotherButton.visible ? 0.44 : 0.6)
                height: 50
                // Hidden and disabled during an update, so that neither a click nor a
                // key on the focused button can start a second one.
                visible: !isUpdating
                enabled: !isUpdating && (!firmwareSelected || firmwareAccepted || updateComplete)
                background: Rectangle {
                    color: buttonBackgroundColor
                    opacity: updateButton.enabled ? 1.0 : 0.4
                    border.color: updateButton.activeFocus ? "#1e90ff" : "transparent"
                }
                contentItem: Text {
                    text: updateButton.text
                    font.pixelSize: 16
                    color: buttonForegroundColor
                    opacity: updateButton.enabled ? 1.0 : 0.4
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    if (isUpdating)
                        return
                    if (updateComplete)
                        content.resetUI()
                    else if (firmwareSelected)
                        startUpdate()
                    else
                        fileDialog.open()
                }
            }

            Button {
                id: chooseAnotherButton
                objectName: "chooseAnotherButton"
                text: qsTr("Choose another file")
                width: content.width * 0.44
                height: 50
                visible: firmwareSelected && !isUpdating && !updateComplete
                enabled: visible
                background: Rectangle {
                    color: buttonColor
                    border.color: chooseAnotherButton.activeFocus ? "#1e90ff" : "transparent"
                }
                contentItem: Text {
                    text: chooseAnotherButton.text
                    font.pixelSize: 16
                    color: buttonTextColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: fileDialog.open()
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            Label {
                //: Switch: erases the instrument's whole flash, not only the part the firmware needs.
                text: qsTr("Erase all memory")
                font.pixelSize: 18
                color: foregroundColor
                opacity: eraseSwitch.enabled ? 1.0 : 0.5
            }

            Switch {
                id: eraseSwitch
                objectName: "eraseSwitch"
                checked: false
                enabled: !isUpdating
                indicator: Rectangle {
                    implicitWidth: 60
                    implicitHeight: 30
                    radius: 15
                    opacity: eraseSwitch.enabled ? 1.0 : 0.5
                    color: eraseSwitch.checked ? "#AA0000" : "#cccccc"

                    Rectangle {
                        width: parent.height - 4
                        height: width
                        radius: width / 2
                        anchors.verticalCenter: parent.verticalCenter
                        x: eraseSwitch.checked ? parent.width - width - 2 : 2
                        color: "white"
                    }
                }
                onToggled: {
                    eraseAllMemory = checked
                    console.log("Erase all memory: ", checked)
                }
            }
        }

        Platform.FileDialog {
            id: fileDialog
            objectName: "fileDialog"
            title: qsTr("Choose a firmware file")
            nameFilters: [qsTr("Firmware Files (*.bin)")]
            onAccepted: {
                if (file.toString() !== "") {
                    chosenFile = file
                    firmwareSelected = true
                    updateFailed = false
                    inspectChosenFile()
                    console.log("Firmware selected: " + file)
                }
            }
        }

        Connections {
            target: dfuUpdater

            function onProgressUpdated(desc, progress, bytes) {
                progressBar.value = progress / 100.0
                progressLabel.text = qsTr("%1: %2% completed (%3 bytes)").arg(desc).arg(progress).arg(bytes)
                stage = stageOf(desc, stage)
                console.log(" " + desc + ": " + progress + "% (" + bytes + " bytes)")
            }

            // The window leaves its updating state only when the engine's run has
            // ended, not on the success report, so that nothing can start while it runs.
            function onDeviceChecked() {
                checkedSinceFailure = true
            }

            function onUpdateFinished(status, reason) {
                isUpdating = false
                if (status === 0) {
                    updateComplete = true
                } else {
                    failureCode = status
                    failureReason = reason
                    checkedSinceFailure = false
                    updateFailed = true
                }
            }
        }
    }
}
