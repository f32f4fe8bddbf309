#pragma once

// The run context: everything one engine run works with, made afresh at each entry and
// passed by reference from the front through the protocol layer. It holds the hooks the
// entry brought, the clock its waits go by, the run's settings from the command line, the
// parsed DfuSe target string and the USB part (libusb context, probed interfaces, the
// opened and claimed device). What outlives a run is in the process context.

#include "device_clock.h"
#include "dfuse_target.h"
#include "hooks.h"
#include "usb_session.h"

#include <cstdint>

namespace vornix {

class wait_listener;

enum class run_mode { none, version, list, detach, upload, download, leave };

// The settings of one run, from its command line.
struct engine_options {
    run_mode mode = run_mode::none;
    const char* file_path = nullptr;  // the caller's string, valid for the entry
    const char* dfuse_string = nullptr;
    std::int32_t detach_delay = 5;
    std::int32_t transfer_size = 0;
    std::int32_t upload_size = 0;
    bool final_reset = false;
    bool wait_for_device = false;
    bool quiet = false;
    // --backup: the file that receives the whole flash before the run changes it.
    const char* backup_path = nullptr;
    // --restore: the download file is a whole-flash backup, written back as it was.
    bool restore = false;
};

struct run_context {
    run_hooks hooks;  // the embedding program's, installed for the run's thread by its entry
    engine_options settings;
    dfuse_target target;
    usb_session usb;
    device_clock clock;  // taken from the process at the entry, so a run keeps the clock it began with
    // Hears of the part's waits while a step of a download runs that a typed progress
    // hook follows; none otherwise.
    wait_listener* waits = nullptr;
};

}  // namespace vornix
