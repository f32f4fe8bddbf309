#include "operations.h"

#include "dfu_requests.h"
#include "dfuse_driver.h"
#include "diagnostics.h"
#include "options.h"
#include "output.h"
#include "plain_transfers.h"
#include "staged_file.h"

#include <libusb.h>

namespace vornix {

namespace {

// One of three signs is enough: the interface itself, a -s option, or the version in the file.
bool speaks_dfuse(const run_context& run, const prepared_device& device, const dfu_file& file)
{
    return device.dfuse || run.settings.dfuse_string != nullptr || file.bcdDFU == dfuse_file_version;
}

void send_detach(const dfu_interface& intf)
{
    if (dfu_req_detach(intf.handle, intf.interface_number, detach_timeout_ms) < 0)
        report_warning("can't detach");
}

// The upload is written beside its file, which it becomes only when the whole upload
// has succeeded: a failed one leaves nothing under the name.
int upload(run_context& run, const prepared_device& device)
{
    const engine_options& settings = run.settings;
    staged_file file;
    if (!file.create(settings.file_path)) {
        const failure_kind_scope creating(engine_failure_kind::file);
        report_system_error("Cannot open file %s for writing", settings.file_path);
        return status_cannot_create;
    }
    dfu_interface& intf = device.interfaces.front();
    const operation_result result =
        device.dfuse || settings.dfuse_string != nullptr
            ? dfuse_run_upload(run, intf, device.transfer_size, file.descriptor())
            : plain_upload(intf, device.transfer_size, settings.upload_size, file.descriptor());
    if (!result.ok())
        return result.status;
    if (!file.close()) {
        report_system_error("Cannot close file %s", settings.file_path);
        return status_io_error;
    }
    // A file that took the name during the upload is kept.
    if (!file.publish()) {
        const failure_kind_scope creating(engine_failure_kind::file);
        report_system_error("Cannot open file %s for writing", settings.file_path);
        return status_cannot_create;
    }
    return 0;
}

// A file without suffix says 0xFFFF, which matches any identifier.
bool identifier_matches(std::uint16_t from_file, std::uint16_t from_device)
{
    return from_file == suffix_id_any || from_file == from_device;
}

void check_file_identifiers(const prepared_device& device, const dfu_file& file)
{
    const dfu_interface& intf = device.interfaces.front();
    const bool matches_runtime = identifier_matches(file.idVendor, device.runtime_vendor) &&
                                 identifier_matches(file.idProduct, device.runtime_product);
    const bool matches_interface =
        identifier_matches(file.idVendor, intf.vendor_id) && identifier_matches(file.idProduct, intf.product_id);
    if (!matches_runtime && !matches_interface)
        fatal_error(status_usage, "Error: File ID %04x:%04x does not match device (%04x:%04x or %04x:%04x)",
                    file.idVendor, file.idProduct, device.runtime_vendor, device.runtime_product, intf.vendor_id,
                    intf.product_id);
}

int download(run_context& run, const prepared_device& device, const dfu_file& file)
{
    check_file_identifiers(device, file);
    const bool dfuse = speaks_dfuse(run, device, file);
    // Only a DfuSe layout names the flash that a backup holds and a restore writes back.
    if ((run.settings.restore && !device.dfuse) || (run.settings.backup_path != nullptr && !dfuse))
        fatal_error(status_usage, "--backup and --restore need a DfuSe device, whose layout names its flash");
    const operation_result result =
        dfuse
            ? dfuse_run_download(run, device.interfaces, device.transfer_size, file)
            : plain_download(device.interfaces.front(), device.transfer_size, file);
    return result.status;
}

int leave(run_context& run, const prepared_device& device, const dfu_file& file)
{
    if (!speaks_dfuse(run, device, file))
        fatal_error(status_io_error, "Non-dfuse leave unsupported");
    return dfuse_leave(run, &device.interfaces.front()).status;
}

int reset_to_runtime(dfu_interface& intf)
{
    send_detach(intf);
    out_printf("Resetting USB to switch back to Run-Time mode\n");
    const int result = libusb_reset_device(intf.handle);
    if (!device_reset_done(result))
        return fail(status_io_error, engine_failure_kind::other, result, "error resetting after download: %s",
                    libusb_error_name(result))
            .status;
    return 0;
}

int carry_out(run_context& run, const prepared_device& device, const dfu_file& file)
{
    switch (run.settings.mode) {
    case run_mode::detach:
        send_detach(device.interfaces.front());
        return 0;
    case run_mode::upload:
        return upload(run, device);
    case run_mode::download:
        return download(run, device, file);
    case run_mode::leave:
        return leave(run, device, file);
    default:
        // The other modes end before a device is prepared.
        return 0;
    }
}

}  // namespace

int run_operation(run_context& run, const prepared_device& device, const dfu_file& file)
{
    const int result = carry_out(run, device, file);
    if (result != 0 || !run.settings.final_reset)
        return result;
    return reset_to_runtime(device.interfaces.front());
}

}  // namespace vornix
