#include "fault_effects.h"

#include <algorithm>
#include <cerrno>

#include "dfu_protocol.h"

namespace emulator {

namespace {

bool fires(const std::optional<fault_rule>& fault, fault_action action)
{
    return fault && fault->action == action;
}

void write_poll_timeout(std::vector<uint8_t>& reply, uint32_t poll_timeout)
{
    if (reply.size() < 4)
        return;
    // The timeout is 24 bits, lowest byte first: 1000 (0x0003E8) becomes E8 03 00. Bits above the
    // 24th are dropped.
    reply[1] = static_cast<uint8_t>(poll_timeout & 0xFF);
    reply[2] = static_cast<uint8_t>((poll_timeout >> 8) & 0xFF);
    reply[3] = static_cast<uint8_t>((poll_timeout >> 16) & 0xFF);
}

}  // namespace

std::optional<withheld_request> withheld_by(const fault_rule& rule, const setup_packet& setup)
{
    withheld_request withheld;
    switch (rule.action) {
    case fault_action::ignore:
        // The host is told that an ignored OUT request moved all its wLength bytes, while an
        // ignored IN request returns none.
        withheld.actual_length = setup.device_to_host() ? 0 : setup.length;
        withheld.outcome = "ok";
        return withheld;
    case fault_action::stall:
        withheld.urb_status = -EPIPE;
        withheld.outcome = "stall";
        return withheld;
    case fault_action::hang:
        withheld.hang = true;
        withheld.outcome = "no-answer";
        return withheld;
    case fault_action::drop_before:
        withheld.urb_status = -ESHUTDOWN;
        withheld.unplugs = true;
        withheld.outcome = "no-device";
        return withheld;
    default:
        return std::nullopt;
    }
}

control_answer answer_with_status_fault(device_model& model, const setup_packet& setup,
                                        std::span<const uint8_t> data, bench_clock::time_point when,
                                        const std::optional<fault_rule>& fault, bool getstatus)
{
    const bool injects = fires(fault, fault_action::status);
    // The cast keeps the whole value of a parsed rule, because fault_rule::parse limits status
    // values to 0xFF.
    if (injects && getstatus)
        model.inject_error(static_cast<uint8_t>(fault->value));
    control_answer answer = model.control(setup, data, when);
    if (injects && !getstatus)
        model.inject_error(static_cast<uint8_t>(fault->value));
    return answer;
}

milliseconds added_delay(const std::optional<fault_rule>& fault)
{
    return fires(fault, fault_action::delay) ? milliseconds(fault->value) : milliseconds(0);
}

void rewrite_status_reply(const fault_rule& rule, std::vector<uint8_t>& reply)
{
    switch (rule.action) {
    case fault_action::poll:
        write_poll_timeout(reply, rule.value);
        break;
    case fault_action::busy:
    case fault_action::sync:
        if (reply.size() < 5)
            break;
        reply[4] = rule.action == fault_action::busy ? state_dnbusy : state_dnload_sync;
        // A plain busy or sync changes only the state byte and keeps the device's own timeout.
        // busy=0 does write a timeout of 0, which is why value_given is tested and not the value.
        if (rule.value_given)
            write_poll_timeout(reply, rule.value);
        break;
    case fault_action::reply_status:
        if (!reply.empty())
            reply[0] = static_cast<uint8_t>(rule.value);
        break;
    default:
        break;
    }
}

std::vector<uint8_t> shaped_reply(std::vector<uint8_t> reply, const setup_packet& setup,
                                  const std::optional<fault_rule>& fault,
                                  const std::optional<fault_rule>& lasting_state, bool getstatus)
{
    if (getstatus) {
        if (lasting_state)
            rewrite_status_reply(*lasting_state, reply);
        if (fault)
            rewrite_status_reply(*fault, reply);
    }
    if (reply.size() > setup.length)
        reply.resize(setup.length);
    if (fires(fault, fault_action::short_reply) && reply.size() > fault->value)
        reply.resize(fault->value);
    if (fires(fault, fault_action::wrong))
        std::fill(reply.begin(), reply.end(), static_cast<uint8_t>(fault->value));
    return reply;
}

bool answers_stale(const std::optional<fault_rule>& fault)
{
    return fires(fault, fault_action::stale);
}

bool leaves_undone(const std::optional<fault_rule>& fault)
{
    return fires(fault, fault_action::undone);
}

bool drops_after(const std::optional<fault_rule>& fault)
{
    return fires(fault, fault_action::drop_after);
}

}  // namespace emulator
