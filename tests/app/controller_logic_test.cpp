// The controller, the worker and the launcher where no instrument takes part: argument
// lists, file checks and private copies, the texts and advice the engine's answers
// give, the engine's reports in the application's types, and runs that find no device. They run
// on Linux and, cross-built, under Wine.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <cstring>

#include "bench_qtest_main.h"
#include "device_check.h"
#include "dfu_updater.h"
#include "dfu_worker.h"
#include "driver_installer_launcher.h"
#include "empty_bus.h"
#include "engine_arguments.h"
#include "engine_call.h"
#include "engine_hooks.h"
#include "firmware_image.h"
#include "private_firmware_copy.h"
#include "temporary_folder.h"

namespace {

// Filled by hear(). A Qt message handler is a plain function and can capture nothing, so the list
// stands outside the test that reads it; that test clears it first.
QStringList heardMessages;

// Passes nothing on to the handler it replaces, so while it is installed neither the terminal nor
// Qt Test's own message checks get a line.
void hear(QtMsgType, const QMessageLogContext&, const QString& message)
{
    heardMessages << message;
}

// Lists what a class adds to the meta-object system, one line per method in the order moc gives:
// signals, then slots, then invokable methods. A method with a default argument gets a further
// line for its shorter form.
QStringList signatures(const QMetaObject& meta)
{
    QStringList list;
    // methodCount() counts inherited methods too; starting at the offset leaves out QObject's own,
    // such as destroyed and deleteLater.
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        const char* kind = method.methodType() == QMetaMethod::Signal ? "signal"
                           : method.methodType() == QMetaMethod::Slot ? "slot"
                                                                     : "method";
        // The three-argument form of arg() fills all places in one pass, so text put in for one
        // place is not searched for the next.
        list << QStringLiteral("%1 %2 %3").arg(kind, method.typeName(), method.methodSignature());
    }
    return list;
}

// Gives an image of the wanted size whose first two words, the initial stack pointer and the reset
// handler, are chosen by the caller. The words are copied in the host's byte order, so on a
// little-endian machine 0x20020000 becomes 00 00 02 20.
QByteArray littleEndianWords(std::uint32_t first, std::uint32_t second, qsizetype size)
{
    QByteArray bytes = firmwareImage(static_cast<std::size_t>(size));
    const std::uint32_t words[] = {first, second};
    // Overwrites exactly eight bytes, so size must be at least 8; the "smallest" row below uses
    // just that.
    std::memcpy(bytes.data(), words, sizeof words);
    return bytes;
}

}  // namespace

// Each private slot is a test. A slot ending in _data fills a table, and the slot of the same name
// then runs once for every row, fetching the columns by name and type. A failed QVERIFY or
// QCOMPARE returns from the slot at once, which is why some tests restore global state before they
// check anything.
class ControllerLogicTest : public QObject {
    Q_OBJECT

private slots:
    // Compares whole lists, order included, so adding, renaming or moving a signal, slot or
    // invokable method fails here until the list is changed with it. QML looks these names up at
    // run time, and the C++ compiler would not notice a renamed one.
    void metaObjectInterfaces()
    {
        // The window's interface, then what the window does not use.
        QCOMPARE(signatures(DFUUpdater::staticMetaObject),
                 QStringList({"signal void deviceStatusChanged()", "signal void engineOutputChanged()",
                              "signal void phaseChanged()", "signal void canStartChanged()",
                              "signal void runningInstrumentFoundChanged()", "signal void stageChanged()",
                              "signal void progressChanged()", "signal void massEraseSecondsChanged()",
                              "signal void firmwareChanged()",
                              "signal void pagesChanged()", "signal void failureAdviceChanged()",
                              "signal void unansweredSecondsChanged()",
                              "signal void progressUpdated(QString,qulonglong,qulonglong)",
                              "signal void updateFinished(int,QString)", "signal void deviceChecked()",
                              "method QVariantMap chooseFirmware(QString)", "method void startUpdate(bool)",
                              "method void updateAnotherInstrument()", "method void switchToUpdateMode()",
                              "method QVariantList backups()", "method QString instrumentSerial()",
                              "method bool restoreBackup(QString,bool)",
                              "method QVariantMap updateFirmware(QString,bool)", "method void restartDevice()",
                              "method void checkForDevice()", "method void eraseAllMemory()",
                              "method QVariantMap inspectFirmware(QString)"}));
        for (const char* name : {"phase", "stage", "progress", "massEraseSeconds", "canStart", "runningInstrumentFound",
                                 "firmware", "pagesCompared", "pagesRewritten", "instrumentStatus", "deviceGuidance",
                                 "failureAdvice", "attemptText", "unansweredSeconds"}) {
            // An unknown name has index -1, which gives an invalid property that is not readable;
            // the check below then fails and prints the name.
            const QMetaProperty property =
                DFUUpdater::staticMetaObject.property(DFUUpdater::staticMetaObject.indexOfProperty(name));
            // QML can bind to these but not set them, and without a notify signal a binding would
            // keep its first value.
            QVERIFY2(property.isReadable() && property.hasNotifySignal() && !property.isWritable(), name);
        }
        // The status text is held to more than the others: its type must be QString, and it may
        // not be resettable either.
        const QMetaProperty status = DFUUpdater::staticMetaObject.property(
            DFUUpdater::staticMetaObject.indexOfProperty("deviceStatus"));
        QCOMPARE(status.typeName(), "QString");
        QVERIFY(status.isReadable() && status.hasNotifySignal() && !status.isWritable() && !status.isResettable());
        QCOMPARE(signatures(DFUWorker::staticMetaObject),
                 QStringList({"signal void progressReported(EngineProgress)", "signal void pagesCounted(int,int)",
                              "signal void waitGranted(uint)", "signal void devicesChecked(DeviceCheckResult)",
                              "signal void runEnded(DFUWorker::Job,EngineRun)",
                              "signal void firmwareUpdateCompleted(int)", "slot void run()",
                              "slot void update(QByteArray,bool,QString)", "slot void update(QByteArray,bool)",
                              "slot void restore(QByteArray,QString)", "slot void checkDevices(bool)", "slot void erase()",
                              "slot void restart()", "slot void switchToUpdateMode()"}));
        QCOMPARE(signatures(DriverInstallerLauncher::staticMetaObject), QStringList({"method bool launch()"}));
    }

    // The lists are compared whole because the engine reads them as a command line: the first
    // entry stands where a program's name does, and an option's value must directly follow it.
    void argumentLists()
    {
        // The flag only adds -q at the end; the devices looked for stay the same.
        QCOMPARE(deviceCheckArguments(false), QStringList({"vornix", "-d", "0483:5740,0483:df11", "-l"}));
        QCOMPARE(deviceCheckArguments(true), QStringList({"vornix", "-d", "0483:5740,0483:df11", "-l", "-q"}));
        // The second argument picks the modifiers after the address: false erases in reverse and
        // writes changed pages only, true erases everything and needs force. Both verify, and the
        // file comes last.
        QCOMPARE(updateArguments("D:/fw/firmware.bin", false),
                 QStringList({"vornix", "-a", "0", "-d", "0483:5740,0483:df11", "--dfuse-address",
                              "0x08000000:492000:reverse-erase:verify:changed-only", "-D", "D:/fw/firmware.bin"}));
        QCOMPARE(updateArguments("D:/fw/firmware.bin", true),
                 QStringList({"vornix", "-a", "0", "-d", "0483:5740,0483:df11", "--dfuse-address",
                              "0x08000000:492000:mass-erase:force:verify", "-D", "D:/fw/firmware.bin"}));
        // A backup path adds --backup and its value before -D; left out, as in the two calls
        // above, the option is absent altogether.
        QCOMPARE(updateArguments("D:/fw/firmware.bin", true, "D:/backups/TS1/backup.bin"),
                 QStringList({"vornix", "-a", "0", "-d", "0483:5740,0483:df11", "--dfuse-address",
                              "0x08000000:492000:mass-erase:force:verify", "--backup", "D:/backups/TS1/backup.bin", "-D",
                              "D:/fw/firmware.bin"}));
        // The first path is the backup to write back, after -D, and the second is where a new one
        // is saved, after --backup. Both are plain paths, so only this comparison would catch the
        // two being swapped.
        QCOMPARE(restoreArguments("D:/backups/TS1/old.bin", "D:/backups/TS1/new.bin"),
                 QStringList({"vornix", "-d", "0483:5740,0483:df11", "-a", "0", "--restore", "--backup",
                              "D:/backups/TS1/new.bin", "-D", "D:/backups/TS1/old.bin"}));
        // Neither a length nor a file: the address carries just mass-erase and force.
        QCOMPARE(eraseArguments(), QStringList({"vornix", "-a", "0", "-d", "0483:5740,0483:df11", "--dfuse-address",
                                                "0x08000000:mass-erase:force"}));
        // The address stands without modifiers here, so a restart carries no request to erase.
        QCOMPARE(restartArguments(),
                 QStringList({"vornix", "-a", "0", "-d", "0483:5740,0483:df11", "--dfuse-address", "0x08000000", "-L"}));
        QCOMPARE(detachArguments(), QStringList({"vornix", "-d", "0483:5740,0483:df11", "-e"}));
    }

    // The advice after a failed update follows what the run did to the instrument, why
    // it failed, and whether the instrument is there for Try again: it never says to press
    // Try again while the button is disabled.
    void adviceAfterAFailure_data()
    {
        // The enum travels as an int, so that its type need not be known to Qt's meta-type system,
        // and is cast back where the row is used.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("deviceChanged");
        QTest::addColumn<bool>("ready");
        // Holds the beginning of the expected advice; some rows stop early and leave the rest of
        // the text open.
        QTest::addColumn<QString>("advice");
        const QString unchanged = "Nothing was written: the instrument is unchanged and safe to unplug. ";
        const QString connectOne = "Connect one instrument in update mode, and Try again is enabled once it is found.";
        QTest::newRow("no instrument") << int(FailureKind::no_device) << false << false << unchanged + connectOne;
        // Differs from the row before in ready alone: the same failure now says to press the
        // button, because an instrument has turned up since.
        QTest::newRow("no instrument, one found since")
            << int(FailureKind::no_device) << false << true
            << unchanged + "One instrument in update mode is found now: press Try again.";
        QTest::newRow("several instruments") << int(FailureKind::several_devices) << false << false
                                             << unchanged + connectOne;
        // Kind other with nothing written. The row "stopped part way" has the same kind and the
        // same ready and differs only in deviceChanged, which turns the advice from an unchanged
        // instrument to an interrupted update.
        QTest::newRow("part answers with an error")
            << int(FailureKind::other) << false << true
            << "The instrument answered with an error, and nothing was written: it is unchanged. Press Try again. If "
               "the error comes back, unplug the instrument, plug it in again and try once more; if it still fails, "
               "contact service.";
        QTest::newRow("part stopped answering, then gone")
            << int(FailureKind::device_stopped_answering) << false << false
            << "The instrument stopped answering, and nothing was written: it is unchanged. Plug it back in, and Try "
               "again is enabled once it is found.";
        QTest::newRow("stopped part way") << int(FailureKind::other) << true << true
                                          << "The update stopped part way. The instrument stays in update mode and "
                                             "it is safe to try again: check the USB cable and press Try again.";
        // The kind is the one of "no instrument", but here the run had already changed the device.
        // That must win: saying that nothing was written would be false.
        QTest::newRow("unplugged part way")
            << int(FailureKind::no_device) << true << false
            << "The update stopped part way, and the instrument is not found now. Plug it back in: it comes back in "
               "update mode, and Try again is enabled once it is back.";
        QTest::newRow("access") << int(FailureKind::device_access_denied) << false << false
                                << "This user may not open the instrument, and nothing was written.";
        QTest::newRow("busy") << int(FailureKind::device_busy) << false << false
                              << "Another program holds the instrument, and nothing was written";
        QTest::newRow("file") << int(FailureKind::file) << false << true << "The firmware file could not be used";
    }

    void adviceAfterAFailure()
    {
        QFETCH(int, kind);
        QFETCH(bool, deviceChanged);
        QFETCH(bool, ready);
        QFETCH(QString, advice);
        // Compared with startsWith so that the shortened rows pass too; on failure the whole text
        // is printed.
        const QString given = adviceAfterFailure(static_cast<FailureKind>(kind), deviceChanged, ready);
        QVERIFY2(given.startsWith(advice), qPrintable(given));
    }

    // What the window hands over is its file URL as QML turns it into text.
    void localFilePaths_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("path");
#ifdef Q_OS_WIN
        // The slash before a drive letter belongs to the URL and is dropped here. Elsewhere D: is
        // an ordinary folder name, so the rows for other systems keep that slash.
        QTest::newRow("drive URL") << "file:///D:/fw/firmware.bin" << "D:/fw/firmware.bin";
        // The host of the URL becomes the start of the path, behind two slashes, on both kinds of
        // system.
        QTest::newRow("network share") << "file://server/share/fw/firmware.bin" << "//server/share/fw/firmware.bin";
        QTest::newRow("upper-case scheme") << "FILE:///D:/fw/firmware.bin" << "D:/fw/firmware.bin";
#else
        QTest::newRow("drive URL") << "file:///D:/fw/firmware.bin" << "/D:/fw/firmware.bin";
        QTest::newRow("network share") << "file://server/share/fw/firmware.bin" << "//server/share/fw/firmware.bin";
        QTest::newRow("upper-case scheme") << "FILE:///D:/fw/firmware.bin" << "/D:/fw/firmware.bin";
#endif
        // Text that is no file URL must come back untouched. Read as a URL, the D: would be taken
        // for a scheme, and in the next row everything from # on would be cut off as a fragment.
        QTest::newRow("plain path") << "D:/fw/firmware.bin" << "D:/fw/firmware.bin";
        QTest::newRow("plain path with #") << "/home/ana/fw #2.bin" << "/home/ana/fw #2.bin";
        // Names with characters that mean something in a URL. The last one really contains the
        // three characters %20, which must not turn into a space: its URL has %2520 there, and
        // decoding once gives %20 back.
        for (const QString& name : {QString("fw v2/firmware.bin"), QString("fw #2/firmware.bin"),
                                    QString("100% done/firmware.bin"), QString("Müller/ファーム.bin"),
                                    QString("a %20 b/c#d%e f.bin")}) {
            const QString local = "/home/ana/" + name;
            const QUrl url = QUrl::fromLocalFile(local);
            // toString() shows a URL readably, with a space as a space, but keeps # as %23 and %
            // as %25. toEncoded() in the next row encodes the space and the letters outside ASCII
            // as well. Both forms must lead to the same path.
            QTest::newRow(qPrintable("as shown: " + name)) << url.toString() << local;
            QTest::newRow(qPrintable("encoded: " + name)) << QString::fromLatin1(url.toEncoded()) << local;
        }
    }

    void localFilePaths()
    {
        QFETCH(QString, given);
        QFETCH(QString, path);
        QCOMPARE(localFilePath(given), path);
    }

    // The image check: size against the application area, then the vector table.
    void firmwareFileChecks_data()
    {
        // Each refused row breaks a single rule and keeps the others, so its message shows which
        // check answered. The stack pointer must lie from 0x20000000 to 0x20020000 and be a
        // multiple of four; the reset handler must be odd and lie inside the application area.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("usual image") << firmwareImage() << true << "";
        // 507904 is 0x7C000, so from 0x08000000 the area's last byte is 0x0807BFFF and the flag
        // page starts at 0x0807C000. An image of exactly this size is still accepted.
        QTest::newRow("fills the area") << firmwareImage(507904) << true << "";
        // Lowest values that pass: just the two words, the stack pointer at the first address of
        // RAM and the handler at the first odd address of the area.
        QTest::newRow("smallest") << littleEndianWords(0x20000000, 0x08000001, 8) << true << "";
        // 0x20020000 is one past the last byte of RAM and still valid, since the stack grows
        // downwards from there.
        QTest::newRow("stack at the end of RAM, handler at the area's end")
            << littleEndianWords(0x20020000, 0x0807BFFF, 4096) << true << "";
        QTest::newRow("empty") << QByteArray() << false << "The file is empty.";
        // One byte over the limit. The row holds the complete sentence, so both numbers in it are
        // checked.
        QTest::newRow("one byte too large") << firmwareImage(507905) << false
                                            << "The file has 507905 bytes, more than the instrument's application "
                                               "area holds (507904 bytes).";
        QTest::newRow("512 000 bytes") << firmwareImage(512000) << false << "512000 bytes";
        // The length is given because the text starts with a zero byte; without it the array would
        // be empty and the row would repeat "empty". The four bytes are a valid stack pointer, so
        // only the missing handler can be the reason.
        QTest::newRow("too short") << QByteArray("\x00\x00\x02\x20", 4) << false << "too short";
        // Four bytes of 0x5A read as one word give the address in the message.
        QTest::newRow("random bytes") << QByteArray(4096, '\x5a') << false << "initial stack pointer 0x5A5A5A5A";
        // Inside RAM, but 0x2001FFFE leaves 2 when divided by 4. The next two rows are aligned and
        // lie one word outside: 0x20020004 above the end, 0x1FFFFFFC below the start.
        QTest::newRow("stack unaligned") << littleEndianWords(0x2001FFFE, 0x08000101, 64) << false
                                         << "initial stack pointer 0x2001FFFE";
        QTest::newRow("stack above RAM") << littleEndianWords(0x20020004, 0x08000101, 64) << false
                                         << "initial stack pointer 0x20020004";
        QTest::newRow("stack below RAM") << littleEndianWords(0x1FFFFFFC, 0x08000101, 64) << false
                                         << "initial stack pointer 0x1FFFFFFC";
        // Inside the area but even. The two rows that follow are odd and just outside it:
        // 0x0807C001 in the page behind the area, 0x07FFFFFF one byte before 0x08000000.
        QTest::newRow("handler even") << littleEndianWords(0x20020000, 0x08000100, 64) << false
                                      << "reset handler 0x08000100";
        QTest::newRow("handler in the flag page") << littleEndianWords(0x20020000, 0x0807C001, 64) << false
                                                  << "reset handler 0x0807C001";
        QTest::newRow("handler below the area") << littleEndianWords(0x20020000, 0x07FFFFFF, 64) << false
                                                << "reset handler 0x07FFFFFF";
    }

    void firmwareFileChecks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QTemporaryDir directory;
        // A space, a # and a letter outside ASCII in the name take every row through the URL
        // decoding as well.
        const QString path = writeFile(directory.filePath("fw #1 ü.bin"), bytes);
        DFUUpdater updater;
        const QVariantMap check = updater.inspectFirmware(QUrl::fromLocalFile(path).toString());
        QCOMPARE(check["accepted"].toBool(), accepted);
        // The expected words may stand in either text, so both are searched as one.
        const QString said = check["message"].toString() + " " + check["reason"].toString();
        // Every text contains the empty string, so an accepted file needs its own branch: there,
        // both texts must be empty.
        QVERIFY2(message.isEmpty() ? said.trimmed().isEmpty() : said.contains(message), qPrintable(said));
        QCOMPARE(check["fileName"].toString(), QString("fw #1 ü.bin"));
        // Name and size are reported for refused files too, while the digest below is compared for
        // accepted ones alone.
        QCOMPARE(check["size"].toLongLong(), bytes.size());
        if (accepted)
            QCOMPARE(check["sha256"].toString(),
                     QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }

    // A file that cannot be read gives an ordinary refusal in the map, and its message names the
    // path so that the user can tell which file is meant.
    void missingFileIsRefused()
    {
        DFUUpdater updater;
        const QVariantMap check = updater.inspectFirmware("file:///nowhere/firmware.bin");
        QVERIFY(!check["accepted"].toBool());
        QVERIFY(check["message"].toString().contains("/nowhere/firmware.bin"));
    }

    // Two calls with the same text give one signal: the setter must compare before it notifies, or
    // everything bound to the status would be evaluated again for nothing.
    void sameStatusNotifiesOnce()
    {
        DFUUpdater updater;
        QSignalSpy changes(&updater, &DFUUpdater::deviceStatusChanged);
        updater.setDeviceStatus("Erasing all memory...");
        updater.setDeviceStatus("Erasing all memory...");
        QCOMPARE(changes.count(), 1);
        QCOMPARE(updater.deviceStatus(), QString("Erasing all memory..."));
    }

    // The bench runs as root and cannot refuse access or be busy: the texts for those
    // causes, from the engine's kind and libusb's name for the cause (its message when
    // no libusb call caused it).
    void unopenableCausesGiveTheirAdvice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("libusbName");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("status");
        // The whole message goes in as the error, but the status is expected to show only the
        // libusb name in its brackets. This proves that the name is preferred where there is one.
        const QString message = "Cannot open DFU device 0483:df11 found on devnum 5 (%1)";
        // What gives access: the driver on Windows, the udev rule elsewhere.
#ifdef Q_OS_WIN
        const QString accessAdvice = "Install the driver: Hardware > Install Driver.";
        const QString unopenableAdvice = accessAdvice;
#else
        const QString accessAdvice = "The udev rule /usr/lib/udev/rules.d/70-tessarostation-dfu.rules gives the user "
                                     "logged in at the machine access: check that it is installed, then plug the "
                                     "instrument in again.";
        const QString unopenableAdvice = "Unplug the instrument, plug it in again and check the cable.";
#endif
        QTest::newRow("access denied") << int(FailureKind::device_access_denied) << "LIBUSB_ERROR_ACCESS"
                                       << message.arg("LIBUSB_ERROR_ACCESS")
                                       << "DFU Device: Found but access was denied (LIBUSB_ERROR_ACCESS).\n" + accessAdvice;
        QTest::newRow("busy") << int(FailureKind::device_busy) << "LIBUSB_ERROR_BUSY"
                              << message.arg("LIBUSB_ERROR_BUSY")
                              << "DFU Device: Found but busy (LIBUSB_ERROR_BUSY).\nAnother program holds the "
                                 "instrument: close it and the update can go on.";
        // With an empty libusb name the error text itself, here "lost", takes its place in the
        // brackets.
        QTest::newRow("message without a libusb name") << int(FailureKind::device_unopenable) << "" << "lost"
                                                       << "DFU Device: Found but cannot be opened (lost).\n" + unopenableAdvice;
        // A failure that is not about opening a device gives an empty text, even with an error
        // message present, and so does no failure at all.
        QTest::newRow("other failure") << int(FailureKind::other) << ""
                                       << "No DFU capable USB device available"
                                       << "";
        QTest::newRow("none") << int(FailureKind::none) << "" << "" << "";
    }

    void unopenableCausesGiveTheirAdvice()
    {
        QFETCH(int, kind);
        QFETCH(QString, libusbName);
        QFETCH(QString, error);
        DeviceCheckResult result;
        result.failureKind = static_cast<FailureKind>(kind);
        result.libusbName = libusbName;
        result.error = error;
        // QTEST compares with the column named in its second argument, so the expected status
        // needs no QFETCH.
        QTEST(unopenableDeviceStatus(result), "status");
    }

    // The engine's reports in the application's types: its UTF-8 words, its counts and
    // its stage.
    void progressReports_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<qulonglong>("done");
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<QString>("desc");
        QTest::newRow("half") << QByteArray("Download") << 2048ull << 4096ull << "Download";
        QTest::newRow("flag") << QByteArray("Success flag written!") << 100ull << 100ull << "Success flag written!";
        // The bytes c3 bc are one letter in UTF-8, U+00FC. Read as Latin-1 they would become two,
        // and the comparison would fail.
        QTest::newRow("UTF-8") << QByteArray("Schreiben \xc3\xbc") << 0ull << 1ull << "Schreiben \u00fc";
    }

    void progressReports()
    {
        QFETCH(QByteArray, description);
        QFETCH(qulonglong, done);
        QFETCH(qulonglong, total);
        // The report takes a bare pointer into description, which lives until the end of the test.
        // The overall value is passed through and not worked out from the counts: it stays 0.5 in
        // the row with 0 of 1 done.
        const EngineProgress report =
            progressFrom({description.constData(), done, total, engine_stage::programming, 0.5});
        QTEST(report.description, "desc");
        QCOMPARE(report.done, done);
        QCOMPARE(report.total, total);
        QCOMPARE(report.stage, EngineStage::programming);
        QCOMPARE(report.overall, 0.5);
    }

    // A fatal engine error (here: no instrument) does not end the process: its status
    // reaches the worker's signal, and the engine's words are kept.
    void workerPassesFailuresOn()
    {
        DFUWorker worker(firmwareImage(), false);
        QSignalSpy completed(&worker, &DFUWorker::firmwareUpdateCompleted);
        // ignoreMessage also demands the message: if the worker does not print it, the test fails.
        QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
        // Called directly, the run happens in this thread and is over when the call returns, so
        // the signal can be counted without waiting.
        worker.run();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed[0][0].toInt(), 74);
        QCOMPARE(worker.outcome().status, 74);
        // error must be exactly the reason, while output may hold other lines around it and is
        // only searched.
        QCOMPARE(worker.outcome().error, QString("No DFU capable USB device available"));
        QVERIFY(worker.outcome().output.contains("No DFU capable USB device available"));
    }

    // A retry that fails exactly as the run before (no instrument) still announces its
    // result.
    void sameFailureTwiceIsAnnouncedTwice()
    {
        QTemporaryDir directory;
        const QString file = QUrl::fromLocalFile(writeFile(directory.filePath("firmware.bin"), firmwareImage())).toString();
        DFUUpdater updater;
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        // The wait succeeds only on a signal sent after it begins. If a result were announced only
        // when it differs from the last one, the second round would time out.
        for (int run = 1; run <= 2; ++run) {
            QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
            updater.updateFirmware(file, false);
            QVERIFY(finished.wait(5000));
            QCOMPARE(finished.count(), run);
        }
    }

    // With no instrument: the check's answer gives the not-detected phase, an accepted
    // file cannot be started, and an update asked for anyway fails with the engine's
    // reason and the advice that nothing was written.
    void phasesAndTextsWithoutAnInstrument()
    {
        QTemporaryDir directory;
        const QString file = QUrl::fromLocalFile(writeFile(directory.filePath("firmware.bin"), firmwareImage())).toString();
        DFUUpdater updater;
        QSignalSpy checked(&updater, &DFUUpdater::deviceChecked);
        // The check's line, once a second, stays out of the terminal unless asked for.
        heardMessages.clear();
        // Takes Qt Test's own handler away for the length of one check and keeps it for putting
        // back.
        const QtMessageHandler testsOwn = qInstallMessageHandler(hear);
        updater.checkForDevice();
        // The answer is stored, not checked at once: a QVERIFY failing here would leave the
        // function with hear() still installed for the tests after it.
        const bool answered = checked.wait(10000);
        qInstallMessageHandler(testsOwn);
        QVERIFY(answered);
        QVERIFY2(!heardMessages.contains("checkForDevice: Not Detected"), qPrintable(heardMessages.join(" | ")));
        QCOMPARE(updater.phase(), DFUUpdater::NoInstrument);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Not Detected..."));
        QCOMPARE(updater.deviceGuidance(),
                 QString("Connect the instrument to this computer with its USB cable. An instrument that is running "
                         "its firmware is switched to update mode from here."));
        QLoggingCategory::setFilterRules("tessaro.device.poll.debug=true");
        // The filter rules hold for the whole process. The guard clears them however the function
        // is left, including by a failed check further down.
        const auto defaultRules = qScopeGuard([] { QLoggingCategory::setFilterRules({}); });
        QTest::ignoreMessage(QtDebugMsg, "checkForDevice: Not Detected");
        updater.checkForDevice();
        QVERIFY(checked.wait(10000));

        QVERIFY(updater.chooseFirmware(file)["accepted"].toBool());
        // The file is accepted, yet the phase does not move to FileAccepted: the missing
        // instrument comes first, and canStart stays false for the same reason.
        QCOMPARE(updater.phase(), DFUUpdater::NoInstrument);
        QVERIFY(!updater.canStart());
        QTest::ignoreMessage(QtWarningMsg, "startUpdate: refused, no accepted file or not exactly one instrument ready");
        // The refusal must happen before the engine is called, so no run is under way and there is
        // no engine output afterwards.
        updater.startUpdate(false);
        QVERIFY(!updater.updateRunning());
        QVERIFY(updater.engineOutput().isEmpty());

        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
        // Unlike startUpdate, this call goes ahead without an instrument being ready, so the
        // engine itself has to find that there is none. Its status and reason then reach the
        // window's texts.
        updater.updateFirmware(file, false);
        QVERIFY(finished.wait(10000));
        QCOMPARE(updater.phase(), DFUUpdater::Failed);
        QCOMPARE(updater.failureCode(), 74);
        QCOMPARE(updater.failureReason(), QString("No DFU capable USB device available"));
        QVERIFY2(updater.failureAdvice().startsWith("Nothing was written"), qPrintable(updater.failureAdvice()));
    }

    void eraseWithoutDeviceFails()
    {
        DFUUpdater updater;
        // Waited for by hand: Qt 6.8's QTRY_ macros narrow their timeout, which the
        // Windows build warns of.
        updater.eraseAllMemory();
        // Waits for the beginning of the text and compares the whole afterwards, so that a
        // different code shows up in the failure as text and not as a timeout.
        QVERIFY(QTest::qWaitFor([&updater] { return updater.deviceStatus().startsWith("Memory erase failed"); }));
        QCOMPARE(updater.deviceStatus(), QString("Memory erase failed with error code: 74"));
        // Asked for only after the erase has reported its end, so the two runs do not overlap.
        updater.restartDevice();
        QVERIFY(QTest::qWaitFor([&updater] { return updater.deviceStatus().startsWith("Device restart failed"); }));
        QCOMPARE(updater.deviceStatus(), QString("Device restart failed with error code: 74"));
    }

    void launcherWithoutInstallerReturnsFalse()
    {
        DriverInstallerLauncher launcher;
        QCOMPARE(launcher.installerFolder(), QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
        // Needs a test folder without the installer in it. Should one be there, the test ends at
        // this line, before launch() could start it.
        QVERIFY(!launcher.installerPresent());
        QVERIFY(!launcher.launch());
    }

    // The copy holds exactly the bytes given, apart from the user's file, and goes with
    // the object; where no folder can be made there is no copy, and the reason says so.
    void privateCopyHoldsTheBytesAndGoesWithThem()
    {
        const QByteArray image = firmwareImage(8192);
        // Outlives the inner block, because the folder's path is needed after the copy has been
        // destroyed.
        QString folder;
        {
            const PrivateFirmwareCopy copy(image);
            QVERIFY2(copy.made(), qPrintable(copy.error()));
            // Declared after the copy and therefore closed before the copy is destroyed; Windows
            // would not delete a file that is still open.
            QFile file(copy.path());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), image);
            folder = QFileInfo(copy.path()).path();
            QVERIFY(folder.startsWith(QDir::tempPath()));
        }
        // The folder itself must be gone, not just the file in it.
        QVERIFY(!QFileInfo::exists(folder));

        QTemporaryDir directory;
        // A plain file stands where the folder for temporary files should be, so no folder can be
        // made below it. This holds for root as well, whom missing permissions would not stop.
        // Declared after directory, it is also destroyed before it.
        const TemporaryFolder nowhere(writeFile(directory.filePath("not a folder"), "x"));
        const PrivateFirmwareCopy copy(image);
        QVERIFY(!copy.made());
        QVERIFY2(copy.error().startsWith("The firmware could not be copied for the engine: "), qPrintable(copy.error()));
    }

private:
    // Built with the test object, so it is in place before the first test and stays until the last
    // has ended. The checks for status 74 and for "Not Detected" hold only while no instrument can
    // be found.
    EmptyBus bus;
};

// The application is created before the test object, so the waits above have an event loop to run
// and applicationDirPath() has an answer.
BENCH_QTEST_MAIN(ControllerLogicTest)

#include "controller_logic_test.moc"
