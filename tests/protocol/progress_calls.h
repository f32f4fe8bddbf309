#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct progress_call {
    std::string description;
    std::uint64_t done;
    std::uint64_t total;
    std::chrono::steady_clock::time_point when{};

    bool operator==(const progress_call& other) const
    {
        return description == other.description && done == other.done && total == other.total;
    }
};

// Installs a hook that records every call it receives, and removes it again.
class recorded_progress {
public:
    recorded_progress();
    ~recorded_progress();
    recorded_progress(const recorded_progress&) = delete;
    recorded_progress& operator=(const recorded_progress&) = delete;

    const std::vector<progress_call>& calls() const;
};

// The calls the element writes and the driver make for the desktop update of an image
// of size bytes, in their order, as the hook would see each (a total below done
// raised to done + 1). The bar passes only some of the element writes' calls on.
std::vector<progress_call> desktop_update_progress(std::uint32_t size);

// True when every call of seen appears in expected, in the same order.
bool in_order_within(const std::vector<progress_call>& seen, const std::vector<progress_call>& expected);
