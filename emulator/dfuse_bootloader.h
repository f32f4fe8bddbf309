#pragma once

#include <memory>

#include "dfu_device.h"

namespace emulator {

// What the boot loader does after the leave request: its application does not show
// up on USB ("gone"), the part comes back as the boot loader ("back"), or it stays on
// the bus, in dfuMANIFEST for good ("manifest") or back in dfuIDLE at once, as a
// manifestation tolerant part ("idle").
enum class after_leave { gone, back, manifest, idle };

// The TessaroStation PRO's boot loader: the DfuSe ROM loader of its STM32 part, with
// 512 KiB of flash in 2 KiB pages at 0x08000000 and 16 option bytes at 0x1FFFF800.
// Commands and data blocks are carried out on the GETSTATUS that follows them: the
// first reply says dfuDNBUSY with a poll timeout, the next one dfuDNLOAD-IDLE or
// dfuERROR. Flash behaves like flash: a half-word is programmed only when it is erased
// (or when the new value is 0x0000), and read protection (option byte RDP other than
// 0xA5) refuses reads, erases and writes until READ_UNPROTECT wipes the part.
class dfuse_bootloader : public dfu_device {
public:
    static constexpr uint32_t flash_start = 0x08000000;
    static constexpr uint32_t flash_size = 512 * 1024;
    static constexpr uint32_t page_size = 2048;
    static constexpr uint32_t option_bytes_start = 0x1FFFF800;
    static constexpr uint32_t success_flag_address = 0x0807C000;

    // Reads the model's options ("tessaro,serial=...,protected,...").
    dfuse_bootloader(option_list& options, const timing_profile& timing);

    std::string model_name() const override;
    bus_change reset(bench_clock::time_point now) override;
    void restarted() override;
    std::string request_detail(const setup_packet& setup, std::span<const uint8_t> data) const override;
    std::optional<memory_span> request_memory(const setup_packet& setup, std::span<const uint8_t> data) const override;
    std::vector<uint8_t> memory() const override;
    void write_state(std::ostream& out) const override;
    void leave_undone() override;

    bool read_protected() const;
    bool success_flag_present() const;

protected:
    control_answer on_dnload(const setup_packet& setup, std::span<const uint8_t> data,
                             bench_clock::time_point now) override;
    control_answer on_upload(const setup_packet& setup, bench_clock::time_point now) override;
    control_answer on_getstatus(bench_clock::time_point now) override;
    void drop_operation() override;

private:
    dfuse_bootloader(option_list& options, const timing_profile& timing, after_leave leave);

    enum class operation { none, set_address, erase_page, mass_erase, unprotect, write, leave };

    struct region {
        uint32_t start;
        std::vector<uint8_t>* bytes;
    };

    control_answer execute(bench_clock::time_point now);
    control_answer leave();
    std::optional<region> region_holding(uint32_t address);
    uint8_t program_flash(uint32_t offset, std::span<const uint8_t> data);
    // MASS_ERASE clears the flash that the alternate setting's layout names, not more.
    void mass_erase(uint8_t alternate);
    void wipe();

    std::vector<uint8_t> flash_;
    std::vector<uint8_t> option_bytes_;
    uint32_t erase_unit_ = page_size;
    uint32_t pointer_ = flash_start;
    operation pending_ = operation::none;
    uint32_t pending_address_ = 0;
    uint8_t pending_alternate_ = 0;
    std::vector<uint8_t> pending_data_;
    bool pending_undone_ = false;  // acknowledged and reported done, not carried out
    after_leave after_leave_ = after_leave::gone;
    milliseconds leave_delay_{0};
};

}  // namespace emulator
