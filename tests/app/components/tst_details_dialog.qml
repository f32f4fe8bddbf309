import QtQuick
import QtTest
import TessaroUpdate

// The engine's words of the last update: Copy puts all of them on the clipboard, Close
// closes the dialog.
Item {
    width: 640
    height: 640

    DetailsDialog {
        id: details
        width: 600
        height: 400
        summary: "Firmware programming failed with error code: 74"
        reason: "Verification failed"
        output: "vornix 0.1.3\nErasing page 0x0807c000\nVerification failed\n"
    }
    TextEdit {
        id: pasted
    }

    TestCase {
        name: "DetailsDialog"
        when: windowShown

        function test_copyThenClose() {
            details.open()
            tryVerify(() => details.opened)
            const copy = findChild(details.footer, "copyDetailsButton")
            verify(copy)
            mouseClick(copy)
            pasted.text = ""
            pasted.paste()
            compare(pasted.text, details.output)
            mouseClick(findChild(details.footer, "closeDetailsButton"))
            tryVerify(() => !details.visible)
        }
    }
}
