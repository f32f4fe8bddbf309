#pragma once

#include <optional>
#include <string>
#include <vector>

#include "option_list.h"
#include "usb_descriptors.h"

namespace emulator {

// Where a device keeps its DFU functional descriptor.
enum class functional_place {
    interface,      // after the last DFU alternate setting: that setting's extra bytes
    configuration,  // before the first interface: the configuration's extra bytes
    request,        // only through GET_DESCRIPTOR (type 0x21)
    none,           // nowhere
    behind_zero,    // in the interface's extra bytes, after a zero-length descriptor
};

// The DFU interface of a device and the descriptor variations it is built with.
struct dfu_function {
    uint8_t interface_number = 0;
    uint8_t interface_count = 1;  // DFU interfaces from interface_number on, alike
    uint8_t protocol = 2;
    uint8_t attributes = 0;
    uint16_t detach_timeout = 255;
    uint16_t transfer_size = 2048;
    uint16_t version = 0x0110;
    uint8_t functional_length = 9;
    functional_place place = functional_place::interface;
    std::vector<std::string> names;           // one per alternate setting
    bool behind_other_configuration = false;  // a first configuration without DFU

    std::vector<uint8_t> functional_descriptor() const;
    bool serves_interface(uint16_t number) const;
};

// Reads the options that shape the DFU interface (transfer=, attributes=, alts=, name=,
// funcdesc=, configs=, interfaces=, ...) over the model's defaults. alts=N takes the first N of
// alternate_names.
dfu_function read_dfu_function(option_list& options, dfu_function defaults,
                               const std::vector<std::string>& alternate_names);

// Sets the model's own ids and strings, then reads vid=, pid=, release=, serial=,
// manufacturer=, product=, mps0= and strings= over them.
void read_identity(option_list& options, descriptor_set& descriptors, const device_ids& defaults);

// Adds the configurations that carry the DFU interface; leading settings (other
// interfaces of the device) come first in the DFU configuration.
void add_dfu_configurations(descriptor_set& descriptors, const dfu_function& function,
                            const std::vector<interface_setting>& leading = {});

}  // namespace emulator
