#include "dfuse_changed_only.h"

#include "diagnostics.h"
#include "dfuse_backup.h"
#include "dfu_requests.h"
#include "dfuse_download_plan.h"
#include "dfuse_plan_run.h"
#include "dfuse_read.h"
#include "hooks.h"
#include "output.h"
#include "page_comparison.h"
#include "progress.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <libusb.h>

namespace vornix {

namespace {

constexpr const char* stage = "Compare";

// The part's bytes from address, as far as it answers, each arrival passed to received
// (the count so far); nothing when it refused the read (a stalled UPLOAD), after it is
// back in dfuIDLE. Any other failed read ends the run before anything was erased.
std::optional<std::vector<unsigned char>> read_unless_refused(run_context& run, const dfu_interface& intf,
                                                              std::uint32_t address, std::uint32_t length,
                                                              int transfer_size,
                                                              const std::function<void(std::uint32_t)>& received)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(length);
    const auto keep = [&](std::span<const unsigned char> block, bool) {
        bytes.insert(bytes.end(), block.begin(), block.end());
        received(static_cast<std::uint32_t>(bytes.size()));
        return true;
    };
    const operation_result read =
        dfuse_read_memory(run, intf, address, length, transfer_size, keep, transfer_failure::detail);
    const std::uint32_t reached = address + static_cast<std::uint32_t>(bytes.size());
    if (read.ok()) {
        dfu_return_to_idle(intf);
        return bytes;
    }
    if (read.libusb_code != LIBUSB_ERROR_PIPE)
        fatal_failure(status_io_error, engine_failure_kind::other, read.libusb_code,
                      "Could not read 0x%08x to compare it", reached);
    dfuse_idle_after_refused_read(intf);
    report_warning("The device refused to read 0x%08x: updating in full", reached);
    return std::nullopt;
}

bool holds_success_flag(std::span<const unsigned char> read)
{
    // The ranges must also match in length, so a flag read that came back short does not count as
    // present.
    return std::ranges::equal(read, std::span(success_flag));
}

// What the run leaves in the flag's page: erased, and the flag in it when one is written.
std::vector<unsigned char> flag_page_left(const layout_page& page, bool flag_written)
{
    std::vector<unsigned char> left(std::size_t{page.last} - page.first + 1, 0xFF);
    if (flag_written)
        std::ranges::copy(success_flag, left.begin() + (flag_page_address - page.first));
    return left;
}

class changed_only_download {
public:
    changed_only_download(run_context& run, std::span<dfu_interface> interfaces, int transfer_size,
                          write_request request, flash_backup* backup)
        : run_(run), interfaces_(interfaces), transfer_size_(transfer_size), request_(std::move(request)),
          backup_(backup), full_(planned_or_refused(request_))
    {
    }

    operation_result run()
    {
        const image_request& image = request_.images.front();
        const region_bytes region = compared_region(request_);
        const std::optional<std::vector<layout_page>> touched = pages_touched(*image.layout, region);
        if (!touched) {
            report_warning("The image lies partly outside readable, erasable pages: updating in full");
            return update_in_full(back_up(0, backup_ != nullptr ? reading_share(backup_->size()) : 0));
        }
        pages_ = rewritable_pages(request_, *touched).size();
        const std::uint32_t start = touched->front().first;
        const std::uint32_t span = touched->back().last - start + 1;
        const std::uint32_t read = backup_ != nullptr ? backup_->size() : span;
        compared_at_ = reading_share(read);
        const double backed_up = back_up(0, compared_at_);

        const auto flag = read_or_backed_up(flag_page_address, sizeof success_flag, [](std::uint32_t) {});
        if (!flag)
            return counted_update_in_full(0);
        if (!holds_success_flag(*flag)) {
            out_printf("No success flag at 0x%08x: the last update did not finish, updating in full\n",
                       flag_page_address);
            return counted_update_in_full(backed_up);
        }
        return compare_and_rewrite(*touched, region, start, span);
    }

private:
    // The share of the bar of a read of bytes: its expected time against the full
    // update's.
    double reading_share(std::uint32_t bytes) const
    {
        return read_share(bytes, static_cast<std::uint32_t>(transfer_size_), full_.work);
    }

    // The whole flash, read once for the backup and the comparison alike; the bar
    // reaches to at the end of it.
    double back_up(double from, double to)
    {
        if (backup_ == nullptr)
            return from;
        const progress_place place{engine_stage::comparing, from, to};
        show_progress(stage, 0, backup_->size(), place);
        backup_->read([&](std::uint32_t received) { show_progress(stage, received, backup_->size(), place); });
        return to;
    }

    // Before anything is erased; a run that found nothing to change but then has to
    // rewrite after all saves it then.
    void save_backup()
    {
        if (backup_ != nullptr)
            backup_->save();
    }

    // The bytes from the backup's read when it holds them, else read from the part.
    std::optional<std::vector<unsigned char>> read_or_backed_up(std::uint32_t address, std::uint32_t length,
                                                                const std::function<void(std::uint32_t)>& received)
    {
        if (backup_ != nullptr) {
            if (const auto held = backup_->bytes(address, length))
                return std::vector<unsigned char>(held->begin(), held->end());
        }
        return read_unless_refused(run_, interfaces_.front(), address, length, transfer_size_, received);
    }

    // The pages are read in one go over their whole span; the comparison's share of the
    // bar is its expected time against the full update's.
    operation_result compare_and_rewrite(const std::vector<layout_page>& pages, const region_bytes& region,
                                         std::uint32_t start, std::uint32_t span)
    {
        const progress_place place{engine_stage::comparing, 0, compared_at_};
        double reached = backup_ != nullptr ? compared_at_ : 0;
        std::size_t finished = 0;
        const auto report_pages = [&](std::uint32_t received) {
            for (; finished < pages.size() && pages[finished].last - start < received; ++finished) {
                const std::uint32_t done = pages[finished].last - start + 1;
                show_progress(stage, done, span, place);
                reached = place.overall(done, span);
            }
        };
        if (backup_ == nullptr)
            show_progress(stage, 0, span, place);
        const auto read = read_or_backed_up(start, span, report_pages);
        if (!read)
            return counted_update_in_full(reached);

        std::vector<layout_page> differing =
            rewritable_pages(request_, pages_that_differ(pages, bytes_after_full_update(pages, region), *read));
        out_printf("%u of %u pages differ\n", static_cast<unsigned>(differing.size()),
                   static_cast<unsigned>(pages_));
        hand_page_count_to_hooks(pages_, differing.size());
        if (backup_ != nullptr) {
            if (differing.empty() && leaves_flag_page_as_it_is())
                backup_->not_needed("the instrument already holds this firmware");
            else
                save_backup();
        }

        request_.rewritten_pages = std::move(differing);
        download_plan changed = planned_or_refused(request_);
        place_within(changed, compared_at_, 1);
        const plan_outcome outcome =
            run_download_plan(run_, interfaces_, transfer_size_, changed, read_back_failure::returned);
        if (outcome.failed_read_back == nullptr)
            return outcome.result;
        report_warning("%s: rewriting the whole image", outcome.result.text.c_str());
        return counted_update_in_full(outcome.reached);
    }

    // The flag page is erased and the flag written again even when no page differs.
    bool leaves_flag_page_as_it_is() const
    {
        const memory_segment* segment = memory_layout_find(*request_.images.front().layout, flag_page_address);
        if (segment == nullptr)
            return false;
        const layout_page page = layout_page_of(*segment, flag_page_address);
        const auto held = backup_->bytes(page.first, page.last - page.first + 1);
        return held && std::ranges::equal(*held, flag_page_left(page, !request_.restore || request_.restored_flag));
    }

    operation_result counted_update_in_full(double from)
    {
        // Every touched page counts as rewritten here. After a failed read-back of 3 pages out of
        // 40, the hooks are called again with 40 and 40.
        hand_page_count_to_hooks(pages_, pages_);
        return update_in_full(from);
    }

    // The bar goes on from where the reads and writes before it left it.
    operation_result update_in_full(double from)
    {
        save_backup();
        place_within(full_, from, 1);
        return run_download_plan(run_, interfaces_, transfer_size_, full_).result;
    }

    run_context& run_;
    std::span<dfu_interface> interfaces_;
    int transfer_size_;
    write_request request_;
    flash_backup* backup_;
    download_plan full_;  // planned before any read: the check of any download comes first
    std::uint64_t pages_ = 0;
    double compared_at_ = 0;
};

}  // namespace

operation_result run_changed_only_download(run_context& run, std::span<dfu_interface> interfaces, int transfer_size,
                                           write_request request, flash_backup* backup)
{
    return changed_only_download(run, interfaces, transfer_size, std::move(request), backup).run();
}

}  // namespace vornix
