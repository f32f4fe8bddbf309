#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "usb_bench.h"

// A GoogleTest fixture that hosts emulated USB devices in the test process itself, so
// the test talks to them through the real libusb. Link the test with emulator_gtest,
// whose main() runs the test binary under libumockdev-preload.
//
//     class probing_test : public emulated_usb_test {};
//     TEST_F(probing_test, lists_the_boot_loader)
//     {
//         emulator::emulated_device& loader = add_device("tessaro,serial=ABC");
//         ... libusb calls ...
//         EXPECT_EQ(loader.log_lines().back(), "...");
//     }
//
// Devices use the zero timing profile unless their description names another (timing=rom).
// One fixture at a time may host devices in a process (the testbed is process-wide).
class emulated_usb_test : public ::testing::Test {
protected:
    emulator::usb_bench& bench();
    emulator::emulated_device& add_device(const std::string& description);
    void TearDown() override;

private:
    std::unique_ptr<emulator::usb_bench> bench_;
};
