/*
 * Decides whether a chosen file may be flashed and gathers what the window shows about it.
 * checkFirmwareFile runs from cheap checks to costly ones: existence, size, one read, digest, then
 * the vector table in the first eight bytes. The first failure fills the message and returns with
 * accepted still false.
 */
#include "firmware_check.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// The texts' context, declared so that lupdate finds them.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(FirmwareCheck)
};

// Pads to eight digits, so 0x1fff becomes 0x00001FFF; toUpper binds to the digits alone and the
// prefix stays lower-case.
QString hex(quint32 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

// An image for this instrument starts with its vector table: the initial stack pointer,
// then the reset handler, a Thumb address inside the application area.
QString vectorTableProblem(const QByteArray& start)
{
    if (start.size() < 8)
        return Texts::tr("This file is not a firmware image for the TessaroStation PRO: it is too short to hold a vector table.");
    // Read as little-endian whatever the host: bytes 00 00 02 20 give 0x20020000. That value
    // passes although it lies just past RAM, because the stack pointer is lowered before the first
    // push.
    const quint32 stackPointer = qFromLittleEndian<quint32>(start.constData());
    const quint32 resetHandler = qFromLittleEndian<quint32>(start.constData() + 4);
    if (stackPointer % 4 != 0 || stackPointer < ram_start || stackPointer > ram_end)
        return Texts::tr("This file is not a firmware image for the TessaroStation PRO: its initial stack pointer %1 is not a "
                         "word-aligned address from 0x20000000 to 0x20020000.")
            .arg(hex(stackPointer));
    // The lowest bit only marks Thumb code, so 0x08000145 is range-checked as 0x08000144.
    const quint32 handlerAddress = resetHandler & ~1u;
    if (resetHandler % 2 == 0 || handlerAddress < application_area_start || handlerAddress > application_area_end)
        return Texts::tr("This file is not a firmware image for the TessaroStation PRO: its reset handler %1 is not an odd "
                         "(Thumb) address from 0x08000000 to 0x0807BFFF.")
            .arg(hex(resetHandler));
    return {};
}

}  // namespace

FirmwareCheck checkFirmwareFile(const QString& localPath)
{
    FirmwareCheck check;
    const QFileInfo info(localPath);
    check.fileName = info.fileName();
    check.size = info.size();
    if (!info.isFile()) {
        check.message = Texts::tr("The file %1 cannot be found.").arg(localPath);
        return check;
    }
    // A larger file is never read, so its bytes and digest stay empty while its size is still
    // reported.
    if (check.size <= application_area_size) {
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly)) {
            check.message = Texts::tr("The file cannot be read: %1").arg(file.errorString());
            return check;
        }
        // One byte more than fits tells a file that grew since it was looked at.
        check.bytes = file.read(application_area_size + 1);
        check.size = check.bytes.size();
    }
    if (check.size == 0) {
        check.message = Texts::tr("The file is empty.");
        return check;
    }
    if (check.size > application_area_size) {
        check.message = Texts::tr("The file has %1 bytes, more than the instrument's application area holds (%2 bytes).")
                            .arg(check.size)
                            .arg(application_area_size);
        return check;
    }
    // Hashed before the vector table is judged, so an image refused there still shows its digest.
    check.sha256 = QString::fromLatin1(QCryptographicHash::hash(check.bytes, QCryptographicHash::Sha256).toHex());
    check.message = vectorTableProblem(check.bytes.left(8));
    check.accepted = check.message.isEmpty();
    return check;
}
