import QtQuick

// The time since the update started, as minutes:seconds, shown while it runs.
InfoLabel {
    id: label
    property bool running: false
    property double startedAt: 0
    property int seconds: 0

    visible: running
    //: %1 is the time since the update started, as minutes:seconds.
    text: qsTr("%1 elapsed").arg(clockText(seconds))

    function clockText(seconds) {
        const minutes = Math.floor(seconds / 60)
        const rest = seconds % 60
        return minutes + ":" + (rest < 10 ? "0" : "") + rest
    }

    onRunningChanged: {
        if (running) {
            startedAt = Date.now()
            seconds = 0
        }
    }

    Timer {
        interval: 250
        repeat: true
        running: label.running
        onTriggered: label.seconds = Math.floor((Date.now() - label.startedAt) / 1000)
    }
}
