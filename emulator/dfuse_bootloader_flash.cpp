#include "dfuse_bootloader.h"

#include <algorithm>

#include "layout_areas.h"

// The part carrying out the command of the last download when its status is asked:
// the address pointer, page and mass erases, the read unprotect, and programming the
// flash or the option bytes, each with the part's own timing.
namespace emulator {

control_answer dfuse_bootloader::execute(bench_clock::time_point now)
{
    using std::chrono::microseconds;
    uint8_t outcome = status_ok;
    milliseconds poll{0};
    microseconds busy{0};
    bus_change then;
    // The part answers as it would, with its own timing, and leaves everything as it was.
    const bool carried_out = !pending_undone_;
    switch (pending_) {
    case operation::set_address:
        poll = timing_.set_address_poll;
        if (!region_holding(pending_address_))
            outcome = status_target;
        else if (carried_out)
            pointer_ = pending_address_;
        break;
    case operation::erase_page:
        poll = timing_.erase_poll;
        if (read_protected()) {
            outcome = status_vendor;
        } else if (pending_address_ >= flash_start && pending_address_ - flash_start < flash_size) {
            const uint32_t page = (pending_address_ - flash_start) / erase_unit_ * erase_unit_;
            if (carried_out)
                std::fill_n(flash_.begin() + page, erase_unit_, 0xFF);
            busy = timing_.erase_busy;
        } else {
            outcome = status_target;
        }
        break;
    case operation::mass_erase:
        poll = timing_.mass_erase_poll;
        if (read_protected()) {
            outcome = status_vendor;
        } else {
            if (carried_out)
                mass_erase(pending_alternate_);
            busy = timing_.mass_erase_busy;
        }
        break;
    case operation::unprotect:
        // The part wipes itself and resets without answering again.
        wipe();
        busy = timing_.unprotect_busy;
        then = {bus_move::reenumerate, timing_.unprotect_busy, timing_.reenumerate};
        break;
    case operation::write: {
        busy = timing_.program_per_halfword * static_cast<long>((pending_data_.size() + 1) / 2);
        poll = timing_.write_poll.value_or(std::chrono::ceil<milliseconds>(busy));
        const std::optional<region> memory = region_holding(pending_address_);
        const bool fits = memory && pending_address_ - memory->start + pending_data_.size() <= memory->bytes->size();
        if (read_protected()) {
            outcome = status_vendor;
            busy = {};
        } else if (!fits) {
            outcome = status_target;
            busy = {};
        } else if (memory->bytes == &flash_) {
            if (carried_out)
                outcome = program_flash(pending_address_ - flash_start, pending_data_);
        } else if (carried_out) {
            // New option bytes take effect through a system reset.
            std::copy(pending_data_.begin(), pending_data_.end(),
                      option_bytes_.begin() + (pending_address_ - option_bytes_start));
            then = {bus_move::reenumerate, std::chrono::ceil<milliseconds>(busy), timing_.reenumerate};
        }
        break;
    }
    case operation::none:
    case operation::leave:
        break;
    }
    drop_operation();
    state_ = state_dnbusy;
    control_answer answer = status_reply(static_cast<uint32_t>(poll.count()));
    answer.then = then;
    start_busy(now, busy, outcome == status_ok ? state_dnload_idle : state_error, outcome);
    return answer;
}

uint8_t dfuse_bootloader::program_flash(uint32_t offset, std::span<const uint8_t> data)
{
    // Flash is programmed a half-word at a time; bytes that the block does not cover
    // keep the erased value.
    const uint32_t first = offset & ~1u;
    const uint32_t end = offset + static_cast<uint32_t>(data.size());
    for (uint32_t cell = first; cell < end; cell += 2) {
        uint8_t wanted[2] = {0xFF, 0xFF};
        for (uint32_t byte = 0; byte < 2; ++byte)
            if (cell + byte >= offset && cell + byte < end)
                wanted[byte] = data[cell + byte - offset];
        const uint16_t current = static_cast<uint16_t>(flash_[cell] | flash_[cell + 1] << 8);
        const uint16_t value = static_cast<uint16_t>(wanted[0] | wanted[1] << 8);
        if (value == 0xFFFF)
            continue;
        if (current != 0xFFFF && value != 0x0000)
            return status_check_erased;
        flash_[cell] = wanted[0];
        flash_[cell + 1] = wanted[1];
    }
    return status_ok;
}

void dfuse_bootloader::mass_erase(uint8_t alternate)
{
    for (const layout_area& area : layout_areas(function_.names.at(alternate))) {
        const uint64_t first = std::max<uint64_t>(area.start, flash_start);
        const uint64_t end = std::min<uint64_t>(uint64_t{area.start} + area.size, uint64_t{flash_start} + flash_size);
        if (first < end)
            std::fill(flash_.begin() + static_cast<std::ptrdiff_t>(first - flash_start),
                      flash_.begin() + static_cast<std::ptrdiff_t>(end - flash_start), 0xFF);
    }
}

}  // namespace emulator
