/*
 * Plays a DFU device as a state machine around state_. A DNLOAD only parks its data in block_; the
 * next GETSTATUS appends it to received_. An empty DNLOAD ends the download, after which GETSTATUS
 * requests drive manifestation, where received_ is copied to image_. UPLOAD reads image_ piece by
 * piece from upload_offset_.
 */
#include "plain_dfu_device.h"

#include "image_file.h"

namespace emulator {

namespace {

manifest_option manifest_named(option_list& options)
{
    // Without the option the device behaves as for wait-reset: not tolerant, direct style.
    const std::optional<std::string> name = options.take("manifest");
    if (!name || *name == "wait-reset")
        return {};
    if (*name == "tolerant")
        return {true, manifestation_style::direct};
    if (*name == "sync")
        return {true, manifestation_style::sync};
    if (*name == "endless")
        return {false, manifestation_style::endless};
    throw description_error("manifest must be wait-reset, tolerant, sync or endless, not \"" + *name + "\"");
}

dfu_function default_function(const manifest_option& manifest)
{
    dfu_function function;
    function.protocol = 2;
    function.attributes = dfu_can_download | dfu_can_upload;
    if (manifest.tolerant)
        function.attributes |= dfu_manifestation_tolerant;
    function.detach_timeout = 255;
    function.transfer_size = 1024;
    // The DFU version is in BCD, so 0x0110 means 1.1.
    function.version = 0x0110;
    function.names = {"Firmware"};
    return function;
}

}  // namespace

// Delegates so that manifest= is taken just once, while its result serves both the base class (the
// tolerant bit) and style_.
plain_dfu_device::plain_dfu_device(option_list& options, const timing_profile& timing)
    : plain_dfu_device(options, timing, manifest_named(options))
{
}

plain_dfu_device::plain_dfu_device(option_list& options, const timing_profile& timing,
                                   const manifest_option& manifest)
    : dfu_device(read_dfu_function(options, default_function(manifest), {"Firmware", "Data", "Settings"}), timing),
      style_(manifest.style)
{
    read_identity(options, descriptors_, {0x1209, 0x0001, 0x0100, "Generic", "DFU Device", "0001"});
    add_dfu_configurations(descriptors_, function_);
    restart_configuration();
    // size= has to be read before image=, because the file is checked against capacity_.
    if (auto size = options.take_number("size", 64 * 1024 * 1024))
        capacity_ = *size;
    if (auto path = options.take("image"))
        image_ = read_image_file(*path, capacity_);
}

std::string plain_dfu_device::model_name() const
{
    return "dfu";
}

bool plain_dfu_device::tolerant() const
{
    return (function_.attributes & dfu_manifestation_tolerant) != 0;
}

// A download in progress does not show here until manifestation copies it to image_.
std::vector<uint8_t> plain_dfu_device::memory() const
{
    return image_;
}

// Forgets the parked block and the manifestation progress; received_ and image_ stay.
void plain_dfu_device::drop_operation()
{
    block_.clear();
    manifest_step_ = manifest_step::not_started;
}

bus_change plain_dfu_device::reset(bench_clock::time_point)
{
    // After manifestation the device starts its new firmware: it re-enumerates.
    if (state_ == state_manifest_wait_reset)
        return {bus_move::reenumerate, milliseconds(0), timing_.reenumerate};
    restart_dfu();
    restart_configuration();
    return {};
}

void plain_dfu_device::restarted()
{
    restart_dfu();
    restart_configuration();
}

control_answer plain_dfu_device::on_dnload(const setup_packet& setup, std::span<const uint8_t> data,
                                           bench_clock::time_point)
{
    // A block is accepted only at the start or once the previous one is finished. A second DNLOAD
    // without a GETSTATUS between them finds dfuDNLOAD-SYNC and is refused.
    if ((state_ != state_idle && state_ != state_dnload_idle) || (function_.attributes & dfu_can_download) == 0)
        return refuse();
    if (setup.length == 0) {
        // An empty DNLOAD ends a download, so it needs at least one block before it.
        if (state_ == state_idle)
            return refuse();
        state_ = state_manifest_sync;
        manifest_step_ = manifest_step::not_started;
        return {};
    }
    if (setup.length > function_.transfer_size)
        return refuse();
    // The first block starts a new download, while image_ keeps the old firmware until
    // manifestation.
    if (state_ == state_idle)
        received_.clear();
    block_.assign(data.begin(), data.end());
    state_ = state_dnload_sync;
    return {};
}

control_answer plain_dfu_device::on_upload(const setup_packet& setup, bench_clock::time_point)
{
    if ((state_ != state_idle && state_ != state_upload_idle) || (function_.attributes & dfu_can_upload) == 0 ||
        setup.length > function_.transfer_size)
        return refuse();
    // The position depends on the bytes already sent, not on the block number in the request.
    if (state_ == state_idle)
        upload_offset_ = 0;
    const size_t count = std::min<size_t>(setup.length, image_.size() - upload_offset_);
    const auto first = image_.begin() + static_cast<std::ptrdiff_t>(upload_offset_);
    upload_offset_ += count;
    // A 2500-byte image read 1024 bytes at a time gives 1024, 1024 and 452, and the short block
    // returns to idle. An image of 2048 bytes ends with an empty third block.
    state_ = count < setup.length ? state_idle : state_upload_idle;
    return data_answer(std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(count)));
}

control_answer plain_dfu_device::on_getstatus(bench_clock::time_point now)
{
    if (state_ == state_dnload_sync) {
        uint8_t outcome = status_ok;
        // A block that would overflow the capacity is dropped whole. The host still gets the busy
        // reply first, as the error is handed to start_busy as the outcome of the busy period.
        if (received_.size() + block_.size() > capacity_)
            outcome = status_address;
        else
            received_.insert(received_.end(), block_.begin(), block_.end());
        block_.clear();
        state_ = state_dnbusy;
        control_answer answer = status_reply(static_cast<uint32_t>(timing_.block_busy.count()));
        start_busy(now, timing_.block_busy, outcome == status_ok ? state_dnload_idle : state_error, outcome);
        return answer;
    }
    // state_manifest_sync is visited twice by a tolerant device. manifest_step_ tells the visits
    // apart: before done the image is still to be taken over, afterwards this GETSTATUS returns to
    // idle.
    if (state_ == state_manifest_sync && manifest_step_ != manifest_step::done)
        return manifest(now);
    if (state_ == state_manifest)
        return status_reply(static_cast<uint32_t>(timing_.manifest_poll.count()));
    if (state_ == state_manifest_sync) {
        manifest_step_ = manifest_step::not_started;
        state_ = state_idle;
    }
    return status_reply(0);
}

control_answer plain_dfu_device::manifest(bench_clock::time_point now)
{
    const auto poll = static_cast<uint32_t>(timing_.manifest_poll.count());
    // The sync style spends one extra GETSTATUS here. The state stays the same and only the step
    // advances, so the next call goes on to the takeover.
    if (style_ == manifestation_style::sync && manifest_step_ == manifest_step::not_started) {
        manifest_step_ = manifest_step::sync_reported;
        return status_reply(poll);
    }
    image_ = received_;
    // Without this mark a tolerant device would manifest again on its return to
    // state_manifest_sync.
    manifest_step_ = manifest_step::done;
    state_ = state_manifest;
    control_answer answer = status_reply(poll);
    // The endless style schedules no following state, so on_getstatus goes on answering from
    // state_manifest.
    if (style_ != manifestation_style::endless)
        start_busy(now, timing_.manifest_poll, tolerant() ? state_manifest_sync : state_manifest_wait_reset,
                   status_ok);
    return answer;
}

void plain_dfu_device::write_state(std::ostream& out) const
{
    dfu_device::write_state(out);
    // Counts the manifested image only, not the bytes in received_.
    out << "image-size: " << image_.size() << "\n";
}

}  // namespace emulator
