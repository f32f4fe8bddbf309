import QtQuick

// The line under the device status: the instruments found by name and serial, one a
// line, or how to connect one.
InfoLabel {
    visible: text !== ""
    font.pointSize: Theme.smallSize
    color: Theme.muted
}
