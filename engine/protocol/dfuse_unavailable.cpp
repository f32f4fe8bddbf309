/*
 * Each DfuSe entry point here ends in a fatal error with status_software, before any request to
 * the device and without returning.
 */
#include "dfuse_driver.h"

#include "diagnostics.h"

namespace {

[[noreturn]] void refuse()
{
    fatal_error(status_software, "DfuSe operations are not available yet in this build of vornix");
}

}  // namespace

int dfuse_run_download(std::span<dfu_interface>, int, const dfu_file&, const char*)
{
    refuse();
}

int dfuse_run_upload(dfu_interface&, int, int, const char*)
{
    refuse();
}

int dfuse_leave(dfu_interface*, const char*)
{
    refuse();
}
