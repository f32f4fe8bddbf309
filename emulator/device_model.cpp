/*
 * Supplies defaults for a model's optional parts: hooks do nothing and queries answer empty, so a
 * model overrides only what it supports.
 */
#include "device_model.h"

namespace emulator {

void device_model::restarted() {}

std::string device_model::request_detail(const setup_packet&, std::span<const uint8_t>) const
{
    return {};
}

std::optional<memory_span> device_model::request_memory(const setup_packet&, std::span<const uint8_t>) const
{
    // No value, unlike a zero-sized span at address 0.
    return std::nullopt;
}

void device_model::inject_error(uint8_t) {}

void device_model::leave_undone() {}

std::vector<uint8_t> device_model::memory() const
{
    return {};
}

void device_model::write_state(std::ostream&) const {}

}  // namespace emulator
