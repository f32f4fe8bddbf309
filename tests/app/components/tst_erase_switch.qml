import QtQuick
import QtTest
import TessaroUpdate

// The erase choice: a click on the switch or Space on it turns it on and off, the knob
// and the track follow; disabled (during an update) it keeps its state.
Item {
    width: 500
    height: 200

    EraseSwitch {
        id: erase
        width: parent.width
    }

    TestCase {
        name: "EraseSwitch"
        when: windowShown

        readonly property Item toggle: findChild(erase, "eraseSwitch")

        function init() {
            erase.enabled = true
            erase.checked = false
        }

        function knob() {
            return toggle.indicator.children[0]
        }

        function test_clickAndSpaceToggle() {
            verify(toggle)
            compare(knob().x, 3)
            compare(toggle.indicator.color, Theme.eraseOff)
            mouseClick(toggle)
            verify(erase.checked)
            compare(knob().x, toggle.indicator.width - knob().width - 3)
            compare(toggle.indicator.color, Theme.eraseOn)
            toggle.forceActiveFocus()
            keyClick(Qt.Key_Space)
            verify(!erase.checked)
            compare(knob().x, 3)
        }

        function test_disabledKeepsItsState() {
            erase.checked = true
            erase.enabled = false
            mouseClick(toggle)
            keyClick(Qt.Key_Space)
            verify(erase.checked)
        }

        function test_namedWithWhatItDoes() {
            compare(toggle.Accessible.name, "Erase all memory")
            compare(toggle.Accessible.description, findChild(erase, "eraseExplanation").text)
        }
    }
}
