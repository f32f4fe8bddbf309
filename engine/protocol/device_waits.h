#pragma once

#include "device_clock.h"
#include "dfu_requests.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace vornix {

// The bounds of every wait on a device, in one place. A working part never reaches
// them; a part that never finishes reaches one, and the run fails with a line that says
// what the part kept doing.

// Each wait a part asks for is cut to this. Its poll timeout has 24 bits (up to 16 777 s);
// the longest wait a working part needs is the 35 s the engine itself waits after a
// mass erase. A shorter wait only means an earlier poll, which a busy part answers busy.
inline constexpr std::uint32_t longest_requested_wait_ms = 60'000;

// A part still at one request (a special command, a data block, the leave request, a
// manifestation) this many times the longest wait it asked for has stopped: its poll
// timeout is its own estimate of the work, and ten of them are far past any real spread.
inline constexpr int reported_wait_multiple = 10;

// ... but it gets at least this long: a large flash sector takes seconds to erase (up to
// 4 s for 128 KiB on STM32F4 parts) while its part may ask for 100 ms at a time.
inline constexpr std::chrono::seconds shortest_request_bound{10};

// A wait the engine itself stretched beyond what the part asked for (the 35 s after a
// mass erase that asks for 100 ms, about the longest a whole-chip erase takes) gets this
// on top, for the slowest parts and the polls after it.
inline constexpr std::chrono::seconds stretched_wait_margin{20};

// Replies in a row that say "still working" and ask for no wait. A part that needs time
// says so in its poll timeout; one that keeps asking for none has lost its way well
// before this many round trips.
inline constexpr int most_zero_timeout_replies = 100;

// The shortest time between two polls of a part that keeps saying it is still working
// without asking for a wait (or under `fast`, which drops the waits a part asks for):
// polling with no wait at all only loads the bus and the part; this is about the round
// trip of one poll on a real part.
inline constexpr std::uint32_t shortest_poll_interval_ms = 1;

// Polls in a row without a wait that come at once, before shortest_poll_interval_ms
// applies. A part that says "busy" without asking for a wait is nearly always done by
// the next poll or the one after; a sleep there would cost every block and command of a
// fast part a scheduler tick, and only a longer run of them is a spin.
inline constexpr int polls_before_interval = 3;

// ABORT and CLRSTATUS rounds of the preparation. A working part is clean after one
// (two when an aborted transfer leaves it in dfuERROR).
inline constexpr int most_clearing_rounds = 5;

// A wait this long or longer is told to a wait_listener as it passes, every
// long_wait_report_interval: a part at a long erase shows that it is.
inline constexpr std::chrono::milliseconds long_wait{1000};
inline constexpr std::chrono::milliseconds long_wait_report_interval{500};

// Told of the waits a part asks for while one step of a download runs, so that the bar
// can weigh the steps by the part's own figures and show a long wait passing.
class wait_listener {
public:
    // Each wait the engine grants before its next poll, capped; 0 under fast.
    virtual void granted(std::uint32_t wait_ms) = 0;
    // Within a long wait: how much of it has gone by, at its start and then at each
    // report interval and its end.
    virtual void waiting(std::uint32_t waited_ms, std::uint32_t whole_ms) = 0;

protected:
    ~wait_listener() = default;
};

// The wait the part asked for, cut to longest_requested_wait_ms.
std::uint32_t capped_wait(std::uint32_t requested_ms);

// The waits of one request on a part: how long it may take, measured from the moment
// the request is made and set by what the part asked for; its count of replies in a row
// that asked for no wait; and the shortest and longest wait asked for, which the failure
// reports.
class request_waits {
public:
    // subject names the request in the failure: "download", "command ERASE_PAGE".
    explicit request_waits(std::string subject);

    // Takes a reply that says the part is still working, and the wait the engine gives it
    // before the next poll (more than it asked for only where the engine stretches it).
    // Ends the run, as a part that stopped answering, when the part has had all it may:
    // the count of replies without a wait, or its time.
    void end_if_stuck(const dfu_status& status, std::uint32_t granted_ms);
    void end_if_stuck(const dfu_status& status) { end_if_stuck(status, status.bwPollTimeout); }

    // Sleeps the wait the part asked for, capped, on the run's device clock. This and
    // wait_before_next_poll tell the run's waiting hook of each wait before it starts.
    static void wait(std::uint32_t requested_ms);

    // Sleeps before polling a part that is still working again: the wait granted, capped.
    // Of a run of polls without a wait (every poll under fast), the first
    // polls_before_interval come at once and the later ones after
    // shortest_poll_interval_ms. A listener hears of the wait granted, and a long one in
    // parts as it passes.
    void wait_before_next_poll(std::uint32_t granted_ms, bool fast = false, wait_listener* listener = nullptr);

private:
    static void sleep_telling(std::uint32_t wait_ms, wait_listener& listener);
    std::chrono::milliseconds bound() const;
    std::string what_it_asked_for() const;

    std::string subject_;
    device_clock::time_point start_;
    int zero_timeouts_ = 0;
    int polls_without_wait_ = 0;
    std::uint32_t shortest_asked_ms_ = UINT32_MAX;
    std::uint32_t longest_asked_ms_ = 0;
    std::uint32_t longest_stretched_ms_ = 0;
};

}  // namespace vornix
