#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>

#include "device_model.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace emulator {

class usb_bench;
struct attachment;
struct client_session;

// Answers the usbdevfs ioctls on the bench's device nodes, on umockdev's thread: one
// session per opened node, holding the claimed interfaces and the control URBs that
// were submitted and not yet reaped. Every ioctl is answered under the bench's lock.
class usbdevfs_server {
public:
    usbdevfs_server(usb_bench& bench, UMockdevTestbed* testbed);
    ~usbdevfs_server();
    usbdevfs_server(const usbdevfs_server&) = delete;
    usbdevfs_server& operator=(const usbdevfs_server&) = delete;

    // Called with the bench's lock held.
    void serve(const std::string& devnode);
    void stop_serving(const std::string& devnode);
    // Requests in flight end as the kernel ends them when a device disappears.
    void end_requests(const std::shared_ptr<attachment>& attached, bench_clock::time_point now);

private:
    struct urb_outcome;

    static int on_ioctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    static void on_client_connected(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    static void on_client_vanished(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    void handle_ioctl(UMockdevIoctlClient* client);
    client_session& session_for(UMockdevIoctlClient* client);
    urb_outcome control_transfer(client_session& session, const setup_packet& setup,
                                 std::span<const uint8_t> data, bench_clock::time_point now);
    void complete_at(UMockdevIoctlClient* client, bench_clock::time_point when, long result, int error);
    void submit_urb(UMockdevIoctlClient* client, client_session& session);
    void reap_urb(UMockdevIoctlClient* client, client_session& session, bool wait);
    void discard_urb(UMockdevIoctlClient* client, client_session& session);
    void synchronous_control(UMockdevIoctlClient* client, client_session& session);
    void standard_ioctl_request(UMockdevIoctlClient* client, client_session& session, const setup_packet& setup);
    void reset_device(UMockdevIoctlClient* client, client_session& session);

    usb_bench& bench_;
    UMockdevTestbed* testbed_;
    UMockdevIoctlBase* handler_ = nullptr;
    std::map<UMockdevIoctlClient*, std::unique_ptr<client_session>> sessions_;
};

}  // namespace emulator
