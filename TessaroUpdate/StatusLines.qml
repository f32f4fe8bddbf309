import QtQuick
import TessaroUpdate.Controller

// The status line in large type, under a result the count of pages, and what to do to
// get the instrument ready.
Column {
    required property ShownRecorder recorder
    required property UpdateWords words
    property int phase: Updater.NoInstrument
    readonly property bool updating: phase === Updater.Updating
    readonly property alias statusText: deviceStatus.text
    readonly property alias pageCountText: pageCount.text
    spacing: 12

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
        id: pageCount
        objectName: "pageCount"
        visible: text !== ""
        text: words.pageCount(updating, phase === Updater.Complete, dfuUpdater.pagesCompared, dfuUpdater.pagesRewritten)
    }

    DeviceGuidance {
        objectName: "deviceGuidance"
        text: updating || phase === Updater.Complete ? "" : dfuUpdater.deviceGuidance
    }
}
