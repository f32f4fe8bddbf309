#include "run.h"

#include "device_filters.h"
#include "device_waits.h"
#include "dfu_names.h"
#include "dfu_requests.h"
#include "diagnostics.h"
#include "dfuse_target.h"
#include "firmware_file.h"
#include "host_limits.h"
#include "open_device.h"
#include "operations.h"
#include "options.h"
#include "output.h"
#include "plain_transfers.h"
#include "probing.h"
#include "run_context.h"
#include "sleep.h"
#include "status_line.h"
#include "usb_resources.h"

#include <chrono>
#include <cstdint>
#include <cstring>

#include <libusb.h>

namespace vornix {

namespace {

constexpr auto rescan_interval = std::chrono::milliseconds(20);
constexpr const char* more_than_one_device =
    "More than one DFU capable USB device found! Try `--list' and specify the serial number or disconnect all but "
    "one device";

usb_context start_libusb()
{
    libusb_context* context = nullptr;
    const int result = libusb_init(&context);
    if (result != 0)
        fatal_failure(status_io_error, engine_failure_kind::other, result, "unable to initialize libusb: %s",
                      libusb_error_name(result));
    return usb_context(context);
}

const char* name_of(const dfu_file& file)
{
    return std::strcmp(file.path, "-") == 0 ? "standard input" : file.path;
}

// The TI Stellaris and NXP LPC prefixes belong to plain DFU parts. At a DfuSe address,
// first bytes that look like one are the image's own, and taking them for a prefix would
// write the image shifted; with force the whole file is written.
void keep_prefix_bytes(dfu_file& file, const dfuse_target& target)
{
    if (!target.address_present || file.prefix_kind == PREFIX_NONE)
        return;
    const char* kind = file.prefix_kind == PREFIX_TI_STELLARIS ? "a TI Stellaris" : "an NXP LPC";
    if (!target.force)
        fatal_error(status_usage,
                    "%s begins like %s DFU prefix, which DfuSe parts do not use: add force to write the whole "
                    "file at 0x%08x",
                    name_of(file), kind, target.address);
    out_printf("Writing the whole file at 0x%08x: its first bytes are not taken for %s DFU prefix\n",
               target.address, kind);
    file.prefix_length = 0;
    file.prefix_kind = PREFIX_NONE;
    file.prefix_address = 0;
}

// Loads the download file and matches the vendor and product of its suffix unless -d
// chose them. A DfuSe target string alone makes a download without a file.
void prepare_download(run_context& run, dfu_file& file)
{
    engine_options& settings = run.settings;
    device_filters& filters = this_process().filters;
    if (settings.mode == run_mode::download) {
        file.path = settings.file_path;
        {
            const failure_kind_scope loading(engine_failure_kind::file);
            if (settings.restore) {
                // A backup is the flash byte for byte: no suffix of its own, and its first
                // bytes are never a prefix.
                load_firmware_file(file, SUFFIX_FORBIDDEN, PREFIX_OPTIONAL);
                file.prefix_length = 0;
                file.prefix_kind = PREFIX_NONE;
                file.prefix_address = 0;
            } else {
                load_firmware_file(file, SUFFIX_OPTIONAL, PREFIX_OPTIONAL);
            }
            if (settings.dfuse_string != nullptr)
                keep_prefix_bytes(file, dfuse_target_of(settings.dfuse_string));
            // A DfuSe download of nothing would still erase; it is refused before the
            // device is touched. (A plain device gets the completion packet alone.)
            if (settings.dfuse_string != nullptr && file.total_size - file.suffix_length - file.prefix_length == 0)
                fatal_error(status_usage, "Nothing to download: %s holds no image bytes", name_of(file));
        }
        if (filters.filter_vendor < 0 && file.idVendor != suffix_id_any) {
            filters.filter_vendor = file.idVendor;
            out_printf("Match vendor ID from file: %04x\n", file.idVendor);
        }
        if (filters.filter_product < 0 && file.idProduct != suffix_id_any) {
            filters.filter_product = file.idProduct;
            out_printf("Match product ID from file: %04x\n", file.idProduct);
        }
    } else if (settings.mode == run_mode::none) {
        settings.mode = run_mode::download;
        file.idVendor = file.idProduct = suffix_id_any;
        file.bcdDFU = 0;
    }
}

void check_selection(const run_context& run, const dfu_file& file)
{
    const std::vector<dfu_interface>& found = run.usb.probed_interfaces;
    if (file.bcdDFU == dfuse_file_version && settings_of_one_interface(found)) {
        out_printf("Multiple alternate interfaces for DfuSe file\n");
        return;
    }
    if (found.size() > 1)
        fatal_failure(status_io_error, engine_failure_kind::several_devices, 0, "%s\n", more_than_one_device);
}

void describe_device(const dfu_interface& intf)
{
    const dfu_functional_descriptor& descriptor = intf.functional_descriptor;
    out_printf("Device ID %04x:%04x\n", intf.vendor_id, intf.product_id);
    out_printf(intf.interface_number != 0 ? "Run-Time device" : "Device");
    out_printf(" DFU version %04x\n", descriptor.bcdDFUVersion);
    if (verbosity() < 1)
        return;
    out_printf("DFU attributes: (0x%02x)", descriptor.bmAttributes);
    if (descriptor.bmAttributes & bitCanDnload)
        out_printf(" bitCanDnload");
    if (descriptor.bmAttributes & bitCanUpload)
        out_printf(" bitCanUpload");
    if (descriptor.bmAttributes & bitManifestationTolerant)
        out_printf(" bitManifestationTolerant");
    if (descriptor.bmAttributes & bitWillDetach)
        out_printf(" bitWillDetach");
    out_printf("\n");
    out_printf("Detach timeout %d ms\n", descriptor.wDetachTimeOut);
}

// Tells run_sequence whether the old handle is gone and the device must be searched for again, or
// whether it can go on with the record it holds.
enum class runtime_outcome { detached, already_in_dfu_mode };

// Claims the run-time interface, asks the device to detach and resets it, closing the
// handle. A device that is in its boot loader already keeps its handle and the claim
// is dropped.
runtime_outcome detach_runtime_device(usb_session& usb, dfu_interface& intf)
{
    out_printf("Claiming USB DFU (Run-Time) Interface...\n");
    int result = usb.device.claim.claim(intf.handle, intf.interface_number);
    if (result < 0)
        fatal_failure(status_io_error, engine_failure_kind::other, result, "Cannot claim interface %d: %s",
                      intf.interface_number, libusb_error_name(result));
    if (intf.interface_number != 0 || (intf.flags & select_alt) != 0) {
        out_printf("Setting Alternate Interface zero...\n");
        result = usb.device.select_alternate_setting(usb.context.get(), intf, 0);
        if (result < 0)
            fatal_failure(status_io_error, engine_failure_kind::other, result,
                          "Cannot set alternate interface zero: %s", libusb_error_name(result));
    }

    out_printf("Determining device status...\n");
    dfu_status status;
    result = dfu_req_getstatus(intf, status);
    if (result == LIBUSB_ERROR_PIPE) {
        out_printf("Device does not implement get_status, assuming appIDLE\n");
        status = {dfu_status_ok, 0, dfu_state_app_idle, 0};
    } else if (result < 0) {
        fatal_failure(status_io_error, engine_failure_kind::other, result, "error get_status: %s",
                      libusb_error_name(result));
    } else {
        print_status_line(status, engine_output_stream::standard_output);
        request_waits::wait(status.bwPollTimeout);
    }

    if (status.bState != dfu_state_app_idle && status.bState != dfu_state_app_detach) {
        if (status.bState == dfu_state_error) {
            out_printf("dfuERROR, clearing status\n");
            if (dfu_req_clrstatus(intf.handle, intf.interface_number) < 0)
                fatal_error(status_io_error, "error clear_status");
        }
        report_warning("WARNING: Device already in DFU mode? (bState=%d %s)", status.bState,
                     printable_state_name(status.bState));
        usb.device.claim.release();
        return runtime_outcome::already_in_dfu_mode;
    }

    out_printf("Device really in Run-Time Mode, send DFU detach request...\n");
    if (dfu_req_detach(intf.handle, intf.interface_number, detach_timeout_ms) < 0)
        report_warning("error detaching");
    if (intf.functional_descriptor.bmAttributes & bitWillDetach) {
        out_printf("Device will detach and reattach...\n");
    } else {
        out_printf("Resetting USB...\n");
        result = libusb_reset_device(intf.handle);
        if (!device_reset_done(result))
            fatal_failure(status_io_error, engine_failure_kind::other, result, "error resetting after detach: %s",
                          libusb_error_name(result));
    }
    usb.device.close(intf);
    return runtime_outcome::detached;
}

// Finds the device again in its boot loader, in place of the interfaces of the first
// probe: only DFU-mode interfaces may match now.
dfu_interface& find_boot_loader(run_context& run)
{
    sleep_ms(static_cast<std::uint32_t>(run.settings.detach_delay) * 1000);
    device_filters& filters = this_process().filters;
    filters.filter_vendor = filter_none;
    filters.filter_product = filter_none;
    std::vector<dfu_interface>& found = run.usb.probed_interfaces;
    found.clear();
    probe_usb_devices(run.usb.context.get(), filters, found);
    if (found.empty())
        fatal_failure(status_io_error, engine_failure_kind::no_device, 0, "Lost device after RESET?");
    if (found.size() > 1)
        fatal_failure(status_io_error, engine_failure_kind::several_devices, 0, "%s", more_than_one_device);
    dfu_interface& intf = found.front();
    out_printf("Opening DFU USB Device...\n");
    if (const int result = run.usb.device.open(intf); result < 0)
        fatal_failure(status_io_error, open_failure_kind(result), result, "Cannot open device");
    return intf;
}

// Claims the DFU interface and brings the device to a state with a clean status.
void prepare_dfu_interface(usb_session& usb, dfu_interface& intf)
{
    out_printf("Claiming USB DFU Interface...\n");
    int result = usb.device.claim.claim(intf.handle, intf.interface_number);
    if (result < 0)
        fatal_failure(status_io_error, engine_failure_kind::other, result, "Cannot claim interface - %s",
                      libusb_error_name(result));
    if ((intf.flags & select_alt) != 0)
        select_alternate_setting(usb.context.get(), usb.device, intf);

    dfu_status status;
    for (int round = 0;; ++round) {
        out_printf("Determining device status...\n");
        result = dfu_req_getstatus(intf, status);
        if (result < 0)
            fatal_failure(status_io_error, engine_failure_kind::other, result, "error get_status: %s",
                          libusb_error_name(result));
        print_status_line(status, engine_output_stream::standard_output);
        request_waits::wait(status.bwPollTimeout);
        const bool needs_clearing = status.bState == dfu_state_dnload_idle || status.bState == dfu_state_upload_idle ||
                                    status.bState == dfu_state_error;
        if (needs_clearing && round == most_clearing_rounds) {
            note_error_status(status);
            fatal_error(status_protocol, "Status is not OK: %d (the device stays in %s after %d rounds of ABORT and CLRSTATUS)",
                        status.bStatus, printable_state_name(status.bState), most_clearing_rounds);
        }
        switch (status.bState) {
        case dfu_state_app_idle:
        case dfu_state_app_detach:
            fatal_error(status_protocol, "Device still in Run-Time Mode!");
        case dfu_state_dnload_idle:
        case dfu_state_upload_idle:
            out_printf("Aborting previous incomplete transfer\n");
            if (dfu_req_abort(intf.handle, intf.interface_number) < 0)
                fatal_error(status_io_error, "can't send DFU_ABORT");
            continue;
        case dfu_state_error:
            out_printf("Clearing status\n");
            if (dfu_req_clrstatus(intf.handle, intf.interface_number) < 0)
                fatal_error(status_io_error, "error clear_status");
            continue;
        default:
            break;
        }
        break;
    }
    if (status.bStatus == dfu_status_ok)
        return;
    out_printf("WARNING: DFU Status: '%s'\n", dfu_status_text(status.bStatus));
    if (dfu_req_clrstatus(intf.handle, intf.interface_number) < 0 || dfu_req_getstatus(intf, status) < 0)
        fatal_error(status_io_error, "USB communication error");
    if (status.bStatus != dfu_status_ok) {
        note_error_status(status);
        fatal_error(status_protocol, "Status is not OK: %d", status.bStatus);
    }
    request_waits::wait(status.bwPollTimeout);
}

int settle_transfer_size(const run_context& run, const dfu_interface& intf)
{
    const int requested = run.settings.transfer_size;
    const int reported = intf.functional_descriptor.wTransferSize;
    int size = requested;
    if (reported != 0) {
        out_printf("Device returned transfer size %i\n", reported);
        if (requested != 0)
            out_printf("Warning: Overriding device-reported transfer size\n");
        else
            size = reported;
    } else if (requested == 0) {
        fatal_error(status_usage, "Transfer size must be specified");
    }
    if (static_cast<unsigned>(size) < intf.max_packet_size0) {
        out_printf("Adjusted transfer size to %i\n", intf.max_packet_size0);
        size = intf.max_packet_size0;
    }
    // -t cannot ask for more; a device may offer more than the host carries.
    if (size > largest_control_transfer) {
        out_printf("Limiting transfer size to %i, the most a control transfer carries on this host\n",
                   largest_control_transfer);
        size = largest_control_transfer;
    }
    return size;
}

}  // namespace

int run_sequence(run_context& run)
{
    const engine_options& settings = run.settings;
    usb_session& usb = run.usb;
    const device_filters& filters = this_process().filters;
    dfu_file file;
    prepare_download(run, file);
    if (settings.wait_for_device)
        out_printf("Waiting for device, exit with ctrl-C\n");
    usb.context = start_libusb();
    if (verbosity() >= 3)
        libusb_set_option(usb.context.get(), LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_DEBUG);

    probe_usb_devices(usb.context.get(), filters, usb.probed_interfaces);
    if (settings.mode == run_mode::list)
        return list_probed_interfaces(usb.probed_interfaces, settings.quiet);
    while (usb.probed_interfaces.empty()) {
        if (!settings.wait_for_device)
            return fail(status_io_error, engine_failure_kind::no_device, 0, "No DFU capable USB device available").status;
        pause_for(rescan_interval);
        probe_usb_devices(usb.context.get(), filters, usb.probed_interfaces);
    }

    check_selection(run, file);
    out_printf("Opening DFU capable USB device...\n");
    dfu_interface* intf = &usb.probed_interfaces.front();
    if (const int result = usb.device.open(*intf); result < 0)
        fatal_failure(status_io_error, open_failure_kind(result), result, "Cannot open device: %s",
                      libusb_error_name(result));
    describe_device(*intf);

    std::uint16_t runtime_vendor = intf->vendor_id;
    std::uint16_t runtime_product = intf->product_id;
    if ((intf->flags & dfu_mode) != 0) {
        // Identifiers given on the command line say what the application looks like.
        if (filters.filter_vendor >= 0)
            runtime_vendor = static_cast<std::uint16_t>(filters.filter_vendor);
        if (filters.filter_product >= 0)
            runtime_product = static_cast<std::uint16_t>(filters.filter_product);
    } else if (detach_runtime_device(usb, *intf) == runtime_outcome::detached) {
        if (settings.mode == run_mode::detach)
            return 0;
        intf = &find_boot_loader(run);
    }

    prepare_dfu_interface(usb, *intf);
    const std::uint16_t version = intf->functional_descriptor.bcdDFUVersion;
    out_printf("DFU mode device DFU version %04x\n", version);
    const bool dfuse = version == dfuse_version;
    if (!dfuse && settings.dfuse_string != nullptr)
        out_printf("Warning: DfuSe option used on non-DfuSe device\n");
    const prepared_device prepared{
        .interfaces = usb.probed_interfaces,
        .transfer_size = settle_transfer_size(run, *intf),
        .dfuse = dfuse,
        .runtime_vendor = runtime_vendor,
        .runtime_product = runtime_product,
    };
    return run_operation(run, prepared, file);
}

}  // namespace vornix
