#pragma once

#include "dfu_interface.h"
#include "engine.h"
#include "usb_resources.h"

#include <libusb.h>

namespace vornix {

// The interface claimed on a run's open handle, released before the handle closes.
class claimed_interface {
public:
    claimed_interface() = default;
    ~claimed_interface() { release(); }
    claimed_interface(const claimed_interface&) = delete;
    claimed_interface& operator=(const claimed_interface&) = delete;

    // The libusb result of the claim.
    int claim(libusb_device_handle* handle, int interface_number);
    void release();
    // Forgets the claim without releasing it.
    void abandon() { handle_ = nullptr; }

private:
    libusb_device_handle* handle_ = nullptr;
    int interface_number_ = 0;
};

// The device a run works on: its open handle and the interface claimed on it. The
// dfu_interface borrows the handle.
struct open_device {
    usb_handle handle;
    claimed_interface claim;

    // Opens the interface's device; returns the libusb result.
    int open(dfu_interface& intf);
    void close(dfu_interface& intf);
    // Selects an alternate setting (intf's own unless given) of intf's interface on its
    // handle, opened in context; returns the libusb result.
    int select_alternate_setting(libusb_context* context, const dfu_interface& intf, int alt_setting = -1);
};

// Why a device could not be opened, from libusb_open's result.
engine_failure_kind open_failure_kind(int libusb_result);

// Selects the interface's alternate setting on its handle; failure ends the run.
void select_alternate_setting(libusb_context* context, open_device& device, const dfu_interface& intf);

}  // namespace vornix
