#pragma once

#include <optional>

#include "dfu_function.h"
#include "dfu_protocol.h"
#include "standard_device.h"
#include "timing_profile.h"

namespace emulator {

// The DFU-mode state machine that plain DFU 1.1 devices and DfuSe boot loaders share:
// status and state, CLRSTATUS, GETSTATE, ABORT, refusal of requests that the state
// does not allow, and the busy time of an operation. Models add DNLOAD, UPLOAD and
// GETSTATUS.
class dfu_device : public standard_device {
public:
    control_answer control(const setup_packet& setup, std::span<const uint8_t> data,
                           bench_clock::time_point now) override;
    void inject_error(uint8_t status) override;
    void write_state(std::ostream& out) const override;

protected:
    dfu_device(dfu_function function, timing_profile timing);

    control_answer class_request(const setup_packet& setup, std::span<const uint8_t> data,
                                 bench_clock::time_point now) override;
    std::optional<std::vector<uint8_t>> other_descriptor(uint8_t type, uint8_t index) const override;

    virtual control_answer on_dnload(const setup_packet& setup, std::span<const uint8_t> data,
                                     bench_clock::time_point now) = 0;
    virtual control_answer on_upload(const setup_packet& setup, bench_clock::time_point now) = 0;
    virtual control_answer on_getstatus(bench_clock::time_point now) = 0;
    // The operation that a DNLOAD started is dropped (ABORT, bus reset).
    virtual void drop_operation() = 0;

    // Stall and enter dfuERROR with errSTALLEDPKT, as DFU 1.1 asks for any request
    // that the current state does not take.
    control_answer refuse();
    control_answer status_reply(uint32_t poll_timeout_ms) const;
    // The device works until now + duration; then it is in the given state, unless an
    // injected error turns the outcome into dfuERROR.
    void start_busy(bench_clock::time_point now, std::chrono::microseconds duration, uint8_t state_after,
                    uint8_t status_after);
    // Back to dfuIDLE with nothing pending, as after a bus reset.
    void restart_dfu();

    dfu_function function_;
    timing_profile timing_;
    uint8_t state_ = state_idle;
    uint8_t status_ = status_ok;

private:
    void settle(bench_clock::time_point now);

    bool busy_ = false;
    bench_clock::time_point busy_until_{};
    uint8_t state_after_busy_ = state_idle;
    uint8_t status_after_busy_ = status_ok;
    std::optional<uint8_t> injected_;
};

}  // namespace emulator
