#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What the window shows of a chosen file, and whether it may be written to the
// instrument: only a raw image for its application area passes. Everything here is of
// the bytes read once; an update writes exactly those.
struct FirmwareCheck {
    bool accepted = false;
    QString message;  // why the file was refused; empty when it passed
    QString fileName;
    qint64 size = 0;
    QString sha256;  // the whole digest in lower-case hex; empty when unread
    QByteArray bytes;  // the bytes checked; empty when unread
};

// The instrument's application area, below the page that holds the success flag, and
// its RAM, where the initial stack pointer must point.
constexpr quint32 application_area_start = 0x08000000;
constexpr quint32 application_area_end = 0x0807BFFF;
constexpr qint64 application_area_size = application_area_end - application_area_start + 1;
constexpr quint32 ram_start = 0x20000000;
constexpr quint32 ram_end = 0x20020000;

FirmwareCheck checkFirmwareFile(const QString& localPath);
