/*
 * Gives tests and commands a view of one plugged device while the bench may be serving it. The
 * public calls that read or change shared state take the bench's mutex and return copies, so
 * results stay valid after the lock is gone. The private overrides at the end take no lock and
 * rely on the caller holding it. Plugging and unplugging are decided here but carried out by the
 * bench.
 */
#include "emulated_device.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "attachment.h"
#include "sysfs_record.h"
#include "usb_bench.h"

namespace emulator {

std::string emulated_device::model_name() const
{
    std::lock_guard lock(bench_->mutex_);
    return model_->model_name();
}

bool emulated_device::present() const
{
    std::lock_guard lock(bench_->mutex_);
    return attachment_ && attachment_->connected;
}

unsigned emulated_device::bus() const
{
    return bus_;
}

unsigned emulated_device::address() const
{
    std::lock_guard lock(bench_->mutex_);
    return address_;
}

std::string emulated_device::port_path() const
{
    return port_name(bus_, ports());
}

// Walks up to the root hub, putting each port in front. A device on port 3 of a hub on port 1
// yields {1, 3}; the root hub has no parent and adds nothing, so its own list is empty.
std::vector<unsigned> emulated_device::ports() const
{
    std::vector<unsigned> ports;
    for (const emulated_device* device = this; device->parent_ != nullptr; device = device->parent_)
        ports.insert(ports.begin(), device->port_);
    return ports;
}

std::vector<logged_request> emulated_device::requests() const
{
    std::lock_guard lock(bench_->mutex_);
    return log_;
}

std::vector<std::string> emulated_device::log_lines() const
{
    std::vector<std::string> lines;
    for (const logged_request& request : requests())
        lines.push_back(request.text());
    return lines;
}

std::vector<uint8_t> emulated_device::memory() const
{
    std::lock_guard lock(bench_->mutex_);
    return model_->memory();
}

// Reads the members directly under one lock, so the lines describe a single moment; model_name()
// and present() would each lock again.
std::string emulated_device::state_text() const
{
    std::lock_guard lock(bench_->mutex_);
    std::ostringstream out;
    out << "model: " << model_->model_name() << "\n"
        << "present: " << (attachment_ && attachment_->connected ? "yes" : "no") << "\n"
        << "path: " << port_path() << "\n"
        << "devnum: " << address_ << "\n";
    model_->write_state(out);
    return out.str();
}

void emulated_device::unplug()
{
    std::lock_guard lock(bench_->mutex_);
    if (attachment_ && attachment_->connected)
        bench_->unplug_locked(*this);
}

void emulated_device::plug()
{
    std::lock_guard lock(bench_->mutex_);
    if (attachment_ && attachment_->connected)
        return;
    // The new address must be set before the bench plugs the device in. A device already connected
    // returns above and keeps its address.
    address_ = bench_->next_address(bus_);
    bench_->plug_locked(*this);
}

void emulated_device::write_outputs() const
{
    auto write_file = [](const std::string& path, const std::string& contents) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << contents;
        // Also catches a file that could not be opened, since the stream is then already in a
        // failed state.
        if (!file)
            throw std::runtime_error("cannot write " + path);
    };
    if (!log_path_.empty()) {
        std::string text;
        for (const std::string& line : log_lines())
            text += line + "\n";
        write_file(log_path_, text);
    }
    if (!dump_path_.empty()) {
        const std::vector<uint8_t> bytes = memory();
        write_file(dump_path_, std::string(bytes.begin(), bytes.end()));
    }
    if (!state_path_.empty())
        write_file(state_path_, state_text());
}

// Entries not marked on_wire are left out, even when their kind matches.
size_t emulated_device::request_count(const std::string& kind) const
{
    std::lock_guard lock(bench_->mutex_);
    return static_cast<size_t>(std::count_if(log_.begin(), log_.end(), [&kind](const logged_request& request) {
        return request.on_wire && request.kind == kind;
    }));
}

void emulated_device::log_event(const std::string& kind, const std::string& text)
{
    log_.push_back(logged_request::bus_event(kind, text));
}

device_model& emulated_device::model()
{
    return *model_;
}

fault_plan& emulated_device::faults()
{
    return faults_;
}

void emulated_device::record(logged_request entry)
{
    log_.push_back(std::move(entry));
}

bench_clock::time_point emulated_device::control_pipe_free() const
{
    return control_pipe_free_;
}

// Replaces the stored time even when the new one is earlier.
void emulated_device::occupy_control_pipe(bench_clock::time_point until)
{
    control_pipe_free_ = until;
}

}  // namespace emulator
