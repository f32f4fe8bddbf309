import QtQml
import TessaroUpdate.Controller

// The words of a running update, in one place: the labels and the screen reader's
// announcement say the same.
QtObject {
    function stageName(stage) {
        switch (stage) {
        case Updater.Erasing:
            //: Stage of an update: the instrument's flash is being erased.
            return qsTr("Erasing")
        case Updater.Programming:
            //: Stage of an update: the firmware is being written to the instrument.
            return qsTr("Programming")
        case Updater.Verifying:
            //: Stage of an update: the written firmware is being read back and compared.
            return qsTr("Verifying")
        case Updater.WritingFlag:
            //: Stage of an update: the mark that tells the boot loader the firmware is complete.
            return qsTr("Writing the success flag")
        case Updater.Reading:
            //: Stage of an update: the instrument's memory is being read.
            return qsTr("Reading")
        case Updater.Comparing:
            //: Stage of an update: what was read is being compared with the file.
            return qsTr("Comparing")
        default:
            //: Stage of an update that is none of the named ones.
            return qsTr("Updating")
        }
    }

    // The running update's stage as the window says it; the erase of all memory, which
    // the instrument does in one go without telling its progress, with its longest time
    // (massEraseSeconds, 0 when no such erase is waiting).
    function shownStage(stage, massEraseSeconds) {
        if (massEraseSeconds > 0)
            //: While the whole flash is erased in one go: %1 is the longest it may take, in seconds.
            return qsTr("Erasing all memory, up to %1 s").arg(massEraseSeconds)
        return stageName(stage)
    }

    // What a changed-only update says of the pages it rewrites: while it runs, how many
    // differ; once complete, what was rewritten. Empty before the engine has counted and
    // for an erase-all update, which counts nothing.
    function pageCount(updating, complete, compared, rewritten) {
        if (compared === 0)
            return ""
        if (updating)
            //: %1 is how many of the instrument's flash pages differ from the file, %2 how many pages the file covers.
            return qsTr("%1 of %2 pages differ").arg(rewritten).arg(compared)
        if (!complete)
            return ""
        if (rewritten === 0)
            //: After a successful update that found the instrument already holding this firmware and rewrote nothing.
            return qsTr("Already up to date.")
        //: After a successful update: %1 pages were erased, written and read back, of the %2 pages the file covers.
        return qsTr("Verified: %1 of %2 pages were rewritten").arg(rewritten).arg(compared)
    }
}
