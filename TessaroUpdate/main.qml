import QtQuick
import QtQuick.Controls
import Qt.labs.platform as Platform

ApplicationWindow {
    id: window
    visible: true
    width: 640
    height: 640
    title: qsTr("TessaroStation PRO Firmware Updater v0.1.3")
    color: backgroundColor

    property bool isUpdating: false
    property bool eraseAllMemory: false
    property bool firmwareSelected: false
    property bool updateComplete: false
    // The update ended without its success report; failureText is what the
    // controller said then, kept while the device checks go on.
    property bool updateFailed: false
    property string failureText: ""

    property color backgroundColor: "#000000"
    property color foregroundColor: "#ffffff"
    property color buttonColor: "#333333"
    property color buttonTextColor: "#ffffff"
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
        title: "Update in progress"
        standardButtons: Dialog.Ok
        Label {
            text: "Closing now would leave the instrument half-written.\nPlease wait until the update has ended."
        }
    }

    Column {
        id: content
        anchors.centerIn: parent
        width: parent.width * 0.8
        spacing: 20

        function resetUI() {
            progressBar.value = 0
            progressLabel.text = "0% completed (0 bytes)"
            isUpdating = false
            eraseSwitch.checked = false
            eraseAllMemory = false
            firmwareSelected = false
            updateComplete = false
            updateFailed = false
            console.log("UI reset to initial state")
        }

        Image {
            source: "qrc:/Images/tessarostation.jpg"
            width: 550
            height: 125
            anchors.horizontalCenter: parent.horizontalCenter
            fillMode: Image.PreserveAspectFit
            smooth: true
        }

        Label {
            id: deviceStatus
            objectName: "deviceStatus"
            text: isUpdating ? "Updating firmware..."
                : updateComplete ? "Update complete! Please power cycle your device."
                : updateFailed ? failureText
                : dfuUpdater.deviceStatus
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 22
            horizontalAlignment: Text.AlignHCenter
            anchors.horizontalCenter: parent.horizontalCenter
            color: foregroundColor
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
            text: "0% completed (0 bytes)"
            font.pixelSize: 16
            anchors.horizontalCenter: parent.horizontalCenter
            opacity: progressShown ? 1.0 : 0.0
            color: foregroundColor
        }

        Button {
            id: updateButton
            objectName: "updateButton"
            text: updateComplete || updateFailed ? "Reset"
                : firmwareSelected ? "Start Firmware Update"
                : "Locate firmware.bin"
            width: parent.width * 0.6
            height: 50
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !isUpdating
            background: Rectangle {
                color: buttonBackgroundColor
            }
            contentItem: Text {
                text: updateButton.text
                color: buttonForegroundColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: {
                if (updateComplete || updateFailed) {
                    content.resetUI()
                } else if (firmwareSelected) {
                    console.log("Sending firmware file: ", fileDialog.file)
                    isUpdating = true
                    dfuUpdater.updateFirmware(fileDialog.file.toString(), eraseAllMemory)
                } else {
                    fileDialog.open()
                }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            Label {
                text: "Erase all memory"
                font.pixelSize: 18
                color: foregroundColor
            }

            Switch {
                id: eraseSwitch
                objectName: "eraseSwitch"
                checked: false
                indicator: Rectangle {
                    implicitWidth: 60
                    implicitHeight: 30
                    radius: 15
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
            title: "Choose a firmware file"
            nameFilters: ["Firmware Files (*.bin)"]
            onAccepted: {
                if (file.toString() !== "") {
                    firmwareSelected = true
                    console.log("Firmware selected: " + file)
                }
            }
        }

        Connections {
            target: dfuUpdater

            function onProgressUpdated(desc, progress, bytes) {
                progressBar.value = progress / 100.0
                progressLabel.text = desc + ": " + progress + "% completed (" + bytes + " bytes)"
                console.log(" " + desc + ": " + progress + "% (" + bytes + " bytes)")
                if (desc.indexOf("Success flag written!") !== -1 && progress === 100) {
                    isUpdating = false
                    updateComplete = true
                }
            }

            // The controller's polling rests during an update, so a new status then is
            // the update's result; a successful one has completed the window already.
            function onDeviceStatusChanged() {
                if (isUpdating) {
                    failureText = dfuUpdater.deviceStatus
                    isUpdating = false
                    updateFailed = true
                }
            }
        }
    }
}
