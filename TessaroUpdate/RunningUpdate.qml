import QtQuick
import TessaroUpdate.Controller

// The running update: one bar for the whole of it, which after a failure keeps where the
// update stopped; its stage, the instrument's silence, the clock, and not to unplug.
Column {
    required property UpdateWords words
    property bool updating: false
    property bool failed: false
    spacing: 12

    UpdateProgressBar {
        id: progressBar
        objectName: "progressBar"
        readonly property bool shown: updating || failed
        width: parent.width
        value: dfuUpdater.progress
        opacity: shown ? 1 : 0
        stopped: failed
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
}
