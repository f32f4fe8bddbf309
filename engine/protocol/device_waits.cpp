#include "device_waits.h"

#include "diagnostics.h"
#include "hooks.h"
#include "process_context.h"
#include "sleep.h"
#include "status_line.h"

#include <algorithm>

namespace vornix {

namespace {

std::string duration_text(std::chrono::milliseconds duration)
{
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

// The run's waiting hook and the step's listener hear of the same wait.
void tell_of_wait(std::uint32_t wait_ms, wait_listener* listener)
{
    hand_wait_to_hooks(wait_ms);
    if (listener != nullptr)
        listener->granted(wait_ms);
}

}  // namespace

std::uint32_t capped_wait(std::uint32_t requested_ms)
{
    return std::min(requested_ms, longest_requested_wait_ms);
}

request_waits::request_waits(std::string subject) : subject_(std::move(subject)), start_(clock_in_force().now())
{
}

std::chrono::milliseconds request_waits::bound() const
{
    std::chrono::milliseconds bound = shortest_request_bound;
    bound = std::max(bound, std::chrono::milliseconds(std::int64_t{reported_wait_multiple} * capped_wait(longest_asked_ms_)));
    if (longest_stretched_ms_ != 0)
        bound = std::max(bound, std::chrono::milliseconds(longest_stretched_ms_) + stretched_wait_margin);
    return bound;
}

void request_waits::end_if_stuck(const dfu_status& status, std::uint32_t granted_ms)
{
    const std::uint32_t asked_ms = status.bwPollTimeout;
    zero_timeouts_ = asked_ms == 0 ? zero_timeouts_ + 1 : 0;
    shortest_asked_ms_ = std::min(shortest_asked_ms_, asked_ms);
    longest_asked_ms_ = std::max(longest_asked_ms_, asked_ms);
    if (granted_ms > asked_ms)
        longest_stretched_ms_ = std::max(longest_stretched_ms_, capped_wait(granted_ms));
    const std::string stuck = std::string("Device stopped answering: stuck in ") +
                              printable_state_name(status.bState) + " during " + subject_ + ", ";
    if (zero_timeouts_ >= most_zero_timeout_replies)
        fatal_failure(status_io_error, engine_failure_kind::device_stopped_answering, 0, "%s%d replies in a row asked for no wait",
                      stuck.c_str(), zero_timeouts_);
    const std::chrono::milliseconds allowed = bound();
    if (clock_in_force().now() - start_ >= allowed)
        fatal_failure(status_io_error, engine_failure_kind::device_stopped_answering, 0, "%s%s, still there after %s",
                      stuck.c_str(), what_it_asked_for().c_str(), duration_text(allowed).c_str());
}

std::string request_waits::what_it_asked_for() const
{
    if (longest_asked_ms_ == 0)
        return "asked for no wait each time";
    if (shortest_asked_ms_ != longest_asked_ms_)
        return "asked for between " + std::to_string(shortest_asked_ms_) + " and " + std::to_string(longest_asked_ms_) +
               " ms each time";
    return "asked for " + std::to_string(longest_asked_ms_) + " ms each time";
}

void request_waits::wait(std::uint32_t requested_ms)
{
    const std::uint32_t wait = capped_wait(requested_ms);
    tell_of_wait(wait, nullptr);
    sleep_ms(wait);
}

void request_waits::wait_before_next_poll(std::uint32_t granted_ms, bool fast, wait_listener* listener)
{
    const std::uint32_t wait = fast ? 0 : capped_wait(granted_ms);
    tell_of_wait(wait, listener);
    polls_without_wait_ = wait == 0 ? polls_without_wait_ + 1 : 0;
    if (polls_without_wait_ > polls_before_interval)
        sleep_ms(shortest_poll_interval_ms);
    else if (listener != nullptr && std::chrono::milliseconds(wait) >= long_wait)
        sleep_telling(wait, *listener);
    else
        sleep_ms(wait);
}

void request_waits::sleep_telling(std::uint32_t wait_ms, wait_listener& listener)
{
    const auto interval = static_cast<std::uint32_t>(long_wait_report_interval.count());
    listener.waiting(0, wait_ms);
    for (std::uint32_t waited = 0; waited < wait_ms;) {
        const std::uint32_t part = std::min(interval, wait_ms - waited);
        sleep_ms(part);
        waited += part;
        listener.waiting(waited, wait_ms);
    }
}

}  // namespace vornix
