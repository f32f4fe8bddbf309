import QtQuick
import TessaroUpdate.Controller

// The window's row of buttons: which of them a phase shows, what each says, and how the
// shown ones share the column's width. What a click does is the window's to decide.
Row {
    id: buttons
    required property int phase
    required property bool fileChosen
    required property bool offerSwitch
    required property bool canStart
    required property real columnWidth
    // A failed restore's Try again goes back to the list of backups.
    required property bool restoring
    // The bench starts every update itself: Start, Choose another file and the switch go.
    required property bool benchOn
    readonly property bool updating: phase === Updater.Updating

    signal switchClicked()
    signal startClicked()
    signal updateAnotherClicked()
    signal chooseFileClicked()
    signal detailsClicked()
    signal restoreAgainClicked()

    spacing: 12
    readonly property int shownCount: (updateButton.visible ? 1 : 0) + (chooseAnotherButton.visible ? 1 : 0)
        + (detailsButton.visible ? 1 : 0) + (switchButton.visible ? 1 : 0)
    readonly property real buttonWidth: shownCount > 1 ? (columnWidth - spacing * (shownCount - 1)) / shownCount
        : columnWidth * 0.6

    DarkButton {
        id: switchButton
        objectName: "switchButton"
        //: Button: restarts the instrument that runs its firmware in its boot loader, ready for an update.
        text: qsTr("Switch to update mode")
        visible: buttons.offerSwitch && !buttons.benchOn
        width: buttons.buttonWidth
        onClicked: buttons.switchClicked()
    }

    DarkButton {
        id: updateButton
        objectName: "updateButton"
        text: buttons.phase === Updater.Complete
            //: Button after a successful update: clears the result for the next instrument, keeping the file and the erase choice.
            ? qsTr("Update another instrument")
            : buttons.phase === Updater.Failed
            //: Button after a failed update: starts it again with the same file.
            ? qsTr("Try again")
            : buttons.fileChosen ? qsTr("Start Firmware Update")
            //: Button: opens the file dialog. firmware.bin is the file's name; keep it as it is.
            : qsTr("Locate firmware.bin")
        width: buttons.buttonWidth
        // Hidden and disabled during an update, so that neither a click nor a
        // key on the focused button can start a second one.
        visible: !buttons.updating && !buttons.offerSwitch && !buttons.benchOn
        enabled: buttons.phase === Updater.Complete || (buttons.fileChosen ? buttons.canStart : !buttons.updating)
        onClicked: {
            if (buttons.phase === Updater.Complete)
                buttons.updateAnotherClicked()
            else if (buttons.phase === Updater.Failed && buttons.restoring)
                buttons.restoreAgainClicked()
            else if (buttons.fileChosen)
                buttons.startClicked()
            else
                buttons.chooseFileClicked()
        }
    }

    DarkButton {
        id: chooseAnotherButton
        objectName: "chooseAnotherButton"
        text: qsTr("Choose another file")
        width: buttons.buttonWidth
        visible: buttons.fileChosen && !buttons.updating && !buttons.offerSwitch && !buttons.benchOn
                 && buttons.phase !== Updater.Complete
        onClicked: buttons.chooseFileClicked()
    }

    DarkButton {
        id: detailsButton
        objectName: "detailsButton"
        //: Button: opens the log of the last update.
        text: qsTr("Details")
        width: buttons.buttonWidth
        visible: buttons.phase === Updater.Complete || buttons.phase === Updater.Failed
        onClicked: buttons.detailsClicked()
    }
}
