#include "open_device.h"

#include "diagnostics.h"
#include "output.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace vornix {

int claimed_interface::claim(libusb_device_handle* handle, int interface_number)
{
    const int result = libusb_claim_interface(handle, interface_number);
    // Only a successful claim is stored, so a failed one adds nothing to release.
    if (result >= 0) {
        handle_ = handle;
        interface_number_ = interface_number;
    }
    return result;
}

void claimed_interface::release()
{
    if (handle_ != nullptr)
        libusb_release_interface(handle_, interface_number_);
    // Makes a second release, such as the destructor's after close, do nothing.
    handle_ = nullptr;
}

int open_device::open(dfu_interface& intf)
{
    libusb_device_handle* opened = nullptr;
    const int result = libusb_open(intf.device.get(), &opened);
    if (result < 0)
        return result;
    handle.reset(opened);
    intf.handle = opened;
    return result;
}

void open_device::close(dfu_interface& intf)
{
    claim.release();
    handle.reset();
    intf.handle = nullptr;
}

namespace {

struct kept_handles {
    std::mutex lock;
    std::vector<std::pair<libusb_context*, libusb_device_handle*>> kept;
};

kept_handles& kept_for_the_process()
{
    static kept_handles* const handles = new kept_handles;  // never destroyed: kept to the end
    return *handles;
}

}  // namespace

void keep_open_for_the_process(libusb_context* context, libusb_device_handle* handle)
{
    kept_handles& handles = kept_for_the_process();
    const std::scoped_lock hold(handles.lock);
    handles.kept.emplace_back(context, handle);
}

bool kept_open(libusb_context* context)
{
    kept_handles& handles = kept_for_the_process();
    const std::scoped_lock hold(handles.lock);
    return std::ranges::any_of(handles.kept, [&](const auto& kept) { return kept.first == context; });
}

int open_device::select_alternate_setting(libusb_context* context, const dfu_interface& intf, int alt_setting)
{
    const int result = libusb_set_interface_alt_setting(intf.handle, intf.interface_number,
                                                        alt_setting < 0 ? intf.alt_setting : alt_setting);
    // libusb 1.0.26 answers a device that has left by unlocking the handle's lock without
    // having taken it, and closing the handle afterwards then aborts the process. The
    // handle, with its context, is kept open instead: a few hundred bytes per lost device.
    if (result == LIBUSB_ERROR_NO_DEVICE && intf.handle == handle.get()) {
        claim.abandon();
        keep_open_for_the_process(context, handle.release());
    }
    return result;
}

engine_failure_kind open_failure_kind(int libusb_result)
{
    switch (libusb_result) {
    case LIBUSB_ERROR_ACCESS:
        return engine_failure_kind::device_access_denied;
    case LIBUSB_ERROR_BUSY:
        return engine_failure_kind::device_busy;
    default:
        return engine_failure_kind::device_unopenable;
    }
}

void select_alternate_setting(libusb_context* context, open_device& device, const dfu_interface& intf)
{
    out_printf("Setting Alternate Interface #%d ...\n", intf.alt_setting);
    const int result = device.select_alternate_setting(context, intf);
    if (result < 0)
        fatal_failure(status_io_error, engine_failure_kind::other, result, "Cannot set alternate interface: %s",
                      libusb_error_name(result));
}

}  // namespace vornix
