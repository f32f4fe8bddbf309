#include "usbdevfs_server.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <umockdev.h>

#include "attachment.h"
#include "dfu_protocol.h"
#include "glib_error.h"
#include "usb_descriptors.h"
#include "usbdevfs_host.h"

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
    report_error("cannot read " + std::to_string(length) + " bytes of an ioctl argument", error);
    return data_holder(data);
}

template <typename T>
std::optional<T> read_argument(UMockdevIoctlClient* client)
{
    data_holder value = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(T));
    if (value.data == nullptr)
        return std::nullopt;
    return *reinterpret_cast<const T*>(value.data->data);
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

usbdevfs_server::usbdevfs_server(usbdevfs_host& host, UMockdevTestbed* testbed)
    : host_(host), testbed_(testbed), handler_(umockdev_ioctl_base_new())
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
        std::lock_guard lock(host_.mutex());
        for (const std::string& devnode : std::set<std::string>(served_))
            stop_serving(devnode);
        sessions_.clear();
    }
    g_object_unref(handler_);
}

void usbdevfs_server::serve(const std::string& devnode)
{
    // A device plugged at the node of one that left is served by the node's listener,
    // which looks up the device anew for every host that opens the node.
    if (served_.contains(devnode))
        return;
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, devnode.c_str(), handler_, &error))
        throw std::runtime_error("cannot serve " + devnode + ": " + take_message(error));
    served_.insert(devnode);
}

void usbdevfs_server::stop_serving(const std::string& devnode)
{
    served_.erase(devnode);
    GError* error = nullptr;
    if (!umockdev_testbed_detach_ioctl(testbed_, devnode.c_str(), &error))
        report_error("cannot stop serving " + devnode, error);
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
    std::lock_guard lock(server->host_.mutex());
    server->handle_ioctl(client);
    return TRUE;
}

void usbdevfs_server::on_client_connected(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto* server = static_cast<usbdevfs_server*>(self);
    std::lock_guard lock(server->host_.mutex());
    server->sessions_.erase(client);
    server->session_for(client);
}

void usbdevfs_server::on_client_vanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto* server = static_cast<usbdevfs_server*>(self);
    std::lock_guard lock(server->host_.mutex());
    server->sessions_.erase(client);
}

client_session& usbdevfs_server::session_for(UMockdevIoctlClient* client)
{
    std::unique_ptr<client_session>& session = sessions_[client];
    if (!session) {
        session = std::make_unique<client_session>();
        const char* devnode = umockdev_ioctl_client_get_devnode(client);
        session->attached = host_.attachment_at(devnode != nullptr ? devnode : "");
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
    host_.run_at(when, [client, result, error] {
        umockdev_ioctl_client_complete(client, result, error);
        g_object_unref(client);
    });
}

void usbdevfs_server::handle_ioctl(UMockdevIoctlClient* client)
{
    host_.settle_departures(bench_clock::now());
    client_session& session = session_for(client);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        // Answers of a device that has gone are still reaped.
        reap_urb(client, session, request == USBDEVFS_REAPURB);
        return;
    }
    if (!session.attached || !session.attached->connected) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    dispatch(client, session, request);
}

void usbdevfs_server::dispatch(UMockdevIoctlClient* client, client_session& session, unsigned long request)
{
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
        return report_capabilities(client);
    case USBDEVFS_GET_SPEED:
        return report_speed(client, session);
    case USBDEVFS_CONNECTINFO:
        return report_connection(client, session);
    case USBDEVFS_CLAIMINTERFACE:
        return claim_interface(client, session);
    case USBDEVFS_RELEASEINTERFACE:
        return release_interface(client, session);
    case USBDEVFS_SETINTERFACE:
        return set_interface(client, session);
    case USBDEVFS_SETCONFIGURATION:
        return set_configuration(client, session);
    case USBDEVFS_RESET:
        return reset_device(client, session);
    case USBDEVFS_SUBMITURB:
        return submit_urb(client, session);
    case USBDEVFS_DISCARDURB:
        return discard_urb(client, session);
    case USBDEVFS_CONTROL:
        return synchronous_control(client, session);
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
        return umockdev_ioctl_client_complete(client, 0, 0);
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
        // No kernel driver is bound to an emulated interface.
        return umockdev_ioctl_client_complete(client, -1, ENODATA);
    default:
        return umockdev_ioctl_client_complete(client, -1, ENOTTY);
    }
}

void usbdevfs_server::report_capabilities(UMockdevIoctlClient* client)
{
    data_holder capabilities = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(uint32_t));
    if (capabilities.data == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    update_field(capabilities.data, 0, usbdevfs_capabilities);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void usbdevfs_server::report_speed(UMockdevIoctlClient* client, client_session& session)
{
    const unsigned speed = session.attached->served->model().identity().speed_mbps;
    umockdev_ioctl_client_complete(client, speed >= 480 ? USB_SPEED_HIGH : USB_SPEED_FULL, 0);
}

void usbdevfs_server::report_connection(UMockdevIoctlClient* client, client_session& session)
{
    data_holder info = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_connectinfo));
    if (info.data == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    update_field(info.data, offsetof(usbdevfs_connectinfo, devnum), session.attached->devnum);
    update_field(info.data, offsetof(usbdevfs_connectinfo, slow), static_cast<unsigned char>(0));
    umockdev_ioctl_client_complete(client, 0, 0);
}

std::optional<uint8_t> usbdevfs_server::named_interface(UMockdevIoctlClient* client, client_session& session)
{
    const std::optional<unsigned int> number = read_argument<unsigned int>(client);
    if (!number)
        return std::nullopt;
    const device_model& model = session.attached->served->model();
    const auto interface = static_cast<uint8_t>(*number);
    if (interfaces_of(model.descriptors(), model.active_configuration()).count(interface) == 0)
        return std::nullopt;
    return interface;
}

void usbdevfs_server::claim_interface(UMockdevIoctlClient* client, client_session& session)
{
    const std::optional<uint8_t> interface = named_interface(client, session);
    if (!interface) {
        umockdev_ioctl_client_complete(client, -1, ENOENT);
        return;
    }
    for (const auto& [other_client, other] : sessions_) {
        if (other.get() != &session && other->attached == session.attached && other->claimed.count(*interface)) {
            umockdev_ioctl_client_complete(client, -1, EBUSY);
            return;
        }
    }
    session.claimed.insert(*interface);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void usbdevfs_server::release_interface(UMockdevIoctlClient* client, client_session& session)
{
    const std::optional<uint8_t> interface = named_interface(client, session);
    const bool held = interface && session.claimed.erase(*interface) != 0;
    umockdev_ioctl_client_complete(client, held ? 0 : -1, held ? 0 : EINVAL);
}

void usbdevfs_server::set_interface(UMockdevIoctlClient* client, client_session& session)
{
    const std::optional<usbdevfs_setinterface> fields = read_argument<usbdevfs_setinterface>(client);
    if (!fields) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    const setup_packet setup{0x01, USB_REQ_SET_INTERFACE, static_cast<uint16_t>(fields->altsetting),
                             static_cast<uint16_t>(fields->interface), 0};
    standard_ioctl_request(client, session, setup);
}

void usbdevfs_server::set_configuration(UMockdevIoctlClient* client, client_session& session)
{
    const std::optional<unsigned int> value = read_argument<unsigned int>(client);
    if (!value) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    const setup_packet setup{0x00, USB_REQ_SET_CONFIGURATION, static_cast<uint16_t>(*value), 0, 0};
    standard_ioctl_request(client, session, setup);
}

usbdevfs_server::urb_outcome usbdevfs_server::control_transfer(client_session& session, const setup_packet& setup,
                                                               std::span<const uint8_t> data,
                                                               bench_clock::time_point now)
{
    const std::shared_ptr<attachment> attached = session.attached;
    served_device& device = *attached->served;
    const std::vector<std::string> kinds = request_kinds(setup, device.model().request_detail(setup, data));
    const std::optional<fault_rule> fault = device.faults().fire(kinds, device.model().request_memory(setup, data));

    logged_request entry;
    entry.kind = kinds.back();
    entry.setup = setup;
    if (!setup.device_to_host())
        entry.data.assign(data.begin(), data.end());

    const bench_clock::time_point start = std::max(now, device.control_pipe_free());
    if (fault) {
        if (const std::optional<withheld_request> withheld = withheld_by(*fault, setup))
            return withhold(attached, *withheld, std::move(entry), start);
    }
    return carry_out(attached, setup, data, fault, kinds.front() == "getstatus", std::move(entry), start);
}

usbdevfs_server::urb_outcome usbdevfs_server::withhold(const std::shared_ptr<attachment>& attached,
                                                       const withheld_request& withheld, logged_request entry,
                                                       bench_clock::time_point start)
{
    urb_outcome outcome;
    outcome.ready = start;
    outcome.status = withheld.urb_status;
    outcome.hang = withheld.hang;
    outcome.actual_length = withheld.actual_length;
    entry.outcome = withheld.outcome;
    attached->served->record(std::move(entry));
    if (withheld.unplugs)
        host_.unplug(attached);
    return outcome;
}

usbdevfs_server::urb_outcome usbdevfs_server::carry_out(const std::shared_ptr<attachment>& attached,
                                                        const setup_packet& setup, std::span<const uint8_t> data,
                                                        const std::optional<fault_rule>& fault, bool getstatus,
                                                        logged_request entry, bench_clock::time_point start)
{
    served_device& device = *attached->served;
    control_answer answer = answer_with_status_fault(device.model(), setup, data, start, fault, getstatus);
    if (leaves_undone(fault))
        device.model().leave_undone();

    urb_outcome outcome;
    outcome.ready = start + answer.delay + added_delay(fault);
    device.occupy_control_pipe(outcome.ready);
    if (answer.stall) {
        outcome.status = -EPIPE;
        entry.outcome = "stall";
    } else if (setup.device_to_host()) {
        outcome.in_data =
            shaped_reply(std::move(answer.data), setup, fault, device.faults().lasting_state(), getstatus);
        if (setup.request == dfu_upload && (setup.request_type & 0x60) == 0x20)
            outcome.in_data = device.faults().upload_answer(std::move(outcome.in_data), setup.length,
                                                            answers_stale(fault));
        outcome.actual_length = static_cast<int>(outcome.in_data.size());
        entry.data = outcome.in_data;
        entry.outcome = "ok";
    } else {
        outcome.actual_length = setup.length;
        entry.outcome = "ok";
    }
    device.record(std::move(entry));

    if (answer.then.move != bus_move::stay)
        host_.schedule_departure(attached, outcome.ready + answer.then.after, answer.then);
    if (drops_after(fault))
        host_.schedule_departure(attached, outcome.ready, bus_change{bus_move::leave});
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
        host_.run_at(next->ready, [this, client] {
            std::lock_guard lock(host_.mutex());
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
    if (target.data == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    umockdev_ioctl_data_set_ptr(target.data, 0, urb.urb.data);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void usbdevfs_server::discard_urb(UMockdevIoctlClient* client, client_session& session)
{
    // The argument is the URB's address in the client, not a pointer to follow.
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
    served_device& device = *attached->served;
    const bench_clock::time_point now = std::max(bench_clock::now(), device.control_pipe_free());
    device.record(logged_request::bus_event("reset", ""));
    const bus_change change = device.model().reset(now);
    if (change.move == bus_move::stay) {
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    // The device comes back as something else: to the kernel it has gone.
    host_.schedule_departure(attached, now + change.after, change);
    if (change.after.count() == 0) {
        host_.depart_now(attached);
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

}  // namespace emulator
