import QtQuick
import QtQuick.Controls.Fusion

// A failed update in plain words: the headline with its code, which attempt it was and
// when, the engine's own reason and what the user can do now.
Rectangle {
    id: panel
    property string headline: ""
    property string attempt: ""
    property string reason: ""
    property string advice: ""

    height: column.implicitHeight + 20
    color: Theme.failureBackground
    border.color: Theme.failure
    border.width: 2
    radius: 6

    Column {
        id: column
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 6

        Label {
            objectName: "failureHeadline"
            text: panel.headline
            width: parent.width
            wrapMode: Text.Wrap
            font.pointSize: Theme.textSize
            font.bold: true
            color: Theme.failure
        }
        Label {
            objectName: "failureAttempt"
            visible: panel.attempt !== ""
            text: panel.attempt
            width: parent.width
            font.pointSize: Theme.smallSize
            color: Theme.muted
        }
        Label {
            objectName: "failureAdvice"
            text: panel.advice
            width: parent.width
            wrapMode: Text.Wrap
            font.pointSize: Theme.textSize
            color: Theme.foreground
        }
        Label {
            objectName: "failureReason"
            visible: panel.reason !== ""
            text: panel.reason
            width: parent.width
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pointSize: Theme.smallSize
            color: Theme.muted
        }
    }
}
