/*
 * Turns textual device descriptions into emulated devices and moves them on and off the buses of a
 * umockdev testbed. A description is parsed, the hubs on the way to its port are found or created,
 * and the device is stored and plugged in, which serves its node, adds its sysfs record and sends
 * a uevent. Departures come from scheduled tasks or through the usbdevfs_host calls, and may end
 * in a return under a new address. One mutex guards devices, root hubs, addresses and attachments;
 * functions ending in _locked expect it to be held.
 */
#include "usb_bench.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include <umockdev.h>

#include "attachment.h"
#include "device_catalog.h"
#include "glib_error.h"
#include "option_list.h"
#include "sysfs_record.h"
#include "usb_hub.h"
#include "usbdevfs_server.h"

namespace emulator {

namespace {

constexpr unsigned root_hub_ports = 15;
constexpr unsigned hub_ports = 4;
constexpr unsigned most_address = 127;

}  // namespace

usb_bench::usb_bench(const std::string& timing)
    : default_timing_(timing_named(timing)), testbed_(umockdev_testbed_new())
{
    // The base is private, so the conversion is spelled out here, where it is accessible; inside
    // make_unique it would not compile.
    server_ = std::make_unique<usbdevfs_server>(static_cast<usbdevfs_host&>(*this), testbed_);
}

usb_bench::~usb_bench()
{
    // Scheduled tasks use the server and the testbed, so the scheduler stops before either goes.
    // The server was built on the testbed and is destroyed before the bench gives up its
    // reference.
    scheduler_.stop();
    server_.reset();
    g_object_unref(testbed_);
}

// Options are parsed before the lock is taken and before any hub is created, so an error in them
// leaves the buses as they were. Ports and addresses are checked afterwards, since that needs the
// shared device list.
emulated_device& usb_bench::add(const std::string& description)
{
    option_list options(description);
    const unsigned bus = options.take_number("bus", most_address).value_or(1);
    if (bus == 0)
        throw description_error("bus numbers start at 1");
    std::vector<unsigned> ports;
    if (auto path = options.take("port")) {
        std::string rest = *path;
        // For "1.3" the loop collects {1, 3}. The root hub's 15 ports serve as the limit for each
        // number here; check_port applies the limit of the actual hub once it is known.
        while (!rest.empty()) {
            const size_t dot = rest.find('.');
            ports.push_back(parse_number(rest.substr(0, dot), root_hub_ports, "port"));
            if (ports.back() == 0)
                throw description_error("port numbers start at 1");
            rest = dot == std::string::npos ? "" : rest.substr(dot + 1);
        }
        // An empty path ends up here with no ports and is refused, unlike a missing port option,
        // which picks a free root port.
        if (ports.empty() || ports.size() > 7)
            throw description_error("port must be 1 to 7 port numbers such as 1.3");
    }
    const std::optional<uint32_t> requested_address = options.take_number("addr", most_address);
    const std::optional<std::string> timing_name = options.take("timing");
    const timing_profile timing = timing_name ? timing_named(*timing_name) : default_timing_;
    std::vector<fault_rule> faults;
    for (const std::string& rule : options.take_all("fault"))
        faults.push_back(fault_rule::parse(rule));
    const std::string log_path = options.take("log").value_or("");
    const std::string dump_path = options.take("dump").value_or("");
    const std::string state_path = options.take("state").value_or("");
    const bool unopenable = options.take_flag("unopenable");
    std::unique_ptr<device_model> model = make_model(options, timing);
    options.finish();

    std::lock_guard lock(mutex_);
    emulated_device* parent = nullptr;
    unsigned port = 0;
    if (ports.empty()) {
        parent = &root_hub(bus);
        port = free_port(*parent);
    } else {
        // All numbers but the last name hubs, and the last is the device's own port: for {1, 3},
        // hub_at receives {1} and port becomes 3.
        parent = &hub_at(bus, std::vector<unsigned>(ports.begin(), ports.end() - 1));
        port = ports.back();
        check_port(*parent, port);
        // devices_ also holds devices that are off the bus for the moment, so a port stays
        // reserved for a device that will come back to it.
        for (const auto& device : devices_)
            if (device->parent_ == parent && device->port_ == port)
                throw description_error("port " + device->port_path() + " is taken");
    }
    if (requested_address) {
        if (*requested_address < 2)
            throw description_error("addr must be 2 to 127 (1 is the root hub)");
        for (const auto& device : devices_)
            if (device->bus_ == bus && device->address_ == *requested_address)
                throw description_error("address " + std::to_string(*requested_address) + " is taken");
    }
    // From here on the device is in devices_, which is why the port and address checks come first.
    // Its address and unopenable flag must be set before plug_locked, which reads both.
    emulated_device& device = adopt(std::move(model), parent, bus, port);
    device.faults_ = fault_plan(std::move(faults));
    device.log_path_ = log_path;
    device.dump_path_ = dump_path;
    device.state_path_ = state_path;
    device.unopenable_ = unopenable;
    if (requested_address) {
        device.address_ = *requested_address;
        // Raising the counter keeps next_address from giving out this number until it wraps: after
        // addr=9 on a new bus, the next device gets 10.
        last_address_[bus] = std::max(last_address_[bus], device.address_);
    } else {
        device.address_ = next_address(bus);
    }
    plug_locked(device);
    return device;
}

std::vector<emulated_device*> usb_bench::devices() const
{
    std::lock_guard lock(mutex_);
    std::vector<emulated_device*> result;
    // Root hubs and the hubs created along a port path have hub_ set and are left out. The
    // pointers survive later additions, because growth of the vector moves the unique_ptrs and not
    // the devices.
    for (const auto& device : devices_)
        if (device->hub_ == nullptr)
            result.push_back(device.get());
    return result;
}

void usb_bench::write_outputs() const
{
    // devices() releases the mutex before the loop starts, so the bench does not hold it while
    // files are written. Locking here as well would deadlock, as the mutex is not recursive.
    for (emulated_device* device : devices())
        device->write_outputs();
}

// Stores a device without announcing it. The caller still has to set its address, and hub_ if it
// is a hub, and then call plug_locked.
emulated_device& usb_bench::adopt(std::unique_ptr<device_model> model, emulated_device* parent, unsigned bus,
                                  unsigned port)
{
    auto device = std::make_unique<emulated_device>();
    device->bench_ = this;
    device->model_ = std::move(model);
    device->parent_ = parent;
    device->bus_ = bus;
    device->port_ = port;
    devices_.push_back(std::move(device));
    return *devices_.back();
}

emulated_device& usb_bench::root_hub(unsigned bus)
{
    if (auto found = root_hubs_.find(bus); found != root_hubs_.end())
        return *found->second;
    auto model = std::make_unique<usb_hub>(bus, true, root_hub_ports);
    // Taken before the move, since adopt takes over the model; hub_ is a plain pointer into what
    // model_ owns.
    usb_hub* hub = model.get();
    emulated_device& device = adopt(std::move(model), nullptr, bus, 0);
    device.hub_ = hub;
    device.address_ = 1;
    // A new bus has no entry yet and operator[] makes one with 0; raising it to 1 lets the first
    // device get address 2.
    last_address_[bus] = std::max(last_address_[bus], 1u);
    root_hubs_[bus] = &device;
    plug_locked(device);
    return device;
}

// Walks down from the root hub one port at a time and plugs a four-port hub into each empty port
// it meets. An empty list gives the root hub itself. Each port is checked against its hub before
// anything is created there.
emulated_device& usb_bench::hub_at(unsigned bus, const std::vector<unsigned>& ports)
{
    emulated_device* hub = &root_hub(bus);
    for (unsigned port : ports) {
        check_port(*hub, port);
        emulated_device* next = nullptr;
        for (const auto& device : devices_)
            if (device->parent_ == hub && device->port_ == port)
                next = device.get();
        if (next == nullptr) {
            auto model = std::make_unique<usb_hub>(bus, false, hub_ports);
            usb_hub* hub_model = model.get();
            next = &adopt(std::move(model), hub, bus, port);
            next->hub_ = hub_model;
            next->address_ = next_address(bus);
            plug_locked(*next);
        } else if (next->hub_ == nullptr) {
            throw description_error("port " + next->port_path() + " holds a device, not a hub");
        }
        hub = next;
    }
    return *hub;
}

// Checks the upper limit alone; add has already refused port 0.
void usb_bench::check_port(const emulated_device& hub, unsigned port) const
{
    if (port > hub.model_->identity().hub_ports)
        throw description_error("the hub at " + hub.port_path() + " has " +
                                std::to_string(hub.model_->identity().hub_ports) + " ports");
}

// Returns the lowest port that no device holds, counting devices that are unplugged at the moment
// as holders.
unsigned usb_bench::free_port(emulated_device& hub) const
{
    for (unsigned port = 1; port <= hub.model_->identity().hub_ports; ++port) {
        const bool taken = std::any_of(devices_.begin(), devices_.end(), [&](const auto& device) {
            return device->parent_ == &hub && device->port_ == port;
        });
        if (!taken)
            return port;
    }
    throw description_error("every port of bus " + std::to_string(hub.bus_) + " is taken; give port=");
}

unsigned usb_bench::next_address(unsigned bus)
{
    unsigned& last = last_address_[bus];
    // Counts 126, 127, 2, 3: the wrap skips 1, which belongs to the root hub. last refers into the
    // map, so the assignment also records the new value.
    last = last >= most_address ? 2 : last + 1;
    return last;
}

// Asks the model again at each plug, so a device that returns is recorded with what its model
// reports after restarted().
sysfs_device usb_bench::sysfs_view(const emulated_device& device) const
{
    const device_model& model = *device.model_;
    return {device.bus_, device.ports(), device.address_, model.descriptors(), model.identity(),
            model.active_configuration()};
}

std::string usb_bench::testbed_path(const std::string& devnode) const
{
    // The caller owns the returned string, hence the copy and g_free. devnode has to bring its own
    // leading slash.
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    std::string path = std::string(root) + devnode;
    g_free(root);
    return path;
}

void usb_bench::plug_locked(emulated_device& device)
{
    // Each stay on the bus gets its own attachment, so a departure scheduled for an earlier stay
    // cannot remove the device during this one.
    auto attached = std::make_shared<attachment>();
    attached->device = &device;
    attached->served = &device;
    attached->devnum = device.address_;
    attached->devnode = device_node(device.bus_, device.address_);
    attached->syspath = sysfs_path(device.bus_, device.ports());

    // Served before it appears: a host that rescans the bus may open the node the moment
    // the record exists, and its first requests must already reach the device.
    server_->serve(attached->devnode);
    GError* error = nullptr;
    const std::string record = sysfs_record(sysfs_view(device));
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
        const std::string message = take_message(error);
        server_->stop_serving(attached->devnode);
        throw std::runtime_error("cannot add " + device.port_path() + " to the testbed: " + message);
    }
    if (device.unopenable_) {
        // As root every file opens, so a directory stands in for the node: open() fails
        // with EISDIR, which libusb reports as LIBUSB_ERROR_IO.
        const std::string node = testbed_path(attached->devnode);
        // Adding the record has already put a file at this path, and it must go before a directory
        // can take the name.
        if (unlink(node.c_str()) != 0 || mkdir(node.c_str(), 0755) != 0)
            throw std::runtime_error("cannot make " + attached->devnode + " unopenable: " + std::strerror(errno));
    }
    attached_[attached->devnode] = attached;
    device.attachment_ = attached;
    device.control_pipe_free_ = {};
    if (device.parent_ != nullptr && device.parent_->hub_ != nullptr)
        device.parent_->hub_->set_port_connected(device.port_, true);
    // Sent after the attachment, the node map and the hub's port status are in place, so that a
    // host reacting at once finds the device present.
    umockdev_testbed_uevent(testbed_, attached->syspath.c_str(), "add");
    device.log_event("plug", device.port_path() + " devnum=" + std::to_string(device.address_));
}

void usb_bench::unplug_locked(emulated_device& device)
{
    const std::shared_ptr<attachment> attached = device.attachment_;
    // The attachment object outlives the stay, so it is marked first: connected stops a second
    // departure, and an empty departs_at no longer equals the time a scheduled task carries.
    attached->connected = false;
    attached->departs_at.reset();
    attached_.erase(attached->devnode);
    server_->end_requests(attached, bench_clock::now());
    umockdev_testbed_uevent(testbed_, attached->syspath.c_str(), "remove");
    if (device.unopenable_)
        rmdir(testbed_path(attached->devnode).c_str());
    // The node stays served: umockdev leaves the node file of a record without a "dev"
    // attribute in place, and a host that opens it after the device left must meet this
    // server's ENODEV, not umockdev's fallback handler, which claims interfaces for a
    // device that is gone. Closing the node's listener here would also drop a connection
    // that a host made a moment before.
    umockdev_testbed_remove_device(testbed_, attached->syspath.c_str());
    if (device.parent_ != nullptr && device.parent_->hub_ != nullptr)
        device.parent_->hub_->set_port_connected(device.port_, false);
    device.log_event("unplug", device.port_path() + " devnum=" + std::to_string(device.address_));
}

// Carries out the departure stored in the attachment: the device leaves and, for reenumerate,
// returns at once or after back_after. An attachment that is already disconnected is ignored, so a
// late call does no harm.
void usb_bench::depart_locked(const std::shared_ptr<attachment>& attached)
{
    if (!attached->connected)
        return;
    emulated_device& device = *attached->device;
    const bus_change change = attached->departure;
    unplug_locked(device);
    if (change.move != bus_move::reenumerate)
        return;
    // restarted() must precede plug_locked, which builds the sysfs record from the model's current
    // state. The address changes as well, so the host sees a newly enumerated device on the same
    // port.
    auto come_back = [this, &device] {
        device.model_->restarted();
        device.address_ = next_address(device.bus_);
        plug_locked(device);
    };
    // Without a delay the device leaves and returns under one hold of the mutex, so no other
    // holder sees it absent.
    if (change.back_after.count() == 0) {
        come_back();
        return;
    }
    // Runs after this function has returned, hence its own lock and its copy of come_back. The
    // check skips the plug if the device is back on the bus by then.
    scheduler_.at(bench_clock::now() + change.back_after, [this, &device, come_back] {
        std::lock_guard lock(mutex_);
        if (!(device.attachment_ && device.attachment_->connected))
            come_back();
    });
}

void usb_bench::schedule_departure(const std::shared_ptr<attachment>& attached, bench_clock::time_point when,
                                   bus_change change)
{
    attached->departs_at = when;
    attached->departure = change;
    // The weak pointer lets an attachment die while its task still waits. The time comparison
    // drops outdated tasks: if a departure at 10 ms is moved to 20 ms, the first task wakes, finds
    // 20 and does nothing.
    std::weak_ptr<attachment> weak = attached;
    scheduler_.at(when, [this, weak, when] {
        std::lock_guard lock(mutex_);
        const std::shared_ptr<attachment> still = weak.lock();
        if (still && still->departs_at == when)
            depart_locked(still);
    });
}

void usb_bench::settle_departures(bench_clock::time_point now)
{
    // A device that is due to leave has left for every request that comes after that
    // moment, however late the scheduler thread runs.
    std::vector<std::shared_ptr<attachment>> due;
    // Collected first because depart_locked erases from attached_ and may insert a new entry,
    // which must not happen during the iteration.
    for (const auto& [devnode, attached] : attached_)
        if (attached->departs_at && *attached->departs_at <= now)
            due.push_back(attached);
    for (const auto& attached : due)
        depart_locked(attached);
}

// The other usbdevfs_host functions here do not lock by themselves. Callers hold this mutex around
// them and must not take it a second time.
std::mutex& usb_bench::mutex()
{
    return mutex_;
}

// Gives nullptr once the device has left, even though its node is still being served.
std::shared_ptr<attachment> usb_bench::attachment_at(const std::string& devnode) const
{
    const auto found = attached_.find(devnode);
    return found != attached_.end() ? found->second : nullptr;
}

void usb_bench::depart_now(const std::shared_ptr<attachment>& attached)
{
    depart_locked(attached);
}

// Ignores any stored departure, so the device does not come back by itself. It acts on the
// device's present attachment, which should be the one passed in.
void usb_bench::unplug(const std::shared_ptr<attachment>& attached)
{
    unplug_locked(*attached->device);
}

void usb_bench::run_at(bench_clock::time_point when, std::function<void()> task)
{
    // The task starts without the mutex and has to lock it before touching bench state, as the
    // tasks above do.
    scheduler_.at(when, std::move(task));
}

}  // namespace emulator
