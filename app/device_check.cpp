/*
 * Turns a failed attempt to open an instrument into the text the user sees: what is wrong, with
 * its cause in brackets, and on the next line what to do about it. The advice depends on the kind
 * of failure and on the platform.
 */
#include "device_check.h"

#include <QCoreApplication>

namespace {

// The texts' context, declared so that lupdate finds them.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(DFUUpdater)
};

// libusb's own name for the cause, or the engine's message when no libusb call caused it.
QString failureCause(const DeviceCheckResult& result)
{
    return result.libusbName.isEmpty() ? result.error : result.libusbName;
}

}  // namespace

// Denied access gets this advice on every platform; on Windows a device that cannot be opened gets
// it too.
QString driverAdvice()
{
#ifdef Q_OS_WIN
    return Texts::tr("Install the driver: Hardware > Install Driver.");
#else
    return Texts::tr("The udev rule %1 gives the user logged in at the machine access: check that it is installed, "
                     "then plug the instrument in again.")
        .arg(QStringLiteral("/usr/lib/udev/rules.d/70-tessarostation-dfu.rules"));
#endif
}

QString unopenableDeviceStatus(const DeviceCheckResult& result)
{
    const QString cause = failureCause(result);
    switch (result.failureKind) {
    case FailureKind::device_access_denied:
        return Texts::tr("DFU Device: Found but access was denied (%1).").arg(cause) + QLatin1Char('\n') + driverAdvice();
    case FailureKind::device_busy:
        return Texts::tr("DFU Device: Found but busy (%1).").arg(cause) + QLatin1Char('\n') +
               Texts::tr("Another program holds the instrument: close it and the update can go on.");
    case FailureKind::device_unopenable:
        return Texts::tr("DFU Device: Found but cannot be opened (%1).").arg(cause) + QLatin1Char('\n') +
#ifdef Q_OS_WIN
               driverAdvice();
#else
               Texts::tr("Unplug the instrument, plug it in again and check the cable.");
#endif
    // Other failure kinds give an empty text, which DeviceMonitor takes as leave to go on with its
    // other cases.
    default:
        return {};
    }
}
