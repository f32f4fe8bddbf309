import QtQuick
import QtQuick.Controls.Fusion

// A line of the window's column: the column's width, wrapped and centred.
Label {
    width: parent.width
    wrapMode: Text.Wrap
    font.pointSize: Theme.textSize
    horizontalAlignment: Text.AlignHCenter
    color: Theme.foreground
}
