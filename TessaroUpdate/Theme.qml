pragma Singleton
import QtQuick

// The window's colours, and its text sizes as multiples of the system's font size, so
// that a user's larger font makes every text larger.
QtObject {
    readonly property color background: "#000000"
    readonly property color foreground: "#ffffff"
    readonly property color muted: "#bbbbbb"
    readonly property color button: "#333333"
    readonly property color buttonText: "#ffffff"
    readonly property color focus: "#1e90ff"
    readonly property color failure: "#ff6b6b"
    readonly property color failureBackground: "#2b0000"
    readonly property color warning: "#ffcc00"
    readonly property color progressTrack: "#444444"
    readonly property color progressFill: "#1e90ff"
    readonly property color progressStopped: "#8a8a8a"
    readonly property color eraseOn: "#aa0000"
    readonly property color eraseOff: "#cccccc"

    readonly property real baseSize: Qt.application.font.pointSize > 0 ? Qt.application.font.pointSize : 10
    readonly property real statusSize: baseSize * 1.6
    readonly property real textSize: baseSize * 1.15
    readonly property real smallSize: baseSize
}
