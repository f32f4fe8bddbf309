import QtQuick
import QtQuick.Controls.Fusion

// The choice to erase the whole flash before the update, with what that means.
Column {
    id: root
    property alias checked: toggle.checked
    spacing: 4

    // The label is the switch's own text, so that a click anywhere on either toggles it.
    Switch {
        id: toggle
        objectName: "eraseSwitch"
        anchors.horizontalCenter: parent.horizontalCenter
        leftPadding: 0
        rightPadding: 0
        spacing: 10
        //: Switch: erases the instrument's whole flash, not only the part the firmware needs.
        text: qsTr("Erase all memory")
        Accessible.name: text
        Accessible.description: explanation.text
        indicator: Rectangle {
            implicitWidth: 60
            implicitHeight: 30
            x: toggle.width - width - toggle.rightPadding
            y: (toggle.height - height) / 2
            radius: 15
            opacity: root.enabled ? 1.0 : 0.5
            color: toggle.checked ? Theme.eraseOn : Theme.eraseOff
            border.color: toggle.activeFocus ? Theme.focus : "transparent"
            border.width: 3

            Rectangle {
                width: parent.height - 6
                height: width
                radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                x: toggle.checked ? parent.width - width - 3 : 3
                color: "white"
            }
        }
        // The text before the switch, in the window's own colours.
        contentItem: Label {
            objectName: "eraseSwitchLabel"
            text: toggle.text
            rightPadding: toggle.indicator.width + toggle.spacing
            verticalAlignment: Text.AlignVCenter
            font.pointSize: Theme.textSize
            color: Theme.foreground
            opacity: root.enabled ? 1.0 : 0.5
        }
    }

    Label {
        id: explanation
        objectName: "eraseExplanation"
        text: qsTr("Wipes the whole flash, the settings stored above the firmware included.")
        width: root.width
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pointSize: Theme.smallSize
        color: Theme.muted
    }
}
