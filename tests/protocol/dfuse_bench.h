#pragma once

#include "bench_fixture.h"
#include "diagnostics.h"
#include "dfu_interface.h"
#include "run_context.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// Hosts one boot loader in the test process, probes it into a fresh run context and
// opens its first record with the interface claimed, as the run does before it hands a
// device to a DfuSe operation.
class dfuse_bench_test : public emulated_usb_test {
protected:
    std::span<vornix::dfu_interface> open_device(const std::string& description);

    vornix::dfu_interface& record() { return chain_.front(); }
    vornix::run_context& run() { return *run_; }
    emulator::emulated_device& device() { return *device_; }

    // The request log since the record was opened.
    std::vector<std::string> requests_since_open() const;

    void TearDown() override;

private:
    emulator::emulated_device* device_ = nullptr;
    std::span<vornix::dfu_interface> chain_;
    std::size_t opened_at_ = 0;
    std::optional<vornix::run_context> run_;
};

// The status that a fatal error inside action unwinds with, or nothing when it returns.
template <typename Action>
std::optional<int> exit_status_of(Action&& action)
{
    try {
        action();
    } catch (const vornix::engine_exit& exit) {
        return exit.status;
    }
    return std::nullopt;
}
