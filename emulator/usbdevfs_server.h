#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "device_model.h"
#include "fault_effects.h"
#include "fault_rules.h"
#include "request_log.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace emulator {

class usbdevfs_host;
struct attachment;
struct client_session;

// Answers the usbdevfs ioctls on the bench's device nodes, on umockdev's thread: one
// session per opened node, holding the claimed interfaces and the control URBs that
// were submitted and not yet reaped. Every ioctl is answered under the host's lock.
class usbdevfs_server {
public:
    usbdevfs_server(usbdevfs_host& host, UMockdevTestbed* testbed);
    ~usbdevfs_server();
    usbdevfs_server(const usbdevfs_server&) = delete;
    usbdevfs_server& operator=(const usbdevfs_server&) = delete;

    // Called with the host's lock held. A node is served from its first device's plug
    // until the bench ends, through the devices that leave and come back on it.
    void serve(const std::string& devnode);
    void stop_serving(const std::string& devnode);
    // Requests in flight end as the kernel ends them when a device disappears.
    void end_requests(const std::shared_ptr<attachment>& attached, bench_clock::time_point now);

private:
    struct urb_outcome;

    static int on_ioctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    static void on_client_connected(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    static void on_client_vanished(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    client_session& session_for(UMockdevIoctlClient* client);

    // The ioctls, one function each.
    void handle_ioctl(UMockdevIoctlClient* client);
    void dispatch(UMockdevIoctlClient* client, client_session& session, unsigned long request);
    void report_capabilities(UMockdevIoctlClient* client);
    void report_speed(UMockdevIoctlClient* client, client_session& session);
    void report_connection(UMockdevIoctlClient* client, client_session& session);
    void claim_interface(UMockdevIoctlClient* client, client_session& session);
    void release_interface(UMockdevIoctlClient* client, client_session& session);
    void set_interface(UMockdevIoctlClient* client, client_session& session);
    void set_configuration(UMockdevIoctlClient* client, client_session& session);
    void reset_device(UMockdevIoctlClient* client, client_session& session);
    void submit_urb(UMockdevIoctlClient* client, client_session& session);
    void reap_urb(UMockdevIoctlClient* client, client_session& session, bool wait);
    void discard_urb(UMockdevIoctlClient* client, client_session& session);
    void synchronous_control(UMockdevIoctlClient* client, client_session& session);
    void standard_ioctl_request(UMockdevIoctlClient* client, client_session& session, const setup_packet& setup);

    // The interface number that a claim or release names, when the device has it.
    std::optional<uint8_t> named_interface(UMockdevIoctlClient* client, client_session& session);
    void complete_at(UMockdevIoctlClient* client, bench_clock::time_point when, long result, int error);

    // One control request on the wire: faults first, then the device.
    urb_outcome control_transfer(client_session& session, const setup_packet& setup,
                                 std::span<const uint8_t> data, bench_clock::time_point now);
    urb_outcome withhold(const std::shared_ptr<attachment>& attached, const withheld_request& withheld,
                         logged_request entry, bench_clock::time_point start);
    urb_outcome carry_out(const std::shared_ptr<attachment>& attached, const setup_packet& setup,
                          std::span<const uint8_t> data, const std::optional<fault_rule>& fault, bool getstatus,
                          logged_request entry, bench_clock::time_point start);

    usbdevfs_host& host_;
    UMockdevTestbed* testbed_;
    UMockdevIoctlBase* handler_ = nullptr;
    std::set<std::string> served_;
    std::map<UMockdevIoctlClient*, std::unique_ptr<client_session>> sessions_;
};

}  // namespace emulator
