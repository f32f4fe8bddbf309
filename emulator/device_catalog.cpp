#include "device_catalog.h"

#include "dfuse_bootloader.h"

namespace emulator {

std::unique_ptr<device_model> make_model(option_list& options, const timing_profile& timing)
{
    if (options.model() == "tessaro")
        return std::make_unique<dfuse_bootloader>(options, timing);
    throw description_error("unknown device model \"" + options.model() + "\" (models: tessaro)");
}

}  // namespace emulator
