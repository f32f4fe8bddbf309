#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

struct FirmwareCheck;

// The chosen file as the window shows it: its name, size and digest, and whether it was
// accepted or why not. Not chosen before a file is.
struct ShownFirmware {
    Q_GADGET
    Q_PROPERTY(bool chosen MEMBER chosen)
    Q_PROPERTY(bool accepted MEMBER accepted)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString reason MEMBER reason)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(QString sha256 MEMBER sha256)

public:
    bool chosen = false;
    bool accepted = false;
    QString message;  // why the file was refused; empty when it passed
    QString reason;  // for a file that is not an image, the technical reason; else empty
    QString fileName;
    qint64 size = 0;
    QString sha256;  // the whole digest in lower-case hex; empty when unread

    static ShownFirmware of(const FirmwareCheck& check);
    // The same fields by name (accepted, message, reason, fileName, size, sha256), as the
    // invokables that check a file return them.
    QVariantMap toMap() const;
};

Q_DECLARE_METATYPE(ShownFirmware)
