// The bench's usbdevfs handler, spoken to with raw ioctls as the kernel interface is.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "bench_fixture.h"

namespace {

// Opens device nodes of emulated loaders and issues usbdevfs ioctls on them directly, without
// libusb in between. A request goes out as a control URB, is submitted on an open descriptor and
// is later collected by a reap, which hands back the pointer that was submitted. The tests follow
// that cycle through a late answer, a discard and a device that leaves, and check the error number
// at each stage. The URB and its buffer must stay alive and in place until the reap.
class Usbdevfs : public emulated_usb_test {
protected:
    static int open_node(const emulator::emulated_device& device)
    {
        char path[64];
        // Bus 1, address 2 becomes /dev/bus/usb/001/002. The caller checks the descriptor for -1
        // and closes it.
        std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", device.bus(), device.address());
        return open(path, O_RDWR | O_CLOEXEC);
    }
};

// A control URB with its setup packet and room for the data.
struct control_urb {
    std::unique_ptr<usbdevfs_urb> held = std::make_unique<usbdevfs_urb>();  // it ends in a flexible array
    // Bound to the heap object above, so held must be declared first: members are initialised in
    // order of declaration.
    usbdevfs_urb& urb = *held;
    // Eight setup bytes, then the data. A length above 64 would promise more room than there is.
    uint8_t buffer[8 + 64] = {};

    control_urb(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index, uint16_t length)
    {
        // The 16-bit fields go low byte first, as USB requires: a length of 6 is stored as 06 00.
        const uint8_t setup[8] = {request_type, request, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8),
                                  static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
        std::memcpy(buffer, setup, 8);
        urb.type = USBDEVFS_URB_TYPE_CONTROL;
        urb.buffer = buffer;
        // The submitted length includes the setup packet, whereas actual_length counts the data
        // alone: 14 against 6 for a GETSTATUS.
        urb.buffer_length = 8 + length;
    }
};

// Folds the -1 and errno convention into one value such as -EBUSY. It must wrap the ioctl
// directly, before another call can change errno.
int result_of(int returned)
{
    return returned < 0 ? -errno : returned;
}

TEST_F(Usbdevfs, CapabilitiesClaimsAndTheSynchronousControlIoctl)
{
    emulator::emulated_device& loader = add_device("tessaro");
    const int fd = open_node(loader);
    ASSERT_GE(fd, 0);
    uint32_t capabilities = 0;
    EXPECT_EQ(ioctl(fd, USBDEVFS_GET_CAPABILITIES, &capabilities), 0);
    EXPECT_NE(capabilities & USBDEVFS_CAP_REAP_AFTER_DISCONNECT, 0u);

    // The loader has no interface 1, so the claim fails with ENOENT rather than EBUSY.
    unsigned int interface = 1;
    EXPECT_EQ(result_of(ioctl(fd, USBDEVFS_CLAIMINTERFACE, &interface)), -ENOENT);
    interface = 0;
    EXPECT_EQ(ioctl(fd, USBDEVFS_CLAIMINTERFACE, &interface), 0);
    // A claim belongs to the open file and not to the process: a second descriptor is refused
    // until the first releases the interface.
    const int other = open_node(loader);
    EXPECT_EQ(result_of(ioctl(other, USBDEVFS_CLAIMINTERFACE, &interface)), -EBUSY);
    EXPECT_EQ(ioctl(fd, USBDEVFS_RELEASEINTERFACE, &interface), 0);
    EXPECT_EQ(ioctl(other, USBDEVFS_CLAIMINTERFACE, &interface), 0);
    close(other);

    uint8_t device_descriptor[18] = {};
    // A standard GET_DESCRIPTOR for the 18-byte device descriptor with a timeout of 1000 ms. Bytes
    // 8 and 9 are the vendor 0x0483, low byte first.
    usbdevfs_ctrltransfer transfer{0x80, 6, 0x0100, 0, 18, 1000, device_descriptor};
    EXPECT_EQ(ioctl(fd, USBDEVFS_CONTROL, &transfer), 18);
    EXPECT_EQ(device_descriptor[8], 0x83);
    EXPECT_EQ(device_descriptor[9], 0x04);
    usbdevfs_ctrltransfer qualifier{0x80, 6, 0x0600, 0, 10, 1000, device_descriptor};
    // A stalled control request is reported as EPIPE. Type 6 in the high byte of the value asks
    // for the device qualifier, which this device does not provide.
    EXPECT_EQ(result_of(ioctl(fd, USBDEVFS_CONTROL, &qualifier)), -EPIPE);
    close(fd);
}

TEST_F(Usbdevfs, ABlockingReapWaitsForALateAnswer)
{
    emulator::emulated_device& loader = add_device("tessaro,fault=delay=100@getstatus");
    const int fd = open_node(loader);
    control_urb status(0xA1, 3, 0, 0, 6);
    // Taken before the submit, because the delay may begin as soon as the request is in.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ioctl(fd, USBDEVFS_SUBMITURB, &status.urb), 0);
    void* reaped = nullptr;
    // The submit returns before the answer is there, so a reap that does not wait finds nothing
    // yet. The blocking one below then has to sit out the rest of the delay.
    EXPECT_EQ(result_of(ioctl(fd, USBDEVFS_REAPURBNDELAY, &reaped)), -EAGAIN);
    ASSERT_EQ(ioctl(fd, USBDEVFS_REAPURB, &reaped), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(reaped, &status.urb);
    EXPECT_EQ(status.urb.status, 0);
    EXPECT_EQ(status.urb.actual_length, 6);
    // The reply starts after the 8 setup bytes, and its fifth byte is the state.
    EXPECT_EQ(status.buffer[8 + 4], 2);  // dfuIDLE
    close(fd);
}

TEST_F(Usbdevfs, ADiscardedUrbIsReapedAsUnlinked)
{
    emulator::emulated_device& loader = add_device("tessaro,fault=hang@getstatus");
    const int fd = open_node(loader);
    control_urb status(0xA1, 3, 0, 0, 6);
    ASSERT_EQ(ioctl(fd, USBDEVFS_SUBMITURB, &status.urb), 0);
    void* reaped = nullptr;
    // Shows that the request is still pending, so that the completion reaped below is due to the
    // discard.
    EXPECT_EQ(result_of(ioctl(fd, USBDEVFS_REAPURBNDELAY, &reaped)), -EAGAIN);
    EXPECT_EQ(ioctl(fd, USBDEVFS_DISCARDURB, &status.urb), 0);
    ASSERT_EQ(ioctl(fd, USBDEVFS_REAPURBNDELAY, &reaped), 0);
    EXPECT_EQ(status.urb.status, -ENOENT);
    // Once reaped, the URB is no longer known to the descriptor, so there is nothing left to
    // discard.
    EXPECT_EQ(result_of(ioctl(fd, USBDEVFS_DISCARDURB, &status.urb)), -EINVAL);
    close(fd);
}

TEST_F(Usbdevfs, RequestsInFlightEndWhenTheDeviceGoesAndLaterOnesFail)
{
    emulator::emulated_device& loader = add_device("tessaro,fault=hang@getstatus");
    const int fd = open_node(loader);
    control_urb status(0xA1, 3, 0, 0, 6);
    ASSERT_EQ(ioctl(fd, USBDEVFS_SUBMITURB, &status.urb), 0);
    loader.unplug();
    void* reaped = nullptr;
    // Unplugging completes the pending URB, which can still be collected after the device has
    // gone. That is the behaviour the capability flag in the first test announces.
    ASSERT_EQ(ioctl(fd, USBDEVFS_REAPURBNDELAY, &reaped), 0);
    EXPECT_EQ(status.urb.status, -ESHUTDOWN);
    // With the queue empty the answer is ENODEV and not EAGAIN, so a client that polls learns that
    // no more will come.
    EXPECT_EQ(result_of(ioctl(fd, USBDEVFS_REAPURBNDELAY, &reaped)), -ENODEV);
    EXPECT_EQ(result_of(ioctl(fd, USBDEVFS_SUBMITURB, &status.urb)), -ENODEV);
    unsigned int interface = 0;
    EXPECT_EQ(result_of(ioctl(fd, USBDEVFS_CLAIMINTERFACE, &interface)), -ENODEV);
    close(fd);
}

// A host that opens the node of a device that has left, unplugged or dropped off after
// answering, is refused every request, as the open file of a gone device is.
TEST_F(Usbdevfs, TheNodeOfADeviceThatLeftRefusesEveryRequest)
{
    emulator::emulated_device& unplugged = add_device("tessaro");
    emulator::emulated_device& dropped = add_device("tessaro,fault=drop-after@any#1");
    unplugged.unplug();
    // The rule needs one request before the device leaves. Opening the node does not count as one,
    // so the device is still there for the submit below.
    const int answered = open_node(dropped);
    ASSERT_GE(answered, 0);
    control_urb first(0xA1, 3, 0, 0, 6);
    ASSERT_EQ(ioctl(answered, USBDEVFS_SUBMITURB, &first.urb), 0);
    void* reaped = nullptr;
    // The answer arrives before the drop, so this reap succeeds without waiting.
    ASSERT_EQ(ioctl(answered, USBDEVFS_REAPURBNDELAY, &reaped), 0);
    close(answered);
    for (const emulator::emulated_device* gone : {&unplugged, &dropped}) {
        SCOPED_TRACE(gone->address());
        ASSERT_FALSE(gone->present());
        const int fd = open_node(*gone);
        // Opening still succeeds for a device that has left; the refusal comes with the requests
        // made on the descriptor.
        ASSERT_GE(fd, 0);
        unsigned int interface = 0;
        EXPECT_EQ(result_of(ioctl(fd, USBDEVFS_CLAIMINTERFACE, &interface)), -ENODEV);
        control_urb status(0xA1, 3, 0, 0, 6);
        EXPECT_EQ(result_of(ioctl(fd, USBDEVFS_SUBMITURB, &status.urb)), -ENODEV);
        close(fd);
    }
}

}  // namespace
