/*
 * Keeps the DFU state and status that the models share and decides which requests the current
 * state takes. A model starts an operation with start_busy, which stores the outcome for later; no
 * timer runs, so the outcome takes effect when the next control request settles it. DNLOAD, UPLOAD
 * and GETSTATUS go on to the model, while the other DFU requests are answered here.
 */
#include "dfu_device.h"

namespace emulator {

const char* dfu_state_text(uint8_t state)
{
    static const char* const names[] = {"appIDLE",          "appDETACH",  "dfuIDLE",
                                        "dfuDNLOAD-SYNC",   "dfuDNBUSY",  "dfuDNLOAD-IDLE",
                                        "dfuMANIFEST-SYNC", "dfuMANIFEST", "dfuMANIFEST-WAIT-RESET",
                                        "dfuUPLOAD-IDLE",   "dfuERROR"};
    return state < std::size(names) ? names[state] : "unknown";
}

dfu_device::dfu_device(dfu_function function, timing_profile timing)
    : function_(std::move(function)), timing_(std::move(timing))
{
}

control_answer dfu_device::control(const setup_packet& setup, std::span<const uint8_t> data,
                                   bench_clock::time_point now)
{
    // A busy part NAKs every request until its operation is done.
    milliseconds wait{0};
    if (busy_ && now < busy_until_) {
        // The request is treated as arriving when the operation ends, and the wait is added to the
        // answer's delay. Rounding up keeps the answer from coming early: 2.3 ms left makes a wait
        // of 3 ms.
        wait = std::chrono::ceil<milliseconds>(busy_until_ - now);
        now = busy_until_;
    }
    settle(now);
    control_answer answer = standard_device::control(setup, data, now);
    answer.delay += wait;
    return answer;
}

void dfu_device::settle(bench_clock::time_point now)
{
    if (!busy_ || now < busy_until_)
        return;
    busy_ = false;
    state_ = state_after_busy_;
    status_ = status_after_busy_;
}

void dfu_device::start_busy(bench_clock::time_point now, std::chrono::microseconds duration,
                            uint8_t state_after, uint8_t status_after)
{
    busy_ = true;
    busy_until_ = now + duration;
    state_after_busy_ = state_after;
    status_after_busy_ = status_after;
    // An error injected before the operation began is used up by the first one that starts.
    if (injected_) {
        state_after_busy_ = state_error;
        status_after_busy_ = *injected_;
        injected_.reset();
    }
}

// A running operation gets its stored outcome replaced. busy_ stays set until a request settles
// it, so an operation whose time is over but which no request has settled yet fails too. In the
// two sync states the operation has still to start, and the status waits for start_busy.
void dfu_device::inject_error(uint8_t status)
{
    const bool pending = busy_ || state_ == state_dnload_sync || state_ == state_manifest_sync;
    if (pending && busy_) {
        state_after_busy_ = state_error;
        status_after_busy_ = status;
    } else if (pending) {
        injected_ = status;
    } else {
        state_ = state_error;
        status_ = status;
    }
}

void dfu_device::restart_dfu()
{
    busy_ = false;
    injected_.reset();
    state_ = state_idle;
    status_ = status_ok;
    drop_operation();
}

control_answer dfu_device::refuse()
{
    state_ = state_error;
    status_ = status_stalled_packet;
    return stall_answer();
}

// Six bytes: status, the poll timeout in 24 bits with the low byte first, state and a zero string
// index. 300 ms is sent as 2C 01 00.
control_answer dfu_device::status_reply(uint32_t poll_timeout_ms) const
{
    return data_answer({status_, static_cast<uint8_t>(poll_timeout_ms & 0xFF),
                        static_cast<uint8_t>((poll_timeout_ms >> 8) & 0xFF),
                        static_cast<uint8_t>((poll_timeout_ms >> 16) & 0xFF), state_, 0});
}

std::optional<std::vector<uint8_t>> dfu_device::other_descriptor(uint8_t type, uint8_t) const
{
    if (type == descriptor_dfu_functional && function_.place == functional_place::request)
        return function_.functional_descriptor();
    return std::nullopt;
}

control_answer dfu_device::class_request(const setup_packet& setup, std::span<const uint8_t> data,
                                         bench_clock::time_point now)
{
    // Masking the direction bit lets both 0x21 and 0xA1 through. Requests for anything else stall
    // without touching the DFU state, unlike refuse().
    const bool to_dfu_interface = (setup.request_type & 0x7F) == 0x21 &&
                                  function_.serves_interface(setup.index);
    if (!to_dfu_interface)
        return stall_answer();
    switch (setup.request) {
    case dfu_dnload:
        if (setup.device_to_host())
            return refuse();
        return on_dnload(setup, data, now);
    case dfu_upload:
        if (!setup.device_to_host())
            return refuse();
        return on_upload(setup, now);
    case dfu_getstatus:
        return on_getstatus(now);
    case dfu_clrstatus:
        if (state_ != state_error)
            return refuse();
        state_ = state_idle;
        status_ = status_ok;
        return {};
    case dfu_getstate:
        return data_answer({state_});
    case dfu_abort:
        // dfuERROR is not in this list, so a host has to leave it with CLRSTATUS or a reset.
        if (state_ != state_idle && state_ != state_dnload_sync && state_ != state_dnload_idle &&
            state_ != state_manifest_sync && state_ != state_upload_idle)
            return refuse();
        restart_dfu();
        return {};
    default:
        return refuse();
    }
}

void dfu_device::write_state(std::ostream& out) const
{
    out << "dfu-state: " << dfu_state_text(state_) << "\n"
        << "dfu-status: " << static_cast<unsigned>(status_) << "\n";
}

}  // namespace emulator
