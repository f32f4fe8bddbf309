import QtQuick
import QtQuick.Controls.Fusion

// The window's progress bar, from 0 to 1, in the theme's colours.
ProgressBar {
    id: bar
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
            color: Theme.progressFill
            radius: 4
        }
    }
}
