/*
 * Pins the texts that the DFU lookup functions give for state and status codes, both inside and
 * just outside the defined range. Each table is indexed by the code itself, so the order of its
 * entries is part of the expectation. The three lookups differ for unknown codes: the state name
 * is null, while the state label and the status text fall back to a fixed string.
 */
#include "dfu_names.h"

#include <gtest/gtest.h>

#include <string>

using namespace vornix;

namespace {

std::string or_none(const char* text)
{
    // Building a std::string from null is undefined, so null becomes a visible word that a failed
    // comparison can print.
    return text == nullptr ? "(none)" : text;
}

TEST(DfuNames, StateNamesAndLabelsCoverEveryCode)
{
    const char* const names[] = {"appIDLE",          "appDETACH",   "dfuIDLE",
                                 "dfuDNLOAD-SYNC",   "dfuDNBUSY",   "dfuDNLOAD-IDLE",
                                 "dfuMANIFEST-SYNC", "dfuMANIFEST", "dfuMANIFEST-WAIT-RESET",
                                 "dfuUPLOAD-IDLE",   "dfuERROR"};
    // Code 4 has a name, dfuDNBUSY, but its label is the same "Unknown State" that undefined codes
    // get. The label alone therefore cannot tell the two apart.
    const char* const labels[] = {"App Idle",      "App Detach", "DFU Idle",            "Download Sync",
                                  "Unknown State", "Download Idle", "Manifest Sync",    "Manifest",
                                  "Manifest Wait Reset", "Upload Idle", "DFU Error"};
    for (int code = 0; code <= 10; ++code) {
        EXPECT_EQ(or_none(dfu_state_name(code)), names[code]) << code;
        EXPECT_EQ(or_none(dfu_state_label(code)), labels[code]) << code;
    }
    // 11 is the first code past the table, 255 the largest a status byte can carry, and -1 covers
    // a negative argument.
    for (const int code : {11, 255, -1}) {
        EXPECT_EQ(dfu_state_name(code), nullptr) << code;
        EXPECT_EQ(or_none(dfu_state_label(code)), "Unknown State") << code;
    }
}

TEST(DfuNames, StatusTextsCoverEveryCode)
{
    const char* const texts[] = {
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
    for (int code = 0; code <= 15; ++code)
        EXPECT_EQ(or_none(dfu_status_text(code)), texts[code]) << code;
    // 16 is one past the last defined status, which catches a bound that is off by one.
    for (const int code : {16, 255})
        EXPECT_EQ(or_none(dfu_status_text(code)), "INVALID") << code;
}

}  // namespace
