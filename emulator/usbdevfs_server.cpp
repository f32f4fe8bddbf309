#include "usbdevfs_server.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <umockdev.h>

#include "attachment.h"
#include "emulated_device.h"
#include "usb_bench.h"
#include "usb_descriptors.h"

namespace emulator {

namespace {

constexpr auto kernel_control_timeout = std::chrono::milliseconds(5000);

const uint32_t usbdevfs_capabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                       USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT |
                                       USBDEVFS_CAP_BULK_SCATTER_GATHER;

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

struct usbdevfs_server::urb_outcome {
    int status = 0;
    std::vector<uint8_t> in_data;
    int actual_length = 0;
    bench_clock::time_point ready;
    bool hang = false;
};

usbdevfs_server::usbdevfs_server(usb_bench& bench, UMockdevTestbed* testbed)
    : bench_(bench), testbed_(testbed), handler_(umockdev_ioctl_base_new())
{
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(on_ioctl), this);
    g_signal_connect(handler_, "client-connected", G_CALLBACK(on_client_connected), this);
    g_signal_connect(handler_, "client-vanished", G_CALLBACK(on_client_vanished), this);
}

usbdevfs_server::~usbdevfs_server()
{
    g_signal_handlers_disconnect_by_data(handler_, this);
    {
        // Wait for an ioctl that is being answered right now.
        std::lock_guard lock(bench_.mutex_);
        for (const auto& [devnode, attached] : bench_.attached_)
            umockdev_testbed_detach_ioctl(testbed_, devnode.c_str(), nullptr);
        sessions_.clear();
    }
    g_object_unref(handler_);
}

void usbdevfs_server::serve(const std::string& devnode)
{
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, devnode.c_str(), handler_, &error)) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot serve " + devnode + ": " + message);
    }
}

void usbdevfs_server::stop_serving(const std::string& devnode)
{
    umockdev_testbed_detach_ioctl(testbed_, devnode.c_str(), nullptr);
}

void usbdevfs_server::end_requests(const std::shared_ptr<attachment>& attached, bench_clock::time_point now)
{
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
}

int usbdevfs_server::on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto* server = static_cast<usbdevfs_server*>(self);
    std::lock_guard lock(server->bench_.mutex_);
    server->handle_ioctl(client);
    return TRUE;
}

void usbdevfs_server::on_client_connected(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto* server = static_cast<usbdevfs_server*>(self);
    std::lock_guard lock(server->bench_.mutex_);
    server->sessions_.erase(client);
    server->session_for(client);
}

void usbdevfs_server::on_client_vanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto* server = static_cast<usbdevfs_server*>(self);
    std::lock_guard lock(server->bench_.mutex_);
    server->sessions_.erase(client);
}

client_session& usbdevfs_server::session_for(UMockdevIoctlClient* client)
{
    std::unique_ptr<client_session>& session = sessions_[client];
    if (!session) {
        session = std::make_unique<client_session>();
        const char* devnode = umockdev_ioctl_client_get_devnode(client);
        if (auto found = bench_.attached_.find(devnode != nullptr ? devnode : ""); found != bench_.attached_.end())
            session->attached = found->second;
    }
    return *session;
}

void usbdevfs_server::complete_at(UMockdevIoctlClient* client, bench_clock::time_point when, long result, int error)
{
    if (when <= bench_clock::now()) {
        umockdev_ioctl_client_complete(client, result, error);
        return;
    }
    g_object_ref(client);
    bench_.scheduler_.at(when, [client, result, error] {
        umockdev_ioctl_client_complete(client, result, error);
        g_object_unref(client);
    });
}

void usbdevfs_server::handle_ioctl(UMockdevIoctlClient* client)
{
    const bench_clock::time_point now = bench_clock::now();
    bench_.settle_departures(now);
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

usbdevfs_server::urb_outcome usbdevfs_server::control_transfer(client_session& session, const setup_packet& setup,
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
            bench_.unplug_locked(device);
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
        if (fires(fault_action::busy) && getstatus && outcome.in_data.size() >= 5)
            outcome.in_data[4] = 4;  // dfuDNBUSY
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
        bench_.schedule_departure(attached, outcome.ready + answer.then.after, answer.then);
    if (fires(fault_action::drop_after))
        bench_.schedule_departure(attached, outcome.ready, bus_change{bus_move::leave});
    return outcome;
}

void usbdevfs_server::submit_urb(UMockdevIoctlClient* client, client_session& session)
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

void usbdevfs_server::reap_urb(UMockdevIoctlClient* client, client_session& session, bool wait)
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
        bench_.scheduler_.at(next->ready, [this, client] {
            std::lock_guard lock(bench_.mutex_);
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

void usbdevfs_server::discard_urb(UMockdevIoctlClient* client, client_session& session)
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

void usbdevfs_server::synchronous_control(UMockdevIoctlClient* client, client_session& session)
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

void usbdevfs_server::standard_ioctl_request(UMockdevIoctlClient* client, client_session& session,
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

void usbdevfs_server::reset_device(UMockdevIoctlClient* client, client_session& session)
{
    const std::shared_ptr<attachment> attached = session.attached;
    emulated_device& device = *attached->device;
    const bench_clock::time_point now = std::max(bench_clock::now(), device.control_pipe_free_);
    device.log_event("reset", "");
    const bus_change change = device.model_->reset(now);
    if (change.move == bus_move::stay) {
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    // The device comes back as something else: to the kernel it has gone.
    bench_.schedule_departure(attached, now + change.after, change);
    if (change.after.count() == 0) {
        bench_.depart_locked(attached);
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

}  // namespace emulator
