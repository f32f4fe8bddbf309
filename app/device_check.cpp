#include "device_check.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "engine_arguments.h"

namespace {

// The texts' context, declared so that lupdate finds them.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(DFUUpdater)
};

// libusb's own name for the cause, as the engine's message carries it.
QString libusbCause(const QString& error)
{
    static const QRegularExpression name(QStringLiteral("LIBUSB_ERROR_[A-Z_]+"));
    const QRegularExpressionMatch match = name.match(error);
    return match.hasMatch() ? match.captured() : error;
}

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

}  // namespace

int countListedDevices(const QString& output)
{
    static const QRegularExpression line(QStringLiteral("^Found DFU: .*devnum=(\\d+),.*path=\"([^\"]*)\""),
                                         QRegularExpression::MultilineOption);
    QSet<QString> devices;
    for (const QRegularExpressionMatch& match : line.globalMatch(output))
        devices.insert(match.captured(2) + QLatin1Char('/') + match.captured(1));
    return static_cast<int>(devices.size());
}

DeviceCheckResult runDeviceCheck(bool quiet, int expectedInterfaces)
{
    EngineRun run = runEngine(deviceCheckArguments(quiet));
    const bool unchanged = run.status == expectedInterfaces;
    if (quiet && run.status > 0 && !unchanged)
        run = runEngine(deviceCheckArguments(false));
    DeviceCheckResult result;
    result.interfaces = run.status;
    result.failureKind = run.failureKind;
    result.error = run.error;
    if (run.status > 0)
        result.devices = quiet && unchanged ? 1 : std::max(1, countListedDevices(run.output));
    return result;
}

QString unopenableDeviceStatus(const DeviceCheckResult& result)
{
    const QString cause = libusbCause(result.error);
    switch (result.failureKind) {
    case engine_failure_kind::device_access_denied:
        return Texts::tr("DFU Device: Found but access was denied (%1).").arg(cause) + QLatin1Char('\n') + driverAdvice();
    case engine_failure_kind::device_busy:
        return Texts::tr("DFU Device: Found but busy (%1).").arg(cause) + QLatin1Char('\n') +
               Texts::tr("Another program holds the instrument: close it and the update can go on.");
    case engine_failure_kind::device_unopenable:
        return Texts::tr("DFU Device: Found but cannot be opened (%1).").arg(cause) + QLatin1Char('\n') +
#ifdef Q_OS_WIN
               driverAdvice();
#else
               Texts::tr("Unplug the instrument, plug it in again and check the cable.");
#endif
    default:
        return {};
    }
}
