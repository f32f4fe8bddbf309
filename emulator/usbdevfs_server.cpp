/*
 * Receives the ioctls that clients make on emulated USB device nodes and answers them from the
 * device model. A umockdev signal takes the host's lock, finds the client's session and passes
 * through handle_ioctl to the function for that request. Requests that a real device would see on
 * its control pipe go on to control_transfer, whose outcome says both what to answer and when.
 * Answers due later are handed to the host's scheduler, so the signal handler itself does not wait
 * for them. Sessions and served nodes are shared between these paths and are touched under the
 * lock.
 */
#include "usbdevfs_server.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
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
#include "usbdevfs_session.h"

namespace emulator {

namespace {

// How long a SETINTERFACE or SETCONFIGURATION that the device leaves hanging takes to fail: asked
// at time t, it completes with ETIMEDOUT at t + 5 s. These ioctls carry no timeout of their own,
// unlike USBDEVFS_CONTROL.
constexpr auto kernel_control_timeout = std::chrono::milliseconds(5000);

const uint32_t usbdevfs_capabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                       USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT |
                                       USBDEVFS_CAP_BULK_SCATTER_GATHER;

}  // namespace

// The handler is created here and shared by all nodes that serve() attaches. Passing this as the
// signal data lets the static callbacks find their server and lets the destructor disconnect them
// by that same pointer.
usbdevfs_server::usbdevfs_server(usbdevfs_host& host, UMockdevTestbed* testbed)
    : host_(host), testbed_(testbed), handler_(umockdev_ioctl_base_new())
{
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(on_ioctl), this);
    g_signal_connect(handler_, "client-connected", G_CALLBACK(on_client_connected), this);
    g_signal_connect(handler_, "client-vanished", G_CALLBACK(on_client_vanished), this);
}

// The order matters: signals are disconnected first so that no new ioctl enters, then the lock
// lets a running one finish, and the handler is released last, after nodes and sessions have let
// go of it.
usbdevfs_server::~usbdevfs_server()
{
    g_signal_handlers_disconnect_by_data(handler_, this);
    {
        // Wait for an ioctl that is being answered right now.
        std::lock_guard lock(host_.mutex());
        // Goes through a copy, because stop_serving erases from served_. The copy also keeps the
        // string alive that stop_serving still needs after its erase.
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
    // The node enters served_ after a successful attach, so a failure that throws leaves it
    // unmarked and a later call can try again.
    if (!umockdev_testbed_attach_ioctl(testbed_, devnode.c_str(), handler_, &error))
        throw std::runtime_error("cannot serve " + devnode + ": " + take_message(error));
    served_.insert(devnode);
}

// Forgets the node even when detaching fails. The failure is reported and not thrown, since the
// destructor calls this. The name must not be a reference to the element of served_ itself: it is
// used again after the erase.
void usbdevfs_server::stop_serving(const std::string& devnode)
{
    served_.erase(devnode);
    GError* error = nullptr;
    if (!umockdev_testbed_detach_ioctl(testbed_, devnode.c_str(), &error))
        report_error("cannot stop serving " + devnode, error);
}

// Returning TRUE tells umockdev that the ioctl is taken care of. The completion may still be
// outstanding then and follow from the scheduler thread.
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
    // A new client can have the address of an earlier one, and the address is the map's key.
    // Dropping what is stored there keeps old claims and URBs from passing to the new client; the
    // session is then made at once, which ties it to the device plugged at this moment.
    server->sessions_.erase(client);
    server->session_for(client);
}

void usbdevfs_server::on_client_vanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto* server = static_cast<usbdevfs_server*>(self);
    std::lock_guard lock(server->host_.mutex());
    // Takes the client's claims and unreaped URBs with it, so another session can claim those
    // interfaces.
    server->sessions_.erase(client);
}

// Finds or creates the client's session. The attachment is looked up once, at creation, and stays
// the same: after a device leaves and another takes its node, an old client keeps getting ENODEV
// until it opens the node again. Without an attachment the session still exists, but its device
// requests fail.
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

// Completes the ioctl now if its time has come, otherwise through the scheduler. With an answer
// ready 20 ms from now, the client stays blocked in its ioctl for those 20 ms while the lock is
// free for others.
void usbdevfs_server::complete_at(UMockdevIoctlClient* client, bench_clock::time_point when, long result, int error)
{
    if (when <= bench_clock::now()) {
        umockdev_ioctl_client_complete(client, result, error);
        return;
    }
    // The reference keeps the client object alive until the task has run, even if the client
    // vanishes meanwhile. The task runs without the lock and therefore touches no server state.
    g_object_ref(client);
    host_.run_at(when, [client, result, error] {
        umockdev_ioctl_client_complete(client, result, error);
        g_object_unref(client);
    });
}

void usbdevfs_server::handle_ioctl(UMockdevIoctlClient* client)
{
    // Must come before the connected check below, or a device whose time to leave has passed would
    // still answer.
    host_.settle_departures(bench_clock::now());
    client_session& session = session_for(client);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        // Answers of a device that has gone are still reaped.
        reap_urb(client, session, request == USBDEVFS_REAPURB);
        return;
    }
    // From here on the functions use session.attached and its served device without checking them
    // again.
    if (!session.attached || !session.attached->connected) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    dispatch(client, session, request);
}

// Each case must complete the client exactly once, now or later, or the caller's ioctl never
// returns.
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
    // Succeeds without reaching the device model or its request log.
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
    // The argument is a pointer, so the four bytes it points to are resolved first and then
    // updated in the client's memory. An unreadable pointer gives EFAULT.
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
    // The speed is the ioctl's return value and nothing is written to the argument. A device of
    // 480 Mbps gives USB_SPEED_HIGH, one of 12 gives USB_SPEED_FULL.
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

// Checks against the active configuration, so the same number can be valid before a
// SETCONFIGURATION and unknown after it. An unreadable argument and an absent interface both give
// nullopt, and the callers do not tell them apart.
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
        // Sessions of the same attachment compete for an interface. One left over from an earlier
        // device on this node has another attachment and does not block the claim. Claiming again
        // what the session already holds succeeds and changes nothing.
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
    // erase returns how many elements it removed, so releasing an interface that this session
    // never claimed gives EINVAL.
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
    // 0x01 marks a standard request from host to device, addressed to an interface: the setting
    // goes into the value, the interface into the index, and there is no data stage.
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

// Sends the request through the same path as a client's own control transfer, so faults, timing
// and the log apply to it too, and then turns the outcome into the errors of these ioctls. The
// hang is tested first because a hanging outcome has no meaningful ready time.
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
        // The sysfs attribute changes before the ioctl completes, so a client that reads it after
        // success finds the new value, such as "1\n" for configuration 1.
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
    // Holds its own reference, so the attachment outlives its departure below.
    const std::shared_ptr<attachment> attached = session.attached;
    served_device& device = *attached->served;
    // A reset waits for the answer that occupies the control pipe: if the pipe is free in 20 ms,
    // the model is reset as of that time and the departure counts from there.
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
