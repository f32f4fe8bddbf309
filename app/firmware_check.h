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
constexpr quint32 applicationAreaStart = 0x08000000;
constexpr quint32 applicationAreaEnd = 0x0807BFFF;
constexpr qint64 applicationAreaSize = applicationAreaEnd - applicationAreaStart + 1;
constexpr quint32 ramStart = 0x20000000;
constexpr quint32 ramEnd = 0x20020000;

FirmwareCheck checkFirmwareFile(const QString& localPath);
