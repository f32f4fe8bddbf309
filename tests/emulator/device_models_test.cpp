// The run-time device and the plain DFU 1.1 device, through the real libusb.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "bench_fixture.h"
#include "dfu_link.h"

namespace {

class DeviceModels : public emulated_usb_test {};

struct found_device {
    int count = 0;
    uint8_t address = 0;
};

// Counts the devices with these ids and keeps the address of the last one; no match leaves both at
// 0. A negative total, libusb's way to report an error, skips the loop and looks like no match.
found_device find(libusb_context* context, uint16_t vendor, uint16_t product)
{
    libusb_device** list = nullptr;
    const ssize_t total = libusb_get_device_list(context, &list);
    found_device result;
    for (ssize_t i = 0; i < total; ++i) {
        libusb_device_descriptor descriptor{};
        libusb_get_device_descriptor(list[i], &descriptor);
        if (descriptor.idVendor == vendor && descriptor.idProduct == product) {
            ++result.count;
            result.address = libusb_get_device_address(list[i]);
        }
    }
    // The 1 also drops the list's reference on each device, so the result keeps the address and no
    // device pointer.
    libusb_free_device_list(list, 1);
    return result;
}

TEST_F(DeviceModels, RunTimeDeviceDetachesAndReturnsAsTheBootLoaderWithANewAddress)
{
    emulator::emulated_device& instrument = add_device("runtime");
    dfu_link link(0x0483, 0x5740, 1);
    ASSERT_TRUE(link.is_open());
    EXPECT_EQ(find(link.context(), 0x0483, 0x5740).address, 2);
    EXPECT_EQ(link.getstatus().state, 0);  // appIDLE
    EXPECT_EQ(link.detach(1000), 0);
    EXPECT_EQ(link.getstatus().state, 1);  // appDETACH
    // libusb answers LIBUSB_ERROR_NOT_FOUND when the device comes back from a reset as a different
    // one, so here this value is the success. The reset is what completes the detach.
    EXPECT_EQ(link.reset(), LIBUSB_ERROR_NOT_FOUND);

    // The same libusb context sees the change through its hot-plug monitor.
    EXPECT_EQ(find(link.context(), 0x0483, 0x5740).count, 0);
    const found_device loader = find(link.context(), 0x0483, 0xDF11);
    EXPECT_EQ(loader.count, 1);
    EXPECT_EQ(loader.address, 3);
    EXPECT_EQ(instrument.address(), 3u);
    EXPECT_NE(instrument.state_text().find("mode: boot loader\n"), std::string::npos);
    const std::vector<std::string> lines = instrument.log_lines();
    // The order matters: the old device leaves after the reset and before the new address is
    // plugged.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"reset", "unplug 1-1 devnum=2", "plug 1-1 devnum=3"}));
}

// The boot loader's flash can start from an image, as a tessaro's image= does; a comma
// in its name is escaped in the description.
TEST_F(DeviceModels, RunTimeDeviceCanStartItsBootLoaderFromAnImage)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "device_models_test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "older,1.bin";
    std::vector<uint8_t> image(4096);
    for (size_t index = 0; index < image.size(); ++index)
        image[index] = static_cast<uint8_t>(index * 7 + 3);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the device is added.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 4096);

    // The C++ literal \\, puts a backslash and a comma into the description, so the comma does not
    // end the option.
    emulator::emulated_device& instrument = add_device("runtime,serial=TS0002,loader-image=" + folder.string() + "/older\\,1.bin");
    const std::vector<uint8_t> flash = instrument.memory();
    std::filesystem::remove_all(folder);
    ASSERT_GE(flash.size(), image.size());
    EXPECT_EQ(std::vector<uint8_t>(flash.begin(), flash.begin() + 4096), image);
    // The byte just after the 4096 of the image reads as erased flash.
    EXPECT_EQ(flash[4096], 0xFF);
}

TEST_F(DeviceModels, WithRealisticTimingTheBootLoaderShowsUpLater)
{
    emulator::emulated_device& instrument = add_device("runtime,timing=realistic");
    dfu_link link(0x0483, 0x5740, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.detach(1000), 0);
    EXPECT_EQ(link.reset(), LIBUSB_ERROR_NOT_FOUND);
    EXPECT_FALSE(instrument.present());
    // Polls every 20 ms and gives up after ten seconds, so a loader that does not show up fails
    // the check below instead of hanging the test.
    while (find(link.context(), 0x0483, 0xDF11).count == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(find(link.context(), 0x0483, 0xDF11).address, 3);
    // The device must stay away for at least 300 ms; a longer wait passes as well.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(DeviceModels, RunTimeDeviceWithWillDetachLeavesByItself)
{
    emulator::emulated_device& instrument = add_device("runtime,will-detach");
    dfu_link link(0x0483, 0x5740, 1);
    EXPECT_EQ(link.detach(1000), 0);
    // No reset is sent here: DETACH alone makes the device leave, so the old link finds nothing
    // and the loader is at address 3.
    EXPECT_EQ(link.getstatus().result, LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(find(link.context(), 0x0483, 0xDF11).address, 3);
    EXPECT_TRUE(instrument.present());
}

TEST_F(DeviceModels, RunTimeDeviceStaysWhenTheResetComesTooLateOrWithoutDetach)
{
    add_device("runtime,detach-timeout=0");
    dfu_link link(0x0483, 0x5740, 1);
    // A reset that returns 0 kept the same device. The first has no DETACH before it; the second
    // follows one whose waiting time of 0 has already run out.
    EXPECT_EQ(link.reset(), 0);
    EXPECT_EQ(link.detach(1000), 0);
    EXPECT_EQ(link.reset(), 0);
    EXPECT_EQ(find(link.context(), 0x0483, 0x5740).count, 1);
}

TEST_F(DeviceModels, RunTimeDeviceComesBackAfterItsBootLoaderLeaves)
{
    emulator::emulated_device& instrument = add_device("runtime,will-detach");
    {
        dfu_link link(0x0483, 0x5740, 1);
        EXPECT_EQ(link.detach(1000), 0);
    }
    {
        dfu_link loader(0x0483, 0xDF11);
        ASSERT_TRUE(loader.is_open());
        EXPECT_EQ(loader.dnload(2, {}), 0);
        EXPECT_EQ(loader.getstatus().state, 7);
    }
    dfu_link application(0x0483, 0x5740, 1);
    EXPECT_TRUE(application.is_open());
    // Each return to the bus takes a new address: 2 for the run-time device, 3 for its boot
    // loader, 4 for the run-time device again.
    EXPECT_EQ(instrument.address(), 4u);
}

TEST_F(DeviceModels, RunTimeGetstatusMayStall)
{
    add_device("runtime,no-getstatus");
    dfu_link link(0x0483, 0x5740, 1);
    EXPECT_EQ(link.getstatus().result, LIBUSB_ERROR_PIPE);
}

TEST_F(DeviceModels, PlainDeviceStoresBlocksManifestsAndWaitsForReset)
{
    emulator::emulated_device& device = add_device("dfu,transfer=64");
    dfu_link link(0x1209, 0x0001);
    std::vector<uint8_t> image(150);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i);
    // 150 bytes make blocks of 64, 64 and 22, numbered 0 to 2. Unlike in DfuSe the data begins at
    // block 0, and the empty DNLOAD that ends it is number 3.
    for (uint16_t block = 0; block * 64 < image.size(); ++block) {
        const size_t offset = block * 64u;
        const std::span<const uint8_t> chunk(image.data() + offset, std::min<size_t>(64, image.size() - offset));
        ASSERT_EQ(link.download_block(block, chunk).state, 5);
    }
    EXPECT_EQ(link.dnload(3, {}), 0);
    EXPECT_EQ(link.getstatus().state, 7);  // dfuMANIFEST
    EXPECT_EQ(link.getstatus().state, 8);  // dfuMANIFEST-WAIT-RESET
    EXPECT_EQ(device.memory(), image);
    // The device waits in dfuMANIFEST-WAIT-RESET until this reset, then returns at address 3, so
    // the read-back needs a new link.
    EXPECT_EQ(link.reset(), LIBUSB_ERROR_NOT_FOUND);
    EXPECT_EQ(device.address(), 3u);

    dfu_link again(0x1209, 0x0001);
    std::vector<uint8_t> uploaded;
    std::vector<uint8_t> block;
    // A block shorter than 64 bytes ends the upload, here the third with 22, and returns the
    // device to dfuIDLE. An image of a whole number of blocks would end with an empty one.
    for (uint16_t number = 0;; ++number) {
        ASSERT_GE(again.upload(number, 64, block), 0);
        uploaded.insert(uploaded.end(), block.begin(), block.end());
        if (block.size() < 64)
            break;
    }
    EXPECT_EQ(uploaded, image);
    EXPECT_EQ(again.getstatus().state, 2);
}

TEST_F(DeviceModels, TolerantPlainDeviceReturnsToIdleAfterManifestation)
{
    add_device("dfu,manifest=tolerant");
    dfu_link link(0x1209, 0x0001);
    const uint8_t data[] = {1, 2, 3};
    ASSERT_EQ(link.download_block(0, data).state, 5);
    EXPECT_EQ(link.dnload(1, {}), 0);
    EXPECT_EQ(link.getstatus().state, 7);
    // A tolerant device goes from dfuMANIFEST straight back to dfuIDLE, with no reset in between.
    EXPECT_EQ(link.getstatus().state, 2);
}

TEST_F(DeviceModels, PlainDeviceRefusesMoreThanItCanHold)
{
    add_device("dfu,size=100,transfer=64");
    dfu_link link(0x1209, 0x0001);
    const std::vector<uint8_t> chunk(64, 0xAA);
    EXPECT_EQ(link.download_block(0, chunk).state, 5);
    // Block 1 would fill bytes 64 to 127, past the 100 the device holds, so it ends in dfuERROR
    // (10).
    const dfu_link::status full = link.download_block(1, chunk);
    EXPECT_EQ(full.state, 10);
    EXPECT_EQ(full.code, 8);  // errADDRESS
}

}  // namespace
