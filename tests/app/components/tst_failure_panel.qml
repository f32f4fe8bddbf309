import QtQuick
import QtTest
import TessaroUpdate

// A failure in plain words: the headline, the advice, and the engine's
// reason only when there is one; the panel grows with what it says.
Item {
    width: 500
    height: 600

    FailurePanel {
        id: panel
        width: 400
    }

    TestCase {
        name: "FailurePanel"
        when: windowShown

        function test_showsCodeAdviceAndReason() {
            panel.headline = "Firmware programming failed with error code: 74"
            panel.advice = "The instrument stays in update mode and it is safe to try again."
            panel.reason = ""
            compare(findChild(panel, "failureHeadline").text, "Firmware programming failed with error code: 74")
            compare(findChild(panel, "failureAdvice").text, panel.advice)
            verify(!findChild(panel, "failureReason").visible)
            const withoutReason = panel.height

            // A long path without spaces still wraps inside the panel.
            panel.reason = "Cannot open " + "/very/long/folder/name".repeat(20) + "/firmware.bin"
            const reason = findChild(panel, "failureReason")
            verify(reason.visible)
            // The column places its children when the next frame is made.
            tryVerify(() => panel.height > withoutReason)
            verify(reason.contentWidth <= reason.width + 0.5)
            verify(panel.height >= reason.y + reason.height + 10)
        }
    }
}
