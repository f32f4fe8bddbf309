#include "dfuse_container_download.h"

#include "diagnostics.h"
#include "dfuse_commands.h"
#include "dfuse_container.h"
#include "dfuse_element.h"
#include "dfuse_target.h"
#include "output.h"

#include <algorithm>

#include <libusb.h>

namespace {

// The record of the image's alternate setting, given the selected record's handle and
// selected on the device; nullptr when the device has no such setting.
dfu_interface* select_alternate_setting(std::span<dfu_interface> chain, std::uint8_t alternate_setting)
{
    const auto found = std::ranges::find(chain, alternate_setting, &dfu_interface::alt_setting);
    if (found == chain.end())
        return nullptr;
    found->handle = chain.front().handle;
    out_printf("Setting Alternate Interface #%d ...\n", found->alt_setting);
    const int result = libusb_set_interface_alt_setting(found->handle, found->interface_number, found->alt_setting);
    if (result < 0)
        fatal_error(status_io_error, "Cannot set alternate interface: %s", libusb_error_name(result));
    return &*found;
}

// Erases the page at the start of each element, the last element first in reverse
// order.
void pre_erase(const dfu_interface& record, const std::vector<dfuse_element>& elements)
{
    if (dfuse_options.reverse_erase) {
        for (auto element = elements.rbegin(); element != elements.rend(); ++element)
            dfuse_command(record, element->address, ERASE_PAGE);
    } else {
        for (const dfuse_element& element : elements)
            dfuse_command(record, element.address, ERASE_PAGE);
    }
}

}  // namespace

int dfuse_write_container(std::span<dfu_interface> chain, int transfer_size, const dfu_file& file)
{
    for (const dfuse_image& image : dfuse_read_container(file)) {
        const dfu_interface* record = select_alternate_setting(chain, image.alternate_setting);
        if (record == nullptr) {
            report_error("No alternate setting %d (skipping elements)", image.alternate_setting);
            continue;
        }
        pre_erase(*record, image.elements);
        for (const dfuse_element& element : image.elements) {
            const int result = dfuse_write_element(*record, element.address, element.size, element.data, transfer_size);
            if (result != 0)
                return result;
        }
    }
    out_printf("Done parsing DfuSe file\n");
    return 0;
}
