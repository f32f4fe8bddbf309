#pragma once

#include "device_clock.h"
#include "dfu_requests.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vornix {

// The bounds of every wait on a device, in one place. A working part never reaches
// them; a part that never finishes reaches one, and the run fails with a line that says
// what the part kept doing.

// Each wait a part asks for is cut to this. Its poll timeout has 24 bits (up to 16 777 s);
// the longest wait a working part needs is the 35 s the engine itself waits after a
// mass erase. A shorter wait only means an earlier poll, which a busy part answers busy.
inline constexpr std::uint32_t longest_requested_wait_ms = 60'000;

// A request (a special command, a data block, the leave request, the completion packet
// with its manifestation) on which the part still works after this long has failed. A
// mass erase can take 40 s or more, a large sector's erase several seconds.
inline constexpr std::chrono::seconds request_deadline{180};

// Replies in a row that say "still working" and ask for no wait. A part that needs time
// says so in its poll timeout; one that keeps asking for none is polled in a tight loop
// and has lost its way well before this many round trips.
inline constexpr int most_zero_timeout_replies = 100;

// The shortest time between two polls of a part that says it is still working: under
// `fast`, which drops the waits a part asks for, and after a reply that asks for none.
// Polling with no wait at all only loads the bus and the part; this is about the round
// trip of one poll on a real part, so it costs a working part nothing.
inline constexpr std::uint32_t shortest_poll_interval_ms = 1;

// ABORT and CLRSTATUS rounds of the preparation. A working part is clean after one
// (two when an aborted transfer leaves it in dfuERROR).
inline constexpr int most_clearing_rounds = 5;

// The wait the part asked for, cut to longest_requested_wait_ms.
std::uint32_t capped_wait(std::uint32_t requested_ms);

// The waits of one request on a part: its deadline from the moment it is made, its
// count of replies in a row that asked for no wait, and the shortest and longest wait
// its replies asked for, which the failure reports.
class request_waits {
public:
    // subject names the request in the failure: "download", "command ERASE_PAGE".
    explicit request_waits(std::string subject);

    // Takes a reply that says the part is still working. Returns the failure's line when
    // the part has had all it may: the count of replies without a wait, or the deadline.
    std::optional<std::string> give_up(const dfu_status& status);

    // Sleeps the wait the part asked for, capped, on the process's device clock.
    static void wait(std::uint32_t requested_ms);

    // Sleeps before polling a part that is still working again: the wait it asked for,
    // capped, and at least shortest_poll_interval_ms; under fast only that.
    static void wait_before_next_poll(std::uint32_t requested_ms, bool fast = false);

private:
    std::string what_it_asked_for() const;

    std::string subject_;
    device_clock::time_point deadline_;
    int zero_timeouts_ = 0;
    std::uint32_t shortest_asked_ms_ = UINT32_MAX;
    std::uint32_t longest_asked_ms_ = 0;
};

}  // namespace vornix
