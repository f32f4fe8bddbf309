#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// A firmware image of the instrument's usual size with varied bytes after its vector
// table (little-endian, as the instrument's is); another seed gives other bytes. And
// where the boot loader keeps the success flag.
QByteArray firmwareImage(std::size_t size = 492000, std::uint32_t seed = 0x2545F491);
constexpr std::size_t success_flag_offset = 0x7C000;

// The flash of an instrument after an update wrote image: the image, erased bytes, then
// the success flag.
QByteArray flashHolding(const QByteArray& image);

// The flash of an instrument that runs an older firmware: another image, then the
// success flag of the update that wrote it.
QByteArray olderFirmwareFlash();

// Writes bytes to a file; the path is returned for convenience.
QString writeFile(const QString& path, const QByteArray& bytes);

// Whether flash (from 0x08000000) holds the image and then the success flag.
bool holdsImageAndFlag(const std::vector<std::uint8_t>& flash, const QByteArray& image);
