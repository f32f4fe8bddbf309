#pragma once

#include "bench_fixture.h"
#include "diagnostics.h"
#include "dfu_interface.h"
#include "usb_resources.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// Hosts one boot loader in the test process, probes it and opens its first record with
// the interface claimed, as the run does before it hands a device to a DfuSe operation.
// The DfuSe options and the last erased page start afresh.
class dfuse_bench_test : public emulated_usb_test {
protected:
    std::span<dfu_interface> open_device(const std::string& description);

    dfu_interface& record() { return chain_.front(); }
    emulator::emulated_device& device() { return *device_; }

    // The request log since the record was opened.
    std::vector<std::string> requests_since_open() const;

    void TearDown() override;

private:
    emulator::emulated_device* device_ = nullptr;
    std::span<dfu_interface> chain_;
    std::size_t opened_at_ = 0;
    usb_context context_;
};

// The status that a fatal error inside action unwinds with, or nothing when it returns.
template <typename Action>
std::optional<int> exit_status_of(Action&& action)
{
    try {
        action();
    } catch (const engine_exit& exit) {
        return exit.status;
    }
    return std::nullopt;
}
