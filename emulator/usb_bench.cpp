#include "usb_bench.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <dlfcn.h>
#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <umockdev.h>

#include "device_catalog.h"
#include "option_list.h"
#include "usb_hub.h"

namespace emulator {

namespace {

constexpr unsigned root_hub_ports = 15;
constexpr unsigned hub_ports = 4;
constexpr unsigned most_address = 127;
constexpr auto kernel_control_timeout = std::chrono::milliseconds(5000);

const uint32_t usbdevfs_capabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                       USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT |
                                       USBDEVFS_CAP_BULK_SCATTER_GATHER;

std::string sysfs_text(const std::string& value)
{
    // Escaped for an "A:" line of a umockdev record, with the newline sysfs ends it with.
    std::string text;
    for (char c : value) {
        if (c == '\\')
            text += "\\\\";
        else if (c == '\n')
            text += "\\n";
        else
            text += c;
    }
    return text + "\\n";
}

std::string hex_upper(const std::vector<uint8_t>& bytes)
{
    std::string text = hex_bytes(bytes);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string format(const char* pattern, unsigned first, unsigned second = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, first, second);
    return text;
}

// Interface numbers of the configuration with the given value.
std::set<uint8_t> interfaces_of(const std::vector<uint8_t>& descriptors, uint8_t configuration_value)
{
    std::set<uint8_t> numbers;
    bool inside = false;
    for (size_t offset = 0; offset + 1 < descriptors.size() && descriptors[offset] >= 2;
         offset += descriptors[offset]) {
        const uint8_t type = descriptors[offset + 1];
        if (type == 2 && offset + 5 < descriptors.size())
            inside = descriptors[offset + 5] == configuration_value;
        else if (type == 4 && inside && offset + 2 < descriptors.size())
            numbers.insert(descriptors[offset + 2]);
    }
    return numbers;
}

unsigned configuration_attributes(const std::vector<uint8_t>& descriptors, uint8_t configuration_value)
{
    for (size_t offset = 0; offset + 7 < descriptors.size() && descriptors[offset] >= 2; offset += descriptors[offset])
        if (descriptors[offset + 1] == 2 && descriptors[offset + 5] == configuration_value)
            return descriptors[offset + 7];
    return 0x80;
}

uint8_t count_interfaces(const std::vector<uint8_t>& descriptors, uint8_t configuration_value)
{
    return static_cast<uint8_t>(interfaces_of(descriptors, configuration_value).size());
}

struct data_holder {
    UMockdevIoctlData* data = nullptr;
    explicit data_holder(UMockdevIoctlData* resolved = nullptr) : data(resolved) {}
    data_holder(const data_holder&) = delete;
    data_holder& operator=(const data_holder&) = delete;
    data_holder(data_holder&& other) noexcept : data(std::exchange(other.data, nullptr)) {}
    data_holder& operator=(data_holder&& other) noexcept
    {
        std::swap(data, other.data);
        return *this;
    }
    ~data_holder()
    {
        if (data != nullptr)
            g_object_unref(data);
    }
};

data_holder resolve(UMockdevIoctlData* parent, size_t offset, size_t length)
{
    GError* error = nullptr;
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(parent, offset, length, &error);
    if (error != nullptr)
        g_error_free(error);
    return data_holder(data);
}

template <typename T>
void update_field(UMockdevIoctlData* data, size_t offset, T value)
{
    umockdev_ioctl_data_update(data, offset, reinterpret_cast<guint8*>(&value), sizeof value);
}

}  // namespace

struct attachment {
    emulated_device* device = nullptr;
    unsigned address = 0;
    std::string devnode;
    std::string syspath;
    bool connected = true;
    std::optional<bench_clock::time_point> departs_at;
    bus_change departure;
};

struct pending_urb {
    data_holder urb;
    data_holder buffer;
    bench_clock::time_point ready;
    int status = 0;
    int actual_length = 0;
    std::vector<uint8_t> in_data;
    bool hang = false;
};

struct client_session {
    std::shared_ptr<attachment> attached;
    std::deque<pending_urb> urbs;
    std::set<uint8_t> claimed;
};

struct usb_bench::urb_outcome {
    int status = 0;
    std::vector<uint8_t> in_data;
    int actual_length = 0;
    bench_clock::time_point ready;
    bool hang = false;
};

// ----- emulated_device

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
    std::vector<unsigned> ports;
    for (const emulated_device* device = this; device->parent_ != nullptr; device = device->parent_)
        ports.insert(ports.begin(), device->port_);
    std::string path = std::to_string(bus_);
    for (size_t i = 0; i < ports.size(); ++i)
        path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return path;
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
    address_ = bench_->next_address(bus_);
    bench_->plug_locked(*this);
}

void emulated_device::write_outputs() const
{
    auto write_file = [](const std::string& path, const std::string& contents) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << contents;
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

// ----- usb_bench: devices and sysfs

usb_bench::usb_bench(const std::string& timing) : default_timing_(timing_named(timing))
{
    testbed_ = umockdev_testbed_new();
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(on_ioctl), this);
    g_signal_connect(handler_, "client-connected", G_CALLBACK(on_client_connected), this);
    g_signal_connect(handler_, "client-vanished", G_CALLBACK(on_client_vanished), this);
}

usb_bench::~usb_bench()
{
    scheduler_.stop();
    g_signal_handlers_disconnect_by_data(handler_, this);
    {
        // Wait for an ioctl that is being answered right now.
        std::lock_guard lock(mutex_);
        for (const auto& [devnode, attached] : attached_)
            umockdev_testbed_detach_ioctl(testbed_, devnode.c_str(), nullptr);
        sessions_.clear();
    }
    g_object_unref(handler_);
    g_object_unref(testbed_);
}

emulated_device& usb_bench::add(const std::string& description)
{
    option_list options(description);
    const unsigned bus = options.take_number("bus", most_address).value_or(1);
    if (bus == 0)
        throw description_error("bus numbers start at 1");
    std::vector<unsigned> ports;
    if (auto path = options.take("port")) {
        std::string rest = *path;
        while (!rest.empty()) {
            const size_t dot = rest.find('.');
            ports.push_back(parse_number(rest.substr(0, dot), root_hub_ports, "port"));
            if (ports.back() == 0)
                throw description_error("port numbers start at 1");
            rest = dot == std::string::npos ? "" : rest.substr(dot + 1);
        }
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
        parent = &hub_at(bus, std::vector<unsigned>(ports.begin(), ports.end() - 1));
        port = ports.back();
        check_port(*parent, port);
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
    emulated_device& device = adopt(std::move(model), parent, bus, port);
    device.faults_ = std::move(faults);
    device.log_path_ = log_path;
    device.dump_path_ = dump_path;
    device.state_path_ = state_path;
    device.unopenable_ = unopenable;
    if (requested_address) {
        device.address_ = *requested_address;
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
    for (const auto& device : devices_)
        if (device->hub_ == nullptr)
            result.push_back(device.get());
    return result;
}

void usb_bench::write_outputs() const
{
    for (emulated_device* device : devices())
        device->write_outputs();
}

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
    usb_hub* hub = model.get();
    emulated_device& device = adopt(std::move(model), nullptr, bus, 0);
    device.hub_ = hub;
    device.address_ = 1;
    last_address_[bus] = std::max(last_address_[bus], 1u);
    root_hubs_[bus] = &device;
    plug_locked(device);
    return device;
}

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

void usb_bench::check_port(const emulated_device& hub, unsigned port) const
{
    if (port > hub.model_->identity().hub_ports)
        throw description_error("the hub at " + hub.port_path() + " has " +
                                std::to_string(hub.model_->identity().hub_ports) + " ports");
}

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
    last = last >= most_address ? 2 : last + 1;
    return last;
}

std::string usb_bench::syspath(const emulated_device& device) const
{
    std::string path = format("/sys/devices/pci0000:00/0000:00:%02x.0/usb%u", 0x10 + device.bus_, device.bus_);
    std::vector<const emulated_device*> chain;
    for (const emulated_device* step = &device; step->parent_ != nullptr; step = step->parent_)
        chain.insert(chain.begin(), step);
    for (const emulated_device* step : chain)
        path += "/" + step->port_path();
    return path;
}

std::string usb_bench::sysfs_record(const emulated_device& device, const std::string& devnode) const
{
    const device_model& model = *device.model_;
    const std::vector<uint8_t> descriptors = model.descriptors();
    const device_identity identity = model.identity();
    const uint8_t configuration = model.active_configuration();
    const unsigned attributes = configuration_attributes(descriptors, configuration);
    const auto byte = [&](size_t offset) { return static_cast<unsigned>(descriptors.at(offset)); };
    const auto word = [&](size_t offset) { return byte(offset) | byte(offset + 1) << 8; };
    const std::string bus = format("%03u", device.bus_);
    const std::string address = format("%03u", device.address_);
    const std::string path = device.port_path();
    const size_t dash = path.find('-');

    std::string record = "P: " + syspath(device).substr(4) + "\n";
    record += "N: " + devnode.substr(5) + "\n";
    record += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
    record += "E: DEVNAME=" + devnode + "\n";
    record += "E: BUSNUM=" + bus + "\nE: DEVNUM=" + address + "\n";
    record += format("E: PRODUCT=%x/%x", word(8), word(10)) + format("/%x\n", word(12));
    record += format("E: TYPE=%u/%u", byte(4), byte(5)) + format("/%u\n", byte(6));
    auto attribute = [&record](const std::string& name, const std::string& value) {
        record += "A: " + name + "=" + sysfs_text(value) + "\n";
    };
    attribute("busnum", std::to_string(device.bus_));
    attribute("devnum", std::to_string(device.address_));
    attribute("devpath", dash == std::string::npos ? "0" : path.substr(dash + 1));
    attribute("speed", std::to_string(identity.speed_mbps));
    attribute("bConfigurationValue", configuration == 0 ? "" : std::to_string(configuration));
    attribute("bNumConfigurations", std::to_string(byte(17)));
    attribute("bNumInterfaces", format("%2u", count_interfaces(descriptors, configuration)));
    attribute("bDeviceClass", format("%02x", byte(4)));
    attribute("bDeviceSubClass", format("%02x", byte(5)));
    attribute("bDeviceProtocol", format("%02x", byte(6)));
    attribute("bMaxPacketSize0", std::to_string(byte(7)));
    attribute("idVendor", format("%04x", word(8)));
    attribute("idProduct", format("%04x", word(10)));
    attribute("bcdDevice", format("%04x", word(12)));
    attribute("version", format("%2x.", word(2) >> 8) + format("%02x", word(2) & 0xFF));
    attribute("maxchild", std::to_string(identity.hub_ports));
    attribute("authorized", "1");
    attribute("bmAttributes", format("%02x", attributes));
    attribute("configuration", "");
    attribute("rx_lanes", "1");
    attribute("tx_lanes", "1");
    if (!identity.manufacturer.empty())
        attribute("manufacturer", identity.manufacturer);
    if (!identity.product.empty())
        attribute("product", identity.product);
    if (!identity.serial.empty())
        attribute("serial", identity.serial);
    record += "H: descriptors=" + hex_upper(descriptors) + "\n";
    return record;
}

std::string usb_bench::testbed_path(const std::string& devnode) const
{
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    std::string path = std::string(root) + devnode;
    g_free(root);
    return path;
}

void usb_bench::log_event(emulated_device& device, const std::string& kind, const std::string& text)
{
    logged_request entry;
    entry.kind = kind;
    entry.on_wire = false;
    entry.outcome = text;
    device.log_.push_back(std::move(entry));
}

void usb_bench::plug_locked(emulated_device& device)
{
    auto attached = std::make_shared<attachment>();
    attached->device = &device;
    attached->address = device.address_;
    attached->devnode = format("/dev/bus/usb/%03u/%03u", device.bus_, device.address_);
    attached->syspath = syspath(device);

    GError* error = nullptr;
    const std::string record = sysfs_record(device, attached->devnode);
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot add " + device.port_path() + " to the testbed: " + message);
    }
    if (!umockdev_testbed_attach_ioctl(testbed_, attached->devnode.c_str(), handler_, &error)) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot serve " + attached->devnode + ": " + message);
    }
    if (device.unopenable_) {
        // As root every file opens, so a directory stands in for the node: open() fails
        // with EISDIR, which libusb reports as LIBUSB_ERROR_IO.
        const std::string node = testbed_path(attached->devnode);
        if (unlink(node.c_str()) != 0 || mkdir(node.c_str(), 0755) != 0)
            throw std::runtime_error("cannot make " + attached->devnode + " unopenable: " + std::strerror(errno));
    }
    attached_[attached->devnode] = attached;
    device.attachment_ = attached;
    device.control_pipe_free_ = {};
    if (device.parent_ != nullptr && device.parent_->hub_ != nullptr)
        device.parent_->hub_->set_port_connected(device.port_, true);
    umockdev_testbed_uevent(testbed_, attached->syspath.c_str(), "add");
    log_event(device, "plug", device.port_path() + " devnum=" + std::to_string(device.address_));
}

void usb_bench::unplug_locked(emulated_device& device)
{
    const std::shared_ptr<attachment> attached = device.attachment_;
    attached->connected = false;
    attached->departs_at.reset();
    attached_.erase(attached->devnode);
    // Requests in flight end as the kernel ends them when a device disappears.
    const bench_clock::time_point now = bench_clock::now();
    for (auto& [client, session] : sessions_) {
        if (session->attached != attached)
            continue;
        for (pending_urb& urb : session->urbs) {
            if (urb.ready > now || urb.hang) {
                urb.ready = now;
                urb.hang = false;
                urb.status = -ESHUTDOWN;
                urb.actual_length = 0;
                urb.in_data.clear();
            }
        }
    }
    umockdev_testbed_uevent(testbed_, attached->syspath.c_str(), "remove");
    if (device.unopenable_)
        rmdir(testbed_path(attached->devnode).c_str());
    umockdev_testbed_detach_ioctl(testbed_, attached->devnode.c_str(), nullptr);
    umockdev_testbed_remove_device(testbed_, attached->syspath.c_str());
    if (device.parent_ != nullptr && device.parent_->hub_ != nullptr)
        device.parent_->hub_->set_port_connected(device.port_, false);
    log_event(device, "unplug", device.port_path() + " devnum=" + std::to_string(device.address_));
}

void usb_bench::depart_locked(const std::shared_ptr<attachment>& attached)
{
    if (!attached->connected)
        return;
    emulated_device& device = *attached->device;
    const bus_change change = attached->departure;
    unplug_locked(device);
    if (change.move != bus_move::reenumerate)
        return;
    auto come_back = [this, &device] {
        device.model_->restarted();
        device.address_ = next_address(device.bus_);
        plug_locked(device);
    };
    if (change.back_after.count() == 0) {
        come_back();
        return;
    }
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
    for (const auto& [devnode, attached] : attached_)
        if (attached->departs_at && *attached->departs_at <= now)
            due.push_back(attached);
    for (const auto& attached : due)
        depart_locked(attached);
}

// ----- usb_bench: the usbdevfs handler

int usb_bench::on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto* bench = static_cast<usb_bench*>(self);
    std::lock_guard lock(bench->mutex_);
    bench->handle_ioctl(client);
    return TRUE;
}

void usb_bench::on_client_connected(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto* bench = static_cast<usb_bench*>(self);
    std::lock_guard lock(bench->mutex_);
    bench->sessions_.erase(client);
    bench->session_for(client);
}

void usb_bench::on_client_vanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto* bench = static_cast<usb_bench*>(self);
    std::lock_guard lock(bench->mutex_);
    bench->sessions_.erase(client);
}

client_session& usb_bench::session_for(UMockdevIoctlClient* client)
{
    std::unique_ptr<client_session>& session = sessions_[client];
    if (!session) {
        session = std::make_unique<client_session>();
        const char* devnode = umockdev_ioctl_client_get_devnode(client);
        if (auto found = attached_.find(devnode != nullptr ? devnode : ""); found != attached_.end())
            session->attached = found->second;
    }
    return *session;
}

void usb_bench::complete_at(UMockdevIoctlClient* client, bench_clock::time_point when, long result, int error)
{
    if (when <= bench_clock::now()) {
        umockdev_ioctl_client_complete(client, result, error);
        return;
    }
    g_object_ref(client);
    scheduler_.at(when, [client, result, error] {
        umockdev_ioctl_client_complete(client, result, error);
        g_object_unref(client);
    });
}

void usb_bench::handle_ioctl(UMockdevIoctlClient* client)
{
    const bench_clock::time_point now = bench_clock::now();
    settle_departures(now);
    client_session& session = session_for(client);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);

    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        reap_urb(client, session, request == USBDEVFS_REAPURB);
        return;
    }
    if (!session.attached || !session.attached->connected) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    emulated_device& device = *session.attached->device;
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        data_holder capabilities = resolve(arg, 0, sizeof(uint32_t));
        update_field(capabilities.data, 0, usbdevfs_capabilities);
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    case USBDEVFS_GET_SPEED: {
        const unsigned speed = device.model_->identity().speed_mbps;
        umockdev_ioctl_client_complete(client, speed >= 480 ? USB_SPEED_HIGH : USB_SPEED_FULL, 0);
        return;
    }
    case USBDEVFS_CONNECTINFO: {
        data_holder info = resolve(arg, 0, sizeof(usbdevfs_connectinfo));
        update_field(info.data, offsetof(usbdevfs_connectinfo, devnum), device.address_);
        update_field(info.data, offsetof(usbdevfs_connectinfo, slow), static_cast<unsigned char>(0));
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: {
        data_holder number = resolve(arg, 0, sizeof(unsigned int));
        const auto interface = static_cast<uint8_t>(*reinterpret_cast<unsigned int*>(number.data->data));
        const std::set<uint8_t> interfaces =
            interfaces_of(device.model_->descriptors(), device.model_->active_configuration());
        if (interfaces.count(interface) == 0) {
            umockdev_ioctl_client_complete(client, -1, request == USBDEVFS_CLAIMINTERFACE ? ENOENT : EINVAL);
            return;
        }
        if (request == USBDEVFS_RELEASEINTERFACE) {
            const bool held = session.claimed.erase(interface) != 0;
            umockdev_ioctl_client_complete(client, held ? 0 : -1, held ? 0 : EINVAL);
            return;
        }
        for (const auto& [other_client, other] : sessions_) {
            if (other.get() != &session && other->attached == session.attached && other->claimed.count(interface)) {
                umockdev_ioctl_client_complete(client, -1, EBUSY);
                return;
            }
        }
        session.claimed.insert(interface);
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    case USBDEVFS_SETINTERFACE: {
        data_holder setting = resolve(arg, 0, sizeof(usbdevfs_setinterface));
        const auto* fields = reinterpret_cast<usbdevfs_setinterface*>(setting.data->data);
        setup_packet setup{0x01, USB_REQ_SET_INTERFACE, static_cast<uint16_t>(fields->altsetting),
                           static_cast<uint16_t>(fields->interface), 0};
        standard_ioctl_request(client, session, setup);
        return;
    }
    case USBDEVFS_SETCONFIGURATION: {
        data_holder value = resolve(arg, 0, sizeof(unsigned int));
        setup_packet setup{0x00, USB_REQ_SET_CONFIGURATION,
                           static_cast<uint16_t>(*reinterpret_cast<unsigned int*>(value.data->data)), 0, 0};
        standard_ioctl_request(client, session, setup);
        return;
    }
    case USBDEVFS_RESET:
        reset_device(client, session);
        return;
    case USBDEVFS_SUBMITURB:
        submit_urb(client, session);
        return;
    case USBDEVFS_DISCARDURB:
        discard_urb(client, session);
        return;
    case USBDEVFS_CONTROL:
        synchronous_control(client, session);
        return;
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
        // No kernel driver is bound to an emulated interface.
        umockdev_ioctl_client_complete(client, -1, ENODATA);
        return;
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return;
    }
}

usb_bench::urb_outcome usb_bench::control_transfer(client_session& session, const setup_packet& setup,
                                                   std::span<const uint8_t> data, bench_clock::time_point now)
{
    const std::shared_ptr<attachment> attached = session.attached;
    emulated_device& device = *attached->device;
    device_model& model = *device.model_;
    const std::vector<std::string> kinds = request_kinds(setup, model.request_detail(setup, data));
    const std::optional<fault_rule> fault = match_fault(device.faults_, kinds);
    const auto fires = [&fault](fault_action action) { return fault && fault->action == action; };

    logged_request entry;
    entry.kind = kinds.back();
    entry.setup = setup;
    if (!setup.device_to_host())
        entry.data.assign(data.begin(), data.end());

    urb_outcome outcome;
    outcome.ready = std::max(now, device.control_pipe_free_);
    if (fires(fault_action::ignore)) {
        outcome.actual_length = setup.device_to_host() ? 0 : setup.length;
        entry.outcome = "ok";
        device.log_.push_back(std::move(entry));
        return outcome;
    }
    if (fires(fault_action::stall) || fires(fault_action::drop_before) || fires(fault_action::hang)) {
        if (fires(fault_action::stall)) {
            outcome.status = -EPIPE;
            entry.outcome = "stall";
        } else if (fires(fault_action::hang)) {
            outcome.hang = true;
            entry.outcome = "no-answer";
        } else {
            outcome.status = -ESHUTDOWN;
            entry.outcome = "no-device";
        }
        device.log_.push_back(std::move(entry));
        if (fires(fault_action::drop_before))
            unplug_locked(device);
        return outcome;
    }

    const bool getstatus = kinds.front() == "getstatus";
    if (fires(fault_action::status) && getstatus)
        model.inject_error(static_cast<uint8_t>(fault->value));
    control_answer answer = model.control(setup, data, outcome.ready);
    if (fires(fault_action::status) && !getstatus)
        model.inject_error(static_cast<uint8_t>(fault->value));

    outcome.ready += answer.delay;
    if (fires(fault_action::delay))
        outcome.ready += milliseconds(fault->value);
    device.control_pipe_free_ = outcome.ready;
    if (answer.stall) {
        outcome.status = -EPIPE;
        entry.outcome = "stall";
    } else if (setup.device_to_host()) {
        outcome.in_data = std::move(answer.data);
        if (fires(fault_action::poll) && getstatus && outcome.in_data.size() >= 4) {
            outcome.in_data[1] = static_cast<uint8_t>(fault->value & 0xFF);
            outcome.in_data[2] = static_cast<uint8_t>((fault->value >> 8) & 0xFF);
            outcome.in_data[3] = static_cast<uint8_t>((fault->value >> 16) & 0xFF);
        }
        if (fires(fault_action::reply_status) && getstatus && !outcome.in_data.empty())
            outcome.in_data[0] = static_cast<uint8_t>(fault->value);
        if (outcome.in_data.size() > setup.length)
            outcome.in_data.resize(setup.length);
        if (fires(fault_action::short_reply) && outcome.in_data.size() > fault->value)
            outcome.in_data.resize(fault->value);
        outcome.actual_length = static_cast<int>(outcome.in_data.size());
        entry.data = outcome.in_data;
        entry.outcome = "ok";
    } else {
        outcome.actual_length = setup.length;
        entry.outcome = "ok";
    }
    device.log_.push_back(std::move(entry));

    if (answer.then.move != bus_move::stay)
        schedule_departure(attached, outcome.ready + answer.then.after, answer.then);
    if (fires(fault_action::drop_after))
        schedule_departure(attached, outcome.ready, bus_change{bus_move::leave});
    return outcome;
}

void usb_bench::submit_urb(UMockdevIoctlClient* client, client_session& session)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    data_holder urb_data = resolve(arg, 0, sizeof(usbdevfs_urb));
    if (urb_data.data == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    const auto* urb = reinterpret_cast<usbdevfs_urb*>(urb_data.data->data);
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->endpoint != 0 || urb->buffer_length < 8) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    data_holder buffer = resolve(urb_data.data, offsetof(usbdevfs_urb, buffer), static_cast<size_t>(urb->buffer_length));
    if (buffer.data == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    const uint8_t* bytes = buffer.data->data;
    const setup_packet setup{bytes[0], bytes[1], static_cast<uint16_t>(bytes[2] | bytes[3] << 8),
                             static_cast<uint16_t>(bytes[4] | bytes[5] << 8),
                             static_cast<uint16_t>(bytes[6] | bytes[7] << 8)};
    if (setup.length + 8 > urb->buffer_length) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    std::span<const uint8_t> data;
    if (!setup.device_to_host())
        data = std::span<const uint8_t>(bytes + 8, setup.length);

    urb_outcome outcome = control_transfer(session, setup, data, bench_clock::now());
    pending_urb pending;
    pending.urb = std::move(urb_data);
    pending.buffer = std::move(buffer);
    pending.ready = outcome.ready;
    pending.status = outcome.status;
    pending.actual_length = outcome.actual_length;
    pending.in_data = std::move(outcome.in_data);
    pending.hang = outcome.hang;
    session.urbs.push_back(std::move(pending));
    umockdev_ioctl_client_complete(client, 0, 0);
}

void usb_bench::reap_urb(UMockdevIoctlClient* client, client_session& session, bool wait)
{
    const bench_clock::time_point now = bench_clock::now();
    auto ready = std::find_if(session.urbs.begin(), session.urbs.end(),
                              [now](const pending_urb& urb) { return !urb.hang && urb.ready <= now; });
    if (ready == session.urbs.end()) {
        const bool connected = session.attached && session.attached->connected;
        if (!connected && session.urbs.empty()) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return;
        }
        auto next = std::min_element(session.urbs.begin(), session.urbs.end(),
                                     [](const pending_urb& a, const pending_urb& b) {
                                         return !a.hang && (b.hang || a.ready < b.ready);
                                     });
        if (!wait || next == session.urbs.end() || next->hang) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return;
        }
        // A blocking reap returns when the next request is answered.
        g_object_ref(client);
        scheduler_.at(next->ready, [this, client] {
            std::lock_guard lock(mutex_);
            reap_urb(client, session_for(client), true);
            g_object_unref(client);
        });
        return;
    }

    pending_urb urb = std::move(*ready);
    session.urbs.erase(ready);
    update_field(urb.urb.data, offsetof(usbdevfs_urb, status), urb.status);
    update_field(urb.urb.data, offsetof(usbdevfs_urb, actual_length), urb.actual_length);
    if (!urb.in_data.empty())
        umockdev_ioctl_data_update(urb.buffer.data, 8, urb.in_data.data(), static_cast<gint>(urb.in_data.size()));
    data_holder target = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*));
    umockdev_ioctl_data_set_ptr(target.data, 0, urb.urb.data);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void usb_bench::discard_urb(UMockdevIoctlClient* client, client_session& session)
{
    const unsigned long address = *reinterpret_cast<unsigned long*>(umockdev_ioctl_client_get_arg(client)->data);
    for (pending_urb& urb : session.urbs) {
        if (urb.urb.data->client_addr != address)
            continue;
        urb.hang = false;
        urb.ready = bench_clock::now();
        urb.status = -ENOENT;
        urb.actual_length = 0;
        urb.in_data.clear();
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    umockdev_ioctl_client_complete(client, -1, EINVAL);
}

void usb_bench::synchronous_control(UMockdevIoctlClient* client, client_session& session)
{
    data_holder transfer = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_ctrltransfer));
    if (transfer.data == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    const auto* fields = reinterpret_cast<usbdevfs_ctrltransfer*>(transfer.data->data);
    const setup_packet setup{fields->bRequestType, fields->bRequest, fields->wValue, fields->wIndex, fields->wLength};
    const std::chrono::milliseconds timeout(fields->timeout);
    data_holder buffer;
    std::span<const uint8_t> data;
    if (setup.length > 0) {
        buffer = resolve(transfer.data, offsetof(usbdevfs_ctrltransfer, data), setup.length);
        if (buffer.data == nullptr) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        if (!setup.device_to_host())
            data = std::span<const uint8_t>(buffer.data->data, setup.length);
    }
    const bench_clock::time_point now = bench_clock::now();
    const urb_outcome outcome = control_transfer(session, setup, data, now);
    if (outcome.hang) {
        complete_at(client, now + timeout, -1, ETIMEDOUT);
    } else if (outcome.status == -ESHUTDOWN) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
    } else if (outcome.status != 0) {
        complete_at(client, outcome.ready, -1, -outcome.status);
    } else {
        if (!outcome.in_data.empty())
            umockdev_ioctl_data_update(buffer.data, 0, const_cast<guint8*>(outcome.in_data.data()),
                                       static_cast<gint>(outcome.in_data.size()));
        complete_at(client, outcome.ready, outcome.actual_length, 0);
    }
}

void usb_bench::standard_ioctl_request(UMockdevIoctlClient* client, client_session& session,
                                       const setup_packet& setup)
{
    const bench_clock::time_point now = bench_clock::now();
    const urb_outcome outcome = control_transfer(session, setup, {}, now);
    if (outcome.hang) {
        complete_at(client, now + kernel_control_timeout, -1, ETIMEDOUT);
    } else if (outcome.status == -ESHUTDOWN) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
    } else if (outcome.status != 0) {
        // The kernel refuses a setting that the device does not have.
        complete_at(client, outcome.ready, -1, EINVAL);
    } else {
        if (setup.request == USB_REQ_SET_CONFIGURATION) {
            const std::shared_ptr<attachment>& attached = session.attached;
            umockdev_testbed_set_attribute(testbed_, attached->syspath.c_str(), "bConfigurationValue",
                                           (std::to_string(setup.value) + "\n").c_str());
        }
        complete_at(client, outcome.ready, 0, 0);
    }
}

void usb_bench::reset_device(UMockdevIoctlClient* client, client_session& session)
{
    const std::shared_ptr<attachment> attached = session.attached;
    emulated_device& device = *attached->device;
    const bench_clock::time_point now = std::max(bench_clock::now(), device.control_pipe_free_);
    log_event(device, "reset", "");
    const bus_change change = device.model_->reset(now);
    if (change.move == bus_move::stay) {
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    // The device comes back as something else: to the kernel it has gone.
    schedule_departure(attached, now + change.after, change);
    if (change.after.count() == 0) {
        depart_locked(attached);
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

// ----- process set-up

void ensure_umockdev_preload(char** argv)
{
    const char* preload = "libumockdev-preload.so.0";
    if (void* loaded = dlopen(preload, RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(loaded);
        return;
    }
    const char* current = std::getenv("LD_PRELOAD");
    if (current != nullptr && std::strstr(current, "libumockdev-preload") != nullptr)
        throw std::runtime_error("libumockdev-preload is in LD_PRELOAD but not active");
    std::string libraries = current != nullptr && *current != '\0' ? std::string(current) + ":" + preload : preload;
    setenv("LD_PRELOAD", libraries.c_str(), 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asan_options = asan != nullptr ? asan : "";
    if (asan_options.find("verify_asan_link_order") == std::string::npos) {
        asan_options += (asan_options.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
        setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    }
    execv("/proc/self/exe", argv);
    throw std::runtime_error(std::string("cannot run again under libumockdev-preload: ") + std::strerror(errno));
}

void reduce_timer_slack()
{
    prctl(PR_SET_TIMERSLACK, 1UL);
}

}  // namespace emulator
