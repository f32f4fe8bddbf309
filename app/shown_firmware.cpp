/*
 * Repackages a file check as a value object and as a map keyed by name.
 */
#include "shown_firmware.h"

#include "firmware_check.h"

ShownFirmware ShownFirmware::of(const FirmwareCheck& check)
{
    // Values follow the member order; the leading true marks even a refused file as chosen.
    return {true, check.accepted, check.message, check.reason, check.fileName, check.size, check.sha256};
}

QVariantMap ShownFirmware::toMap() const
{
    return {{QStringLiteral("accepted"), accepted},
            {QStringLiteral("message"), message},
            {QStringLiteral("reason"), reason},
            {QStringLiteral("fileName"), fileName},
            {QStringLiteral("size"), size},
            {QStringLiteral("sha256"), sha256}};
}
