#pragma once

#include <memory>

#include <libusb.h>

namespace vornix {

// Owners of libusb resources, so that every way out of a run, an unwinding fatal error
// included, gives them back.

// A handle whose device left at the wrong moment cannot be closed (see
// open_device::select_alternate_setting): it and its context stay open, and reachable,
// until the process ends.
void keep_open_for_the_process(libusb_context* context, libusb_device_handle* handle);
bool kept_open(libusb_context* context);

struct usb_context_ender {
    void operator()(libusb_context* context) const
    {
        if (!kept_open(context))
            libusb_exit(context);
    }
};
using usb_context = std::unique_ptr<libusb_context, usb_context_ender>;

struct usb_handle_closer {
    void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
};
using usb_handle = std::unique_ptr<libusb_device_handle, usb_handle_closer>;

struct usb_config_releaser {
    void operator()(libusb_config_descriptor* config) const { libusb_free_config_descriptor(config); }
};
using usb_config = std::unique_ptr<libusb_config_descriptor, usb_config_releaser>;

// Drops the list's own device references too; whoever keeps a device takes a reference.
struct usb_device_list_releaser {
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};
using usb_device_list = std::unique_ptr<libusb_device*[], usb_device_list_releaser>;

// One reference to a device, given back when the owner goes.
struct usb_device_unref {
    void operator()(libusb_device* device) const { libusb_unref_device(device); }
};
using usb_device_ref = std::unique_ptr<libusb_device, usb_device_unref>;

}  // namespace vornix
