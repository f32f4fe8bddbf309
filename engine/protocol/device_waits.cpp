/*
 * Paces the polling of a device during a request and decides when a busy device has been given
 * long enough. give_up gathers what the replies asked for and checks it against a deadline fixed
 * at construction, so an object is meant for one request; the waiting functions keep no state.
 */
#include "device_waits.h"

#include "process_context.h"
#include "sleep.h"
#include "status_line.h"

#include <algorithm>

namespace vornix {

std::uint32_t capped_wait(std::uint32_t requested_ms)
{
    return std::min(requested_ms, longest_requested_wait_ms);
}

request_waits::request_waits(std::string subject)
    : subject_(std::move(subject)), deadline_(this_process().clock.now() + request_deadline)
{
}

std::optional<std::string> request_waits::give_up(const dfu_status& status)
{
    const std::uint32_t asked_ms = status.bwPollTimeout;
    // Only an unbroken run of zeros counts: timeouts of 0, 0, 5, 0 leave the count at 1.
    zero_timeouts_ = asked_ms == 0 ? zero_timeouts_ + 1 : 0;
    shortest_asked_ms_ = std::min(shortest_asked_ms_, asked_ms);
    longest_asked_ms_ = std::max(longest_asked_ms_, asked_ms);
    const std::string stuck = std::string("Device stuck in ") + printable_state_name(status.bState) + " during " +
                              subject_ + ": ";
    if (zero_timeouts_ >= most_zero_timeout_replies)
        return stuck + std::to_string(zero_timeouts_) + " replies in a row asked for no wait";
    if (this_process().clock.now() >= deadline_)
        return stuck + what_it_asked_for() + ", still there after " + std::to_string(request_deadline.count()) + " s";
    return std::nullopt;
}

std::string request_waits::what_it_asked_for() const
{
    if (shortest_asked_ms_ != longest_asked_ms_)
        return "asked for between " + std::to_string(shortest_asked_ms_) + " and " + std::to_string(longest_asked_ms_) +
               " ms each time";
    return "asked for " + std::to_string(longest_asked_ms_) + " ms each time";
}

void request_waits::wait(std::uint32_t requested_ms)
{
    sleep_ms(capped_wait(requested_ms));
}

void request_waits::wait_before_next_poll(std::uint32_t requested_ms, bool fast)
{
    // The cap is applied before the minimum, so even a reply asking for 0 ms leads to a pause;
    // fast ignores the device's figure.
    sleep_ms(fast ? shortest_poll_interval_ms : std::max(capped_wait(requested_ms), shortest_poll_interval_ms));
}

}  // namespace vornix
