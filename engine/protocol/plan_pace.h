#pragma once

#include "device_waits.h"
#include "download_plan.h"
#include "progress.h"

#include <array>
#include <cstdint>

namespace vornix {

// Where the steps of a download plan stand on the run's bar while it runs. Each step's
// share of what is left of the plan's part of the bar is its expected time against that
// of every step still to come: from typical figures at first, then, for erases and
// blocks, from the waits the part asks for as they arrive. What is done never moves, so
// the bar never goes back, and the last step ends at the plan's end. As the listener of
// the part's waits it also reports a long wait as it passes.
class plan_pace : public wait_listener {
public:
    explicit plan_pace(const download_plan& plan);

    // The step about to run; its reports stand at place() until finish().
    void begin(const plan_step& step);
    void finish();
    progress_place place() const;
    // How far the plan's steps have brought the bar.
    double reached() const { return at_; }

    void granted(std::uint32_t wait_ms) override;
    void waiting(std::uint32_t waited_ms, std::uint32_t whole_ms) override;

private:
    static constexpr std::size_t kinds = 5;

    void count(const step_cost& cost, double sign);
    void learn(work_kind kind, std::uint64_t bytes);
    double expected_of_the_rest() const;
    double current_share() const;

    double at_;
    double end_;
    work_rates rates_;
    // Of the steps not yet finished, the current one included.
    double requests_left_ = 0;
    std::array<double, kinds> bytes_left_{};
    // What the part asked to wait during the erases and blocks finished, and their bytes.
    std::array<double, kinds> waited_us_{};
    std::array<double, kinds> bytes_done_{};
    const plan_step* step_ = nullptr;
    double step_waited_us_ = 0;  // the current step's granted waits so far
    double step_share_ = 0;      // the current step's share so far, which only grows
};

}  // namespace vornix
