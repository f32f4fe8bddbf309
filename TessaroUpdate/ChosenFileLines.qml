import QtQuick
import TessaroUpdate.Controller

// The chosen file: its name, size and digest, or why it is refused; for a file that is
// not firmware, the technical reason below, smaller.
Column {
    required property ShownRecorder recorder
    readonly property bool fileAccepted: dfuUpdater.firmware.accepted
    visible: dfuUpdater.firmware.chosen
    spacing: 12

    InfoLabel {
        id: fileInfo
        objectName: "fileInfo"
        onTextChanged: recorder.record("file", fileInfo.text)
        text: !dfuUpdater.firmware.chosen ? ""
            : fileAccepted ? qsTr("%1 · %2 bytes · SHA-256 %3…").arg(dfuUpdater.firmware.fileName).arg(dfuUpdater.firmware.size).arg(dfuUpdater.firmware.sha256.substring(0, 16))
            : qsTr("%1 is refused. %2").arg(dfuUpdater.firmware.fileName).arg(dfuUpdater.firmware.message)
        color: fileAccepted ? Theme.muted : Theme.failure
    }

    InfoLabel {
        id: fileReason
        objectName: "fileReason"
        onTextChanged: recorder.record("file reason", fileReason.text)
        visible: !fileAccepted && text !== ""
        text: dfuUpdater.firmware.reason
        font.pointSize: Theme.smallSize
        color: Theme.failure
    }
}
