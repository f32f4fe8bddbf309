/*
 * Turns numeric DFU state and status codes into fixed text. Three constant tables are indexed
 * directly by code, and each public function passes its own table and fallback to one shared
 * bounds-checked lookup. The pointers returned refer to constant storage, so callers never free
 * them.
 */
#include "dfu_names.h"

#include <cstddef>

namespace vornix {

namespace {

// The texts are held in place rather than pointed to, so that the tables need no
// relocation; an empty text is a code without one.
template <std::size_t size, std::size_t width>
const char* table_entry(const char (&table)[size][width], int code, const char* otherwise)
{
    // The negative test comes before the cast, since a negative code would turn into a huge index.
    // With the 11 state labels, code 11 fails the size test and code 4 finds an empty text, so
    // both give the fallback.
    if (code < 0 || static_cast<std::size_t>(code) >= size || table[static_cast<std::size_t>(code)][0] == '\0')
        return otherwise;
    return table[static_cast<std::size_t>(code)];
}

// Position is the state code, so order matters: index 4 is dfu_state_dnbusy. The width of 23 just
// fits the longest name, 22 characters and its terminator.
constexpr char state_names[][23] = {
    "appIDLE",         "appDETACH",        "dfuIDLE",     "dfuDNLOAD-SYNC",         "dfuDNBUSY",      "dfuDNLOAD-IDLE",
    "dfuMANIFEST-SYNC", "dfuMANIFEST",     "dfuMANIFEST-WAIT-RESET", "dfuUPLOAD-IDLE", "dfuERROR",
};

// dfuDNBUSY has no label of its own.
constexpr char state_labels[][20] = {
    "App Idle", "App Detach", "DFU Idle",   "Download Sync", "",     "Download Idle",
    "Manifest Sync", "Manifest", "Manifest Wait Reset", "Upload Idle", "DFU Error",
};

constexpr char status_texts[][90] = {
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
    // Callers must test for nullptr before printing the result as a string.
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

}  // namespace vornix
