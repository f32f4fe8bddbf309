/*
 * Carries out control requests and hands their results back to the client. The whole outcome, with
 * its data and the time it is due, is computed when a request is submitted; afterwards just the
 * clock decides when the client may see it. An URB waits with that outcome in its session's queue
 * until it is reaped, while a synchronous transfer completes its own ioctl at the due time.
 * Discarding an URB or losing the device rewrites the stored outcome instead of removing the URB,
 * so the client still reaps what it submitted. The queues belong to the host's lock.
 */
#include "usbdevfs_server.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <linux/usbdevice_fs.h>

#include <umockdev.h>

#include "attachment.h"
#include "dfu_protocol.h"
#include "usbdevfs_host.h"
#include "usbdevfs_session.h"

// The control requests on endpoint 0: submitted, reaped and discarded URBs and the
// synchronous transfer, each through the faults and then the device.
namespace emulator {

// Call it with the host's lock held, since it walks the sessions that the ioctl handlers change.
// It rewrites queued URBs and completes no ioctl itself.
void usbdevfs_server::end_requests(const std::shared_ptr<attachment>& attached, bench_clock::time_point now)
{
    for (auto& [client, session] : sessions_) {
        if (session->attached != attached)
            continue;
        for (pending_urb& urb : session->urbs) {
            // An URB that is already due keeps its real answer, and so does one due exactly now.
            // With now at 100 ms, an URB ready at 100 ms stays as it is, while one ready at 150 ms
            // or hanging ends at 100 ms with -ESHUTDOWN.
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

// Settles one request completely: fault rules are asked first, and a rule may withhold the request
// from the device; otherwise carry_out lets the model answer. Needs a session with an attachment,
// which handle_ioctl has checked.
usbdevfs_server::urb_outcome usbdevfs_server::control_transfer(client_session& session, const setup_packet& setup,
                                                               std::span<const uint8_t> data,
                                                               bench_clock::time_point now)
{
    // An own reference keeps the attachment alive should a fault unplug the device during the
    // request.
    const std::shared_ptr<attachment> attached = session.attached;
    served_device& device = *attached->served;
    const std::vector<std::string> kinds = request_kinds(setup, device.model().request_detail(setup, data));
    const std::optional<fault_rule> fault = device.faults().fire(kinds, device.model().request_memory(setup, data));

    logged_request entry;
    // The kinds are ordered: the last one names the request in the log, while the first one
    // decides below whether it is a getstatus.
    entry.kind = kinds.back();
    entry.setup = setup;
    // Data sent to the device is logged as received here. Data from the device is added in
    // carry_out, once faults have shaped it.
    if (!setup.device_to_host())
        entry.data.assign(data.begin(), data.end());

    // Requests queue for the pipe. If two are submitted at t and the first is answered at t + 30
    // ms, the second starts at t + 30 ms.
    const bench_clock::time_point start = std::max(now, device.control_pipe_free());
    if (fault) {
        if (const std::optional<withheld_request> withheld = withheld_by(*fault, setup))
            return withhold(attached, *withheld, std::move(entry), start);
    }
    return carry_out(attached, setup, data, fault, kinds.front() == "getstatus", std::move(entry), start);
}

// Ends a request that the model does not carry out. The result comes entirely from the fault,
// carries no data and does not occupy the control pipe.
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
    // The URB is not in its session's queue yet, so end_requests cannot reach it during the
    // unplugging. Its status has to come from the fault.
    if (withheld.unplugs)
        host_.unplug(attached);
    return outcome;
}

// Lets the model answer, applies what the fault changes about that answer, logs the result and
// schedules a departure if one follows. Faults that merely delay or alter a request arrive here,
// as do requests without a fault.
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
    // The model's delay and the fault's add up: started at t, with 20 ms and 100 ms, the answer is
    // due at t + 120 ms. The pipe stays occupied until then, for a stall as well.
    outcome.ready = start + answer.delay + added_delay(fault);
    device.occupy_control_pipe(outcome.ready);
    if (answer.stall) {
        outcome.status = -EPIPE;
        entry.outcome = "stall";
    } else if (setup.device_to_host()) {
        outcome.in_data =
            shaped_reply(std::move(answer.data), setup, fault, device.faults().lasting_state(), getstatus);
        // Bits 5 and 6 of the request type tell standard, class and vendor requests apart, and
        // 0x20 means class: 0xA1 & 0x60 gives 0x20, but 0xC1 & 0x60 gives 0x40. Without this test
        // a vendor request with the same number would be treated as an upload.
        if (setup.request == dfu_upload && (setup.request_type & 0x60) == 0x20)
            outcome.in_data = device.faults().upload_answer(std::move(outcome.in_data), setup.length,
                                                            answers_stale(fault));
        // Length and log entry are taken after the shaping, so both match what the client
        // receives.
        outcome.actual_length = static_cast<int>(outcome.in_data.size());
        entry.data = outcome.in_data;
        entry.outcome = "ok";
    } else {
        outcome.actual_length = setup.length;
        entry.outcome = "ok";
    }
    device.record(std::move(entry));

    // The departure counts from the time the answer is due, not from now, so the client's answer
    // is due before the device goes or at the same moment.
    if (answer.then.move != bus_move::stay)
        host_.schedule_departure(attached, outcome.ready + answer.then.after, answer.then);
    if (drops_after(fault))
        host_.schedule_departure(attached, outcome.ready, bus_change{bus_move::leave});
    return outcome;
}

// Accepts a control URB on endpoint 0 and queues it with its finished outcome.
void usbdevfs_server::submit_urb(UMockdevIoctlClient* client, client_session& session)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    data_holder urb_data = resolve(arg, 0, sizeof(usbdevfs_urb));
    if (urb_data.data == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    const auto* urb = reinterpret_cast<usbdevfs_urb*>(urb_data.data->data);
    // A control buffer starts with the 8 bytes of the setup packet. The test also refuses negative
    // lengths, which would turn into huge sizes in the cast below.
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
    // The 16-bit fields are little-endian: the bytes 0x00 0x08 make 0x0800.
    const setup_packet setup{bytes[0], bytes[1], static_cast<uint16_t>(bytes[2] | bytes[3] << 8),
                             static_cast<uint16_t>(bytes[4] | bytes[5] << 8),
                             static_cast<uint16_t>(bytes[6] | bytes[7] << 8)};
    // The data stage follows the setup packet in the same buffer, so a length of 64 needs at least
    // 72 bytes. Otherwise the span below would run past the end.
    if (setup.length + 8 > urb->buffer_length) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    std::span<const uint8_t> data;
    if (!setup.device_to_host())
        data = std::span<const uint8_t>(bytes + 8, setup.length);

    urb_outcome outcome = control_transfer(session, setup, data, bench_clock::now());
    pending_urb pending;
    // The URB and its buffer stay resolved while it is queued, because reaping writes the results
    // through them into the client's memory.
    pending.urb = std::move(urb_data);
    pending.buffer = std::move(buffer);
    pending.ready = outcome.ready;
    pending.status = outcome.status;
    pending.actual_length = outcome.actual_length;
    pending.in_data = std::move(outcome.in_data);
    pending.hang = outcome.hang;
    session.urbs.push_back(std::move(pending));
    // Submitting succeeds even if the transfer stalled or hangs; the client sees that in the URB's
    // status when it reaps.
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Hands back one finished URB. Among several that are due, the one submitted first wins, not the
// one that was due earliest.
void usbdevfs_server::reap_urb(UMockdevIoctlClient* client, client_session& session, bool wait)
{
    const bench_clock::time_point now = bench_clock::now();
    auto ready = std::find_if(session.urbs.begin(), session.urbs.end(),
                              [now](const pending_urb& urb) { return !urb.hang && urb.ready <= now; });
    if (ready == session.urbs.end()) {
        const bool connected = session.attached && session.attached->connected;
        // ENODEV has to wait until the queue is empty, so that a client of a departed device first
        // collects its remaining URBs.
        if (!connected && session.urbs.empty()) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return;
        }
        // Hanging URBs sort last, so the result hangs only when all of them do. Then, or with an
        // empty queue, there is no time to wait for and even a blocking reap gets EAGAIN.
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
        // Reaps again from the start instead of returning this URB, because it may have been
        // discarded or reaped in the meantime; the call may then schedule itself once more. The
        // scheduler runs tasks without the lock, so it is taken here.
        host_.run_at(next->ready, [this, client] {
            std::lock_guard lock(host_.mutex());
            reap_urb(client, session_for(client), true);
            g_object_unref(client);
        });
        return;
    }

    // Moved out before the erase, which destroys the queue's element.
    pending_urb urb = std::move(*ready);
    session.urbs.erase(ready);
    update_field(urb.urb.data, offsetof(usbdevfs_urb, status), urb.status);
    update_field(urb.urb.data, offsetof(usbdevfs_urb, actual_length), urb.actual_length);
    // The data goes in behind the 8-byte setup packet at the start of the buffer.
    if (!urb.in_data.empty())
        umockdev_ioctl_data_update(urb.buffer.data, 8, urb.in_data.data(), static_cast<gint>(urb.in_data.size()));
    data_holder target = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*));
    if (target.data == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    // The argument points to a pointer, which now receives the URB's address in the client, so the
    // client can tell which of its URBs has finished.
    umockdev_ioctl_data_set_ptr(target.data, 0, urb.urb.data);
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Turns the URB into one that is due now with -ENOENT and leaves it queued: the client still has
// to reap it. An address that matches no queued URB, such as one already reaped, gives EINVAL.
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

// Performs the transfer within a single ioctl: nothing is queued, and the client stays blocked
// until its answer is due.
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
    // Without a data stage the pointer is not followed, so the client may leave it unset.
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
        // The client's own timeout applies, counted from the submission: with 1000 ms the ioctl
        // fails one second after it was made.
        complete_at(client, now + timeout, -1, ETIMEDOUT);
    } else if (outcome.status == -ESHUTDOWN) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
    } else if (outcome.status != 0) {
        // URB statuses are negative and ioctl errors positive, so a stall of -EPIPE reaches the
        // client as EPIPE.
        complete_at(client, outcome.ready, -1, -outcome.status);
    } else {
        // This buffer holds data alone, without a setup packet, so writing starts at offset 0. It
        // happens before the completion, which lets the client read on; the result is the byte
        // count, 18 for 18 bytes received.
        if (!outcome.in_data.empty())
            umockdev_ioctl_data_update(buffer.data, 0, const_cast<guint8*>(outcome.in_data.data()),
                                       static_cast<gint>(outcome.in_data.size()));
        complete_at(client, outcome.ready, outcome.actual_length, 0);
    }
}

}  // namespace emulator
