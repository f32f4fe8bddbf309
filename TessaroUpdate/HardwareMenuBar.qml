import QtQuick
import QtQuick.Controls.Fusion

// The menu bar of a build that ships the driver installer: Hardware > Install Driver.
MenuBar {
    id: bar
    signal installDriverChosen()

    Menu {
        objectName: "hardwareMenu"
        //: Menu of the instrument's hardware, which holds the driver installation.
        title: qsTr("Hardware")
        MenuItem {
            objectName: "installDriverItem"
            text: qsTr("Install Driver")
            onTriggered: bar.installDriverChosen()
        }
    }
}
