#include "run.h"

#include "device_filters.h"
#include "diagnostics.h"
#include "firmware_file.h"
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


// Loads the download file and matches the vendor and product of its suffix unless -d
// chose them. A DfuSe target string alone makes a download without a file.
void prepare_download(dfu_file& file)
{
    engine_options& settings = engine_settings;
    if (settings.mode == run_mode::download) {
        file.path = settings.file_path;
        load_firmware_file(file, SUFFIX_OPTIONAL, PREFIX_OPTIONAL);
        if (probe_filters.filter_vendor < 0 && file.idVendor != suffix_id_any) {
            probe_filters.filter_vendor = file.idVendor;
            out_printf("Match vendor ID from file: %04x\n", file.idVendor);
        }
        if (probe_filters.filter_product < 0 && file.idProduct != suffix_id_any) {
            probe_filters.filter_product = file.idProduct;
            out_printf("Match product ID from file: %04x\n", file.idProduct);
        }
    } else if (settings.mode == run_mode::none) {
        settings.mode = run_mode::download;
        file.idVendor = file.idProduct = suffix_id_any;
        file.bcdDFU = 0;
    }
}

}  // namespace

int run_sequence()
{
    const engine_options& settings = engine_settings;
    dfu_file file;
    prepare_download(file);
    if (settings.wait_for_device)
        out_printf("Waiting for device, exit with ctrl-C\n");
    const usb_context context = start_libusb();
    const probed_list_guard probed_list;
    if (verbose_level >= 3)
        libusb_set_option(context.get(), LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_DEBUG);

    probe_usb_devices(context.get());
    if (settings.mode == run_mode::list)
        return list_probed_interfaces(settings.quiet);
    while (probed_interfaces.empty()) {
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
