#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device_model.h"
#include "fault_rules.h"

namespace emulator {

// What a fired fault rule does to one control request, one effect at a time. The
// usbdevfs server applies them in the order of these functions.

// A request that the device never sees, and how it ends for the host.
struct withheld_request {
    int urb_status = 0;        // 0, -EPIPE (stall) or -ESHUTDOWN (device gone)
    bool hang = false;         // no answer until the host gives up
    bool unplugs = false;      // the device drops off the bus instead of answering
    int actual_length = 0;
    std::string outcome;       // as the request log shows it
};

// stall, hang, drop-before and ignore keep the request from the device; nothing for
// other rules.
std::optional<withheld_request> withheld_by(const fault_rule& rule, const setup_packet& setup);

// The device's answer, with the error of a status rule injected: before a GETSTATUS,
// so its reply shows it, or after any other request, so the operation it started fails.
control_answer answer_with_status_fault(device_model& model, const setup_packet& setup,
                                        std::span<const uint8_t> data, bench_clock::time_point when,
                                        const std::optional<fault_rule>& fault, bool getstatus);

// The extra wait of a delay rule.
milliseconds added_delay(const std::optional<fault_rule>& fault);

// poll, busy, sync and reply-status rewrite the fields of a GETSTATUS reply.
void rewrite_status_reply(const fault_rule& rule, std::vector<uint8_t>& reply);

// The bytes the host receives: the device's reply with the rewrites of the rule and of a
// lasting busy or sync rule (GETSTATUS only), cut to wLength and then by a short rule,
// every byte replaced by a wrong rule.
std::vector<uint8_t> shaped_reply(std::vector<uint8_t> reply, const setup_packet& setup,
                                  const std::optional<fault_rule>& fault,
                                  const std::optional<fault_rule>& lasting_state, bool getstatus);

// stale: the answer repeats the bytes of the UPLOAD answered before.
bool answers_stale(const std::optional<fault_rule>& fault);

// undone: the device acknowledges the operation the request starts, and reports it
// done, without carrying it out.
bool leaves_undone(const std::optional<fault_rule>& fault);

// drop-after: the device answers, then leaves the bus.
bool drops_after(const std::optional<fault_rule>& fault);

}  // namespace emulator
