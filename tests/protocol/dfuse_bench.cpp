#include "dfuse_bench.h"

#include "probing.h"

#include <libusb.h>

using namespace vornix;

std::span<dfu_interface> dfuse_bench_test::open_device(const std::string& description)
{
    device_ = &add_device(description);
    run_.emplace();
    libusb_context* created = nullptr;
    EXPECT_EQ(libusb_init(&created), 0);
    run_->usb.context.reset(created);
    probe_usb_devices(created, device_filters{}, run_->usb.probed_interfaces);
    EXPECT_FALSE(run_->usb.probed_interfaces.empty());
    chain_ = run_->usb.probed_interfaces;
    dfu_interface& first = chain_.front();
    EXPECT_EQ(libusb_open(first.device.get(), &first.handle), 0);
    EXPECT_EQ(libusb_claim_interface(first.handle, first.interface_number), 0);
    opened_at_ = device_->log_lines().size();
    return chain_;
}

std::vector<std::string> dfuse_bench_test::requests_since_open() const
{
    const std::vector<std::string> log = device_->log_lines();
    return {log.begin() + static_cast<std::ptrdiff_t>(opened_at_), log.end()};
}

void dfuse_bench_test::TearDown()
{
    if (!chain_.empty() && chain_.front().handle != nullptr) {
        libusb_release_interface(chain_.front().handle, chain_.front().interface_number);
        libusb_close(chain_.front().handle);
    }
    for (dfu_interface& other : chain_)
        other.handle = nullptr;
    chain_ = {};
    run_.reset();
    emulated_usb_test::TearDown();
}
