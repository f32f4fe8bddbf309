import QtQuick
import QtTest
import TessaroUpdate

// The window's two buttons: a click, Space, Return and Enter each press them once;
// disabled, neither a click nor a key does (the window disables Start during an update).
Item {
    width: 400
    height: 200

    DarkButton {
        id: darkButton
        text: "Start Firmware Update"
    }
    DialogButton {
        id: dialogButton
        y: 100
        text: "OK"
    }
    SignalSpy {
        id: clicks
        signalName: "clicked"
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        function init() {
            darkButton.enabled = true
            dialogButton.enabled = true
            clicks.clear()
        }

        function test_eachPressClicksOnce_data() {
            const rows = []
            for (const button of [darkButton, dialogButton]) {
                const name = button === darkButton ? "window button" : "dialog button"
                rows.push({ tag: name + ", mouse", button: button, key: 0 })
                for (const [key, keyName] of [[Qt.Key_Space, "Space"], [Qt.Key_Return, "Return"], [Qt.Key_Enter, "Enter"]])
                    rows.push({ tag: name + ", " + keyName, button: button, key: key })
            }
            return rows
        }

        function test_eachPressClicksOnce(data) {
            clicks.target = data.button
            data.button.forceActiveFocus()
            if (data.key === 0)
                mouseClick(data.button)
            else
                keyClick(data.key)
            compare(clicks.count, 1)
        }

        function test_disabledIgnoresEveryPress() {
            clicks.target = darkButton
            darkButton.forceActiveFocus()
            darkButton.enabled = false
            mouseClick(darkButton)
            for (const key of [Qt.Key_Space, Qt.Key_Return, Qt.Key_Enter])
                keyClick(key)
            compare(clicks.count, 0)
        }

        function test_nameForScreenReaders() {
            compare(darkButton.Accessible.name, "Start Firmware Update")
            compare(dialogButton.Accessible.name, "OK")
        }
    }
}
