#include "dfu_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string or_none(const char* text)
{
    return text == nullptr ? "(none)" : text;
}

TEST(DfuNames, StateNamesAndLabelsCoverEveryCode)
{
    const char* const names[] = {"appIDLE",          "appDETACH",   "dfuIDLE",
                                 "dfuDNLOAD-SYNC",   "dfuDNBUSY",   "dfuDNLOAD-IDLE",
                                 "dfuMANIFEST-SYNC", "dfuMANIFEST", "dfuMANIFEST-WAIT-RESET",
                                 "dfuUPLOAD-IDLE",   "dfuERROR"};
    const char* const labels[] = {"App Idle",      "App Detach", "DFU Idle",            "Download Sync",
                                  "Unknown State", "Download Idle", "Manifest Sync",    "Manifest",
                                  "Manifest Wait Reset", "Upload Idle", "DFU Error"};
    for (int code = 0; code <= 10; ++code) {
        EXPECT_EQ(or_none(dfu_state_name(code)), names[code]) << code;
        EXPECT_EQ(or_none(dfu_state_label(code)), labels[code]) << code;
    }
    for (const int code : {11, 255, -1}) {
        EXPECT_EQ(dfu_state_name(code), nullptr) << code;
        EXPECT_EQ(or_none(dfu_state_label(code)), "Unknown State") << code;
    }
}

TEST(DfuNames, StatusTexts)
{
    EXPECT_EQ(or_none(dfu_status_text(0)), "No error condition is present");
    EXPECT_EQ(or_none(dfu_status_text(1)), "File is not targeted for use by this device");
    EXPECT_EQ(or_none(dfu_status_text(9)),
              "Received DFU_DNLOAD with wLength = 0, but device does not think that it has all data yet");
    EXPECT_EQ(or_none(dfu_status_text(10)),
              "Device's firmware is corrupt. It cannot return to run-time (non-DFU) operations");
    EXPECT_EQ(or_none(dfu_status_text(14)), "Something went wrong, but the device does not know what it was");
    EXPECT_EQ(or_none(dfu_status_text(15)), "Device stalled an unexpected request");
    for (const int code : {16, 255})
        EXPECT_EQ(or_none(dfu_status_text(code)), "INVALID") << code;
    for (int code = 0; code <= 15; ++code)
        EXPECT_NE(or_none(dfu_status_text(code)), "INVALID") << code;
}

}  // namespace
