import QtQuick

// A running update whose instrument has gone silent beyond what it asked for, said at
// once and counting up: the engine gives up on it only later, and meanwhile nobody should
// take the window for frozen, nor unplug a part that may yet go on.
InfoLabel {
    property int seconds: 0
    visible: seconds > 0
    //: %1 counts the seconds since the instrument last moved the update on.
    text: qsTr("The instrument has not answered for %1 s. Do not unplug it.").arg(seconds)
    font.bold: true
    color: Theme.warning
}
