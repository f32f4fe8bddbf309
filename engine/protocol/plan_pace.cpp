#include "plan_pace.h"

#include <algorithm>

namespace vornix {

namespace {

std::size_t index_of(work_kind kind)
{
    return static_cast<std::size_t>(kind);
}

// Per byte of each kind of work, as the rates have it.
double per_byte(const work_rates& rates, work_kind kind)
{
    switch (kind) {
    case work_kind::erase:
        return rates.erase_us_per_byte;
    case work_kind::program:
        return rates.program_us_per_byte;
    case work_kind::read:
        return rates.read_us_per_byte;
    case work_kind::none:
    case work_kind::mass_erase:
        break;
    }
    return 0;
}

// A mass erase counts as one "byte" of its kind: its time is fixed.
double bytes_counted(const step_cost& cost)
{
    return cost.kind == work_kind::mass_erase ? 1.0 : static_cast<double>(cost.bytes);
}

}  // namespace

plan_pace::plan_pace(const download_plan& plan)
    : at_(plan.steps.empty() ? 1.0 : plan.steps.front().overall_before),
      end_(plan.steps.empty() ? 1.0 : plan.steps.back().overall_after)
{
    for (const plan_step& step : plan.steps)
        count(step.cost, 1);
}

void plan_pace::count(const step_cost& cost, double sign)
{
    requests_left_ += sign * cost.requests;
    bytes_left_[index_of(cost.kind)] += sign * bytes_counted(cost);
}

double plan_pace::expected_of_the_rest() const
{
    double expected = requests_left_ * rates_.request_us + bytes_left_[index_of(work_kind::mass_erase)] * rates_.mass_erase_us;
    for (const work_kind kind : {work_kind::erase, work_kind::program, work_kind::read})
        expected += bytes_left_[index_of(kind)] * per_byte(rates_, kind);
    return expected;
}

// The current step's expected time against the rest's, where the part's waits so far
// may have made it longer than expected.
double plan_pace::current_share() const
{
    if (step_ == nullptr)
        return 0;
    const double modelled = expected_us(step_->cost, rates_);
    const double asked = step_->cost.requests * rates_.request_us + step_waited_us_;
    const double step = std::max(modelled, asked);
    const double rest = expected_of_the_rest() - modelled + step;
    return rest <= 0 ? 0 : (end_ - at_) * std::min(1.0, step / rest);
}

void plan_pace::begin(const plan_step& step)
{
    step_ = &step;
    step_waited_us_ = 0;
    step_share_ = current_share();
}

progress_place plan_pace::place() const
{
    return {step_ != nullptr ? step_->stage : engine_stage::other, at_, at_ + step_share_};
}

void plan_pace::granted(std::uint32_t wait_ms)
{
    step_waited_us_ += wait_ms * 1000.0;
    step_share_ = std::max(step_share_, current_share());
}

void plan_pace::waiting(std::uint32_t waited_ms, std::uint32_t whole_ms)
{
    const char* description = step_ != nullptr && step_->cost.kind == work_kind::mass_erase ? "Mass erase" : "Waiting";
    report_wait(description, waited_ms, whole_ms, place());
}

// What the part asked for so far, over all its erases or all its blocks, stands for the
// rest of them. A part that asks for more or less than the typical figures for one kind
// of work is taken to do the same for the other, until it says.
void plan_pace::learn(work_kind kind, std::uint64_t bytes)
{
    const std::size_t index = index_of(kind);
    waited_us_[index] += step_waited_us_;
    bytes_done_[index] += static_cast<double>(bytes);
    const double rate = waited_us_[index] / bytes_done_[index];
    const work_rates typical;
    const bool erase = kind == work_kind::erase;
    const double typical_rate = erase ? typical.erase_us_per_byte : typical.program_us_per_byte;
    (erase ? rates_.erase_us_per_byte : rates_.program_us_per_byte) = rate;
    if (bytes_done_[index_of(erase ? work_kind::program : work_kind::erase)] == 0)
        (erase ? rates_.program_us_per_byte : rates_.erase_us_per_byte) =
            (erase ? typical.program_us_per_byte : typical.erase_us_per_byte) * rate / typical_rate;
}

void plan_pace::finish()
{
    if (step_ == nullptr)
        return;
    const step_cost& cost = step_->cost;
    count(cost, -1);
    if ((cost.kind == work_kind::erase || cost.kind == work_kind::program) && cost.bytes != 0)
        learn(cost.kind, cost.bytes);
    at_ = expected_of_the_rest() <= 0 ? end_ : std::min(end_, at_ + step_share_);
    step_ = nullptr;
    step_share_ = 0;
}

}  // namespace vornix
