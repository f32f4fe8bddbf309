#pragma once

#include "dfu_interface.h"
#include "open_device.h"
#include "usb_resources.h"

#include <vector>

namespace vornix {

// The USB part of a run: its libusb context, the interfaces its probes found and the
// device it opened. The members end in reverse order: the claim and the handle first,
// then the interfaces with their device references, the libusb context last.
struct usb_session {
    usb_context context;
    std::vector<dfu_interface> probed_interfaces;
    open_device device;
};

}  // namespace vornix
