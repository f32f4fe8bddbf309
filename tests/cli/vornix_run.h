#pragma once

#include "command.h"
#include "scratch_folder.h"

#include <cstdint>
#include <string>
#include <vector>

// One run of the real vornix binary under the dfu-emulator runner with one boot loader
// plugged, on the zero timing profile, and what the device looked like afterwards.
struct vornix_run {
    command_result result;
    std::vector<std::string> log;  // the boot loader's request log
    std::vector<std::uint8_t> flash;
    std::string state;

    // The log from the first line that starts with kind on.
    std::vector<std::string> log_from(const std::string& kind) const;
    bool success_flag() const { return state.find("success-flag: present\n") != std::string::npos; }
    bool present() const { return state.find("present: yes\n") != std::string::npos; }
};

// device: options added to "tessaro" (",image=...,fault=..."); arguments follow "vornix".
// launcher: a command that vornix is handed to as its first argument, its arguments after.
vornix_run run_vornix(const std::string& device, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& launcher = {});
