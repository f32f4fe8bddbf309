#include "firmware_image.h"

#include <QFile>
#include <cstring>
#include <stdexcept>

QByteArray firmwareImage(std::size_t size, std::uint32_t seed)
{
    QByteArray image(static_cast<qsizetype>(size), '\0');
    std::uint32_t state = seed;
    for (char& byte : image) {
        state = state * 1664525u + 1013904223u;
        // The top eight bits are taken, as the low bits of such a generator repeat after short
        // periods.
        byte = static_cast<char>(state >> 24);
    }
    // The vector table of an image for the instrument: the initial stack pointer at the
    // top of RAM, the reset handler a Thumb address in the image.
    const std::uint32_t vectors[] = {0x20020000, 0x08000101};
    if (image.size() >= static_cast<qsizetype>(sizeof vectors))
        std::memcpy(image.data(), vectors, sizeof vectors);
    return image;
}

QByteArray flashHolding(const QByteArray& image)
{
    QByteArray flash = image;
    flash.append(static_cast<qsizetype>(success_flag_offset) - flash.size(), '\xFF');
    return flash.append("\xEF\xBE\xAD\xDE", 4);
}

QByteArray olderFirmwareFlash()
{
    return flashHolding(firmwareImage(480000, 0x0BADC0DE));
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

bool holdsImageAndFlag(const std::vector<std::uint8_t>& flash, const QByteArray& image)
{
    static const std::uint8_t flag[] = {0xEF, 0xBE, 0xAD, 0xDE};
    const auto imageSize = static_cast<std::size_t>(image.size());
    return flash.size() >= success_flag_offset + sizeof flag && imageSize <= success_flag_offset &&
           std::memcmp(flash.data(), image.constData(), imageSize) == 0 &&
           std::memcmp(flash.data() + success_flag_offset, flag, sizeof flag) == 0;
}
