/*
 * Reduces an emulated device's log to the requests that neither plugging nor reading strings put
 * there.
 */
#include "bench_requests.h"

#include <string>

QStringList requestsBeyondChecks(const emulator::emulated_device& device)
{
    QStringList requests;
    for (const std::string& line : device.log_lines()) {
        const QString text = QString::fromStdString(line);
        if (!text.startsWith("plug ") && !text.startsWith("string "))
            requests << text;
    }
    return requests;
}
