#pragma once

#include "dfu_device.h"

namespace emulator {

// How a plain device goes through manifestation, besides what bitManifestationTolerant says.
enum class manifestation_style {
    direct,   // the first GETSTATUS reports dfuMANIFEST
    sync,     // the first GETSTATUS reports dfuMANIFEST-SYNC, the next dfuMANIFEST
    endless,  // dfuMANIFEST on every GETSTATUS, until a bus reset
};

// The manifest= option: bitManifestationTolerant and the style.
struct manifest_option {
    bool tolerant = false;
    manifestation_style style = manifestation_style::direct;
};

// A plain DFU 1.1 device (no DfuSe): it stores the numbered blocks of a download one
// after the other, takes the image over on manifestation (staying in DFU mode when
// manifestation tolerant, else waiting in dfuMANIFEST-WAIT-RESET for a reset that
// makes it re-enumerate) and uploads its stored image, ending with a short block.
class plain_dfu_device : public dfu_device {
public:
    plain_dfu_device(option_list& options, const timing_profile& timing);

    std::string model_name() const override;
    bus_change reset(bench_clock::time_point now) override;
    void restarted() override;
    std::vector<uint8_t> memory() const override;
    void write_state(std::ostream& out) const override;

protected:
    control_answer on_dnload(const setup_packet& setup, std::span<const uint8_t> data,
                             bench_clock::time_point now) override;
    control_answer on_upload(const setup_packet& setup, bench_clock::time_point now) override;
    control_answer on_getstatus(bench_clock::time_point now) override;
    void drop_operation() override;

private:
    plain_dfu_device(option_list& options, const timing_profile& timing, const manifest_option& manifest);

    enum class manifest_step { not_started, sync_reported, done };

    bool tolerant() const;
    control_answer manifest(bench_clock::time_point now);

    size_t capacity_ = 256 * 1024;
    std::vector<uint8_t> image_;     // what the last manifestation took over
    std::vector<uint8_t> received_;  // the download in progress
    std::vector<uint8_t> block_;     // the block that the next GETSTATUS writes
    manifestation_style style_ = manifestation_style::direct;
    manifest_step manifest_step_ = manifest_step::not_started;
    size_t upload_offset_ = 0;
};

}  // namespace emulator
