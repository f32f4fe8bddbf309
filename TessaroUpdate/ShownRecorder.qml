import QtQuick

// What the window shows, as it shows it, for a watcher that cannot look at the screen
// (the test of the installed program under Wine): silent unless the logging rules turn
// on tessaro.window.shown.info. The category is usable once the window is complete, so
// nothing is recorded before recording is set.
Item {
    property bool recording: false

    LoggingCategory {
        id: shownLog
        name: "tessaro.window.shown"
        defaultLogLevel: LoggingCategory.Warning
    }

    function record(what, text) {
        if (recording)
            console.info(shownLog, what + ": " + text)
    }

    // A dialog's title and the texts of its content.
    function recordDialog(dialog) {
        const texts = [dialog.title]
        // A list property, which Qt 6.4 cannot walk with for...of.
        const children = dialog.contentChildren
        for (let index = 0; index < children.length; ++index) {
            if (children[index].text !== undefined)
                texts.push(children[index].text)
        }
        record("dialog", texts.join(" | "))
    }
}
