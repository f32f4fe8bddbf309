/*
 * Emulates a DfuSe boot loader over flash and option bytes held in memory. A DNLOAD only checks
 * the request and notes a pending operation; the GETSTATUS that follows starts it through execute
 * or leave. Uploads are answered at once. Block numbers from 2 up count from the address pointer,
 * while block 0 carries commands.
 */
#include "dfuse_bootloader.h"

#include <algorithm>
#include <iomanip>

#include "image_file.h"

namespace emulator {

namespace {

// Commands are the first byte of a block 0 download, and on_upload lists the same three to a host
// that asks.
constexpr uint8_t command_set_address = 0x21;
constexpr uint8_t command_erase = 0x41;
constexpr uint8_t command_read_unprotect = 0x92;
constexpr uint8_t rdp_unprotected = 0xA5;

// Option bytes of an unprotected part: RDP, USER, two data bytes and four write
// protection bytes, each followed by its complement.
const std::vector<uint8_t> default_option_bytes = {0xA5, 0x5A, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00,
                                                   0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};

// DfuSe memory layouts: 256*02Kg means 256 pages of 2 KiB, 512 KiB in all. Order matters, as alts=
// takes entries from the front and the default is the first two.
const std::vector<std::string> alternate_names = {
    "@Internal Flash  /0x08000000/256*02Kg",
    "@Option Bytes  /0x1FFFF800/01*016 e",
    "@Device Feature  /0xFFFF0000/01*004 e",
    "@OTP Memory  /0x1FFF7800/01*512 e",
};

// Needs at least four bytes: 00 40 00 08 gives 0x08004000. The casts keep the top byte's shift
// unsigned.
uint32_t read_le32(std::span<const uint8_t> bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Leaving the option out means gone; an unknown word throws instead of falling back.
after_leave after_leave_named(option_list& options)
{
    const std::optional<std::string> name = options.take("after-leave");
    if (!name || *name == "gone")
        return after_leave::gone;
    if (*name == "back")
        return after_leave::back;
    if (*name == "manifest")
        return after_leave::manifest;
    if (*name == "idle")
        return after_leave::idle;
    throw description_error("after-leave must be gone, back, manifest or idle, not \"" + *name + "\"");
}

dfu_function default_function(after_leave leave)
{
    dfu_function function;
    function.protocol = 2;
    function.attributes = dfu_can_download | dfu_can_upload | dfu_will_detach;
    // A device that returns to idle after leaving must announce that it tolerates manifestation,
    // so the attribute follows the chosen behaviour.
    if (leave == after_leave::idle)
        function.attributes |= dfu_manifestation_tolerant;
    function.detach_timeout = 255;
    function.transfer_size = 2048;
    function.version = 0x011A;
    function.names = {alternate_names[0], alternate_names[1]};
    return function;
}

}  // namespace

// The option is read here once because both the base class's DFU attributes and after_leave_
// depend on it, and the base is built first.
dfuse_bootloader::dfuse_bootloader(option_list& options, const timing_profile& timing)
    : dfuse_bootloader(options, timing, after_leave_named(options))
{
}

dfuse_bootloader::dfuse_bootloader(option_list& options, const timing_profile& timing, after_leave leave)
    : dfu_device(read_dfu_function(options, default_function(leave), alternate_names), timing),
      flash_(flash_size, 0xFF),
      option_bytes_(default_option_bytes),
      after_leave_(leave)
{
    read_identity(options, descriptors_, {0x0483, 0xDF11, 0x2200, "STMicroelectronics", "STM32  BOOTLOADER", "3478396B3532"});
    add_dfu_configurations(descriptors_, function_);
    restart_configuration();

    if (auto path = options.take("image")) {
        // A shorter image leaves the rest of flash at 0xFF, as if erased. The copy has no bound of
        // its own and relies on the size limit given to read_image_file.
        const std::vector<uint8_t> image = read_image_file(*path, flash_size);
        std::copy(image.begin(), image.end(), flash_.begin());
    }
    if (options.take_flag("protected")) {
        // RDP and its complement change together, though read_protected looks only at the first.
        option_bytes_[0] = 0x00;
        option_bytes_[1] = 0xFF;
    }
    if (auto value = options.take_number("leave-delay", 600000))
        leave_delay_ = milliseconds(*value);
    if (auto value = options.take_number("page-size", flash_size)) {
        // Zero is tested first because a remainder by zero is undefined. An exact divisor leaves
        // no partial page at the end of flash.
        if (*value == 0 || flash_size % *value != 0)
            throw description_error("page-size must divide the flash size, not " + std::to_string(*value));
        erase_unit_ = *value;
    }
}

std::string dfuse_bootloader::model_name() const
{
    return "tessaro";
}

// Any RDP value other than 0xA5 counts as protected.
bool dfuse_bootloader::read_protected() const
{
    return option_bytes_[0] != rdp_unprotected;
}

// The four bytes are the word 0xDEADBEEF in little-endian order.
bool dfuse_bootloader::success_flag_present() const
{
    const size_t offset = success_flag_address - flash_start;
    return flash_[offset] == 0xEF && flash_[offset + 1] == 0xBE && flash_[offset + 2] == 0xAD &&
           flash_[offset + 3] == 0xDE;
}

std::vector<uint8_t> dfuse_bootloader::memory() const
{
    return flash_;
}

// The undone mark goes too, or it would carry over to the next operation.
void dfuse_bootloader::drop_operation()
{
    pending_ = operation::none;
    pending_data_.clear();
    pending_undone_ = false;
}

// Must come after the DNLOAD that notes the operation; with nothing pending, the mark would
// otherwise hit a later one.
void dfuse_bootloader::leave_undone()
{
    if (pending_ != operation::none)
        pending_undone_ = true;
}

// Memory and the address pointer are left as they are, and the default answer keeps the device on
// the bus. Only restarted sets the pointer back to the start of flash.
bus_change dfuse_bootloader::reset(bench_clock::time_point)
{
    restart_dfu();
    restart_configuration();
    return {};
}

void dfuse_bootloader::restarted()
{
    restart_dfu();
    restart_configuration();
    pointer_ = flash_start;
}

// Testing the lower bound first keeps the subtraction from wrapping, and no end address is
// computed that could overflow. The result points at the live storage, not at a copy.
std::optional<dfuse_bootloader::region> dfuse_bootloader::region_holding(uint32_t address)
{
    if (address >= flash_start && address - flash_start < flash_.size())
        return region{flash_start, &flash_};
    if (address >= option_bytes_start && address - option_bytes_start < option_bytes_.size())
        return region{option_bytes_start, &option_bytes_};
    return std::nullopt;
}

std::string dfuse_bootloader::request_detail(const setup_packet& setup, std::span<const uint8_t> data) const
{
    // Bits 5 and 6 give the request type; only class requests are named, such as 0x21 and 0xA1.
    if ((setup.request_type & 0x60) != 0x20)
        return {};
    if (setup.request == dfu_dnload && !setup.device_to_host()) {
        if (setup.length == 0)
            return "leave";
        if (setup.value >= 2)
            return "write";
        // Block 1 has no meaning here, and the empty check protects data[0] below.
        if (setup.value == 1 || data.empty())
            return {};
        switch (data[0]) {
        case command_set_address:
            return "set-address";
        case command_erase:
            return data.size() == 1 ? "mass-erase" : "erase";
        case command_read_unprotect:
            return "unprotect";
        default:
            return "command";
        }
    }
    if (setup.request == dfu_upload && setup.device_to_host()) {
        if (setup.value == 0)
            return "commands";
        if (setup.value >= 2)
            return "read";
    }
    return {};
}

std::optional<memory_span> dfuse_bootloader::request_memory(const setup_packet& setup,
                                                          std::span<const uint8_t> data) const
{
    const std::string kind = request_detail(setup, data);
    // request_detail names only blocks from 2 up as read or write, so the subtraction cannot wrap.
    // With the pointer at 0x08004000, block 5 of 2048 bytes starts 3 * 2048 further on, at
    // 0x08005800.
    if (kind == "read" || kind == "write")
        return memory_span{pointer_ + (setup.value - 2u) * setup.length, setup.length};
    if (kind == "set-address" || kind == "erase")
        return memory_span{read_le32(data.subspan(1)), 1};
    return std::nullopt;
}

control_answer dfuse_bootloader::on_dnload(const setup_packet& setup, std::span<const uint8_t> data,
                                           bench_clock::time_point)
{
    if (state_ != state_idle && state_ != state_dnload_idle)
        return refuse();
    // An empty download means leave whatever its block number, so this comes before the block
    // checks. The device does not leave until GETSTATUS.
    if (setup.length == 0) {
        pending_ = operation::leave;
        state_ = state_manifest_sync;
        return {};
    }
    if (setup.length > function_.transfer_size || setup.value == 1)
        return refuse();
    if (setup.value >= 2) {
        pending_ = operation::write;
        // The address is fixed now from the current pointer, and the data is copied because the
        // span belongs to the caller.
        pending_address_ = pointer_ + (setup.value - 2u) * setup.length;
        pending_data_.assign(data.begin(), data.end());
    } else if (data[0] == command_set_address && data.size() == 5) {
        pending_ = operation::set_address;
        pending_address_ = read_le32(data.subspan(1));
    } else if (data[0] == command_erase && data.size() == 5) {
        pending_ = operation::erase_page;
        pending_address_ = read_le32(data.subspan(1));
    } else if (data[0] == command_erase && data.size() == 1) {
        pending_ = operation::mass_erase;
        // The low byte of wIndex is the interface; its alternate setting is noted as it stands
        // when the command arrives.
        pending_alternate_ = alternates_[static_cast<uint8_t>(setup.index)];
    } else if (data[0] == command_read_unprotect && data.size() == 1) {
        pending_ = operation::unprotect;
    } else {
        // Takes unknown commands and known ones of the wrong length, such as an erase with three
        // bytes.
        return refuse();
    }
    state_ = state_dnload_sync;
    return {};
}

control_answer dfuse_bootloader::on_upload(const setup_packet& setup, bench_clock::time_point)
{
    if (state_ != state_idle && state_ != state_upload_idle)
        return refuse();
    if (setup.length > function_.transfer_size || setup.value == 1)
        return refuse();
    // Answered before the protection check, so a protected device still lists its commands. The
    // leading 0x00 is the Get command itself.
    if (setup.value == 0) {
        state_ = state_upload_idle;
        return data_answer({0x00, command_set_address, command_erase, command_read_unprotect});
    }
    if (read_protected()) {
        // Neither downloads nor further uploads are accepted in the error state, so the host must
        // clear it first.
        state_ = state_error;
        status_ = status_vendor;
        return stall_answer();
    }
    const uint32_t address = pointer_ + (setup.value - 2u) * setup.length;
    const std::optional<region> memory = region_holding(address);
    if (!memory) {
        state_ = state_error;
        status_ = status_target;
        return stall_answer();
    }
    const size_t offset = address - memory->start;
    // Only the start address must lie in a region; the answer is cut at its end. Asking for 2048
    // bytes from the start of the 16 option bytes returns 16.
    const size_t count = std::min<size_t>(setup.length, memory->bytes->size() - offset);
    state_ = state_upload_idle;
    const auto first = memory->bytes->begin() + static_cast<std::ptrdiff_t>(offset);
    return data_answer(std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(count)));
}

// Polling drives the device: a waiting download is executed, a waiting leave is carried out, and
// otherwise the current state is reported with no wait.
control_answer dfuse_bootloader::on_getstatus(bench_clock::time_point now)
{
    if (state_ == state_dnload_sync)
        return execute(now);
    if (state_ == state_manifest_sync && pending_ == operation::leave)
        return leave();
    return status_reply(0);
}

control_answer dfuse_bootloader::leave()
{
    pending_ = operation::none;
    if (after_leave_ == after_leave::idle) {
        state_ = state_idle;
        return status_reply(0);
    }
    state_ = state_manifest;
    control_answer answer = status_reply(static_cast<uint32_t>(timing_.manifest_poll.count()));
    // The answer's default move is to stay, so the device remains on the bus in the manifest
    // state.
    if (after_leave_ == after_leave::manifest)
        return answer;
    answer.then.move = after_leave_ == after_leave::gone ? bus_move::leave : bus_move::reenumerate;
    // Counted from the answer, which gives the host time to receive this status before the device
    // drops off.
    answer.then.after = leave_delay_;
    answer.then.back_after = timing_.reenumerate;
    return answer;
}

// Flash is erased together with the return to unprotected option bytes, so contents that were
// protected do not become readable.
void dfuse_bootloader::wipe()
{
    std::fill(flash_.begin(), flash_.end(), 0xFF);
    option_bytes_ = default_option_bytes;
}

void dfuse_bootloader::write_state(std::ostream& out) const
{
    dfu_device::write_state(out);
    // std::dec is put back because hex would stay set on the caller's stream.
    out << "address-pointer: 0x" << std::hex << std::setw(8) << std::setfill('0') << pointer_ << std::dec
        << "\n"
        << "read-protected: " << (read_protected() ? "yes" : "no") << "\n"
        << "success-flag: " << (success_flag_present() ? "present" : "absent") << "\n";
}

}  // namespace emulator
