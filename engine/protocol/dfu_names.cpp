#include "dfu_names.h"

#include <array>

namespace {

template <std::size_t size>
const char* table_entry(const std::array<const char*, size>& table, int code, const char* otherwise)
{
    if (code < 0 || static_cast<std::size_t>(code) >= size || table[static_cast<std::size_t>(code)] == nullptr)
        return otherwise;
    return table[static_cast<std::size_t>(code)];
}

constexpr std::array<const char*, 11> state_names = {
    "appIDLE",         "appDETACH",        "dfuIDLE",     "dfuDNLOAD-SYNC",         "dfuDNBUSY",      "dfuDNLOAD-IDLE",
    "dfuMANIFEST-SYNC", "dfuMANIFEST",     "dfuMANIFEST-WAIT-RESET", "dfuUPLOAD-IDLE", "dfuERROR",
};

// dfuDNBUSY has no label of its own.
constexpr std::array<const char*, 11> state_labels = {
    "App Idle", "App Detach", "DFU Idle",   "Download Sync", nullptr,     "Download Idle",
    "Manifest Sync", "Manifest", "Manifest Wait Reset", "Upload Idle", "DFU Error",
};

constexpr std::array<const char*, 16> status_texts = {
    "No error condition is present",
    "File is not targeted for use by this device",
    "File is for this device but fails some vendor-specific test",
    "Device is unable to write memory",
    "Memory erase function failed",
    "Memory erase check failed",
    "Program memory function failed",
    "Programmed memory failed verification",
    "Cannot program memory due to received address that is out of range",
    "Received DFU_DNLOAD with wLength = 0, but device does not think that it has all data yet",
    "Device's firmware is corrupt. It cannot return to run-time (non-DFU) operations",
    "iString indicates a vendor specific error",
    "Device detected unexpected USB reset signalling",
    "Device detected unexpected power on reset",
    "Something went wrong, but the device does not know what it was",
    "Device stalled an unexpected request",
};

}  // namespace

const char* dfu_state_name(int state)
{
    return table_entry(state_names, state, nullptr);
}

const char* dfu_state_label(int state)
{
    return table_entry(state_labels, state, "Unknown State");
}

const char* dfu_status_text(int status)
{
    return table_entry(status_texts, status, "INVALID");
}
