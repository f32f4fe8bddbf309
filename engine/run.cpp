#include "run.h"

#include "diagnostics.h"
#include "options.h"
#include "probing.h"
#include "usb_resources.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <libusb.h>

namespace {

constexpr auto rescan_interval = std::chrono::milliseconds(20);

usb_context start_libusb()
{
    libusb_context* context = nullptr;
    const int result = libusb_init(&context);
    if (result != 0)
        fatal_error(status_io_error, "unable to initialize libusb: %s", libusb_error_name(result));
    return usb_context(context);
}

// Empties the probed list on every way out of the run, before the context ends.
class probed_list_guard {
public:
    probed_list_guard() = default;
    ~probed_list_guard() { release_probed_interfaces(); }
    probed_list_guard(const probed_list_guard&) = delete;
    probed_list_guard& operator=(const probed_list_guard&) = delete;
};

}  // namespace

int run_sequence()
{
    const engine_options& settings = engine_settings;
    if (settings.wait_for_device)
        std::printf("Waiting for device, exit with ctrl-C\n");
    const usb_context context = start_libusb();
    const probed_list_guard probed_list;
    if (settings.verbose_level >= 3)
        libusb_set_option(context.get(), LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_DEBUG);

    probe_usb_devices(context.get());
    if (settings.mode == run_mode::list)
        return list_probed_interfaces();
    while (probed_interfaces == nullptr) {
        if (!settings.wait_for_device) {
            report_error("No DFU capable USB device available");
            return status_io_error;
        }
        std::this_thread::sleep_for(rescan_interval);
        probe_usb_devices(context.get());
    }

    report_error("Device operations are not available yet in this build of vornix");
    return status_software;
}
