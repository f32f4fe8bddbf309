import QtQuick
import QtQuick.Controls.Fusion

// The window's progress bar, from 0 to 1, in the theme's colours. Stopped, it keeps where
// an update ended, in grey, and says so: a failed update is no longer running.
ProgressBar {
    id: bar
    property bool stopped: false
    // What the bar stands for, which a screen reader hears.
    property string description: ""
    //: What a screen reader hears of the bar after a failed update; %1 is the stage and how much was done.
    Accessible.name: stopped ? qsTr("Stopped: %1").arg(description) : description
    height: 15
    from: 0
    to: 1
    background: Rectangle {
        implicitWidth: bar.width
        implicitHeight: bar.height
        color: Theme.progressTrack
        radius: 4
    }
    contentItem: Item {
        Rectangle {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            height: bar.height
            width: bar.width * bar.visualPosition
            color: bar.stopped ? Theme.progressStopped : Theme.progressFill
            radius: 4
        }
    }
}
