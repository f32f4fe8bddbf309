/*
 * Chooses the device class by an exact match of the description's model name and builds it from
 * the same options and timing; an unknown name throws a description_error that lists the valid
 * ones.
 */
#include "device_catalog.h"

#include "dfuse_bootloader.h"
#include "plain_dfu_device.h"
#include "runtime_device.h"

namespace emulator {

std::unique_ptr<device_model> make_model(option_list& options, const timing_profile& timing)
{
    if (options.model() == "tessaro")
        return std::make_unique<dfuse_bootloader>(options, timing);
    if (options.model() == "dfu")
        return std::make_unique<plain_dfu_device>(options, timing);
    if (options.model() == "runtime")
        return std::make_unique<runtime_device>(options, timing);
    throw description_error("unknown device model \"" + options.model() + "\" (models: tessaro, dfu, runtime)");
}

}  // namespace emulator
